/*
 * Keeps a rule in two forms, the weights that are drawn and the text that is handed out, and keeps
 * them in step from either side. SetRuleText parses text into weights, while SetWeightFromPointer
 * changes one weight and formats the whole list back into text. Both work on m_columns entries,
 * which SetRuleKind derives from the kind, so the kind must be set before the text. Only the
 * pointer path tells the observer.
 */
#include "editor/gadgets/KxGadget_GemvaneRuleEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/KxFixed.h"
#include "composer/document/ZnValueText.h"
#include "editor/gadgets/IGemvaneRuleParameterChanged_Observer.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

namespace
{
// The tables have no end mark: their lengths must match the column counts SetRuleKind gives, 12
// here and for the jumps, 9 for the rhythms.
const char* const kRuleEditorIntervalLabels[12] = {"Ove", "m2", "M2", "m3", "M3", "4",
                                                   "b5",  "5",  "m6", "M6", "m7", "M7"};
const char* const kRuleEditorJumpLabels[12] = {"0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10", "+11"};
const char* const kRuleEditorRhythmLabels[9] = {"1", "1/2.", "1/2", "1/4.", "1/4", "1/8.", "1/8", "Tr", "1/16"};
}  // namespace

KxGadget_GemvaneRuleEditor* KxGadget_GemvaneRuleEditor::Create(KxHostSurface* surface,
                                                               const KxGadgetParams_GemvaneRuleEditor* params)
{
    return KxCreateGadget<KxGadget_GemvaneRuleEditor>(surface, params);
}

bool KxGadget_GemvaneRuleEditor::Init(const KxGadgetParams_GemvaneRuleEditor& p)
{
    if (!Construct()) return false;
    // The kind comes first because SetRuleText parses as many weights as there are columns.
    SetRuleKind(p.ruleKind);
    std::fill(std::begin(m_weights), std::end(m_weights), 0);
    if (!SetRuleText(p.text ? p.text : "")) return false;
    m_parts.Init(this, p.colourFlags, p.colour, p.fontSize, p.font);
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    SetWantsMouse(true);
    if (p.parent) p.parent->AddChild(this, 0);
    SetBounds(p.x, p.y, p.width, p.height);
    m_parts.fontSize = p.fontSize;
    m_parts.style = p.style;
    m_parts.c3 = p.c3;
    m_parts.c4 = p.c4;
    return true;
}

void KxGadget_GemvaneRuleEditor::SetRuleKind(int32_t kind)
{
    m_kind = kind;
    m_columns = kind == 8 ? 9 : kMaxColumns;
    // Keeps the index inside the new range for a later drag: column 11 becomes 8 when the kind
    // changes to 8. Weights and text are not converted, so a caller that changes the kind should
    // set the text again.
    if (m_column >= m_columns) m_column = m_columns - 1;
    Repaint();
}

bool KxGadget_GemvaneRuleEditor::SetRuleText(const char* text)
{
    if (!text) return false;
    ZnParseRuleWeights(text, m_weights, m_columns);
    // The text is stored as given, not formatted from the parsed weights, so GetText answers the
    // caller's own spelling until the pointer changes a weight.
    m_text.Assign(text);
    Repaint();
    return true;
}

bool KxGadget_GemvaneRuleEditor::SetText(const char* text)
{
    if (!SetRuleText(text)) return false;
    Repaint();
    return true;
}

int32_t KxGadget_GemvaneRuleEditor::GetWeight(int32_t column) const
{
    return column >= 0 && column < m_columns ? m_weights[column] : 0;
}

const char* KxGadget_GemvaneRuleEditor::GetColumnLabel(int32_t column) const
{
    // This test also guards the tables below, since m_columns is 9 whenever the rhythm labels are
    // used.
    if (column < 0 || column >= m_columns) return "";
    if (m_kind == 8) return kRuleEditorRhythmLabels[column];
    if (m_kind == 6) return kRuleEditorJumpLabels[column];
    return kRuleEditorIntervalLabels[column];
}

double KxGadget_GemvaneRuleEditor::ColumnWidth() const
{
    // The lower limit keeps the division in OnMouseDown valid for a gadget without width.
    return std::max(1.0, static_cast<double>(GetWidth()) / m_columns);
}

bool KxGadget_GemvaneRuleEditor::OnMouseDown(KxMouseEvent* event)
{
    GrabFocus();
    if (!event) return true;
    const double column = std::trunc(event->localX / ColumnWidth());
    // A pointer outside the gadget picks the nearest end column. At a width of 240 with 12 columns
    // each is 20 wide, so x = 65 gives 3.25 and column 3.
    m_column = static_cast<int32_t>(std::clamp(column, 0.0, static_cast<double>(m_columns - 1)));
    SetWeightFromPointer(event->localY);
    return true;
}

bool KxGadget_GemvaneRuleEditor::OnMouseMove(KxMouseEvent* event)
{
    // The column is not worked out again, so a drag that wanders sideways cannot overwrite the
    // neighbours.
    if (event) SetWeightFromPointer(event->localY);
    return true;
}

void KxGadget_GemvaneRuleEditor::SetWeightFromPointer(int32_t y)
{
    const int32_t h = GetHeight();
    // A gadget without height has no scale: above its top is full, below empty.
    double f = h > 0 ? static_cast<double>(y) / h : (y > 0 ? 1.0 : 0.0);
    f = std::clamp(f, 0.0, 1.0);
    // The scale runs downwards, hence the subtraction: at a height of 200, y = 50 stores 0.75. The
    // other weights are not rescaled to make up for the change.
    m_weights[m_column] = KxFloatToFix24(static_cast<float>(1.0 - f));
    char buffer[kZnValueTextBufferSize];
    FormatValueList(m_weights, m_columns, buffer, sizeof buffer);
    // The text must be renewed before the observer is told, because m_text is what it receives.
    m_text.Assign(buffer);
    if (m_observer) m_observer->OnRuleParameterChanged(m_text);
    Repaint();
}

void KxGadget_GemvaneRuleEditor::Paint(KxGraphicsContext* ctx)
{
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    ctx->FillRect(0, 0, kBackground, w, h);
    const double cw = ColumnWidth();
    for (int32_t i = 0; i < m_columns; ++i)
    {
        const int32_t x0 = static_cast<int32_t>(cw * i);
        // Both edges come from the unrounded width, so neighbours share an edge and rounding
        // errors do not add up: at a width of 250 the first columns span 0 to 20, 20 to 41 and 41
        // to 62.
        const int32_t x1 = static_cast<int32_t>(cw * (i + 1));
        const float v = KxFix24ToFloat(m_weights[i]);
        const int32_t top = static_cast<int32_t>(h * (1.0f - v));
        ctx->FillRect(x0, top, kBarColour, x1 - x0, h - top);
        ctx->DrawRect(x0, top, 0x000000, x1 - x0, h - top, 1);
        const char* label = GetColumnLabel(i);
        // The label takes the upper half and the percentage the lower; both come after the bar so
        // that it does not cover them.
        DrawTextInRect(ctx, m_parts.normalFont, x0 + 2, 0, x1 - x0 - 4, h / 2, label, KxFont::CharCount(label),
                       kAlignCentre | kAlignMiddle, 0x000000);
        char percent[16];
        // The cast cuts off the fraction, so a weight of 0.759 reads 75%.
        std::snprintf(percent, sizeof percent, "%d%%", static_cast<int32_t>(v * 100.0f));
        DrawTextInRect(ctx, m_parts.smallFont, x0 + 2, h / 2, x1 - x0 - 4, h / 2, percent, KxFont::CharCount(percent),
                       kAlignCentre | kAlignMiddle, kPercentColour);
        ctx->DrawLine(x0, 0, 0x000000, x0, h - 1, 1);
    }
    ctx->DrawRect(0, 0, HasKeyboardFocus() ? m_parts.focusColour : 0x000000, w, h, 1);
}
