#pragma once
#include <cstdint>

class KxFont;
class KxWidget;

// Gadget creation records. Each begins with its own size (32 bits), so that
// one builder can fill the several forms; a gadget refuses a record smaller
// than its form. Plain data, filled by the layout builder or by code.

// Colour presence bits of the flags word.
enum : uint32_t
{
    KX_GADGET_C0 = 1u << 0,  // the text gadget's text colour (like c1)
    KX_GADGET_C1 = 1u << 1,
    KX_GADGET_C2 = 1u << 2,
    KX_GADGET_C3 = 1u << 3,
    KX_GADGET_C4 = 1u << 4,
};

// The text gadget's form.
struct KxGadgetParams_Text
{
    int32_t size = sizeof(KxGadgetParams_Text);
    uint32_t colourFlags = 0;  // KX_GADGET_C0 or KX_GADGET_C1: textColour is set
    KxWidget* parent = nullptr;
    const char* text = nullptr;  // null: the empty text
    KxFont* font = nullptr;      // the dialog's font: its size stands in for a fontSize of 0
    uint32_t textColour = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t fontSize = 0;  // the item's c2
    int32_t style = 0;     // the item's c5: alignment flags, 0 = middle-left
    int32_t c3 = 0;
    int32_t c4 = 0;
};

// The text area's form.
struct KxGadgetParams_TextArea
{
    int32_t size = sizeof(KxGadgetParams_TextArea);
    uint32_t colourFlags = 0;  // C0 or C1: textColour is set; C3: background is set
    KxWidget* parent = nullptr;
    const char* text = nullptr;  // null: the empty text
    KxFont* font = nullptr;      // the dialog's font: its size stands in for a fontSize of 0
    uint32_t textColour = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t fontSize = 0;       // the item's c2
    uint32_t background = 0;    // the item's c3
    int32_t editable = 0;       // 1: a press opens the text entry dialog
};
