/*
 * Keeps a fixed table of widths indexed by view and column, in which 0 means nothing stored, and
 * converts it to and from text; Parse and Format are inverse for stored widths.
 */
#include "editor/prefs/GemvaneColumnWidths.h"

#include <cstring>


namespace
{
bool Inside(int view, int column)
{
    return view >= 0 && view < kGemvaneColumnWidthViews && column >= 0 && column < kGemvaneColumnWidthColumns;
}

// Leading decimal digits after optional white space and sign, as atoi reads
// them, held to int without overflowing.
int ReadInt(const char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    // Digits are skipped once the value reaches 1000000000, so it stays below ten times that:
    // 99999999999 stops at 9999999999 and is then held to 2147483647.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < 1000000000LL) value = value * 10 + (*p - '0');
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int>(negative ? -value : value);
}
}  // namespace

int GemvaneColumnWidths::GetColumnWidth(int view, int column)
{
    return Inside(view, column) ? m_widths[view][column] : 0;
}

void GemvaneColumnWidths::SetColumnWidth(int view, int column, int width)
{
    // A width of 0 or less is refused, as 0 marks an empty cell that Format leaves out.
    if (Inside(view, column) && width > 0) m_widths[view][column] = width;
}

void GemvaneColumnWidths::Clear()
{
    std::memset(m_widths, 0, sizeof m_widths);
}

void GemvaneColumnWidths::Parse(const char* text)
{
    Clear();
    if (text == nullptr) return;
    const char* p = text;
    for (;;)
    {
        const int view = ReadInt(p);
        const char* comma1 = std::strchr(p, ',');
        if (comma1 == nullptr) return;
        const int column = ReadInt(comma1 + 1);
        const char* comma2 = std::strchr(comma1 + 1, ',');
        if (comma2 == nullptr) return;
        const int width = ReadInt(comma2 + 1);
        // Stored before the colon is looked for, so a last entry without one still counts:
        // "0,2,80:1,3,95" gives both widths.
        SetColumnWidth(view, column, width);
        const char* colon = std::strchr(comma2 + 1, ':');
        if (colon == nullptr) return;
        p = colon + 1;
    }
}

std::string GemvaneColumnWidths::Format() const
{
    std::string out;
    for (int v = 0; v < kGemvaneColumnWidthViews; ++v)
        for (int c = 0; c < kGemvaneColumnWidthColumns; ++c)
            if (m_widths[v][c] > 0)
                out += std::to_string(v) + "," + std::to_string(c) + "," + std::to_string(m_widths[v][c]) + ":";
    return out;
}
