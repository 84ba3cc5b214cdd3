/*
 * Collects id=value pairs into two texts at once, one with all pairs and one with those off their
 * default, and converts between 8.24 values and control positions. Int, Fix and Raw append in call
 * order, and Finish copies both texts out without clearing them. The conversions work in 64 bits
 * or in double and narrow to int32 last.
 */
#include "sound_dialogs/fx/VosFxTextWriter.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "base/KxNumberText.h"

void VosFxTextWriter::Int(int32_t id, int32_t value, int32_t defaultValue)
{
    m_all.AppendFormat("%d=%d;", id, value);
    if (value != defaultValue) m_nonDefault.AppendFormat("%d=%d;", id, value);
}

void VosFxTextWriter::Fix(int32_t id, int32_t value, int32_t places, int32_t defaultValue, bool comparePrinted)
{
    char text[64];
    VosFxFormatFix(text, sizeof text, value, places);
    bool differs = value != defaultValue;
    if (comparePrinted)
    {
        char printedDefault[64];
        VosFxFormatFix(printedDefault, sizeof printedDefault, defaultValue, places);
        // Two stored values that differ only beyond the printed places count as equal here.
        differs = std::strcmp(text, printedDefault) != 0;
    }
    Raw(id, text, differs);
}

void VosFxTextWriter::Raw(int32_t id, const char* valueText, bool nonDefault)
{
    m_all.AppendFormat("%d=%s;", id, valueText ? valueText : "");
    if (nonDefault) m_nonDefault.AppendFormat("%d=%s;", id, valueText ? valueText : "");
}

void VosFxTextWriter::Finish(KxString& nonDefault, KxString& all)
{
    const int32_t n = m_nonDefault.GetLength();
    // Only the non-default text loses its last semicolon; the full text keeps it.
    if (n > 0 && m_nonDefault.GetText()[n - 1] == ';') nonDefault.Assign(m_nonDefault.GetText(), n - 1);
    else nonDefault.Assign(m_nonDefault.GetText());
    all.Assign(m_all.GetText());
}

void VosFxFormatFix(char* out, int32_t outSize, int32_t value, int32_t places)
{
    KxFormatFix24(out, outSize, value, places);
}

int32_t VosFxTruncatedSteps(int32_t value, int32_t stepsPerUnit)
{
    // The product needs 64 bits: 0.5 at 100 steps is 8388608 × 100 / 16777216 = 50.
    const int64_t steps = int64_t(value) * stepsPerUnit / kVosFxOne;
    return steps > INT32_MAX ? INT32_MAX : (steps < INT32_MIN ? INT32_MIN : static_cast<int32_t>(steps));
}

int32_t VosFxPercentToPosition(int32_t value)
{
    return VosFxTruncatedSteps(value, 100);
}

int32_t VosFxPositionToPercent(int32_t position)
{
    return VosFxClampToInt(static_cast<double>(int64_t(position) * kVosFxOne / 100));
}

int32_t VosFxClampToInt(double value)
{
    // NaN and the limits are handled first, since casting a double outside the int32 range is
    // undefined.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}
