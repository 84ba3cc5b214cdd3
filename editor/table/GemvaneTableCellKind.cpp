/*
 * Turns a parameter row's kind into the class of cell that edits it, plus the slider factor or
 * object type which that cell's constructor takes.
 */
#include "editor/table/GemvaneTableCellKind.h"

#include "composer/document/GemvaneParameterTable.h"

GemvaneCellChoice GemvaneCellChoiceFor(const ZnParameterRow* row)
{
    // A null row or a kind without a case keeps these defaults: text cell, factor 1, no referenced
    // type.
    GemvaneCellChoice choice{GemvaneCellClass::kSingleLineText, 1, 0};
    if (row == nullptr) return choice;
    switch (row->kind)
    {
    case 2: choice.cellClass = GemvaneCellClass::kSlider; break;
    case 3:
        choice.cellClass = GemvaneCellClass::kSliderFactor;
        choice.displayFactor = 10;
        break;
    case 4: choice.cellClass = GemvaneCellClass::kSliderPitch; break;
    case 5:
        // A choice ranging from 1 to 2 becomes the yes/no toggle; another range, such as 1 to 3,
        // gets a combo box.
        choice.cellClass = row->minimum == 1 && row->maximum == 2 ? GemvaneCellClass::kToggleYesNo
                                                                   : GemvaneCellClass::kComboBox;
        break;
    case 6: choice.cellClass = GemvaneCellClass::kComboPatch; break;
    case 7: choice.cellClass = GemvaneCellClass::kComboRoots; break;
    case 8: choice.cellClass = GemvaneCellClass::kComboMidiCC; break;
    case 9: choice.cellClass = GemvaneCellClass::kRule; break;
    case 10: choice.cellClass = GemvaneCellClass::kEnvelope; break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        choice.cellClass = GemvaneCellClass::kComboInstance;
        // Just these kinds list instances of another object, so they alone replace the 0.
        choice.referencedType = ZnReferencedObjectType(row->kind);
        break;
    case 16: choice.cellClass = GemvaneCellClass::kComboVoiceType; break;
    case 17:
    case 18:
    case 19:
    case 20: choice.cellClass = GemvaneCellClass::kMultiLineText; break;
    default: break;  // 1 text, and anything outside 2 to 20
    }
    return choice;
}
