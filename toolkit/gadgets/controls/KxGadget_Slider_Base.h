#pragma once
#include <cstdint>

#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/controls/KxControlParams.h"

// What the slider and the knob share: an integer position 0..step count, an
// offset added when the position is reported, an optional value mapping
// (linear or base-10 logarithmic), an optional four-segment curve (1 %, 4 %,
// 15 % and 80 % of the range over the four quarters of the travel),
// keyboard stepping and the change report (the callback, else
// OnSliderChanged of GetParent). A popup slider remembers the focus to give
// back and a widget to show again when it goes. JUCE message thread.
class KxGadget_Slider_Base : public KxGadget
{
public:
    static constexpr int32_t kDefaultSteps = 100;

    explicit KxGadget_Slider_Base(KxHostSurface* surface) : KxGadget(surface) {}
    // A popup shows its hidden widget again and gives the focus back to the
    // widget that had it, when they are still in the tree.
    ~KxGadget_Slider_Base() override;

    void OnFocusLost() override { Repaint(); }
    // Keyboard stepping (see the key table in the source).
    bool OnKey(KxKeyEvent* event) override;
    // Attribute 1 (accepts focus): always 1.
    int32_t Query(int32_t attribute) override;

    // position = value − offset, clamped; reports when notify and changed.
    virtual void SetPosition(int32_t value, bool notify);
    // False for n ≤ 1 (nothing changes); else offset 0, n steps.
    virtual bool SetSteps(int32_t n);
    // first > 0: steps second − first, offset 0; else offset first, steps
    // second. False when that leaves 1 step or fewer.
    virtual bool SetRange(int32_t first, int32_t second);
    virtual int32_t GetPosition() const { return m_position + m_offset; }
    // Stores the mapping (minimum the smaller, maximum the larger; equal ends
    // get maximum = minimum + 1), then SetSteps (steps).
    virtual void SetValueRange(int32_t steps, int32_t a, int32_t b, bool logarithmic);
    // The position mapped into the value range.
    virtual int32_t GetValue() const;
    // The inverse mapping, then SetPosition without a report.
    virtual void SetValue(int32_t value);
    virtual uint32_t GetBackgroundColour() const { return m_params.backgroundColour; }

    // Curved mode over [minimum, maximum] with 100 steps.
    void EnableCurve(int32_t minimum, int32_t maximum);
    void DisableCurve() { m_curved = false; }
    int32_t GetCurvedValue() const;
    void SetCurvedValue(int32_t value, bool notify);

    // Makes this gadget a popup: remembers the surface's focus and hides
    // widgetToHide (when given) until the popup goes.
    void SetPopupMode(KxWidget* widgetToHide);
    bool IsPopup() const { return m_popupMode; }

    int32_t GetSteps() const { return m_steps; }
    int32_t GetOffset() const { return m_offset; }
    int32_t GetRawPosition() const { return m_position; }
    int32_t GetLastStep() const { return m_lastStep; }
    bool IsKeyAdjustMode() const { return m_keyAdjust; }
    bool IsCurved() const { return m_curved; }
    bool IsLogarithmic() const { return m_logarithmic; }
    int32_t GetValueSteps() const { return m_valueSteps; }
    int32_t GetValueMinimum() const { return m_valueMin; }
    int32_t GetValueMaximum() const { return m_valueMax; }
    const KxGadgetParams_Slider& GetParams() const { return m_params; }

    // Sends position + offset to the one receiver.
    void ReportChange();
    // The popup's report handler: writes the popup's value into its source
    // (the context) and reports it as the source's change.
    static void PopupWriteBack(KxGadget* popup, void* source, int32_t value);

protected:
    // Record copy, mapping defaults, steps, design size and position; the
    // width must be above 0. Shared by the slider and the knob.
    bool InitBase(const KxGadgetParams_Slider& params, int32_t valueMinimum);
    // Closes this popup (the slider does it through its underlay).
    virtual void ClosePopup() {}
    int32_t Clamp(int32_t p) const { return p < 0 ? 0 : (p > m_steps ? m_steps : p); }

    KxGadgetParams_Slider m_params;
    int32_t m_curveMin = 0, m_curveMax = 0;
    bool m_curved = false;
    int32_t m_offset = 0;
    int32_t m_steps = kDefaultSteps;
    int32_t m_position = 0;
    int32_t m_designW = 0, m_designH = 0;
    KxSliderCallback m_callback = nullptr;
    KxGadgetCallback m_plainCallback = nullptr;
    void* m_context = nullptr;
    int32_t m_valueSteps = 100, m_valueMin = 1, m_valueMax = 100;
    bool m_logarithmic = false;
    bool m_keyAdjust = false;
    int32_t m_lastStep = 1;
    bool m_popupMode = false;
    KxWidget* m_focusToRestore = nullptr;
    KxWidget* m_hiddenWidget = nullptr;
};
