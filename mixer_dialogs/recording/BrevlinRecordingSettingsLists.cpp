/*
 * Turns rates, formats and bar counts into list texts and parses a chosen text back into record
 * values. The item builders and the readers form pairs: a reader relies on the number coming first
 * and on blanks between the words. The functions keep no state, and BrevlinCopyField is what
 * bounds text written into fixed fields.
 */
#include "mixer_dialogs/recording/BrevlinRecordingSettingsLists.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "mixer/app/BrevlinSettingsRecords.h"

std::string BrevlinRateItem(int32_t rate, bool stereo)
{
    char text[48];
    std::snprintf(text, sizeof text, "%d %s", static_cast<int>(rate), stereo ? "Stereo" : "Mono");
    return text;
}

std::string BrevlinFormatItem(int32_t bits, const char* primary)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d-bit %s", static_cast<int>(bits), primary ? primary : "");
    return text;
}

int32_t BrevlinLeadingNumber(const char* text)
{
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    // 64 bits hold one step past the 32-bit range, so "2147483648" is caught and returns
    // INT32_MAX. Reading stops at the first non-digit: "16-bit" gives 16 and "-5" gives 0.
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

std::vector<std::string> BrevlinRateItems(const int32_t* rates, size_t count, int32_t limit, bool stereo, bool mono)
{
    std::vector<std::string> items;
    for (size_t i = 0; i < count; ++i)
    {
        // With a limit of 44100 the mix table loses 96000 and 48000, and the items start at "44100
        // Stereo".
        if (rates[i] > limit) continue;
        if (stereo) items.push_back(BrevlinRateItem(rates[i], true));
        if (mono) items.push_back(BrevlinRateItem(rates[i], false));
    }
    return items;
}

bool BrevlinReadRateItem(const char* text, int32_t* rate, int32_t* channels)
{
    if (!text || !*text) return false;
    *rate = BrevlinLeadingNumber(text);
    std::string lower(text);
    // The cast is needed because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    *channels = lower.find("stereo") != std::string::npos ? 2 : 1;
    return true;
}

bool BrevlinReadFormatItem(const char* text, MM_RecordingFormat& format)
{
    if (!text || !*text) return false;
    std::vector<std::string> tokens;
    std::string token;
    for (const char* p = text;; ++p)
    {
        // The terminator is handled like a blank, so the last word is stored before the loop ends.
        // Runs of blanks produce no empty words.
        if (*p == ' ' || *p == 0)
        {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
            if (*p == 0) break;
        }
        else
            token += *p;
    }
    // Only two depths come out: "24-bit" gives 16, while a text without a leading number counts as
    // 0 and gives 8.
    format.bitdepth = BrevlinLeadingNumber(tokens.empty() ? "" : tokens[0].c_str()) <= 8 ? 8 : 16;
    BrevlinCopyField(format.primaryformat, sizeof format.primaryformat, tokens.size() > 1 ? tokens[1].c_str() : "");
    BrevlinCopyField(format.subformat, sizeof format.subformat, tokens.size() > 2 ? tokens[2].c_str() : "");
    return true;
}

std::string BrevlinPrefaceOf(const char* text)
{
    const std::string all = text ? text : "";
    // Without a "." find returns npos and the whole text is kept; ".wav" gives an empty preface.
    return all.substr(0, all.find('.'));
}

void BrevlinCopyField(char* field, size_t size, const char* text)
{
    if (!field || size == 0) return;
    const char* from = text ? text : "";
    size_t n = std::strlen(from);
    if (n > size - 1)
    {
        // One byte is kept for the terminator. For "abé", 4 bytes, in a field of 4, n starts at 3
        // on the second byte of "é" and steps back to 2, leaving "ab".
        n = size - 1;
        // Back to the start of the character the cut would split.
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80) --n;
    }
    // The text must not overlap the field, as memcpy does not allow it.
    std::memcpy(field, from, n);
    field[n] = 0;
}

std::vector<std::string> BrevlinNumberItems(int32_t first, int32_t last)
{
    std::vector<std::string> items;
    for (int32_t n = first; n <= last; ++n) items.push_back(std::to_string(n));
    return items;
}
