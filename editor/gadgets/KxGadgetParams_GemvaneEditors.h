#pragma once
// Creation records of the rule and envelope editor gadgets, filled by code.
// They follow the text gadget's form (size, flags, parent, text, font,
// colour, bounds, font height, three further values) with one more field at
// the end. Callers fill size, parent, the text field, colour, bounds, font
// height and the last field, and leave flags and the further values 0.
#include <cstdint>

#include "toolkit/gadgets/KxGadgetParams.h"

class Gemvane_File_ParameterInstance;
class IGemvaneEnvelopeParameterChanged_Observer;

struct KxGadgetParams_GemvaneRuleEditor
{
    int32_t size = sizeof(KxGadgetParams_GemvaneRuleEditor);
    uint32_t colourFlags = 0;  // KX_GADGET_C0 or KX_GADGET_C1: colour is kept
    KxWidget* parent = nullptr;
    const char* text = nullptr;  // the initial rule text; null: ""
    KxFont* font = nullptr;      // used only when fontSize is 0
    uint32_t colour = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t fontSize = 0;
    int32_t style = 0, c3 = 0, c4 = 0;  // reported by the property query only
    int32_t ruleKind = 7;               // 5 harmony, 6 next note, 7 scale, 8 rhythm
};

struct KxGadgetParams_GemvaneEnvelopeEditor
{
    int32_t size = sizeof(KxGadgetParams_GemvaneEnvelopeEditor);
    uint32_t colourFlags = 0;
    KxWidget* parent = nullptr;
    Gemvane_File_ParameterInstance* value = nullptr;  // the envelope edited, not owned
    KxFont* font = nullptr;
    uint32_t colour = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t fontSize = 0;
    int32_t style = 0, c3 = 0, c4 = 0;
    IGemvaneEnvelopeParameterChanged_Observer* observer = nullptr;  // not owned, may be null
};
