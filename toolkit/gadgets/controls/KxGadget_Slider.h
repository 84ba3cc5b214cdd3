#pragma once
#include <cstdint>

#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"

class KxImage;

// The linear slider: a rounded track with a knob image, horizontal or (when
// narrower than high) vertical, position 0 at the left or the bottom. A
// press on a slider narrower than 65 % of the reference width opens the
// popup slider instead: a full-width slider at the bottom of the screen
// area over a see-through underlay, writing its position back to the
// source; it closes on a press outside it, on release, on Escape and after
// 2.5 s without pointer activity. JUCE message thread.
//
// KxGadget_Slider.cpp: the slider. KxGadget_Slider_Popup.cpp: the popup.
class KxGadget_Slider : public KxGadget_Slider_Base
{
public:
    static constexpr const char* kHorizontalKnob = "[skin]/generic/knobs/bvl_slider_hor_knob.png";
    static constexpr const char* kVerticalKnob = "[skin]/generic/knobs/bvl_slider_ver_knob.png";
    static constexpr int32_t kPopupTickMs = 200;
    static constexpr int32_t kPopupIdleMs = 2500;

    explicit KxGadget_Slider(KxHostSurface* surface) : KxGadget_Slider_Base(surface) {}
    ~KxGadget_Slider() override;

    // Null (and released) when initialisation fails: a width ≤ 0 or a
    // missing knob image. A null or short record gives null.
    static KxGadget_Slider* Create(KxHostSurface* surface, const KxGadgetParams_Slider* params);
    bool Init(const KxGadgetParams_Slider& params);
    // Opens a popup slider over an underlay added to the record's parent;
    // the record's callback and context receive its changes. Null when it
    // cannot be made.
    static KxGadget_Slider* OpenPopup(const KxGadgetParams_Slider& params, KxWidget* hidden,
                                      KxGadget_Slider_Base* source);

    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseMove(KxMouseEvent* event) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent* event) override;
    // Its popup timer and, on a popup, Escape; other keys go to the listener
    // (a slider does not step by keys).
    bool OnKey(KxKeyEvent* event) override;
    int32_t GetKind() const override { return KX_KIND_SLIDER; }

    bool IsVertical() const { return m_vertical; }
    uint32_t GetFirstColour() const { return m_firstColour; }
    uint32_t GetFocusColour() const { return m_focusColour; }

protected:
    void ClosePopup() override;

private:
    bool DragTo(const KxMouseEvent* event);
    uint64_t Now() const;

    uint32_t m_firstColour = 0;
    uint32_t m_focusColour = 0xFF0000;
    KxImage* m_horizontalKnob = nullptr;
    KxImage* m_verticalKnob = nullptr;
    int32_t m_indent = 5;
    int32_t m_knobH = 50, m_knobW = 50;
    uint64_t m_lastActivity = 0;
    int32_t m_dragStartPosition = -1;
    int32_t m_dragStartX = -1;
    bool m_vertical = false;
    bool m_closing = false;
};
