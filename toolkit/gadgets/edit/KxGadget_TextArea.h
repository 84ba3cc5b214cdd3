#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/StringToLineAnalyser.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/gadgets/KxGadget_Text.h"

// The text area of layouts (kind 13): a text word-wrapped to its width on a
// rounded panel of the item's c3 colour (colour flag bit 3; invisible by
// default), rows 1.8 line heights apart. An optional maximum length in
// characters cuts longer texts at a character boundary and tells the user in
// an alert. An editable area opens the text entry dialog on a press, takes
// its accepted text and the focus back after accept or cancel, but stays out
// of the dialog's focus cycle. The stock alert shows its heading and message
// in two of them. JUCE message thread.
class KxGadget_TextArea : public KxGadget_Text, public IEditTextDialogResult
{
public:
    static constexpr uint32_t kInvisible = 0xFF000000u;
    static constexpr int32_t kCornerRadius = 10;

    // One wrapped row: a byte range of the whole text and its top.
    struct Row
    {
        int32_t start = 0, length = 0;
        int32_t y = 0;
    };

    explicit KxGadget_TextArea(KxHostSurface* surface) : KxGadget_Text(surface) {}

    // Constructs and initialises from the record; null (and released) when
    // that fails or the record is null or too small. The record's text is
    // stored without the length check.
    static KxGadget_TextArea* Create(KxHostSurface* surface, const KxGadgetParams_TextArea* params);
    bool InitArea(const KxGadgetParams_TextArea& params);

    void Paint(KxGraphicsContext* ctx) override;
    // Editable: opens the text entry dialog. Handled either way.
    bool OnMouseDown(KxMouseEvent* event) override;
    int32_t GetKind() const override { return KX_KIND_TEXTAREA; }
    // Never in the focus cycle (attribute 1 answers 0); the text gadget's
    // values otherwise.
    int32_t Query(int32_t attribute) override { return attribute == 1 ? 0 : KxGadget_Text::Query(attribute); }
    // Stores the text, cut to the maximum length with an alert; null is refused.
    bool SetText(const char* text) override;
    // An accepted text is stored as by SetText; the area then takes the focus.
    void OnEditTextResult(bool accepted, int32_t id, const char* text) override;

    // n at least 1 (0 or less: no limit); a longer text is cut without an alert.
    void SetMaxLength(int32_t n);
    int32_t GetMaxLength() const { return m_maxLength; }
    // An editable area accepts the focus (GrabFocus) so that it can take it
    // back when the text entry dialog closes.
    void SetEditable(bool editable);
    bool IsEditable() const { return m_editable; }
    uint32_t GetBackgroundColour() const { return m_background; }
    // The heading of the last shortening alert ("" before any), for tests.
    const std::string& GetLastAlert() const { return m_lastAlert; }

    // Lays the text out in width pixels: the rows of every line with their
    // tops, one advance per row and per empty line.
    static std::vector<Row> LayoutRows(KxFont* font, const char* text, int32_t width, int32_t advance);
    // The row advance for a line height: trunc(height × 1.8).
    static int32_t RowAdvance(int32_t lineHeight);

private:
    bool Store(const char* text, bool alert);

    uint32_t m_background = kInvisible;
    int32_t m_maxLength = 0;
    bool m_editable = false;
    std::string m_lastAlert;
};
