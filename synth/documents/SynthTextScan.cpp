/*
 * Scans document text as a byte range, checking each read against the given end instead of relying
 * on a terminating null. The case-blind search retries the prefix test at successive offsets, and
 * the integer reader saturates instead of wrapping. The forward finder wraps the exact search and
 * reuses its last answer while that still holds.
 */
#include "synth/documents/SynthTextScan.h"

#include <cstring>

namespace {
// Folds ASCII letters only; other bytes must match exactly, whatever the locale.
inline char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
} // namespace

int32_t SynthFind(const char* text, int32_t end, int32_t from, const char* marker)
{
    const int32_t n = static_cast<int32_t>(std::strlen(marker));
    if (!text || from < 0)
        return -1;
    for (int32_t i = from; i + n <= end; ++i)
        if (text[i] == marker[0] && std::memcmp(text + i, marker, static_cast<size_t>(n)) == 0)
            return i;
    return -1;
}

bool SynthStartsNoCase(const char* text, int32_t end, int32_t pos, const char* prefix)
{
    for (int32_t i = 0; prefix[i]; ++i)
        if (pos + i >= end || Lower(text[pos + i]) != Lower(prefix[i]))
            return false;
    return true;
}

int32_t SynthFindNoCase(const char* text, int32_t end, int32_t from, const char* marker)
{
    if (!text || from < 0)
        return -1;
    const int32_t n = static_cast<int32_t>(std::strlen(marker));
    for (int32_t i = from; i + n <= end; ++i)
        if (SynthStartsNoCase(text, end, i, marker))
            return i;
    return -1;
}

int32_t SynthReadInt(const char* text, int32_t end, int32_t pos)
{
    while (pos < end && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
        ++pos;
    bool negative = false;
    if (pos < end && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    int64_t value = 0;
    while (pos < end && text[pos] >= '0' && text[pos] <= '9')
    {
        // From 2147483648 on, digits are consumed but no longer added. The largest value reachable
        // is 21474836479, which fits 64 bits and is clamped below.
        if (value < 0x80000000LL)
            value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    return static_cast<int32_t>(value);
}

// After a search from 10 that hit at 50, a request from 30 returns 50 at once, while one from 51
// searches again.
int32_t SynthForwardFind::Find(const char* text, int32_t end, int32_t from)
{
    // Nothing in [m_from, m_found) matched (or nothing up to m_end when not found).
    if (end == m_end && m_from >= 0 && from >= m_from && (m_found < 0 || from <= m_found))
        return m_found;
    m_from = from;
    m_end = end;
    m_found = SynthFind(text, end, from, m_marker);
    return m_found;
}
