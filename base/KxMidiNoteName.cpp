/*
 * Formats the names of all 128 notes into one table on the first valid request, then hands out
 * pointers into it.
 */
#include "base/KxMidiNoteName.h"

#include <cstdio>

namespace
{
struct NoteNameTable
{
    // Five bytes hold the longest names, such as "C#-1", with their NUL.
    char names[128][5];

    NoteNameTable()
    {
        static const char* const kClasses[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        for (int n = 0; n < 128; ++n)
            std::snprintf(names[n], sizeof(names[n]), "%s%d", kClasses[n % 12], n / 12 - 1);
    }
};

const NoteNameTable& Table()
{
    static const NoteNameTable table;
    return table;
}
} // namespace

const char* KxMidiNoteName(int32_t note)
{
    if (note < 0 || note > 127)
        return "?";
    return Table().names[note];
}
