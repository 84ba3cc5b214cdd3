/*
 * Turns one set text into several identical VosFxM networks and plays them as the voices of one
 * line. Init hands the text to ReadText, which lets LocateVoiceNetwork find the voice count and
 * the inner network, then builds that network once per voice. SetFormat has to follow before a
 * second voice can be heard, since it makes the mix block Process needs. NoteOn and NoteOff choose
 * voices through m_start, m_release and m_key, which run parallel to m_voices and must grow and
 * empty with it. EstimateTextBytes uses the same text search to price a set beforehand.
 */
#include "synth/network/VosFxMS.h"

#include <cstring>
#include <new>
#include <string>

#include "base/KxMemory.h"
#include "sound/dsp/VosMixKernels.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/network/VosFxM.h"
#include "synth/network/VosFxNetworkLimits.h"

namespace {

constexpr size_t kMSNone = std::string::npos;

// "name=" followed by a quoted value inside [from, end); the value, or false.
bool FindTagAttribute(const std::string& text, const char* name, size_t from, size_t end, std::string* value)
{
    // from must be at least 1, because the character before a hit is read; LocateVoiceNetwork
    // passes 5, just past "<fxms".
    size_t at = from;
    const size_t n = std::strlen(name);
    for (;;)
    {
        at = text.find(name, at);
        if (at == kMSNone || at + n >= end)
            return false;
        // A whole attribute name: not the tail of a longer one.
        const char before = text[at - 1];
        // A closing quote may stand directly before a name, so p="2"l="0" still gives both
        // attributes.
        if (before == ' ' || before == '\t' || before == '\r' || before == '\n' || before == '"')
            break;
        at += 1;
    }
    const size_t open = at + n;
    if (text[open] != '"')
        return false;
    const size_t close = text.find('"', open + 1);
    if (close == kMSNone || close >= end)
        return false;
    *value = text.substr(open + 1, close - open - 1);
    return true;
}

// Reads an unsigned count: leading spaces, one optional "+", then digits up to the next space or
// the end. Spaces alone fail, and so does a minus sign.
bool ParseCount(const std::string& s, int32_t* out)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size() && s[i] == '+')
        ++i;
    if (i == s.size())
        return false;
    int64_t value = 0;
    for (; i < s.size() && s[i] != ' '; ++i)
    {
        if (s[i] < '0' || s[i] > '9')
            return false;
        // The clamp in each round keeps value at or below INT32_MAX before the next
        // multiplication, so a long digit string cannot overflow 64 bits: 99999999999 ends as
        // 2147483647.
        value = value * 10 + (s[i] - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

} // namespace

VosFxP* VosFxMS::Construct(const VosFxInitRecord*)
{
    return new VosFxMS();
}

VosFxMS::~VosFxMS()
{
    Clear();
}

// Gives back the one reference held on each voice and returns the set to its state before Init.
// Init calls it first, so an Init on a used set starts over, and again when reading fails halfway.
void VosFxMS::Clear()
{
    for (VosFxM* voice : m_voices)
        voice->Release();
    m_voices.clear();
    KxFree(m_mix);
    m_mix = nullptr;
    m_mixSamples = 0;
    m_start.clear();
    m_release.clear();
    m_key.clear();
}

bool VosFxMS::Init(const VosFxInitRecord* record)
{
    Clear();
    if (!VosFxP::Init(record))
        return false;
    // A record without a text still succeeds and leaves the set without voices. The size test also
    // accepts a record one pointer shorter than the current struct.
    if (!record || record->size < static_cast<int32_t>(sizeof(VosFxInitRecord) - sizeof(void*)) ||
        !record->unitText)
        return true;
    int32_t result;
    // ReadText may already have made some voices when it fails or throws, so an exception becomes
    // a result first and both routes pass through the Clear below.
    try
    {
        result = ReadText(this, record->unitText, record->unitTextLength);
    }
    catch (const std::bad_alloc&)
    {
        result = -998;
    }
    if (result != 0)
    {
        // The factory answers -998 for a bad_alloc.
        Clear();
        if (result == -998)
            throw std::bad_alloc();
        return false;
    }
    return true;
}

// Finds the voice count and the voice network of a set text.
int32_t VosFxMS::LocateVoiceNetwork(const char* text, int32_t length, int32_t* voices, int32_t* networkStart,
                                    int32_t* networkLength)
{
    if (!text || length < 1 || length > kVosFxMaxNetworkTextBytes)
        return -999;
    // The lowered copy serves the search only. Lowering changes bytes in place and the NUL cut
    // drops just the tail, so an offset found here is the same offset in the caller's text.
    std::string lower(text, static_cast<size_t>(length));
    // The text ends at its first NUL byte, as a C string would.
    const size_t nul = lower.find('\0');
    if (nul != std::string::npos)
        lower.resize(nul);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');

    // The attributes are read from the "<fxms ...>" tag only.
    if (lower.compare(0, 5, "<fxms") != 0)
        return -999;
    const size_t tagEnd = lower.find('>');
    if (tagEnd == kMSNone)
        return -999;
    std::string line;
    std::string voiceText;
    int32_t count = 0;
    // l= has to be present and quoted, although its value is not used here.
    if (!FindTagAttribute(lower, "l=", 5, tagEnd, &line) || !FindTagAttribute(lower, "p=", 5, tagEnd, &voiceText) ||
        !ParseCount(voiceText, &count) || count < 1)
        return -999;
    // From documents and MIDI files: bounded as the synth model bounds it.
    if (count > kVosFxMaxSetVoices)
        count = kVosFxMaxSetVoices;

    // The first "<fxm>" outside comments and processing instructions.
    size_t pos = tagEnd + 1;
    size_t start = kMSNone;
    while (start == kMSNone)
    {
        const size_t lt = lower.find('<', pos);
        if (lt == kMSNone)
            return -999;
        // When "<" is the last character, compare starts at the very end of the string, sees an
        // empty piece and matches nothing, so no bounds test is needed.
        if (lower.compare(lt + 1, 1, "!") == 0)
        {
            const size_t end = lower.find("-->", lt);
            if (end == kMSNone)
                return -999;
            pos = end + 3;
        }
        else if (lower.compare(lt + 1, 1, "?") == 0)
        {
            const size_t end = lower.find("?>", lt);
            if (end == kMSNone)
                return -999;
            pos = end + 2;
        }
        else if (lower.compare(lt + 1, 4, "fxm>") == 0)
            start = lt;
        else
            pos = lt + 1;
    }
    // The length takes in the six characters of the closing tag: "<fxm></fxm>" at offset 20 gives
    // start 20, end 25 and length 11.
    const size_t end = lower.find("</fxm>", start);
    if (end == kMSNone)
        return -999;
    *voices = count;
    *networkStart = static_cast<int32_t>(start);
    *networkLength = static_cast<int32_t>(end + 6 - start);
    return 0;
}

// Prices one voice and multiplies it by the number of voices ReadText would make, plus one mix
// block when there are several. The outputs are written on success only; bytes must not be null.
int32_t VosFxMS::EstimateTextBytes(const char* text, int32_t length, const VosFxFormat& format, int64_t* bytes,
                                   int64_t* nanosPerSecond)
{
    int32_t count = 0, start = 0, networkLength = 0;
    const int32_t found = LocateVoiceNetwork(text, length, &count, &start, &networkLength);
    if (found != 0)
        return found;
    int64_t voiceBytes = 0, voiceNanos = 0;
    int32_t units = 0;
    const int32_t read =
        VosFxM::EstimateTextBytes(text + start, networkLength, format, &voiceBytes, &units, &voiceNanos);
    if (read != 0)
        return read;
    // ReadText stops copying at the set's unit bound.
    if (units > 0 && count > kVosFxMaxSetUnits / units)
        count = kVosFxMaxSetUnits / units > 0 ? kVosFxMaxSetUnits / units : 1;
    *bytes = voiceBytes * count + (count > 1 ? static_cast<int64_t>(format.bytesPerBlock) : 0);
    if (nanosPerSecond)
        *nanosPerSecond = voiceNanos * count;
    return 0;
}

int32_t VosFxMS::ReadText(VosFxMS* set, const char* text, int32_t length)
{
    if (!set)
        return -999;
    int32_t count = 0, start = 0, networkLength = 0;
    const int32_t found = LocateVoiceNetwork(text, length, &count, &start, &networkLength);
    if (found != 0)
        return found;
    const size_t networkStart = static_cast<size_t>(start);

    // The record points into the caller's text, which must stay alive while the copies are made.
    // Each copy reads the same bytes, which is what makes them identical.
    VosFxInitRecord setUp{};
    setUp.size = sizeof setUp;
    setUp.unitText = text + networkStart;
    setUp.unitTextLength = networkLength;
    setUp.context = set->m_context;
    for (int32_t v = 0; v < count; ++v)
    {
        const intptr_t made = VosFxCreateUnit("quenvar/sylbrin/m/class", &setUp);
        // Out of memory keeps its own code so that Init can throw it on; other failures count as a
        // bad text.
        if (made == -998)
            return -998;
        if (VosFxIsError(made) || made == 0)
            return -999;
        VosFxM* network = dynamic_cast<VosFxM*>(reinterpret_cast<VosFxP*>(made));
        if (!network)
        {
            // A unit of another class never reaches m_voices, where Clear would release it, so its
            // reference is given back here.
            reinterpret_cast<VosFxP*>(made)->Release();
            return -999;
        }
        // -1 in both stamps marks the new voice as free for NoteOn.
        set->m_voices.push_back(network);
        set->m_start.push_back(-1);
        set->m_release.push_back(-1);
        set->m_key.push_back(0);
        // Every copy costs as much as the first: stop at the set's unit bound.
        const int32_t units = network->GetRecordCount() - 1;
        // With 30 units per voice and a bound of 100, the third copy (v = 2) tests 30 * 4 = 120
        // and stops, leaving three voices, the same 100 / 30 = 3 that EstimateTextBytes works out.
        // The test follows the copy, so one voice is kept however large its network is.
        if (units > 0 && static_cast<int64_t>(units) * (v + 2) > kVosFxMaxSetUnits)
            break;
    }
    return 0;
}

int32_t VosFxMS::SetFormat(const VosFxFormat* format)
{
    if (m_voices.empty())
        return 0;
    VosFxP::SetFormat(format);
    // The old block goes first and its count drops to 0, so a failed allocation leaves Process
    // without a mix block instead of one with the wrong size. Voice 0 then plays alone.
    KxFree(m_mix);
    m_mix = nullptr;
    m_mixSamples = 0;
    int32_t result = 0;
    const int32_t samples = m_format.samplesPerBlock;
    if (m_voices.size() > 1 && samples > 0 && samples <= kVosFxMaxBlockSamples)
    {
        try
        {
            m_mix = static_cast<int32_t*>(KxMalloc(static_cast<uint64_t>(samples) * sizeof(int32_t)));
            m_mixSamples = samples;
        }
        catch (const std::bad_alloc&)
        {
            result = -998;
        }
    }
    for (VosFxM* voice : m_voices)
        voice->SetFormat(format);
    return result;
}

int32_t VosFxMS::Process(int32_t* block, void* blockContext)
{
    // A block size outside the range SetFormat allocates for counts as 0 samples, so it is never
    // used to clear or mix.
    const int32_t n = m_format.samplesPerBlock > 0 && m_format.samplesPerBlock <= kVosFxMaxBlockSamples
                          ? m_format.samplesPerBlock
                          : 0;
    if (!block)
        return 0;
    if (n > 0)
        std::memset(block, 0, static_cast<size_t>(n) * sizeof(int32_t));
    if (m_voices.empty())
        return 0;
    // Voice 0 writes straight into the cleared block and needs no mix block, so a set with one
    // voice ends at the test below.
    m_voices[0]->Process(block, blockContext);
    if (!m_mix || m_mixSamples != n)
        return 0;
    for (size_t v = 1; v < m_voices.size(); ++v)
    {
        // Cleared before every voice, so a voice that leaves samples alone
        // never hands on the previous voice's sound twice.
        std::memset(m_mix, 0, static_cast<size_t>(n) * sizeof(int32_t));
        // A voice that returns non-zero is left out of the sum. 0x1000000 is 1.0 in 8.24 fixed
        // point, so voices are added at full level.
        if (m_voices[v]->Process(m_mix, blockContext) == 0)
            VosMixAdd(n, block, m_mix, 0x1000000);
    }
    return 0;
}

// One more than the largest stamp held by a voice: starts of 0 and 3 with releases of -1 and 2
// give 4, and a set where nothing has started gives 0.
int32_t VosFxMS::NextStamp() const
{
    int32_t largest = -1;
    for (size_t v = 0; v < m_voices.size(); ++v)
    {
        if (m_start[v] > largest)
            largest = m_start[v];
        if (m_release[v] > largest)
            largest = m_release[v];
    }
    return largest + 1;
}

// Needs at least one voice and a note that is not null; SetParameter checks both.
void VosFxMS::NoteOn(const VOS_FXSYNTH_NOTEINFO* note)
{
    const int32_t count = GetVoiceCount();
    int32_t chosen = -1;
    int32_t stamp = 0;
    // The search runs from the last voice down, so a fresh set of three fills voices 2, 1 and 0 in
    // that order.
    for (int32_t v = count - 1; v >= 0 && chosen < 0; --v)
        if (m_start[v] == -1 && m_release[v] == -1)
            chosen = v;
    // Say two voices were released with stamps 1 and 2: the new stamp is 3, the voice holding 1 is
    // taken, and its start becomes 3 and its release -1. The next note on then finds only the
    // release stamp 2.
    if (chosen < 0)
    {
        stamp = NextStamp();
        for (int32_t v = 0; v < count; ++v)
            if (m_release[v] != -1 && (chosen < 0 || m_release[v] < m_release[chosen]))
                chosen = v;
        if (chosen < 0)
            for (int32_t v = 0; v < count; ++v)
                if (chosen < 0 || m_start[v] < m_start[chosen])
                    chosen = v;
    }
    m_voices[chosen]->SetParameter(kVosFxParamNoteOn, reinterpret_cast<int64_t>(note));
    m_start[chosen] = stamp;
    m_release[chosen] = -1;
    m_key[chosen] = note->key;
}

void VosFxMS::NoteOff(const VOS_FXSYNTH_NOTEINFO* note)
{
    // Taken once before the loop, so copies released by the same message share a stamp, and NoteOn
    // later takes the lowest numbered of them first.
    const int32_t stamp = NextStamp();
    for (int32_t v = 0; v < GetVoiceCount(); ++v)
    {
        if (m_key[v] != note->key)
            continue;
        m_voices[v]->SetParameter(kVosFxParamNoteOff, reinterpret_cast<int64_t>(note));
        m_start[v] = 0;
        m_release[v] = stamp;
        m_key[v] = 0;
    }
}

bool VosFxMS::TakesAddress(int32_t id)
{
    if (VosFxP::TakesAddress(id))
        return true;
    for (VosFxM* voice : m_voices)
        if (voice->TakesAddress(id))
            return true;
    return false;
}

int32_t VosFxMS::SetParameter(int32_t id, int64_t value)
{
    if (m_voices.empty())
        return 0;
    // Only the four ids handled below read the value as a note; for other ids it is passed on as
    // it came.
    const auto* note = reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(value);
    switch (id)
    {
        case kVosFxParamNoteOn:
            if (!note)
                return -999;
            NoteOn(note);
            return 0;
        case kVosFxParamNoteOff:
            if (!note)
                return -999;
            NoteOff(note);
            return 0;
        case kVosFxParamReleaseAll:
        case kVosFxParamResetAll:
            if (!note)
                return -999;
            // On release all, every voice gets a note off before the first one gets the
            // release-all message. Reset all sends a plain reset instead. Either way both stamps
            // return to -1, so NoteOn sees every voice as free.
            for (size_t v = 0; v < m_voices.size(); ++v)
            {
                m_voices[v]->SetParameter(id == kVosFxParamReleaseAll ? kVosFxParamNoteOff : kVosFxParamReset, value);
                m_start[v] = -1;
                m_release[v] = -1;
                m_key[v] = 0;
            }
            if (id == kVosFxParamReleaseAll)
                for (VosFxM* voice : m_voices)
                    voice->SetParameter(kVosFxParamReleaseAll, value);
            return 0;
        default:
            for (VosFxM* voice : m_voices)
                voice->SetParameter(id, value);
            return 0;
    }
}

// The copies are built from one text, so the first can answer for all.
intptr_t VosFxMS::GetInfo(int32_t selector)
{
    return m_voices.empty() ? 0 : m_voices[0]->GetInfo(selector);
}

intptr_t VosFxMS::Query(int32_t selector, void* record)
{
    return m_voices.empty() ? 0 : m_voices[0]->Query(selector, record);
}

// Every copy gets the change, so the sound does not depend on which voice NoteOn picks.
int32_t VosFxMS::SetUnitParametersText(int32_t unitIndex, const char* text)
{
    for (VosFxM* voice : m_voices)
        voice->SetUnitParametersText(unitIndex, text);
    return 0;
}
