/*
 * Converts between the panels' texts and arrays of networks by plain substring search, without an
 * XML parser. A reader first settles how much text to look at, then finds each element with its
 * end tag and has the factory build the networks it takes. Results gather in local arrays and
 * reach the caller's arrays only after the last element has passed, so an early return leaves the
 * caller's data as it was. The writers put out the same elements and leave out lines that have no
 * network.
 */
#include "sound_dialogs/effects/VosSylbrinPanelTexts.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "sound/VosFxServices.h"
#include "sound/graph/VosFxP.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"

namespace sylbrinpaneltexts
{
constexpr const char* kNetworkClass = "quenvar/sylbrin/m/class";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first position in [from, end) where tag starts, case ignored; -1 when none.
int32_t Find(const char* text, int32_t end, int32_t from, const char* tag)
{
    const int32_t n = static_cast<int32_t>(std::strlen(tag));
    if (from < 0) from = 0;
    // The whole tag must fit before end, so a tag cut off by the end of the range is not found.
    for (int32_t i = from; i + n <= end; ++i)
    {
        int32_t k = 0;
        while (k < n && Lower(text[i + k]) == Lower(tag[k])) ++k;
        if (k == n) return i;
    }
    return -1;
}

// The number after an attribute's "=" and its opening quote, within end;
// false without a digit or with more digits than any line or count has.
bool ReadNumber(const char* text, int32_t end, int32_t at, int32_t* value)
{
    if (at < end && text[at] == '"') ++at;
    bool negative = false;
    if (at < end && (text[at] == '-' || text[at] == '+'))
    {
        negative = text[at] == '-';
        ++at;
    }
    int32_t v = 0, digits = 0;
    while (at < end && text[at] >= '0' && text[at] <= '9')
    {
        // Six digits reach at most 999999, so v cannot overflow; a seventh fails the read and
        // leaves *value as it was.
        if (++digits > 6) return false;
        v = v * 10 + (text[at] - '0');
        ++at;
    }
    if (digits == 0) return false;
    *value = negative ? -v : v;
    return true;
}

// The length to read: the given one, else up to the NUL; -1 past the cap.
int32_t Extent(const char* text, int32_t length)
{
    // A length of zero or less means a NUL-terminated text. Scanning one byte past the cap is
    // enough to tell a text of exactly the cap, which is accepted, from a longer one.
    if (length <= 0) length = static_cast<int32_t>(strnlen(text, static_cast<size_t>(kVosSylbrinMaxPanelTextBytes) + 1));
    return length > kVosSylbrinMaxPanelTextBytes ? -1 : length;
}

// A copy of a checked network, or empty when the factory refuses it.
std::string Checked(const char* text, int32_t from, int32_t to, VosContext* context)
{
    if (!VosCheckNetworkText(text + from, to - from, context)) return std::string();
    return std::string(text + from, static_cast<size_t>(to - from));
}
}  // namespace sylbrinpaneltexts

bool VosCheckNetworkText(const char* text, int32_t length, VosContext* context)
{
    if (!text || length <= 0 || length > kVosSylbrinMaxPanelTextBytes) return false;
    VosFxInitRecord record{};
    record.size = sizeof record;
    record.unitText = text;
    record.unitTextLength = length;
    record.context = context;
    // Building is the test itself: the unit is released at once and only the success is kept.
    const intptr_t made = CreateFxUnitByClass(sylbrinpaneltexts::kNetworkClass, &record);
    if (VosFxIsError(made) || made == 0) return false;
    reinterpret_cast<VosFxP*>(made)->Release();
    return true;
}

int32_t VosReadEffectsText(const char* text, int32_t length, VosContext* context,
                           std::string (&slots)[kVosEffectsSlotCount])
{
    using namespace sylbrinpaneltexts;
    if (!text) return 0;
    const int32_t size = Extent(text, length);
    if (size < 0) return kVosPanelTextMalformed;
    const int32_t start = Find(text, size, 0, "<effects");
    if (start < 0) return 0;
    // The numbers added to a found position are the length of the text just matched: 8 here, 7 for
    // the fxline opening, 6 for the closing fxm and 9 for the closing fxline.
    const int32_t end = Find(text, size, start + 8, "</effects>");
    if (end < 0) return kVosPanelTextMalformed;

    std::string read[kVosEffectsSlotCount];
    int32_t pos = start + 8;
    const int32_t firstLine = Find(text, end, pos, "<fxline");
    const int32_t firstNet = Find(text, end, pos, "<fxm>");
    // Only an fxm that comes before the first fxline is the global network; when an fxline comes
    // first, slot 0 stays empty.
    if (firstNet >= 0 && (firstLine < 0 || firstLine > firstNet))
    {
        const int32_t close = Find(text, end, firstNet, "</fxm>");
        if (close < 0) return kVosPanelTextMalformed;
        read[0] = Checked(text, firstNet, close + 6, context);
        pos = close + 6;
    }
    for (int32_t element = Find(text, end, pos, "<fxline"); element >= 0; element = Find(text, end, pos, "<fxline"))
    {
        const int32_t close = Find(text, end, element + 7, "</fxline>");
        if (close < 0) return kVosPanelTextMalformed;
        const int32_t attribute = Find(text, close, element + 7, "line=");
        int32_t line = -1;
        if (attribute < 0 || !ReadNumber(text, close, attribute + 5, &line) || line < 0 || line >= kVosPanelLineCount)
            return kVosPanelTextMalformed;
        const int32_t net = Find(text, close, element + 7, "<fxm>");
        if (net >= 0)
        {
            const int32_t netClose = Find(text, close, net, "</fxm>");
            if (netClose < 0) return kVosPanelTextMalformed;
            // Slot 0 is the global network, so line="3" fills slot 4. A second element for the
            // same line replaces the first, and a refused network leaves the slot empty.
            read[line + 1] = Checked(text, net, netClose + 6, context);
        }
        else
        {
            // An element without a network empties its slot, even when an earlier element had
            // filled it.
            read[line + 1].clear();
        }
        pos = close + 9;
    }
    // Reached only when no element was malformed. Every slot is exchanged, so a line without an
    // element loses its former network.
    for (int32_t i = 0; i < kVosEffectsSlotCount; ++i) slots[i].swap(read[i]);
    return 0;
}

std::string VosWriteEffectsText(const std::string (&slots)[kVosEffectsSlotCount])
{
    std::string out = "<effects a=\"1\">";
    // The global network has to stand before the first fxline, the only place where
    // VosReadEffectsText looks for it.
    out += slots[0];
    for (int32_t line = 0; line < kVosPanelLineCount; ++line)
    {
        const std::string& network = slots[line + 1];
        if (network.empty()) continue;
        char head[40];
        std::snprintf(head, sizeof head, "<fxline line=\"%d\">", line);
        out += head;
        out += network;
        out += "</fxline>";
    }
    out += "</effects>";
    return out;
}

int32_t VosReadVoiceNetworksText(const char* text, int32_t length, VosContext* context,
                                 int32_t (&voices)[kVosPanelLineCount], std::string (&texts)[kVosPanelLineCount])
{
    using namespace sylbrinpaneltexts;
    if (!text) return 0;
    const int32_t size = Extent(text, length);
    if (size < 0) return kVosPanelTextMalformed;

    int32_t readVoices[kVosPanelLineCount] = {};
    std::string readTexts[kVosPanelLineCount];
    // Without a single element the loop is skipped and every line is cleared below, whereas the
    // effects reader changes nothing when its opening tag is absent.
    for (int32_t element = Find(text, size, 0, "<fxms"); element >= 0; element = Find(text, size, element, "<fxms"))
    {
        const int32_t close = Find(text, size, element + 5, "</fxms>");
        if (close < 0) return kVosPanelTextMalformed;
        // The attributes are read from the opening tag only: a network's
        // own attributes must not stand in for a missing one.
        int32_t tagEnd = Find(text, close, element + 5, ">");
        if (tagEnd < 0) tagEnd = close;
        const int32_t l = Find(text, tagEnd, element + 5, "l=");
        const int32_t p = Find(text, tagEnd, element + 5, "p=");
        int32_t line = -1, count = 0;
        if (l < 0 || p < 0 || !ReadNumber(text, tagEnd, l + 2, &line) || !ReadNumber(text, tagEnd, p + 2, &count))
            return kVosPanelTextMalformed;
        if (line < 0 || line >= kVosPanelLineCount || count > kVosSylbrinMaxLineVoices) return kVosPanelTextMalformed;
        // A count of zero or less is accepted but stores nothing, so an earlier element for the
        // same line stays in force.
        if (count > 0)
        {
            readVoices[line] = count;
            // The count is kept even when no network is found here; VosWriteVoiceNetworksText then
            // leaves the line out because its text is empty.
            const int32_t net = Find(text, close, tagEnd, "<fxm>");
            if (net >= 0)
            {
                const int32_t netClose = Find(text, close, net, "</fxm>");
                if (netClose < 0) return kVosPanelTextMalformed;
                readTexts[line] = Checked(text, net, netClose + 6, context);
                if (readTexts[line].empty()) readVoices[line] = 0;
            }
        }
        // Steps over the 7 characters of the end tag. The loop searches on from element, so
        // without this it would find the same element again.
        element = close + 7;
    }
    for (int32_t i = 0; i < kVosPanelLineCount; ++i)
    {
        voices[i] = readVoices[i];
        texts[i].swap(readTexts[i]);
    }
    return 0;
}

std::string VosVoiceNetworkLineText(int32_t line, int32_t count, const std::string& text)
{
    char head[48];
    // The buffer holds both numbers at full int32_t width, 38 characters in all. The network is
    // appended outside it, so its length does not matter.
    std::snprintf(head, sizeof head, "<fxms l=\"%d\" p=\"%d\">", line, count);
    return std::string(head) + text + "</fxms>";
}

std::string VosWriteVoiceNetworksText(const int32_t (&voices)[kVosPanelLineCount],
                                      const std::string (&texts)[kVosPanelLineCount])
{
    std::string out;
    // A network with count 0 and a count without a network are both left out; when no line
    // qualifies, the result is an empty string.
    for (int32_t line = 0; line < kVosPanelLineCount; ++line)
        if (!texts[line].empty() && voices[line] != 0) out += VosVoiceNetworkLineText(line, voices[line], texts[line]);
    return out;
}
