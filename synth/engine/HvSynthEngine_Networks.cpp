// Effect networks, voice-network sets and line units of the engine, and the
// marker texts that edit them. Networks are read, costed and given their
// block format on the calling thread; the sound lock is held only to swap
// them in, and what they replace is released after it. Marker texts met
// during a render are built there, at their tick (the render allocates then).
#include "synth/engine/HvSynthEngine.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/KxMemory.h"
#include "sound/graph/VosFxParameterText.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "synth/engine/HvSynthInstrument.h"
#include "synth/engine/HvSynthLimits.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/network/VosFxM.h"
#include "synth/network/VosFxMS.h"
#include "synth/network/VosFxNetworkLimits.h"

namespace {

// Returned by the searches for "no match". Offsets start at 0, so -1 can't be mistaken for a
// position.
constexpr int32_t kEngineNetworksNone = -1;
constexpr int32_t kEngineNetworksResetParameter = 514;
constexpr char kDrumLinePrefix[] = "QuenvarDrumLineAssign:";
// sizeof also counts the terminating NUL, hence the minus one. Numbers that follow the prefix
// start at exactly this offset.
constexpr int32_t kDrumLinePrefixLength = sizeof kDrumLinePrefix - 1;
// An effects text holds a global network and one per line at most.
constexpr int64_t kMaxEffectsTextBytes = int64_t(kVosFxMaxNetworkTextBytes) * 4;

// Folds A to Z only and ignores the locale; other bytes, those of UTF-8 sequences included, come
// back unchanged and so must match exactly.
char EngineNetworksLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first case-insensitive occurrence of needle in text[from, end), or kEngineNetworksNone.
int32_t FindNoCase(const char* text, int32_t from, int32_t end, const char* needle)
{
    const int32_t n = static_cast<int32_t>(std::strlen(needle));
    if (from < 0)
        from = 0;
    // The bound i + n <= end keeps each read inside the range without needing a NUL. For "ab<FXM"
    // and the needle "<fxm", i runs from 0 to 2 and 2 is returned; a needle longer than the range
    // never enters the loop.
    for (int32_t i = from; i + n <= end; ++i)
    {
        int32_t k = 0;
        while (k < n && EngineNetworksLower(text[i + k]) == EngineNetworksLower(needle[k]))
            ++k;
        if (k == n)
            return i;
    }
    return kEngineNetworksNone;
}

// The length test comes first, so a text shorter than the prefix is refused before a byte past its
// end could be read.
bool StartsWithNoCase(const char* text, int32_t length, const char* prefix)
{
    const int32_t n = static_cast<int32_t>(std::strlen(prefix));
    if (length < n)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (EngineNetworksLower(text[i]) != EngineNetworksLower(prefix[i]))
            return false;
    return true;
}

// end is exclusive and a negative from counts as 0. An empty range gives kEngineNetworksNone.
int32_t FindByte(const char* text, int32_t from, int32_t end, char c)
{
    for (int32_t i = from < 0 ? 0 : from; i < end; ++i)
        if (text[i] == c)
            return i;
    return kEngineNetworksNone;
}

// A decimal number as atoi reads it (blanks, one sign, digits), held at the
// int32 limits and never read past end; 0 without digits.
int32_t ReadDecimal(const char* text, int32_t at, int32_t end)
{
    while (at < end && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < end && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int64_t value = 0;
    while (at < end && text[at] >= '0' && text[at] <= '9')
    {
        value = value * 10 + (text[at++] - '0');
        // Clamped after each digit, so the next multiplication by 10 can't overflow 64 bits
        // however many digits follow. The cap is one above INT32_MAX so that "-2147483648" still
        // reads exactly; "99999999999" is held at 2147483648 here and comes out as 2147483647
        // below.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    value = negative ? -value : value;
    return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value));
}

// A value the way ParseFxValue reads it, from a bounded copy of the text.
int32_t ReadFxValue(const char* text, int32_t at, int32_t end)
{
    char value[64];
    int32_t n = 0;
    // Stops at a comma or closing quote, so only one value of a list is parsed, and after 63
    // characters, which leaves room for the NUL. A longer value is cut there.
    while (at < end && n < static_cast<int32_t>(sizeof value) - 1 && text[at] != ',' && text[at] != '"')
        value[n++] = text[at++];
    value[n] = 0;
    return ParseFxValue(value, 0);
}

// Length up to the first NUL byte: markers and key texts end there.
int32_t TextLength(const char* text, int32_t length)
{
    // length must not be negative: the cast to size_t would turn it into a huge range.
    const void* nul = std::memchr(text, 0, static_cast<size_t>(length));
    return nul ? static_cast<int32_t>(static_cast<const char*>(nul) - text) : length;
}

// Network markers refused for their size by any engine of the process.
std::atomic<int64_t> g_refusedMarkers{0};
// Holds only the latest size, so the notice can name a size only when exactly one marker is new.
std::atomic<int32_t> g_lastRefusedMarkerBytes{0};

}  // namespace

bool HvSynthRefusedMarkerNotice(int64_t* seen, std::string* text)
{
    const int64_t count = g_refusedMarkers.load(std::memory_order_relaxed);
    // *seen works as the caller's cursor. With 5 refused in total and *seen at 3, fresh is 2 and
    // *seen becomes 5, so the next call answers false until another marker is refused. Callers
    // with their own cursors don't take notices from each other.
    if (!seen || count <= *seen)
        return false;
    const int64_t fresh = count - *seen;
    *seen = count;
    // The text is optional; without it the cursor has still moved and the notice counts as told.
    if (text)
    {
        char line[200];
        // The marker's size is rounded up to whole KB (1025 bytes read as 2 KB), while the limit
        // is rounded down.
        if (fresh == 1)
            std::snprintf(line, sizeof line,
                          "A network marker of %d KB was not applied: a marker may hold at most %d KB.",
                          (g_lastRefusedMarkerBytes.load(std::memory_order_relaxed) + 1023) / 1024,
                          kHvSynthMaxMarkerBytes / 1024);
        else
            std::snprintf(line, sizeof line,
                          "%lld network markers were not applied: a marker may hold at most %d KB.",
                          static_cast<long long>(fresh), kHvSynthMaxMarkerBytes / 1024);
        *text = line;
    }
    return true;
}

// The format of one tick, for units that run per line; voice-network sets ask for it with one
// channel. The last three fields are frames, samples and bytes at four bytes a sample: 441 frames
// in stereo give 441, 882 and 3528.
VosFxFormat HvSynthEngine::TickFormat(int32_t channels) const
{
    const int32_t t = m_framesPerTick;
    return VosFxFormat{sizeof(VosFxFormat), m_sampleRate, channels, t, t * channels, t * channels * 4};
}

// The format of a whole render block, for the global network and the post unit, which run on the
// finished output. 1024 frames in stereo give 2048 samples and 8192 bytes.
VosFxFormat HvSynthEngine::BlockFormat() const
{
    const int32_t f = m_framesPerBlock, n = m_channels;
    return VosFxFormat{sizeof(VosFxFormat), m_sampleRate, n, f, f * n, f * n * 4};
}

// All four new arrays are allocated before an old one is touched, so a failure leaves the engine
// as it was. The trailing () clears the entries, which is what lines beyond the old count start
// with.
bool HvSynthEngine::ResizeLineUnits(int32_t count)
{
    VosFxP** units = new (std::nothrow) VosFxP*[count]();
    VosFxP** networks = new (std::nothrow) VosFxP*[count]();
    VosFxMS** sets = new (std::nothrow) VosFxMS*[count]();
    HvNetworkCost* costs = new (std::nothrow) HvNetworkCost[2 * static_cast<size_t>(count)]();
    if (!units || !networks || !sets || !costs)
    {
        // Any of the four may be null here; delete[] on null does nothing.
        delete[] units;
        delete[] networks;
        delete[] sets;
        delete[] costs;
        return false;
    }
    for (int32_t i = 0; i < m_unitArrayCount && i < count; ++i)
    {
        units[i] = m_lineUnits[i];
        networks[i] = m_lineNetworks[i];
        sets[i] = m_lineSets[i];
        costs[2 * i] = m_networkCosts[2 * i];
        costs[2 * i + 1] = m_networkCosts[2 * i + 1];
    }
    // Must run before the members are overwritten, because it still reads the old arrays and the
    // old m_unitArrayCount.
    FreeLineArrays(count);
    m_networkCosts = costs;
    m_lineUnits = units;
    m_lineNetworks = networks;
    m_lineSets = sets;
    m_unitArrayCount = count;
    return true;
}

// Borrowed units are not released, as the engine holds no reference to them. With kept at or above
// the old count nothing is released and only the arrays go.
void HvSynthEngine::FreeLineArrays(int32_t kept)
{
    for (int32_t i = kept; i < m_unitArrayCount; ++i)
    {
        if (m_lineNetworks[i])
            m_lineNetworks[i]->Release();
        if (m_lineSets[i])
            m_lineSets[i]->Release();
    }
    delete[] m_lineUnits;
    delete[] m_lineNetworks;
    delete[] m_lineSets;
    delete[] m_networkCosts;
}

// Clearing the pointers and the count makes a second call harmless and lets the setters' range
// checks answer -999 from then on. The post unit is left in place.
void HvSynthEngine::ReleaseLineUnits()
{
    FreeLineArrays(0);
    m_networkCosts = nullptr;
    m_globalCost = HvNetworkCost();
    m_lineUnits = m_lineNetworks = nullptr;
    m_lineSets = nullptr;
    m_unitArrayCount = 0;
    if (m_globalNetwork)
        m_globalNetwork->Release();
    m_globalNetwork = nullptr;
}

// Both figures are whole megabytes rounded down. The text replaces any earlier refusal, since the
// engine keeps one message only.
void HvSynthEngine::RefuseForBudget(const char* what, int64_t bytes)
{
    std::snprintf(m_networkError, sizeof m_networkError,
                  "%s refused: its units would need %lld MB, more than the %lld MB one network may use", what,
                  static_cast<long long>(bytes >> 20), static_cast<long long>(kHvSynthMaxNetworkBytes >> 20));
}

bool HvSynthEngine::CreateNetworkUnit(const char* what, const char* className, const char* text, int32_t length,
                                     int32_t slot, HvNetworkCost cost, intptr_t* made)
{
    // Both budget checks come before the factory is called, so a refused text never allocates its
    // units. *made is written only when true is returned.
    if (cost.bytes > kHvSynthMaxNetworkBytes)
    {
        RefuseForBudget(what, cost.bytes);
        return false;
    }
    // The lock covers only the reading of the cost table, which an install on another thread may
    // change. It is dropped again for the slow build, so the room found here is not reserved and
    // the install functions check it once more.
    Lock();
    const bool room = EngineHasRoom(slot, cost);
    Unlock();
    if (!room)
        return false;
    VosFxInitRecord setUp{};
    setUp.size = sizeof setUp;
    setUp.unitText = text;
    setUp.unitTextLength = length;
    setUp.context = m_context;
    *made = VosFxCreateUnit(className, &setUp);
    return true;
}

// Both outputs are cleared first, so after any failure *network is null. On 0 the caller owns the
// one reference and must install or release it.
int32_t HvSynthEngine::BuildNetwork(const char* text, int32_t length, const VosFxFormat& format, int32_t slot,
                                    VosFxP** network, HvNetworkCost* cost)
{
    *network = nullptr;
    *cost = HvNetworkCost();
    int32_t units = 0;
    if (VosFxM::EstimateTextBytes(text, length, format, &cost->bytes, &units, &cost->nanos) != 0)
        return -999;
    intptr_t made = 0;
    if (!CreateNetworkUnit("effect network", "quenvar/sylbrin/m/class", text, length, slot, *cost, &made))
        return -997;
    // Lack of memory is told apart before the general test, which folds the other factory failures
    // and a null result into -999.
    if (made == -998)
        return -998;
    if (VosFxIsError(made) || made == 0)
        return -999;
    VosFxP* unit = reinterpret_cast<VosFxP*>(made);
    // Nothing plays the unit yet, so its format is set without the lock; InstallNetwork is then
    // called with formatted true and doesn't set it again.
    unit->SetFormat(&format);
    *network = unit;
    return 0;
}

HvNetworkCost HvSynthEngine::NetworkCostBesides(int32_t slot) const
{
    // Slots: 2 x line for its insert network, 2 x line + 1 for its set, -1 the global network.
    HvNetworkCost total = slot == -1 ? HvNetworkCost() : m_globalCost;
    for (int32_t i = 0; i < 2 * m_unitArrayCount; ++i)
        if (i != slot)
        {
            total.bytes += m_networkCosts[i].bytes;
            total.nanos += m_networkCosts[i].nanos;
        }
    return total;
}

bool HvSynthEngine::EngineHasRoom(int32_t slot, HvNetworkCost cost)
{
    const HvNetworkCost others = NetworkCostBesides(slot);
    // A cost of zero passes whatever the others hold, so an unestimated or empty network isn't
    // refused because of its neighbours.
    if (cost.bytes > 0 && others.bytes + cost.bytes > kHvSynthMaxEngineNetworkBytes)
    {
        std::snprintf(m_networkError, sizeof m_networkError,
                      "network refused: with it the engine's networks would need %lld MB, more than the %lld MB they "
                      "may use together",
                      static_cast<long long>((others.bytes + cost.bytes) >> 20),
                      static_cast<long long>(kHvSynthMaxEngineNetworkBytes >> 20));
        return false;
    }
    // Processor time: all the networks together keep a share of each second free for the voices.
    const int64_t budget = int64_t(kHvSynthMaxNetworkTimePercent) * 10000000;
    // One percent of a second is 10,000,000 nanoseconds, so a limit of 50 percent, for example,
    // would give a budget of 500,000,000 ns per second of audio.
    if (cost.nanos > 0 && others.nanos + cost.nanos > budget)
    {
        std::snprintf(m_networkError, sizeof m_networkError,
                      "network refused: with it the engine's networks would take about %lld%% of real time to run, "
                      "more than the %d%% they may use together",
                      static_cast<long long>((others.nanos + cost.nanos) / 10000000),
                      static_cast<int>(kHvSynthMaxNetworkTimePercent));
        return false;
    }
    return true;
}

// Takes over the caller's reference whatever the result: the caller must not touch the unit after
// a refusal either, unless it holds another reference. A null unit removes the network in that
// place.
int32_t HvSynthEngine::InstallNetwork(int32_t line, VosFxP* unit, HvNetworkCost cost, bool formatted)
{
    // Handed over, so nothing plays it yet: its format is set off the lock.
    if (unit && !formatted)
    {
        const VosFxFormat format = line == -1 ? BlockFormat() : TickFormat(m_channels);
        unit->SetFormat(&format);
    }
    const int32_t slot = line == -1 ? -1 : 2 * line;
    int32_t result = 0;
    // Starts as the new unit, so both refusal branches drop it. On success it becomes the previous
    // occupant instead, and the single Release after Unlock serves every outcome.
    VosFxP* released = unit;
    // The line count may change under the lock (module key 6): checked there.
    Lock();
    // Line -1 passes the range tests, but the array must exist for it too, so the global network
    // can't be installed before the line arrays are made.
    if (line < -1 || line >= m_lineCount || line >= m_unitArrayCount || !m_lineNetworks)
        result = -999;
    else if (unit && !EngineHasRoom(slot, cost))
        result = -997;
    else
    {
        VosFxP*& place = line == -1 ? m_globalNetwork : m_lineNetworks[line];
        released = place;
        place = unit;
        (line == -1 ? m_globalCost : m_networkCosts[slot]) = unit ? cost : HvNetworkCost();
        // The line keeps its own copy of the pointers. It has to be told under the same lock,
        // before the old network is released, or it would go on using a unit that may be gone.
        if (line >= 0)
            m_lines[line]->SetLineUnits(m_lineUnits[line], unit);
    }
    Unlock();
    if (released)
        released->Release();
    return result;
}

// Works like InstallNetwork, with the same handing over of the reference, but there is no global
// place, so line -1 is refused. A set is formatted for one channel.
int32_t HvSynthEngine::InstallVoiceNetwork(int32_t line, VosFxMS* set, HvNetworkCost cost)
{
    if (set)
    {
        const VosFxFormat format = TickFormat(1);
        set->SetFormat(&format);
    }
    int32_t result = 0;
    VosFxMS* released = set;
    Lock();
    if (line < 0 || line >= m_lineCount || line >= m_unitArrayCount || !m_lineSets)
        result = -999;
    else if (set && !EngineHasRoom(2 * line + 1, cost))
        result = -997;
    else
    {
        released = m_lineSets[line];
        m_lineSets[line] = set;
        m_networkCosts[2 * line + 1] = set ? cost : HvNetworkCost();
        m_lines[line]->SetVoiceNetwork(set);
    }
    Unlock();
    if (released)
        released->Release();
    return result;
}

int32_t HvSynthEngine::SetLineUnit(int32_t line, VosFxP* unit, int32_t kind)
{
    // The unit arrives without a format, hence false: InstallNetwork picks the block or tick
    // format by the line.
    if (kind == kHvLineUnitInsert)
        return InstallNetwork(line, unit, HvNetworkCost(), false);
    if (kind != kHvLineUnitBorrowed)
        return -999;
    // A borrowed unit may be playing elsewhere: formatted under the lock.
    Lock();
    if (line < 0 || line >= m_lineCount || line >= m_unitArrayCount || !m_lineUnits)
    {
        Unlock();
        return -999;
    }
    // Setting the unit that is already there skips SetFormat, so a repeated call doesn't disturb a
    // unit in the middle of playing.
    if (unit && unit != m_lineUnits[line])
    {
        const VosFxFormat format = TickFormat(m_channels);
        unit->SetFormat(&format);
    }
    m_lineUnits[line] = unit;
    // The line takes both of its units in one call, so the current insert network is passed along;
    // leaving it out would drop it from the line's processing.
    m_lines[line]->SetLineUnits(unit, m_lineNetworks[line]);
    Unlock();
    return 0;
}

int32_t HvSynthEngine::SetLineVoiceNetwork(int32_t line, VosFxMS* set)
{
    return InstallVoiceNetwork(line, set, HvNetworkCost());
}

int32_t HvSynthEngine::SetPostUnit(VosFxP* unit)
{
    Lock();
    if (unit && unit != m_postUnit)
    {
        const VosFxFormat format = BlockFormat();
        unit->SetFormat(&format);
    }
    // No reference is taken or dropped. As the swap is made under the lock, the caller may let go
    // of the previous unit once this has returned, provided the call was not made from inside a
    // render.
    m_postUnit = unit;
    Unlock();
    return 0;
}

int32_t HvSynthEngine::SetNetworkParameter(int32_t line, int32_t id, const void* record)
{
    // The range test relies on the three ids being consecutive, with input gain the lowest and
    // unit parameter the highest.
    if (!record || id < kVosFxParamInputGain || id > kVosFxParamUnitParameter)
        return -999;
    Lock();
    VosFxP* network = line == -1 ? m_globalNetwork
                      : (line >= 0 && line < m_unitArrayCount) ? m_lineNetworks[line]
                                                                : nullptr;
    // Called with the lock held, so the network can't be swapped out and released during the call.
    // The record travels as an integer-sized pointer and must match the id, which is not checked
    // here.
    const int32_t r = network ? network->SetParameter(id, reinterpret_cast<intptr_t>(record)) : -999;
    Unlock();
    return r;
}

int32_t HvSynthEngine::SetVoiceNetworkParameter(int32_t line, int32_t id, const void* record)
{
    if (!record || id < kVosFxParamInputGain || id > kVosFxParamUnitParameter)
        return -999;
    Lock();
    // Sets exist per line only, so line -1 finds none and gives -999.
    VosFxP* set = line >= 0 && line < m_unitArrayCount ? m_lineSets[line] : nullptr;
    const int32_t r = set ? set->SetParameter(id, reinterpret_cast<intptr_t>(record)) : -999;
    Unlock();
    return r;
}

int32_t HvSynthEngine::SetNetworkParameterText(int32_t line, int32_t unitIndex, const char* text, int32_t which)
{
    if (!text)
        return -999;
    Lock();
    // Stays null for an unknown which, a line out of range or an empty place; all three end in
    // -999.
    VosFxP* unit = nullptr;
    const bool inRange = line >= 0 && line < m_unitArrayCount;
    if (which == kHvLineUnitInsert)
        unit = line == -1 ? m_globalNetwork : inRange ? m_lineNetworks[line] : nullptr;
    else if (which == kHvLineUnitBorrowed)
        unit = line == -1 ? m_postUnit : inRange ? m_lineUnits[line] : nullptr;
    const int32_t r = unit ? unit->SetUnitParametersText(unitIndex, text) : -999;
    Unlock();
    return r;
}

int32_t HvSynthEngine::SetVoiceNetworkParameterText(int32_t line, int32_t unitIndex, const char* text)
{
    if (!text)
        return -999;
    Lock();
    VosFxP* set = line >= 0 && line < m_unitArrayCount ? m_lineSets[line] : nullptr;
    const int32_t r = set ? set->SetUnitParametersText(unitIndex, text) : -999;
    Unlock();
    return r;
}

// Works in three steps: the whole text is cut into pieces, the old networks are removed if the
// text asks for it, then the pieces are built and installed. Only a refused budget changes the
// result, to -997. A piece that fails otherwise is skipped, and the remaining ones are still
// tried.
int32_t HvSynthEngine::ReadEffectsText(const char* text, int32_t length)
{
    if (!text || length < 8 || length > kMaxEffectsTextBytes || !m_lineNetworks)
        return -999;
    const int32_t end = TextLength(text, length);
    if (!StartsWithNoCase(text, end, "<effects"))
        return -999;
    const int32_t prefix = 8;
    const int32_t effectsEnd = FindNoCase(text, prefix, end, "</effects>");
    if (effectsEnd == kEngineNetworksNone)
        return -999;
    // Parsed whole first: a malformed text changes nothing, and a line named by
    // several blocks gets only its last network, so one text builds at most
    // one network per line.
    struct Piece
    {
        const char* text = nullptr;
        int32_t length = 0;
    };
    // Stands in for a block when no network text follows its start: the line then gets an empty
    // network in place of its old one.
    static const char kEmpty[] = "<fxm></fxm>";
    // A piece whose text stays null marks a line that the text doesn't name; the build step passes
    // over it.
    Piece pieces[kHvSynthMaxLines];
    int32_t global = FindNoCase(text, prefix, end, "<fxm");
    int32_t globalEnd = kEngineNetworksNone;
    if (global != kEngineNetworksNone)
    {
        // The first network is only presumed to be the global one. When a line block turns out to
        // contain it, as in a text that starts with a block, the loop below claims it and resets
        // global.
        globalEnd = FindNoCase(text, global, end, "/fxm>");
        if (globalEnd == kEngineNetworksNone || globalEnd + 5 > effectsEnd)
            return -999;
        globalEnd += 5;
    }
    int32_t nextNetwork = global;
    for (int32_t pos = prefix;;)
    {
        const int32_t block = FindNoCase(text, pos, end, "<fxline");
        if (block == kEngineNetworksNone)
            break;
        if (block > effectsEnd)
            return -999;
        const int32_t blockEnd = FindNoCase(text, block, end, "</fxline>");
        if (blockEnd == kEngineNetworksNone || blockEnd > effectsEnd)
            return -999;
        // The search ends at the block's own closing tag, so a block without the attribute can't
        // pick up the number of the next one. The "line" inside "<fxline" doesn't match, since no
        // equals sign follows it.
        const int32_t attribute = FindNoCase(text, block, blockEnd, "line=\"");
        if (attribute == kEngineNetworksNone)
            return -999;
        const int32_t line = ReadDecimal(text, attribute + 6, blockEnd);
        Piece piece{kEmpty, static_cast<int32_t>(sizeof kEmpty - 1)};
        // Blocks only move forward: a network found past this block is the
        // answer for the blocks before it too, so the scan stays one pass.
        if (nextNetwork != kEngineNetworksNone && nextNetwork < block)
            nextNetwork = FindNoCase(text, block, end, "<fxm");
        const int32_t start = nextNetwork;
        if (start != kEngineNetworksNone)
        {
            if (start > effectsEnd)
                return -999;
            // The network has to close before its block does, otherwise the whole text is refused
            // while nothing has been changed yet.
            const int32_t stop = FindNoCase(text, start, end, "/fxm>");
            if (stop == kEngineNetworksNone || stop + 5 > blockEnd)
                return -999;
            if (start == global)
                global = kEngineNetworksNone;
            // The 5 takes in the "/fxm>" itself: a start at 40 and a stop at 60 give a piece of 25
            // bytes.
            piece = Piece{text + start, stop + 5 - start};
        }
        // A line outside the lines would only be released again.
        if (line >= 0 && line < m_lineCount && line < kHvSynthMaxLines)
            pieces[line] = piece;
        // Continues behind the 9 characters of "</fxline>".
        pos = blockEnd + 9;
    }

    // Reached only once the text has parsed. The networks are detached under one hold of the lock,
    // so no render sees half of them removed, and are released after it. The array has one entry
    // more than the most lines, for the global network. Voice-network sets stay.
    if (FindNoCase(text, prefix, end, " a=\"1\"") != kEngineNetworksNone)
    {
        VosFxP* old[kHvSynthMaxLines + 1] = {};
        int32_t count = 0;
        Lock();
        old[count++] = m_globalNetwork;
        m_globalNetwork = nullptr;
        m_globalCost = HvNetworkCost();
        for (int32_t i = 0; i < m_lineCount; ++i)
        {
            old[count++] = m_lineNetworks[i];
            m_lineNetworks[i] = nullptr;
            m_networkCosts[2 * i] = HvNetworkCost();
            // Only the insert network is taken away; the line keeps its borrowed unit.
            m_lines[i]->SetLineUnits(m_lineUnits[i], nullptr);
        }
        Unlock();
        for (int32_t i = 0; i < count; ++i)
            if (old[i])
                old[i]->Release();
    }

    // One build budget for the whole text.
    int64_t budget = kHvSynthMaxEffectsTextBuildBytes;
    int32_t refused = 0;
    auto build = [&](const char* networkText, int32_t networkLength, int32_t line) {
        const VosFxFormat format = line == -1 ? BlockFormat() : TickFormat(m_channels);
        int64_t bytes = 0;
        int32_t units = 0;
        if (VosFxM::EstimateTextBytes(networkText, networkLength, format, &bytes, &units) != 0)
            return;
        // Compared with what earlier pieces have left. With a budget of 100, pieces of 60, 50 and
        // 30 build the first and the third: the refused one is not subtracted.
        if (bytes > budget)
        {
            std::snprintf(m_networkError, sizeof m_networkError,
                          "effects text refused past its build budget: its networks would need more than the "
                          "%lld MB one text may build",
                          static_cast<long long>(kHvSynthMaxEffectsTextBuildBytes >> 20));
            refused = -997;
            return;
        }
        budget -= bytes;
        VosFxP* network = nullptr;
        HvNetworkCost cost;
        int32_t r = BuildNetwork(networkText, networkLength, format, line == -1 ? -1 : 2 * line, &network, &cost);
        // InstallNetwork takes the reference over even when it refuses, so network must not be
        // released here.
        if (network)
            r = InstallNetwork(line, network, cost, true);
        if (r == -997)
            refused = r;
    };
    // Lines are built in rising order and the global network last, so when the budget runs short
    // the lower lines have had first call on it.
    for (int32_t line = 0; line < m_lineCount && line < kHvSynthMaxLines; ++line)
        if (pieces[line].text)
            build(pieces[line].text, pieces[line].length, line);
    if (global != kEngineNetworksNone)
        build(text + global, globalEnd - global, -1);
    return refused;
}

int32_t HvSynthEngine::ReadVoiceNetworkText(const char* text, int32_t length)
{
    if (!text || length <= 11 || length > kVosFxMaxNetworkTextBytes || !m_lineSets)
        return -999;
    const int32_t end = TextLength(text, length);
    // Requiring a blank after "<fxms" separates a set from the parameter markers, whose sixth
    // character is a letter. The length test makes reading text[5] valid.
    if (end <= 11 || !StartsWithNoCase(text, end, "<fxms") || !IsBlank(text[5]))
        return -999;
    int32_t l = FindByte(text, 5, end, 'l');
    if (l == kEngineNetworksNone)
        l = FindByte(text, 5, end, 'L');
    if (l == kEngineNetworksNone || l + 2 >= end || text[l + 1] != '=' || text[l + 2] != '"')
        return -999;
    // The number starts three characters after the letter, behind the equals sign and the quote:
    // in <fxms l="3" p="16"> the l is at 6 and the digits are read from 9.
    const int32_t line = ReadDecimal(text, l + 3, end);
    if (line < 0)
        return -999;
    int32_t voices = 0;
    int32_t p = FindByte(text, 5, end, 'p');
    if (p == kEngineNetworksNone)
        p = FindByte(text, 5, end, 'P');
    // If the text ends right after the letter, the start is held at end and ReadDecimal gives 0,
    // which below means removing the set.
    if (p != kEngineNetworksNone)
        voices = ReadDecimal(text, p + 3 < end ? p + 3 : end, end);
    if (voices < 0)
        return -999;
    if (line >= m_lineCount)
        return 0;  // the set would only be released again
    if (voices == 0 || FindNoCase(text, 0, end, "unit t=\"") == kEngineNetworksNone)
    {
        SetLineVoiceNetwork(line, nullptr);
        return 0;
    }
    const VosFxFormat format = TickFormat(1);
    HvNetworkCost cost;
    if (VosFxMS::EstimateTextBytes(text, end, format, &cost.bytes, &cost.nanos) != 0)
        return 0;  // a set that cannot be made changes nothing
    intptr_t made = 0;
    if (!CreateNetworkUnit("voice-network set", "quenvar/sylbrin/m/s/class", text, end, 2 * line + 1, cost, &made))
        return -997;
    if (VosFxIsError(made) || made == 0)
        return 0;
    // The factory answers with the base type. A unit of another class is released here, because
    // this function holds its only known reference.
    VosFxMS* set = dynamic_cast<VosFxMS*>(reinterpret_cast<VosFxP*>(made));
    if (!set)
    {
        reinterpret_cast<VosFxP*>(made)->Release();
        return 0;
    }
    // If the line has gone by the time the lock is taken, the set has been released and the answer
    // is still 0; only a refused budget is passed on.
    return InstallVoiceNetwork(line, set, cost) == -997 ? -997 : 0;
}

VosFxP* HvSynthEngine::FindNetworkForMessage(const char* text, int32_t length, int32_t* values, int32_t count)
{
    if (!text || length < 6 || !values || count < 1)
        return nullptr;
    const int32_t v = FindNoCase(text, 0, length, "v=\"");
    if (v == kEngineNetworksNone)
        return nullptr;
    const int32_t close = FindNoCase(text, v, length, "/>");
    if (close == kEngineNetworksNone)
        return nullptr;
    const int32_t line = ReadDecimal(text, v + 3, close);
    VosFxP* network = nullptr;
    // The fifth character picks the target: i the insert or global network, s the line's
    // voice-network set. A set has no global form, so line -1 with s finds nothing.
    const char target = EngineNetworksLower(text[4]);
    if (target == 'i')
        network = line == -1 ? m_globalNetwork
                  : (line >= 0 && line < m_lineCount && line < m_unitArrayCount) ? m_lineNetworks[line]
                                                                                  : nullptr;
    else if (target == 's' && line >= 0 && line < m_lineCount && line < m_unitArrayCount)
        network = m_lineSets[line];
    if (!network)
        return nullptr;
    int32_t pos = v + 3;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t comma = FindByte(text, pos, close, ',');
        // With too few values the result is null, although the first entries of values may already
        // be written; callers must look at the pointer before using them.
        if (comma == kEngineNetworksNone)
            return nullptr;
        pos = comma + 1;
        values[i] = i == count - 1 ? ReadFxValue(text, pos, close) : ReadDecimal(text, pos, close);
    }
    return network;
}

namespace {

// What a marker text asks for.
enum class MarkerKind
{
    kNone,       // not an effects marker
    kNetwork,    // "<effects" or a voice-network "<fxms ": built off the lock
    kParameter,  // "<fxm{i|s}{c|i|p}" parameter marker: applied in place
};

MarkerKind ClassifyMarker(const char* text, int32_t length)
{
    if (length > 8 && StartsWithNoCase(text, length, "<effects"))
        return MarkerKind::kNetwork;
    // More than five characters are required because text[5] is read next; a bare "<fxm>" is
    // therefore no marker.
    if (length <= 5 || !StartsWithNoCase(text, length, "<fxm"))
        return MarkerKind::kNone;
    const char target = EngineNetworksLower(text[4]);
    const char kind = EngineNetworksLower(text[5]);
    // Tested before the parameter kinds: "<fxms " asks for a new set, while "<fxmsc" edits the set
    // that is there.
    if (target == 's' && IsBlank(text[5]))
        return MarkerKind::kNetwork;
    if ((target == 'i' || target == 's') && (kind == 'c' || kind == 'i' || kind == 'p'))
        return MarkerKind::kParameter;
    return MarkerKind::kNone;
}

}  // namespace

void HvSynthEngine::ApplyMarkerText(const char* text, int32_t length)
{
    if (!text || length <= 4)
        return;
    // Cut at the first NUL before classifying, so the kind is decided on the same text that the
    // readers go on to use.
    length = TextLength(text, length);
    switch (ClassifyMarker(text, length))
    {
    case MarkerKind::kNetwork:
        // Results are dropped, as a marker has nobody to answer to; a budget refusal can still be
        // read through GetNetworkError. The readers take the lock themselves, and only for short
        // stretches.
        if (StartsWithNoCase(text, length, "<effects"))
            ReadEffectsText(text, length);
        else
            ReadVoiceNetworkText(text, length);
        return;
    case MarkerKind::kParameter:
        Lock();
        ApplyParameterMarker(text, length);
        Unlock();
        return;
    case MarkerKind::kNone:
        return;
    }
}

// Expects a text that ClassifyMarker called a parameter marker, which guarantees that text[5]
// exists. A marker that names no network or holds too few values does nothing.
void HvSynthEngine::ApplyParameterMarker(const char* text, int32_t length)
{
    const char kind = EngineNetworksLower(text[5]);
    int32_t values[4] = {};
    if (kind == 'c')
    {
        if (VosFxP* network = FindNetworkForMessage(text, length, values, 4))
        {
            // The record's order differs from the text's: the first value after the line goes into
            // the last field. The list 2,5,1,3,0.5 fills the record after its size with 0, 1, 0,
            // 3, the parsed 0.5 and 5.
            VosFxMControlScaleEdit edit{sizeof edit, 0, values[1], 0, values[2], values[3], values[0]};
            network->SetParameter(kVosFxParamControlScale, reinterpret_cast<intptr_t>(&edit));
        }
    }
    else if (kind == 'i')
    {
        if (VosFxP* network = FindNetworkForMessage(text, length, values, 3))
        {
            // Here too the first value after the line moves to the end, with the parsed value just
            // before it.
            VosFxMInputGainEdit edit{sizeof edit, 0, values[1], 0, values[2], values[0]};
            network->SetParameter(kVosFxParamInputGain, reinterpret_cast<intptr_t>(&edit));
        }
    }
    else if (VosFxP* network = FindNetworkForMessage(text, length, values, 3))
    {
        // This record keeps the text's order, with a zero before the parsed value: the list
        // 2,1,4,7 gives 1, 4, 0 and the parsed 7.
        VosFxMUnitParameterEdit edit{sizeof edit, values[0], values[1], 0, values[2]};
        network->SetParameter(kVosFxParamUnitParameter, reinterpret_cast<intptr_t>(&edit));
    }
}

void HvSynthEngine::HandleMarker(const uint8_t* bytes, int32_t length)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    length = TextLength(text, length);
    if (length >= kDrumLinePrefixLength && StartsWithNoCase(text, length, kDrumLinePrefix))
    {
        const int32_t line = ReadDecimal(text, kDrumLinePrefixLength, length);
        const int32_t comma = FindByte(text, kDrumLinePrefixLength, length, ',');
        if (comma == kEngineNetworksNone)
            return;
        const int32_t flag = ReadDecimal(text, comma + 1, length);
        if (HvSynthInstrument* l = GetLine(line))
            l->SetDrum(flag == 1 ? 1 : 0);
        return;
    }
    switch (ClassifyMarker(text, length))
    {
    case MarkerKind::kParameter:
        // Allocates nothing: applied at its tick, under the lock the render holds.
        ApplyParameterMarker(text, length);
        return;
    case MarkerKind::kNetwork:
        // This limit applies to markers that arrive here; a text given straight to ApplyMarkerText
        // meets only the limits of the two readers.
        if (length > kHvSynthMaxMarkerBytes)
        {
            // Refused for its size: counted here, told by the owner's
            // message thread (HvSynthRefusedMarkerNotice).
            m_droppedMarkers.fetch_add(1, std::memory_order_relaxed);
            // Counted twice: m_droppedMarkers answers for this engine, the process-wide total
            // feeds HvSynthRefusedMarkerNotice. Atomics keep this path free of allocation and
            // further locking.
            g_refusedMarkers.fetch_add(1, std::memory_order_relaxed);
            g_lastRefusedMarkerBytes.store(length, std::memory_order_relaxed);
            return;
        }
        // Built here, at its tick, so its sound changes from the marker's frame.
        ApplyMarkerText(text, length);
        return;
    case MarkerKind::kNone:
        return;
    }
}

int64_t HvSynthEngine::GetDroppedMarkerCount() const
{
    return m_droppedMarkers.load(std::memory_order_relaxed);
}

void HvSynthEngine::SetBlockObserver(const VosMomObserverRecord* record)
{
    Lock();
    // Only the observer pointer is kept, not the record, so the record may be temporary while the
    // observer has to live until it is replaced. The lock makes sure a render on another thread
    // has finished with the old observer when this returns.
    m_blockObserver = record ? record->observer : nullptr;
    Unlock();
}

void HvSynthEngine::SetEventObserver(const VosMomObserverRecord* record)
{
    Lock();
    m_eventObserver = record ? record->observer : nullptr;
    Unlock();
}

void HvSynthEngine::SetListenObserver(const VosMomObserverRecord* record)
{
    Lock();
    m_listenObserver = record ? record->observer : nullptr;
    Unlock();
}

// Takes no lock and adds no reference, so the pointer is good only as long as nobody replaces the
// unit. For line -1 only the insert kind has an answer; the post unit is read through GetPostUnit.
VosFxP* HvSynthEngine::GetLineUnit(int32_t line, int32_t kind) const
{
    if (kind == kHvLineUnitInsert && line == -1)
        return m_globalNetwork;
    if (line < 0 || line >= m_unitArrayCount)
        return nullptr;
    return kind == kHvLineUnitInsert ? m_lineNetworks[line] : kind == kHvLineUnitBorrowed ? m_lineUnits[line] : nullptr;
}

VosFxMS* HvSynthEngine::GetLineVoiceNetwork(int32_t line) const
{
    // Borrowed in the same way: the set may be released as soon as another one is installed on the
    // line.
    return line >= 0 && line < m_unitArrayCount ? m_lineSets[line] : nullptr;
}
