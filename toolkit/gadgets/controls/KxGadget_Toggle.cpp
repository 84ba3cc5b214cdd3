/*
 * Implements the state, input and drawing that the check box and the radio button share. Init
 * collects label, font, colours and images, and attaches the gadget to its parent once nothing can
 * fail any more. A press and the keys both end in Toggle, which changes the state before it tells
 * the receiver. Paint draws the box in a square at the left, by m_radio, and the label in the
 * width that remains.
 */
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"


#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

namespace
{
constexpr uint32_t kMark = 0x000000;
constexpr uint32_t kCheckboxDisabledText = 0x666666;
}  // namespace

KxGadget_Toggle::~KxGadget_Toggle()
{
    if (m_font) m_font->Release();
    if (m_checkedImage) m_checkedImage->Release();
    if (m_uncheckedImage) m_uncheckedImage->Release();
}

bool KxGadget_Toggle::Init(const KxGadgetParams_Toggle& p, const char* checkedImage, const char* uncheckedImage)
{
    if (!Construct()) return false;
    // An explicit size wins, then the size of the given font, then 0. The given font serves for
    // its size alone; the font that is drawn comes from the adaptor.
    m_fontSize = p.fontSize ? p.fontSize : (p.font ? p.font->GetSize() : 0);
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    if (adaptor) m_font = adaptor->GetFont(m_fontSize, true);
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    // Failing here, before AddChild, means that a gadget without a label is not left behind in the
    // parent.
    if (!p.text) return false;
    m_text.Assign(p.text);
    // The combined flag takes all three colours and the single flags take one each. A colour that
    // no flag selects keeps its default: black for text and frame, white for the background.
    if (p.colourFlags & KX_BUTTON_ALL_COLOURS)
    {
        m_textColour = p.textColour;
        m_frameColour = p.frameColour;
        m_backgroundColour = p.backgroundColour;
    }
    if (p.colourFlags & KX_GADGET_C1) m_textColour = p.textColour;
    if (p.colourFlags & KX_GADGET_C4) m_frameColour = p.frameColour;
    if (p.colourFlags & KX_GADGET_C3) m_backgroundColour = p.backgroundColour;
    m_focusColour = KxControlFocusColour(this);
    m_callback = p.callback;
    m_context = p.context;
    SetWantsMouse(true);
    if (adaptor)
    {
        adaptor->ReplaceImage(checkedImage, &m_checkedImage, false);
        adaptor->ReplaceImage(uncheckedImage, &m_uncheckedImage, false);
    }
    // Attached before it is sized, because SetSize asks for the owner dialog to scale the font.
    if (p.parent) p.parent->AddChild(this, 0);
    Move(p.x, p.y);
    SetSize(p.width, p.height);
    return true;
}

void KxGadget_Toggle::SetSize(int32_t width, int32_t height)
{
    KxWidget::SetSize(width, height);
    if (!m_font) return;
    // Through the owner dialog, as the button does.
    KxWidget* dialog = GetOwnerDialog();
    // The unscaled m_fontSize goes in each time, so repeated resizes do not build on a size that
    // was already scaled.
    if (dialog) m_font = ScaleFontBy(dialog, m_font, m_fontSize);
}

int32_t KxGadget_Toggle::Query(int32_t attribute) { return attribute == 1 ? 1 : KxGadget::Query(attribute); }

bool KxGadget_Toggle::SetText(const char* text)
{
    if (!text) return false;
    m_text.Assign(text);
    Repaint();
    return true;
}

void KxGadget_Toggle::SetChecked(bool checked)
{
    m_checked = checked;
    Repaint();
}

void KxGadget_Toggle::Toggle()
{
    // The flip comes before the report so that a receiver calling IsChecked reads the new state.
    // No member is used after the report, which may end the gadget's life.
    m_checked = !m_checked;
    Repaint();
    if (m_callback) m_callback(this, m_context);
    else if (KxWidget* receiver = GetParent()) receiver->OnButton(this, reinterpret_cast<uintptr_t>(m_context));
}

bool KxGadget_Toggle::OnMouseDown(KxMouseEvent*)
{
    // A disabled gadget takes the press without a flip, a report or a change of focus.
    if (!IsEnabled()) return true;
    GrabFocus();
    AddRef();  // the report may close the dialog around the gadget
    Toggle();
    Release();
    return true;
}

bool KxGadget_Toggle::OnKey(KxKeyEvent* event)
{
    if (!IsEnabled()) return true;
    // The reference has to last past Toggle, since the listener is still handed this gadget after
    // the report.
    AddRef();
    const int32_t code = event->code;
    if (code == ' ' || code == '5' || code == KX_KEY_SELECT) Toggle();
    const bool handled = NotifyListener(this, event);
    Release();
    return handled;
}

void KxGadget_Toggle::Paint(KxGraphicsContext* ctx)
{
    const int32_t W = GetWidth(), H = GetHeight();
    const uint32_t frame = HasKeyboardFocus() ? m_focusColour : m_frameColour;
    if (m_radio) PaintRadio(ctx, frame);
    else PaintCheckbox(ctx, frame);
    // The box takes H by H pixels and the check box adds a gap of 2. At 120 by 20 the check box
    // label starts at 22 with 98 pixels of room, the radio label at 20 with 100.
    const int32_t x = m_radio ? H : H + 2;
    const int32_t room = m_radio ? W - H : W - H - 2;
    const char* text = m_text.GetText();
    if (m_font && text[0])
    {
        int32_t n = m_font->FitChars(text, room);
        // At least one character is drawn even when none fits; the clip then cuts it off at the
        // gadget's edge.
        if (n < 1) n = 1;
        uint32_t colour = m_textColour;
        if (!IsEnabled()) colour = m_radio ? FadeColour(m_textColour, 0.4f) : kCheckboxDisabledText;
        ClipToRect(ctx, 0, 0, W, H);
        LayoutTextInRect(ctx, m_font, x, 0, room, H, text, n, kAlignMiddle, colour);
        Unclip(ctx);
    }
    if (HasKeyboardFocus()) ctx->DrawRect(0, 0, m_focusColour, W, H, 1);
}

void KxGadget_Toggle::PaintCheckbox(KxGraphicsContext* ctx, uint32_t frame)
{
    const int32_t H = GetHeight();
    if (HasImages())
    {
        ctx->DrawImage(m_checked ? m_checkedImage : m_uncheckedImage, 0, 0, H, H,
                       IsEnabled() ? 1.0f : (127.0f - 77.0f) / 127.0f);
        return;
    }
    ctx->DrawRect(0, 0, frame, H, H, 1);
    ctx->FillRect(1, 1, m_backgroundColour, H - 2, H - 2);
    if (!m_checked) return;
    // Three copies, each one pixel lower, make the mark thick. At H 20 the first runs from (2, 9)
    // to (9, 11) and on up to (18, 2).
    for (int32_t i = 0; i < 3; ++i)
    {
        ctx->DrawLine(2, H / 2 - 1 + i, kMark, H / 2 - 1, H / 2 + 1 + i, 1);
        ctx->DrawLine(H / 2 - 1, H / 2 + 1 + i, kMark, H - 2, 2 + i, 1);
    }
}

void KxGadget_Toggle::PaintRadio(KxGraphicsContext* ctx, uint32_t frame)
{
    const int32_t D = GetHeight() - 2;
    if (HasImages())
    {
        ctx->DrawImage(m_checked ? m_checkedImage : m_uncheckedImage, 0, 0, D, D, IsEnabled() ? 1.0f : 0.4f);
        return;
    }
    ctx->DrawEllipse(1, 1, frame, D, D, 1);
    ctx->FillEllipse(2, 2, m_backgroundColour, D - 2, D - 2);
    if (!m_checked) return;
    const int32_t c = D / 2;
    // The 1 added matches the ring's own offset of 1. At a height of 18, D is 16, c is 8 and e is
    // 5, so the dot covers 5 to 13 inside a ring from 1 to 17.
    const int32_t e = c - c / 2 + 1;
    ctx->FillEllipse(e, e, kMark, c, c);
}

KxGadget_Checkbox* KxGadget_Checkbox::Create(KxHostSurface* surface, const KxGadgetParams_Toggle* params)
{
    return KxCreateGadget<KxGadget_Checkbox>(surface, params, &KxGadget_Checkbox::InitToggle);
}

KxGadget_Radio* KxGadget_Radio::Create(KxHostSurface* surface, const KxGadgetParams_Toggle* params)
{
    return KxCreateGadget<KxGadget_Radio>(surface, params, &KxGadget_Radio::InitToggle);
}
