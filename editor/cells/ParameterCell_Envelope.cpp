/*
 * Draws a curve of points 0 to 100 with values 0 to 127 and turns mouse, menu and key input into
 * point changes. Reads go through m_value and writes through m_cell; the constructor sets only
 * m_cell, so until SetCell runs points read as 0 and paint draws nothing. m_freehand decides
 * whether a drag writes points through DrawAt or only moves the selection ends. Menu choices and
 * keys meet in ApplyOperation, which runs m_lastOperation. m_menuOpen holds off drags and the
 * focus reset from ShowMenu until MenuResult.
 */
#include "editor/cells/ParameterCell_Envelope.h"

#include <cmath>

#include "composer/document/Gemvane_File.h"

namespace gemvane_envelope_cell
{
constexpr int kLastPoint = 100;
constexpr float kTop = 127.0f;
constexpr float kPi = 3.14159265358979f;
}  // namespace gemvane_envelope_cell

ParameterCell_Envelope::ParameterCell_Envelope(ComponentCell* cell)
    : m_cell(cell), m_random(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&m_random) * 2u))
{
    setWantsKeyboardFocus(true);
}

void ParameterCell_Envelope::SetCell(ComponentCell* cell)
{
    m_cell = cell;
    m_value = cell != nullptr ? cell->GetParameterInstance() : nullptr;
}

void ParameterCell_Envelope::GetCellPosition(int32_t& column, int32_t& row)
{
    column = m_cell != nullptr ? m_cell->GetColumn() : -1;
    row = m_cell != nullptr ? m_cell->GetRow() : -1;
}

// Stores the ends as given, without ordering, clamping or repainting; ApplyOperation cuts them to
// 0 to 100 before it applies a shape.
void ParameterCell_Envelope::SetSelection(float start, float end)
{
    m_selectionStart = start;
    m_selectionEnd = end;
}

void ParameterCell_Envelope::SetPlayPosition(int32_t percent)
{
    if (percent == m_playPosition) return;
    m_playPosition = percent;
    repaint();
}

float ParameterCell_Envelope::Point(int index) const
{
    return m_value != nullptr ? static_cast<float>(m_value->GetEnvelopePoint(index)) : 0.0f;
}

void ParameterCell_Envelope::SetPoint(int index, float value)
{
    // Single-precision shapes may land a hair outside the range at their ends.
    if (m_cell != nullptr) m_cell->SetEnvelopePoint(index, juce::jlimit(0.0f, gemvane_envelope_cell::kTop, value));
}

void ParameterCell_Envelope::paint(juce::Graphics& g)
{
    if (m_value == nullptr) return;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float c = width / 100.0f;
    // The y axis points down, so 127 maps to y 0 and 0 to the full height: value 64 in a cell 127
    // pixels high lies at y 63.
    auto yOf = [height, this](int i) { return (1.0f - Point(i) / gemvane_envelope_cell::kTop) * height; };

    g.fillAll(juce::Colour(kBackground));
    // Both ends are cut to whole percents before scaling, as the points are: at width 200 a start
    // of 10.7 becomes percent 10, x 20. A band under one pixel, such as the empty selection after
    // a click, is not shown.
    const float xs = static_cast<float>(static_cast<int>(m_selectionStart)) * c;
    const float band = static_cast<float>(static_cast<int>(m_selectionEnd)) * c - xs;
    const bool showBand = !m_freehand && band >= 1.0f;
    if (showBand)
    {
        g.setColour(juce::Colour(kSelectionBand));
        g.fillRect(static_cast<float>(static_cast<int>(xs)), 0.0f, band, height);
    }

    juce::Path curve;
    // The path starts in the top left corner and drops along x 0 to the first point, so closing it
    // from the bottom left runs back over the same edge and adds no area.
    curve.startNewSubPath(0.0f, 0.0f);
    for (int i = 0; i <= gemvane_envelope_cell::kLastPoint; ++i) curve.lineTo(static_cast<float>(i) * c, yOf(i));
    curve.lineTo(width, height);
    curve.lineTo(0.0f, height);
    curve.closeSubPath();
    g.setColour(juce::Colour(kCurve));
    g.fillPath(curve);

    if (showBand)
    {
        // A drag may leave the cell and put an end below 0 or above 100, so the indexes are held
        // to existing points here; the test below then drops a range that lies wholly outside.
        const int first = static_cast<int>(juce::jmax(0.0f, m_selectionStart));
        const int last = juce::jmin(gemvane_envelope_cell::kLastPoint, static_cast<int>(m_selectionEnd));
        const float lastX = static_cast<float>(last) * c;
        if (lastX > 0.0f && first <= last)
        {
            const float left = static_cast<float>(static_cast<int>(xs));
            juce::Path selected;
            selected.startNewSubPath(left, 0.0f);
            for (int i = first; i <= last; ++i) selected.lineTo(static_cast<float>(i) * c, yOf(i));
            selected.lineTo(lastX, height);
            selected.lineTo(left, height);
            selected.closeSubPath();
            g.setColour(juce::Colour(kSelectedCurve));
            g.fillPath(selected);
        }
    }

    g.setColour(juce::Colour(kPlayLine));
    g.drawVerticalLine(static_cast<int>(static_cast<float>(m_playPosition) * c), 0.0f, height - 1.0f);

    g.setColour(hasKeyboardFocus(true) ? juce::Colour(kFocusOutline) : juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
}

// Writes one value to every point between the previous mouse x and this one, so a fast stroke
// leaves no gaps. At width 200, moving from x 40 to x 50 sets points 20 to 25; at height 100, y 25
// gives 95.25. It needs m_lastMouseX to still hold the previous position, so mouseDrag updates
// that only after the call.
void ParameterCell_Envelope::DrawAt(float x, float y)
{
    const float width = static_cast<float>(juce::jmax(1, getWidth()));
    const float height = static_cast<float>(juce::jmax(1, getHeight()));
    const float value =
        gemvane_envelope_cell::kTop - juce::jlimit(0.0f, gemvane_envelope_cell::kTop, y / height * gemvane_envelope_cell::kTop);
    const int i = juce::jlimit(0, gemvane_envelope_cell::kLastPoint, static_cast<int>(x / width * 100.0f));
    const int j = juce::jlimit(0, gemvane_envelope_cell::kLastPoint,
                               static_cast<int>(static_cast<float>(m_lastMouseX) / width * 100.0f));
    for (int k = juce::jmin(i, j); k <= juce::jmax(i, j); ++k) SetPoint(k, value);
}

void ParameterCell_Envelope::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        ShowMenu();
        return;
    }
    // Set before DrawAt, so a press begins a new stroke here instead of joining up with the end of
    // the last one.
    m_lastMouseX = event.x;
    if (m_freehand)
        DrawAt(event.position.x, event.position.y);
    else
    {
        // Zero means the direction is still open: the selection collapses to the pressed percent,
        // and the first drag event decides which end moves.
        m_dragDirection = 0;
        m_selectionStart = m_selectionEnd =
            static_cast<float>(event.x) * 100.0f / static_cast<float>(juce::jmax(getWidth(), 1));
    }
    repaint();
}

void ParameterCell_Envelope::mouseDrag(const juce::MouseEvent& event)
{
    // The press that opened the menu can be followed by drag events; they must not draw or move
    // the selection.
    if (m_menuOpen) return;
    if (m_freehand)
        DrawAt(event.position.x, event.position.y);
    else
    {
        const float p = static_cast<float>(event.x) * 100.0f / static_cast<float>(juce::jmax(getWidth(), 1));
        if (m_dragDirection == 0) m_dragDirection = event.x > m_lastMouseX ? +1 : -1;
        if (m_dragDirection < 0)
            m_selectionStart = p;
        else
            m_selectionEnd = p;
        // When the moving end crosses the fixed one, the ends swap and the direction flips, so
        // start stays at or below end and the mouse keeps hold of the same end. Press at 40, drag
        // to 60, then back to 30: the range becomes 30 to 40, and a further move to 20 changes the
        // start.
        if (m_selectionStart > m_selectionEnd)
        {
            std::swap(m_selectionStart, m_selectionEnd);
            m_dragDirection = -m_dragDirection;
        }
    }
    m_lastMouseX = event.x;
    repaint();
}

juce::PopupMenu ParameterCell_Envelope::BuildMenu() const
{
    // Indexed by id minus kRampUp, so the labels must keep the order of the enum from kRampUp to
    // kRandom.
    static const char* const kShapes[] = {"Ramp Up",       "Ramp Down",     "Normal Curve Up", "Normal Curve Down",
                                          "Curve Ramp Up", "Curve Ramp Down", "Minimum",       "Maximum",
                                          "0 dB (CC7=90)", "Center (CC10=64)", "Up",           "Down",
                                          "Invert",        "Random"};
    juce::PopupMenu menu;
    menu.addItem(kCancel, "Cancel");
    menu.addSeparator();
    menu.addItem(kFreehand, "Freehand", true, m_freehand);
    menu.addSeparator();
    menu.addItem(kSelectAll, "Select All");
    menu.addSeparator();
    for (int id = kRampUp; id <= kRandom; ++id)
        menu.addItem(id, kShapes[id - kRampUp], true, !m_freehand && m_lastOperation == id);
    return menu;
}

void ParameterCell_Envelope::ShowMenu()
{
    // Set before the menu appears, because focusLost checks it when the popup takes the focus. The
    // menu is asynchronous and the cell may be deleted before the answer arrives, hence the
    // SafePointer.
    m_menuOpen = true;
    juce::Component::SafePointer<ParameterCell_Envelope> self(this);
    BuildMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMousePosition(),
                              [self](int result) {
                                  if (self != nullptr) self->MenuResult(result);
                              });
}

void ParameterCell_Envelope::MenuResult(int result)
{
    // Cleared ahead of the early return, so a dismissed menu (result 0) or Cancel also lets drags
    // work again. Neither replaces the operation that Space and Return repeat.
    m_menuOpen = false;
    if (result == 0 || result == kCancel) return;
    m_lastOperation = result;
    ApplyOperation();
}

void ParameterCell_Envelope::ApplyOperation()
{
    using namespace gemvane_envelope_cell;
    const int operation = m_lastOperation;
    if (operation == kFreehand)
    {
        if (m_freehand)
        {
            m_freehand = false;
            SetSelection(0.0f, 100.0f);
        }
        else
        {
            m_freehand = true;
            repaint();
        }
        return;
    }
    if (operation == kSelectAll)
    {
        SetSelection(0.0f, 100.0f);
        m_freehand = false;
        repaint();
        return;
    }
    if (operation < kRampUp || operation > kRandom) return;
    // A drag past the right edge may leave an end of 130, which becomes 100 here. A range dragged
    // wholly off the left side, say -20 to -5, becomes 0 to -5, and neither loop below runs.
    if (m_selectionStart < 0.0f) m_selectionStart = 0.0f;
    if (m_selectionEnd > 100.0f) m_selectionEnd = 100.0f;

    // Relies on the enum order: the ids up to kCurveRampDown are shapes stretched across the
    // selection, the later ones treat each point by itself.
    if (operation <= kCurveRampDown)
    {
        const int s = static_cast<int>(m_selectionStart);
        const int e = static_cast<int>(m_selectionEnd);
        // n counts intervals, so n + 1 points are written and both ends reach their exact shape
        // value. From 20 to 30, n is 10 and Ramp Up gives point 25 the value 63.5. A range within
        // one percent has n 0 and writes nothing, which also avoids dividing by zero.
        const int n = e - s;
        for (int k = 0; n >= 1 && k <= n; ++k)
        {
            const float t = static_cast<float>(k) / static_cast<float>(n);
            float value = 0.0f;
            switch (operation)
            {
            case kRampUp: value = kTop * static_cast<float>(k) / static_cast<float>(n); break;
            case kRampDown: value = kTop - kTop * static_cast<float>(k) / static_cast<float>(n); break;
            case kNormalCurveUp: value = kTop * std::sin(kPi * t); break;
            case kNormalCurveDown: value = kTop - kTop * std::sin(kPi * t); break;
            case kCurveRampUp: value = kTop * std::sin(kPi / 2.0f * t); break;
            default: value = kTop * std::cos(kPi / 2.0f * t); break;
            }
            SetPoint(s + k, value);
        }
    }
    else
    {
        // One step is the value of one pixel of height: 2.54 in a cell 50 pixels high.
        const float step = kTop / static_cast<float>(juce::jmax(getHeight(), 1));
        // Unlike the ramps, this also works on a collapsed selection: 40.3 to 40.3 changes point
        // 40.
        for (int k = static_cast<int>(m_selectionStart); static_cast<float>(k) <= m_selectionEnd; ++k)
        {
            float value = 0.0f;
            switch (operation)
            {
            case kMinimum: value = 0.0f; break;
            case kMaximum: value = kTop; break;
            case kZeroDb: value = 90.0f; break;
            case kCenter: value = 64.0f; break;
            case kUp: value = juce::jmin(kTop, Point(k) + step); break;
            case kDown: value = juce::jmax(0.0f, Point(k) - step); break;
            case kInvert: value = kTop - Point(k); break;
            default:
                // The unsigned product wraps at 32 bits, and the state carries over from point to
                // point and call to call; the next line scales it to 0 to 127.
                m_random = m_random * 1664525u + 1013904223u;
                value = static_cast<float>(m_random) / 4294967295.0f * kTop;
                break;
            }
            SetPoint(k, value);
        }
    }
    repaint();
}

bool ParameterCell_Envelope::keyPressed(const juce::KeyPress& key)
{
    if (m_cell != nullptr && m_cell->HandleNavigationKey(key)) return true;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey)
    {
        ApplyOperation();
        return true;
    }
    if (key.getModifiers().isCtrlDown() && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
    {
        // The nudge borrows m_lastOperation and the selection mode and puts both back, so Space
        // still repeats the earlier operation. From freehand it moves the whole curve, since the
        // selection is first widened to 0 to 100.
        const bool freehand = m_freehand;
        const int last = m_lastOperation;
        if (m_freehand)
        {
            SetSelection(0.0f, 100.0f);
            m_freehand = false;
        }
        m_lastOperation = code == juce::KeyPress::upKey ? kUp : kDown;
        ApplyOperation();
        m_freehand = freehand;
        m_lastOperation = last;
        repaint();
        return true;
    }
    return false;
}

void ParameterCell_Envelope::focusLost(FocusChangeType)
{
    // The cell's own popup menu may take the focus: its choice must still find the selection mode.
    if (m_menuOpen) return;
    m_freehand = true;
    repaint();
}
