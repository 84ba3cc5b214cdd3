#pragma once
#include <cstdint>

#include "base/KxString.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"

// A thin outline with curved corners grouping a dialog's gadgets, with an
// optional title set into its top edge. Transparent inside; takes neither
// focus nor mouse input, so clicks reach the gadgets beneath. Its kind stays
// the plain gadget's (2). JUCE message thread.
class KxGadget_Frame : public KxGadget
{
public:
    static constexpr int32_t kCorner = 10;

    explicit KxGadget_Frame(KxHostSurface* surface);
    // Releases the title font.
    ~KxGadget_Frame() override;

    // Constructs and sets up from the record; null (and released) when that
    // fails, or when the record is null or smaller than its form.
    static KxGadget_Frame* Create(KxHostSurface* surface, const KxGadgetParams_Frame* params);
    bool Init(const KxGadgetParams_Frame& params);

    const char* GetText() const override { return m_title.GetText(); }
    // The widget's size; then the title font follows the owner dialog's scale.
    void SetSize(int32_t width, int32_t height) override;
    void Paint(KxGraphicsContext* ctx) override;
    // Replaces the title and repaints; null is refused and changes nothing.
    bool SetText(const char* text) override;
    // 0 for everything: never takes focus.
    int32_t Query(int32_t) override { return 0; }

    KxFont* GetTitleFont() const { return m_font; }
    int32_t GetTitleFontSize() const { return m_fontSize; }
    int32_t GetHeaderHeight() const { return m_headerHeight; }
    uint32_t GetTitleColour() const { return m_titleColour; }
    uint32_t GetLineColour() const { return m_lineColour; }

private:
    void MeasureTitle();

    KxString m_title;
    KxFont* m_font = nullptr;
    int32_t m_fontSize = 0;
    int32_t m_titleHeight = 0;
    int32_t m_headerHeight = 1;
    uint32_t m_titleColour = 0;
    uint32_t m_lineColour = 0;
};
