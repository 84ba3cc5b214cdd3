/*
 * Turns short document texts into numbers: meters, root notes and word positions. The word
 * functions rest on one scanner, ForEachWord, steered through a callback that can end the walk
 * early. Missing or unusable text yields a default value rather than an error, so callers need no
 * failure path.
 */
#include "composer/core/ZnMeter.h"

#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"

namespace {

bool IsWordSpace(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\r' || c == ' '; }

// Calls visit with each word's first character, in order, until it returns false.
template <typename Visit>
void ForEachWord(const char* text, Visit visit)
{
    if (!text)
        return;
    bool inWord = false;
    for (const char* p = text; *p; ++p) {
        if (IsWordSpace(*p)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            if (!visit(p))
                return;
        }
    }
}

// Leading decimal integer, no sign, saturating so long digit runs cannot overflow.
int LeadingNumber(const char* p)
{
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        // From 100000 on, further digits are passed over without being added, so v stays below
        // 1000000: "1234567" gives 123456.
        if (v < 100000)
            v = v * 10 + (*p - '0');
        ++p;
    }
    return static_cast<int>(v);
}

} // namespace

void ZnParseMeter(const char* text, ZnMeter& meter)
{
    if (!text)
        text = "";
    int numerator = LeadingNumber(text);
    if (numerator < 1)
        numerator = 4;
    if (numerator > 100)
        numerator = 100;
    int denominator = 8;
    for (const char* p = text; *p; ++p) {
        if (*p == ':') {
            // A colon with no digits after it gives 0, which the test below turns into 4; 8 stays
            // when there is no colon. So "3:" is 3/4 but "3" is 3/8.
            denominator = LeadingNumber(p + 1);
            break;
        }
    }
    if (denominator != 4 && denominator != 8)
        denominator = 4;
    meter.numerator = numerator;
    meter.denominator = denominator;
    if (denominator == 4) {
        // Over 4 a beat counts 60 ticks, over 8 it counts 20: "3:4" gives a bar of 180, "3:8" one
        // of 60.
        meter.barLength = numerator * 60;
        meter.grid = 15;
    } else {
        meter.barLength = numerator * 20;
        meter.grid = 20;
    }
}

int ZnRootNoteValue(const char* text)
{
    if (!text || !*text)
        return 67;
    int value;
    switch (text[0]) {
    case 'a': case 'A': value = 57; break;
    case 'b': case 'B': value = 59; break;
    case 'c': case 'C': value = 60; break;
    case 'd': case 'D': value = 62; break;
    case 'e': case 'E': value = 64; break;
    case 'f': case 'F': value = 65; break;
    default: value = 67; break;
    }
    // The first character is not the terminator here, so reading the second stays inside the text.
    // "Bb" gives 59 - 1 = 58.
    if (text[1] == '#')
        value += 1;
    else if (text[1] == 'b')
        value -= 1;
    return value;
}

int ZnWordCount(const char* text)
{
    int count = 0;
    ForEachWord(text, [&](const char*) {
        ++count;
        return true;
    });
    return count;
}

int ZnWordOffset(const char* text, int n)
{
    if (n < 0)
        return -1;
    int index = -1;
    int offset = -1;
    ForEachWord(text, [&](const char* word) {
        if (++index < n)
            return true;
        offset = static_cast<int>(word - text);
        return false;
    });
    return offset;
}

const char* ZnRandomWord(const char* text)
{
    int count = ZnWordCount(text);
    if (count == 0)
        return "C";
    int offset = ZnWordOffset(text, static_cast<int>(ZnEngineRandom().NextBelow(static_cast<uint32_t>(count))));
    if (offset < 0)
        return "C";
    return text + offset;
}

void ZnRootsOfWords(const char* text, std::vector<uint8_t>& roots)
{
    roots.clear();
    ForEachWord(text, [&](const char* word) {
        // The text is not cut at the word's end, which is harmless as ZnRootNoteValue reads two
        // characters at most. Its results lie between 56 and 68 and fit a byte.
        roots.push_back(static_cast<uint8_t>(ZnRootNoteValue(word)));
        return true;
    });
}
