#pragma once
// The cell of an envelope (101 points of 0 to 127, one per percent of the
// piece): draws the curve and the yellow play position; edits freehand with
// the mouse, or applies a shape from its popup menu (or Space and Return,
// which repeat the last one) to a selected range. Every changed point is its
// own undo step. Message thread.
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/table/ComponentCell.h"
#include "editor/table/Component_MapsToComponentCell.h"

class ParameterCell_Envelope : public juce::Component,
                               public Component_MapsToComponentCell,
                               public IGemvaneEnvelopePositionCell
{
public:
    static constexpr juce::uint32 kBackground = 0xfff5f5f5;
    static constexpr juce::uint32 kSelectionBand = 0xff999999;
    static constexpr juce::uint32 kCurve = 0xff1894c8;
    static constexpr juce::uint32 kSelectedCurve = 0xff7fffd4;
    static constexpr juce::uint32 kPlayLine = 0xffffff00;
    static constexpr juce::uint32 kFocusOutline = 0xfff94542;

    // Menu item ids, which are also the operations.
    enum Operation
    {
        kCancel = 1,
        kFreehand,
        kSelectAll,
        kRampUp,
        kRampDown,
        kNormalCurveUp,
        kNormalCurveDown,
        kCurveRampUp,
        kCurveRampDown,
        kMinimum,
        kMaximum,
        kZeroDb,
        kCenter,
        kUp,
        kDown,
        kInvert,
        kRandom
    };

    explicit ParameterCell_Envelope(ComponentCell* cell);

    // Marks where the playing piece is; repaints only when the percent changes.
    void SetPlayPosition(int32_t percent) override;
    // Applies the last operation to the selection (or toggles the mode).
    void ApplyOperation();

    // State for the panel and tests.
    void SetLastOperation(int operation) { m_lastOperation = operation; }
    int GetLastOperation() const { return m_lastOperation; }
    bool IsFreehand() const { return m_freehand; }
    void SetSelection(float start, float end);
    float GetSelectionStart() const { return m_selectionStart; }
    float GetSelectionEnd() const { return m_selectionEnd; }
    int32_t GetPlayPosition() const { return m_playPosition; }
    // Test hook: the "Random" generator's state (by default from this cell's address).
    void SetRandomSeed(uint32_t seed) { m_random = seed; }
    // The popup menu's items as this cell would show them now.
    juce::PopupMenu BuildMenu() const;

    // Component_MapsToComponentCell
    juce::Component* GetComponent() override { return this; }
    void Refresh(bool) override { repaint(); }
    void SetCell(ComponentCell* cell) override;
    Gemvane_File_ParameterInstance* GetParameterInstance() override { return m_value; }
    void GetCellPosition(int32_t& column, int32_t& row) override;

    // juce::Component
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusLost(FocusChangeType cause) override;

private:
    void DrawAt(float x, float y);
    void SetPoint(int index, float value);
    float Point(int index) const;
    void ShowMenu();
    void MenuResult(int result);

    ComponentCell* m_cell;
    Gemvane_File_ParameterInstance* m_value = nullptr;
    int m_lastMouseX = 0;
    bool m_menuOpen = false;
    bool m_freehand = true;
    int m_lastOperation = kFreehand;
    int m_dragDirection = 0;
    float m_selectionStart = 0.0f;
    float m_selectionEnd = 100.0f;
    uint32_t m_random;
    int32_t m_playPosition = 0;
};
