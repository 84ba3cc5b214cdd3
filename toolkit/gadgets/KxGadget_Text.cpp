/*
 * Holds a text with its colour, alignment and font, and draws it when no paint handler is
 * installed. Init fills the fields from the creation record and takes the font from the surface's
 * adaptor. SetSize replaces that font to follow the owner dialog's scale, and Query hands back
 * values kept from the record.
 */
#include "toolkit/gadgets/KxGadget_Text.h"

#include <string>

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/KxGadgetCreate.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"

KxGadget_Text::~KxGadget_Text()
{
    if (m_font) m_font->Release();
}

KxGadget_Text* KxGadget_Text::Create(KxHostSurface* surface, const KxGadgetParams_Text* params)
{
    return KxCreateGadget<KxGadget_Text>(surface, params);
}

bool KxGadget_Text::Init(const KxGadgetParams_Text& p)
{
    if (!Construct()) return false;
    // Only a dialog becomes the listener; without one GetOwnerDialog answers null and SetSize
    // leaves the font as it is.
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    m_text.Assign(p.text ? p.text : "");
    m_colour = (p.colourFlags & (KX_GADGET_C0 | KX_GADGET_C1)) ? p.textColour : 0;
    m_alignment = p.style ? static_cast<uint32_t>(p.style) : kAlignMiddle;
    // With a record size of 0 and a dialog font of size 14 this is 14; with no dialog font either
    // it stays 0.
    m_designFontSize = p.fontSize ? p.fontSize : (p.font ? p.font->GetSize() : 0);
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    // Without a surface or adaptor the font stays null and Init still succeeds, so later users of
    // m_font must allow for null.
    if (adaptor) m_font = adaptor->GetFont(m_designFontSize, true);
    if (p.parent) p.parent->AddChild(this, 0);
    SetBounds(p.x, p.y, p.width, p.height);
    // Kept as the record gave it: a size of 0 reads back as 0 through Query even when the dialog
    // font's size stood in.
    m_c2 = p.fontSize;
    m_c3 = p.c3;
    m_c4 = p.c4;
    m_c5 = p.style;
    return true;
}

void KxGadget_Text::SetSize(int32_t width, int32_t height)
{
    KxWidget::SetSize(width, height);
    if (!m_font) return;
    KxWidget* dialog = GetOwnerDialog();
    if (dialog) m_font = ScaleFontBy(dialog, m_font, m_designFontSize);
}

void KxGadget_Text::Paint(KxGraphicsContext* ctx)
{
    if (m_paintHandler)
    {
        m_paintHandler(ctx, this, m_paintContext);
        return;
    }
    // Counts characters, not bytes, so a multi-byte UTF-8 character counts once.
    const int32_t count = KxFont::CharCount(m_text.GetText());
    if (count == 0) return;
    const uint32_t colour = IsEnabled() ? m_colour : kDisabledColour;
    // The far edges are width - 1 and height - 1: a gadget 100 wide passes 0 to 99.
    DrawTextInRect(ctx, m_font, 0, 0, GetWidth() - 1, GetHeight() - 1, m_text.GetText(), count, m_alignment, colour);
}

bool KxGadget_Text::OnMouseDown(KxMouseEvent* event)
{
    return m_mouseHandler ? m_mouseHandler(event, this, m_mouseContext) : false;
}

int32_t KxGadget_Text::Query(int32_t attribute)
{
    switch (attribute)
    {
    case kQueryTextColour: return static_cast<int32_t>(m_colour);
    case kQueryFontSize:
    case kQueryItemFontSize: return m_c2;
    case kQueryC3: return m_c3;
    case kQueryC4: return m_c4;
    case kQueryStyle: return m_c5;
    default: return 0;
    }
}

bool KxGadget_Text::SetText(const char* text)
{
    if (!text) return false;
    m_text.Assign(text);
    Repaint();
    return true;
}

void KxGadget_Text::ShowSliderValue(KxGadget_Slider_Base* slider, int32_t offset)
{
    if (!slider) return;
    // A linear slider at position 5 with offset -1 shows "4".
    const int64_t value = slider->IsLogarithmic() ? slider->GetValue() : slider->GetPosition();
    // Widened: a value near the 32-bit limits plus an offset must not wrap.
    SetText(std::to_string(value + offset).c_str());
}
