#pragma once
#include <cstdint>

#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"

class KxImage;

// The rotary form of the slider base: a knob image with a pointer line over
// 270° (position 0 at the lower left, the step count at the lower right).
// Direct style (record knobStyle 1) turns with the pointer: a press sets
// the angle, a drag that started on the centre grip moves one step per
// pixel up or down, and a move of more than half the steps is ignored. The
// default style opens the popup slider on a press. Keys: the slider base's
// stepping. JUCE message thread.
class KxGadget_Knob : public KxGadget_Slider_Base
{
public:
    static constexpr const char* kKnobImage = "[skin]/generic/knobs/knob.png";

    explicit KxGadget_Knob(KxHostSurface* surface) : KxGadget_Slider_Base(surface) {}
    ~KxGadget_Knob() override;

    // Null (and released) for a width ≤ 0 or a failed base initialisation; a
    // missing knob image leaves the knob invisible.
    static KxGadget_Knob* Create(KxHostSurface* surface, const KxGadgetParams_Slider* params);
    bool Init(const KxGadgetParams_Slider& params);

    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseMove(KxMouseEvent* event) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent* event) override;
    int32_t GetKind() const override { return KX_KIND_KNOB; }

    bool IsDirect() const { return m_direct; }
    bool IsDragMode() const { return m_dragMode; }
    bool HasImage() const { return m_image != nullptr; }

private:
    // Moves to the pointer; true when something was reported.
    bool Track(int32_t x, int32_t y, bool jumpLimit);

    bool m_dragMode = false;
    int32_t m_lastY = 0;
    KxImage* m_image = nullptr;
    uint32_t m_focusColour = 0xFF0000;
    bool m_direct = false;
};
