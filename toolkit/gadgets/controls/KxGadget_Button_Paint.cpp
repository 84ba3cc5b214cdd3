/*
 * Draws a button in layers: face 0, then face 1 over it when that face has an image, then the
 * focus frame. PaintFace settles opacity and colours from the face, the enabled state and the
 * opacity override, then hands over to one of three forms: nine-slice, single image or plain
 * bevel. Each form reads m_pressed and shifts or swaps its contents for it. The images are
 * borrowed from members and not released here.
 */
#include <cmath>
#include <cstring>

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace
{
constexpr float kFaceOneOpacity = 0.4f;
constexpr float kDisabledOpacity = 0.3f;
constexpr float kDisabledFade = 0.4f;
constexpr uint32_t kTextFlags = 0x24;  // centred or cut across, middle down

// Cuts towards zero, so 7.9 gives 7. The value has to fit an int32_t, since the cast is undefined
// beyond that.
int32_t Trunc(double v) { return static_cast<int32_t>(v); }
}  // namespace

void KxGadget_Button::Paint(KxGraphicsContext* ctx)
{
    if (m_paintSuppressed) return;
    PaintFace(ctx, 0);
    if (m_up[1] || m_down[1]) PaintFace(ctx, 1);
    if (HasKeyboardFocus()) ctx->DrawRect(0, 0, m_focusColour, GetWidth(), GetHeight(), 1);
}

// The opacity reaches only the forms that draw images; PaintPlain gets its disabled look from the
// faded colours alone.
void KxGadget_Button::PaintFace(KxGraphicsContext* ctx, int32_t face)
{
    float opacity = 1.0f;
    uint32_t text = m_textColour;
    uint32_t background = m_backgroundColour;
    if (face == 1)
    {
        opacity = kFaceOneOpacity;
    }
    else if (!IsEnabled())
    {
        opacity = kDisabledOpacity;
        text = FadeColour(text, kDisabledFade);
        background = FadeColour(background, kDisabledFade);
    }
    // A dimmed button fades every form, not only the nine-slice one.
    if (face == 0 && m_opacityOverride)
    {
        // The override replaces the disabled opacity, but it fades the colours on top of
        // kDisabledFade when the button is disabled as well.
        opacity = m_opacity;
        text = FadeColour(text, m_opacity);
        background = FadeColour(background, m_opacity);
    }
    // The bottom-left slice decides for the whole set: without it the other slices stay undrawn
    // and the button falls back to its image, then to the plain form.
    if (m_slices[kBottomLeft]) PaintNineSlice(ctx, opacity);
    else if (m_up[face]) PaintImage(ctx, face, opacity, text);
    else PaintPlain(ctx, face, text, background);
}

void KxGadget_Button::PaintNineSlice(KxGraphicsContext* ctx, float opacity)
{
    const int32_t W = GetWidth(), H = GetHeight();
    const KxPoint reference = KxControlReferenceSize(this, GetOwnerDialog());
    const KxPoint design = KxControlDesignSize(this, reference);
    KxImage* corner = m_slices[kTopLeft] ? m_slices[kTopLeft] : m_slices[kBottomLeft];
    // Side of the square corners: the corner image scaled from design to reference size, the
    // smaller of both axes. A 20 x 30 image with design 1920 x 1080 and reference 960 x 540 gives
    // 10 and 15, so c is 10. It stays 0 without a usable design size, which also keeps the
    // divisions from a zero divisor.
    int32_t c = 0;
    if (design.x > 0 && design.y > 0)
    {
        const int32_t cw = Trunc(double(corner->GetWidth()) * reference.x / design.x);
        const int32_t ch = Trunc(double(corner->GetHeight()) * reference.y / design.y);
        c = cw < ch ? cw : ch;
    }
    const float alpha = m_opacityOverride ? m_opacity : opacity;
    // Entry i is the place of m_slices[i], so this order has to follow the slot constants. With W
    // 100, H 40 and c 10 the middle piece is {10, 10, 80, 20}.
    const KxRect rects[9] = {{0, 0, c, c},          {c, 0, W - 2 * c, c},         {W - c, 0, c, c},
                             {0, c, c, H - 2 * c},  {W - c, c, c, H - 2 * c},     {c, c, W - 2 * c, H - 2 * c},
                             {0, H - c, c, c},      {c, H - c, W - 2 * c, c},     {W - c, H - c, c, c}};
    for (int i = 0; i < 9; ++i)
        if (m_slices[i]) ctx->DrawImage(m_slices[i], rects[i].x, rects[i].y, rects[i].w, rects[i].h, alpha);

    // A press moves the icon and the text one pixel right and down; the slices stay where they
    // are.
    const int32_t p = m_pressed ? 1 : 0;
    KxFont* font = GetLabelFont();
    const int32_t M = font ? font->GetHeight() : 0;
    uint32_t labelColour = IsEnabled() ? m_labelColour : FadeColour(m_labelColour, kDisabledFade);
    KxImage* icon = m_slices[kIcon];
    const char* message = m_message.GetText();
    if (icon && !m_message.IsEmpty())
    {
        // The text band at the bottom is one and a half font heights: M 15 gives 7 + 15 = 22. The
        // icon gets what is left of the height after the band and two insets.
        const int32_t band = M / 2 + M;
        const int32_t inset = Trunc(H * m_inset);
        const int32_t boxW = Trunc(W * 0.9);
        ctx->DrawImageFitted(icon, (W - boxW) / 2 + p, inset + p, boxW, H - band - 2 * inset, alpha, false);
        // Two long labels have short forms for narrow buttons.
        if (font && std::strcmp(message, "Rec & Preview") == 0 && font->TextWidth(message) > W) message = "Record";
        else if (font && std::strcmp(message, "Quick Help") == 0 && font->TextWidth(message) > W) message = "Help";
        DrawTextInRect(ctx, font, p, H - band + p, W, band, message, KxFont::CharCount(message), kAlignCentreOrCut,
                       labelColour);
    }
    else if (icon)
    {
        const int32_t pad = Trunc(H * m_inset);
        ctx->DrawImageFitted(icon, pad + p, pad + p, W - 2 * pad, H - 2 * pad, alpha, false);
    }
    else if (m_hasSecondLine && !m_secondLine.IsEmpty())
    {
        // The second line takes the upper half and the message the lower one. H / 2 is cut, so an
        // odd height leaves one pixel row over.
        DrawTextInRect(ctx, font, p, p, W, H / 2, m_secondLine.GetText(), KxFont::CharCount(m_secondLine.GetText()),
                       kTextFlags, labelColour);
        DrawTextInRect(ctx, font, p, H / 2 + p, W, H / 2, message, KxFont::CharCount(message), kTextFlags,
                       labelColour);
    }
    else if (!m_message.IsEmpty())
    {
        DrawTextInRect(ctx, font, p, p, W, H, message, KxFont::CharCount(message), kTextFlags, labelColour);
    }
}

void KxGadget_Button::PaintImage(KxGraphicsContext* ctx, int32_t face, float opacity, uint32_t textColour)
{
    const int32_t W = GetWidth(), H = GetHeight();
    KxImage* image = m_up[face];
    int32_t d = 0;
    // A down image replaces the up image in place. Only a face without one shows the press by a
    // one pixel shift, which the overlay text shares.
    if (m_pressed)
    {
        if (m_down[face]) image = m_down[face];
        else d = 1;
    }
    ctx->DrawImage(image, 1 + d, 1 + d, W - 2, H - 2, opacity);
    if (!m_overlay[face].IsEmpty())
        ctx->DrawTextInBox(m_font, 1 + d, 1 + d, W - 2, H - 2, m_overlay[face].GetText(),
                           KxFont::CharCount(m_overlay[face].GetText()), 0, textColour);
}

void KxGadget_Button::PaintPlain(KxGraphicsContext* ctx, int32_t face, uint32_t textColour, uint32_t background)
{
    const int32_t W = GetWidth(), H = GetHeight();
    ctx->FillRect(2, 2, background, W - 3, H - 3);
    // Pressed, the text box moves one pixel right and down and shrinks by one, so its right and
    // bottom edges stay at W - 3 and H - 4.
    KxRect r = m_pressed ? KxRect{4, 3, W - 7, H - 7} : KxRect{3, 2, W - 6, H - 6};
    if (r.h < m_minTextHeight) r.h = m_minTextHeight;
    const char* label = m_label[face].GetText();
    if (m_font && label[0])
    {
        int32_t n = m_font->FitChars(label, r.w);
        // At least one character is drawn, however narrow the box.
        if (n < 1) n = 1;
        DrawTextInRect(ctx, m_font, r.x, r.y, r.w, r.h, label, n, kTextFlags, textColour);
    }
    static const uint32_t kLight[2][2] = {{0xD5D5D5, 0xCCCCCC}, {0xAAAAAA, 0x666666}};
    static const uint32_t kDark[2][2] = {{0xAAAAAA, 0x888888}, {0x666666, 0x444444}};
    const int pressed = m_pressed ? 1 : 0;
    // Two nested rings, light at the top and left, dark at the bottom and right. They come after
    // the fill, which reaches column W - 2 and row H - 2, where ring 1 draws its dark lines.
    for (int32_t i = 0; i < 2; ++i)
    {
        const uint32_t light = kLight[pressed][i], dark = kDark[pressed][i];
        ctx->DrawLine(i, i, light, W - i - 2, i, 1);
        ctx->DrawLine(i, i + 1, light, i, H - i - 2, 1);
        ctx->DrawLine(i, H - i - 1, dark, W - i - 1, H - i - 1, 1);
        ctx->DrawLine(W - i - 1, i, dark, W - i - 1, H - i - 2, 1);
    }
}
