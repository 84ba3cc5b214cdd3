#pragma once
#include <cstdint>

#include "toolkit/gadgets/KxGadgetParams.h"

class KxFont;
class KxGadget;
class KxWidget;

// Creation records of the control gadgets (button, check box and radio
// button, slider and knob, XY pad) and the bounds on the texts they take.
// Each record begins with its own size; Create refuses a smaller record.
// Plain data, filled by the layout builder or by code.

// Longest image value of a button's skin string ("bu=", "bd="), in bytes;
// a longer value is refused (its slot stays empty), never cut.
constexpr int32_t kKxButtonImageValueMax = 248;
// Longest nine-slice image path ("[skin]/button_slices/button<set>_...png"):
// a slice set name that makes a longer path is refused.
constexpr int32_t kKxButtonSlicePathMax = 255;
// Longest XY pad image descriptions, in bytes; longer ones fail creation.
constexpr int32_t kKxXyBackgroundDescMax = 259;
constexpr int32_t kKxXyHandleDescMax = 255;

// A click or toggle report: the gadget and its context. Also the layout
// builder's callback form (the gadget and the build's user value).
typedef void (*KxGadgetCallback)(KxGadget* gadget, void* context);
// A slider or knob change: the gadget, its context and position + offset.
typedef void (*KxSliderCallback)(KxGadget* gadget, void* context, int32_t value);
// An XY pad report: the pad, its context and the step positions.
typedef void (*KxXyCallback)(KxGadget* pad, void* context, int32_t x, int32_t y);

// Button colour flags: bit 0 takes all three colours.
constexpr uint32_t KX_BUTTON_ALL_COLOURS = 1u << 0;

struct KxGadgetParams_Button
{
    int32_t size = sizeof(KxGadgetParams_Button);
    uint32_t colourFlags = 0;  // bit 0 all three; KX_GADGET_C1 text, C2 second, C3 background
    KxWidget* parent = nullptr;
    const char* text = nullptr;  // the skin string; null fails creation
    KxFont* font = nullptr;      // the button takes its own font of this size
    uint32_t textColour = 0;
    uint32_t secondColour = 0;
    uint32_t backgroundColour = 0xFFFFFF;
    int32_t x = 0, y = 0, width = 0, height = 0;
    KxGadgetCallback callback = nullptr;
    void* context = nullptr;
    KxWidget* listener = nullptr;  // replaces the dialog parent as listener (null: none)
};

// Check box and radio button. Flags: bit 0 all three colours, KX_GADGET_C1
// text, KX_GADGET_C4 frame, KX_GADGET_C3 background.
struct KxGadgetParams_Toggle
{
    int32_t size = sizeof(KxGadgetParams_Toggle);
    uint32_t colourFlags = 0;
    KxWidget* parent = nullptr;
    const char* text = nullptr;  // the label; null fails creation
    KxFont* font = nullptr;
    int32_t fontSize = 0;  // 0: the record font's size
    uint32_t textColour = 0;
    uint32_t frameColour = 0;
    uint32_t backgroundColour = 0xFFFFFF;
    int32_t x = 0, y = 0, width = 0, height = 0;
    KxGadgetCallback callback = nullptr;
    void* context = nullptr;
};

// Slider and knob.
struct KxGadgetParams_Slider
{
    int32_t size = sizeof(KxGadgetParams_Slider);
    uint32_t colourFlags = 0;  // bit 0 or KX_GADGET_C1: the first colour
    KxWidget* parent = nullptr;
    uint32_t firstColour = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t steps = 100;  // 1 or less: 100
    KxSliderCallback callback = nullptr;
    void* context = nullptr;
    int32_t position = 0;
    int32_t knobStyle = 0;  // 1: direct (knob only)
    uint32_t backgroundColour = 0;
    // The layout builder's form of the callback: called with the gadget and
    // the context instead of callback when set.
    KxGadgetCallback plainCallback = nullptr;
};

struct KxGadgetParams_Xy
{
    int32_t size = sizeof(KxGadgetParams_Xy);
    KxWidget* parent = nullptr;
    const char* background = nullptr;  // image description; empty fails creation
    const char* handle = nullptr;      // may be null or empty
    uint32_t firstColour = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t value = 0;  // not used by the pad
    KxXyCallback callback = nullptr;
    void* context = nullptr;
    uint32_t colourFlags = 0;  // bit 0 or KX_GADGET_C1: the first colour
    KxGadgetCallback plainCallback = nullptr;  // the layout builder's form, as for sliders
};
