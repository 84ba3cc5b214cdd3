#pragma once
// Which cell component the parameter table shows for a parameter, by the
// parameter's kind (and for choices, its range). Constant data; any thread.
#include <cstdint>

struct ZnParameterRow;

enum class GemvaneCellClass
{
    kSingleLineText,  // ParameterCell_SingleLineTextEditor: text, and kinds below 2 or above 20
    kSlider,          // ParameterCell_Slider, display factor 1: integers
    kSliderFactor,    // ParameterCell_Slider, display factor 10: factors
    kSliderPitch,     // ParameterCell_Slider_Pitch
    kToggleYesNo,     // ParameterCell_ToggleButton_YesNo: choices of range 1 to 2
    kComboBox,        // ParameterCell_ComboBox: other choices
    kComboPatch,      // ParameterCell_ComboBox_Patch
    kComboRoots,      // ParameterCell_ComboBox_Roots
    kComboMidiCC,     // ParameterCell_ComboBox_MIDICC
    kRule,            // ParameterCell_Rule: rule value lists
    kEnvelope,        // ParameterCell_Envelope
    kComboInstance,   // ParameterCell_ComboBox_ObjInst: names of instances of another object
    kComboVoiceType,  // ParameterCell_ComboBox_VoiceType
    kMultiLineText,   // ParameterCell_MultiLineTextEditor: notes, patterns, scripts (kinds 17 to 20)
};

struct GemvaneCellChoice
{
    GemvaneCellClass cellClass;
    int32_t displayFactor;   // sliders: 1 or 10
    int32_t referencedType;  // instance combo boxes: the object type listed; else 0
};

// The cell for a parameter row; a null row gets a text cell.
GemvaneCellChoice GemvaneCellChoiceFor(const ZnParameterRow* row);
