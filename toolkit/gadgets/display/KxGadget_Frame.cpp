/*
 * Draws a rounded outline whose top edge leaves a gap for a title. Init copies the record, takes a
 * font from the adaptor and measures it before the frame joins its parent and gets its bounds.
 * MeasureTitle turns the font's line height into the header height, which Paint uses to place the
 * top edge, so it has to run again whenever the font changes. The frame holds one font reference,
 * which the destructor releases.
 */
#include "toolkit/gadgets/display/KxGadget_Frame.h"


#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/KxGadgetParams.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

KxGadget_Frame::KxGadget_Frame(KxHostSurface* surface) : KxGadget(surface)
{
    m_wantsMouse = false;
    m_acceptsFocus = false;
}

KxGadget_Frame::~KxGadget_Frame()
{
    if (m_font) m_font->Release();
}

KxGadget_Frame* KxGadget_Frame::Create(KxHostSurface* surface, const KxGadgetParams_Frame* params)
{
    return KxCreateGadget<KxGadget_Frame>(surface, params);
}

bool KxGadget_Frame::Init(const KxGadgetParams_Frame& p)
{
    if (!Construct()) return false;
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    m_title.Assign(p.text ? p.text : "");
    m_titleColour = (p.colourFlags & KX_GADGET_C1) ? p.titleColour : 0;
    m_lineColour = (p.colourFlags & KX_GADGET_C4) ? p.lineColour : 0;
    m_fontSize = p.fontSize ? p.fontSize : (p.font ? p.font->GetSize() : 0);
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    if (adaptor) m_font = adaptor->GetFont(m_fontSize, true);
    MeasureTitle();
    SetWantsMouse(false);
    if (p.parent) p.parent->AddChild(this, 0);
    SetBounds(p.x, p.y, p.width, p.height);
    return true;
}

void KxGadget_Frame::MeasureTitle()
{
    m_titleHeight = m_font ? m_font->GetLineHeight() : 0;
    // Without a font the header is 1 high, so the top edge lies at y 0.
    m_headerHeight = m_titleHeight + 1;
}

void KxGadget_Frame::SetSize(int32_t width, int32_t height)
{
    KxWidget::SetSize(width, height);
    if (!m_font) return;
    KxWidget* dialog = GetOwnerDialog();
    if (!dialog) return;
    // The unscaled m_fontSize is passed each time, not the current font's size, so repeated
    // resizes do not build on each other.
    m_font = ScaleFontBy(dialog, m_font, m_fontSize);
    MeasureTitle();
}

bool KxGadget_Frame::SetText(const char* text)
{
    if (!text) return false;
    m_title.Assign(text);
    Repaint();
    return true;
}

void KxGadget_Frame::Paint(KxGraphicsContext* ctx)
{
    const int32_t W = GetWidth(), H = GetHeight(), R = kCorner;
    // A line height of 15 gives a header of 16 and a top edge at y 8, about the middle of the
    // title.
    const int32_t y0 = m_headerHeight / 2;
    int32_t x1 = 13;
    if (!m_title.IsEmpty() && m_font)
    {
        const int32_t tw = m_font->TextWidth(m_title.GetText());
        ctx->DrawTextAt(m_font, 16, 1, m_title.GetText(), m_titleColour);
        // The title starts at x 16. With a width of 40 it ends at 56 and the line resumes at 59,
        // leaving 3 pixels on either side. With no title x1 stays 13 and the two pieces meet.
        x1 = 13 + tw + 6;
    }
    // Keeps a long title from pushing the restart past the right corner: at W = 100, x1 is at most
    // 90.
    if (x1 > W - R) x1 = W - R;
    const uint32_t c = m_lineColour;
    ctx->DrawLine(R, y0, c, 13, y0, 1);
    ctx->DrawLine(x1, y0, c, W - 11, y0, 1);
    // Each curve's middle point is the square corner it rounds off. The outline runs clockwise
    // from here back to the top left.
    ctx->DrawCurve(W - 11, y0, W - 1, y0, W - 1, y0 + R, c, 1);
    ctx->DrawLine(W - 1, y0 + R, c, W - 1, H - 11, 1);
    ctx->DrawCurve(W - 1, H - 11, W - 1, H - 1, W - 11, H - 1, c, 1);
    ctx->DrawLine(W - 11, H - 1, c, R, H - 1, 1);
    ctx->DrawCurve(R, H - 1, 0, H - 1, 0, H - 11, c, 1);
    ctx->DrawLine(0, H - 11, c, 0, y0 + R, 1);
    ctx->DrawCurve(0, y0 + R, 0, y0, R, y0, c, 1);
}
