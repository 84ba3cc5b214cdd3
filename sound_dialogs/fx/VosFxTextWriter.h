#pragma once
// What the unit dialogs share to write parameter texts and convert control
// positions: the two texts built pair by pair, the number text of 8.24 values,
// the percentage mapping and float-to-integer conversions that never leave
// the integer range. Any thread; the writer allocates.
#include <cstdint>

#include "base/KxString.h"

// One 8.24 unit: 1.0.
constexpr int32_t kVosFxOne = 0x1000000;

// Builds the all-parameters text ("id=value;" for every parameter) and the
// non-default text (only the pairs off their default) in one pass.
class VosFxTextWriter
{
public:
    // "id=value;" as a plain integer; non-default when value != defaultValue.
    void Int(int32_t id, int32_t value, int32_t defaultValue);
    // "id=text;" with the 8.24 number text at `places` decimals. Non-default
    // when the stored values differ, or, with comparePrinted, when their
    // printed forms differ (a value that prints like its default is default).
    void Fix(int32_t id, int32_t value, int32_t places, int32_t defaultValue, bool comparePrinted = false);
    // A pair of the kind's own making: non-default when the flag says so.
    void Raw(int32_t id, const char* valueText, bool nonDefault);

    // The non-default text without its final ";" (empty when all are default).
    void Finish(KxString& nonDefault, KxString& all);

private:
    KxString m_nonDefault;
    KxString m_all;
};

// The number text of an 8.24 value: 0, 1.0 and 2.0 exactly give "0.", "1."
// and "2."; otherwise the value at `places` decimals with trailing zeros cut
// (the point stays) and a leading "0." shortened to "." (".5", "-0.5").
void VosFxFormatFix(char* out, int32_t outSize, int32_t value, int32_t places);

// A percentage control: position p is p × 1.0 / 100 (integer division), so
// 100 is exactly 1.0 and 50 is 0.5; a value shows at value × 100 / 1.0
// truncated toward zero. Most positions' values fall a hair short of the
// round figure and so reopen one position lower; the dialogs keep the stored
// value exact until the knob is moved, so the written text does not drift.
int32_t VosFxPercentToPosition(int32_t value);
int32_t VosFxPositionToPercent(int32_t position);

// An 8.24 value as a whole number of steps at stepsPerUnit steps per 1.0,
// truncated toward zero (an integer division), kept in the integer range.
int32_t VosFxTruncatedSteps(int32_t value, int32_t stepsPerUnit);

// A real number to int32: NaN gives 0, values beyond the range its nearest
// end, anything else truncated toward zero.
int32_t VosFxClampToInt(double value);
