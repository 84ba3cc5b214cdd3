#pragma once
#include <cstdint>

#include "base/KxString.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/KxGadgetParams.h"

class KxGadget_Slider_Base;

// Static text: one UTF-8 text drawn in the gadget's rectangle with its own
// font, a colour and alignment flags (KxWidget::DrawTextInRect), no
// background. Its owner may install a paint handler and a mouse-down handler
// that replace its own painting and pointer handling, and read the item's
// values back through Query. JUCE message thread.
class KxGadget_Text : public KxGadget
{
public:
    // Answers what the paint handler's caller should report; not used by the toolkit.
    using PaintHandler = int64_t (*)(KxGraphicsContext* ctx, KxGadget_Text* gadget, void* context);
    using MouseDownHandler = bool (*)(KxMouseEvent* event, KxGadget_Text* gadget, void* context);

    enum : int32_t
    {
        kQueryTextColour = 2,
        kQueryFontSize = 4,   // also 64: the size written in the item
        kQueryC3 = 8,
        kQueryC4 = 16,
        kQueryStyle = 32,
        kQueryItemFontSize = 64,
    };
    static constexpr uint32_t kDisabledColour = 0x666666;

    explicit KxGadget_Text(KxHostSurface* surface) : KxGadget(surface) {}
    // Releases the font.
    ~KxGadget_Text() override;

    // Constructs and initialises from the record; null (and released) when
    // that fails, or when the record is null or smaller than its form.
    static KxGadget_Text* Create(KxHostSurface* surface, const KxGadgetParams_Text* params);
    bool Init(const KxGadgetParams_Text& params);

    const char* GetText() const override { return m_text.GetText(); }
    // Resizes; the font follows the owner dialog's scale (kept without one).
    void SetSize(int32_t width, int32_t height) override;
    void Paint(KxGraphicsContext* ctx) override;
    // The handler's answer; not handled without one.
    bool OnMouseDown(KxMouseEvent* event) override;
    int32_t GetKind() const override { return KX_KIND_TEXT; }
    // The colour, the item's c2, c3, c4 and c5 by attribute; 0 otherwise.
    int32_t Query(int32_t attribute) override;
    // Copies the text and repaints; null is refused and keeps the old text.
    bool SetText(const char* text) override;

    void SetPaintHandler(PaintHandler handler, void* context)
    {
        m_paintHandler = handler;
        m_paintContext = handler ? context : nullptr;
    }
    void SetMouseDownHandler(MouseDownHandler handler, void* context)
    {
        m_mouseHandler = handler;
        m_mouseContext = handler ? context : nullptr;
    }

    // Shows the slider's value plus offset in decimal ("%d"): its mapped
    // value when it maps its range logarithmically, else its position. A
    // null slider leaves the text.
    void ShowSliderValue(KxGadget_Slider_Base* slider, int32_t offset);

    KxFont* GetFont() const { return m_font; }
    uint32_t GetTextColour() const { return m_colour; }
    uint32_t GetAlignment() const { return m_alignment; }
    int32_t GetDesignFontSize() const { return m_designFontSize; }

private:
    int32_t m_designFontSize = 0;
    KxString m_text;
    KxFont* m_font = nullptr;
    uint32_t m_colour = 0;
    uint32_t m_alignment = kAlignMiddle;
    int32_t m_c2 = 0, m_c3 = 0, m_c4 = 0, m_c5 = 0;
    PaintHandler m_paintHandler = nullptr;
    void* m_paintContext = nullptr;
    MouseDownHandler m_mouseHandler = nullptr;
    void* m_mouseContext = nullptr;
};
