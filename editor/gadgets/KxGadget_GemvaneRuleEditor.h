#pragma once
// The rule editor gadget: a composer rule's weights as a bar chart, one
// column per element (12 for harmony, next-note and scale rules, 9 for
// rhythm rules), each bar 0 to 100 %. A press chooses a column and sets its
// weight from the pointer's height; a drag keeps setting that column. The
// rule is kept as its value text; every pointer change rebuilds the text
// from the weights and tells the observer. Created by code over a
// placeholder of a dialog. Message thread.
#include <cstdint>

#include "base/KxString.h"
#include "editor/gadgets/GemvaneEditorGadgetParts.h"
#include "editor/gadgets/KxGadgetParams_GemvaneEditors.h"
#include "toolkit/gadgets/KxGadget.h"

class IGemvaneRuleParameterChanged_Observer;

class KxGadget_GemvaneRuleEditor : public KxGadget
{
public:
    static constexpr int32_t kKind = 16;
    static constexpr int32_t kMaxColumns = 12;
    static constexpr uint32_t kBackground = 0xEEEEEE;
    static constexpr uint32_t kBarColour = 0xACB6B9;
    static constexpr uint32_t kPercentColour = 0x0000FF;

    explicit KxGadget_GemvaneRuleEditor(KxHostSurface* surface) : KxGadget(surface) {}

    // Constructs and initialises from the record; null (and released) when
    // that fails, or when the record is null or smaller than its form.
    static KxGadget_GemvaneRuleEditor* Create(KxHostSurface* surface, const KxGadgetParams_GemvaneRuleEditor* params);
    bool Init(const KxGadgetParams_GemvaneRuleEditor& params);

    const char* GetText() const override { return m_text.GetText(); }
    void Paint(KxGraphicsContext* ctx) override;
    // Sets the pressed column's weight from the pointer; the column stays.
    bool OnMouseMove(KxMouseEvent* event) override;
    // Takes the focus, chooses the column under the pointer and sets it.
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent*) override { return true; }
    int32_t GetKind() const override { return kKind; }
    int32_t Query(int32_t attribute) override { return m_parts.Query(attribute); }
    // SetRuleText, repainting when it succeeds.
    bool SetText(const char* text) override;

    // 5, 6, 7 give 12 columns, 8 gives 9; any other kind 12. Repaints.
    void SetRuleKind(int32_t kind);
    // Parses the text into the weights (missing ones 0, surplus ignored,
    // rescaled as the document reads rules) and keeps it unchanged as the
    // rule text; the observer is not told. False for null.
    bool SetRuleText(const char* text);
    void SetObserver(IGemvaneRuleParameterChanged_Observer* observer) { m_observer = observer; }

    int32_t GetRuleKind() const { return m_kind; }
    int32_t GetColumnCount() const { return m_columns; }
    int32_t GetCurrentColumn() const { return m_column; }
    // The weight of a column in 8.24; 0 outside the columns.
    int32_t GetWeight(int32_t column) const;
    uint32_t GetFocusColour() const { return m_parts.focusColour; }
    KxFont* GetNormalFont() const { return m_parts.normalFont; }
    KxFont* GetSmallFont() const { return m_parts.smallFont; }
    // The column's label ("Ove" ... "M7", "0" ... "+11" or "1" ... "1/16").
    const char* GetColumnLabel(int32_t column) const;
    // The column width: width / columns, at least 1.0.
    double ColumnWidth() const;

private:
    void SetWeightFromPointer(int32_t y);

    GemvaneEditorGadgetParts m_parts;
    int32_t m_columns = kMaxColumns;
    int32_t m_weights[kMaxColumns] = {};
    int32_t m_kind = 7;
    KxString m_text;
    int32_t m_column = 0;
    IGemvaneRuleParameterChanged_Observer* m_observer = nullptr;
};
