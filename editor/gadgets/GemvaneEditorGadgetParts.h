#pragma once
// What the rule and envelope editor gadgets share: their two fonts (the
// creation height and 8/10 of it), the values they keep for the property
// query, and the focus colour. Message thread.
#include <cstdint>

class KxFont;
class KxWidget;

struct GemvaneEditorGadgetParts
{
    KxFont* normalFont = nullptr;
    KxFont* smallFont = nullptr;
    uint32_t colour = 0;
    int32_t fontSize = 0;
    int32_t style = 0, c3 = 0, c4 = 0;
    uint32_t focusColour = 0xFF0000;

    // Releases both fonts.
    ~GemvaneEditorGadgetParts();
    // Fonts from the adaptor for fontSize (> 0), else both from the record's
    // font; the colour when the flags carry one; the skin's focus colour.
    void Init(KxWidget* gadget, uint32_t colourFlags, uint32_t recordColour, int32_t recordFontSize,
              KxFont* recordFont);
    // 2 the colour; 4 and 64 the font height; 8, 16, 32 the further values; else 0.
    int32_t Query(int32_t attribute) const;
};
