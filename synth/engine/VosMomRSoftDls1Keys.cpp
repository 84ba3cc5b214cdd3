// The soft-synth module's numbered keys and information. Controlling
// thread: what replaces objects the render uses is swapped by the engine
// under the sound lock.
#include <cstring>

#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "synth/engine/VosMomRSoftDls1.h"

namespace {

// Parameter ids handed to the engine for connection records: keys 29 and 31 use 131, keys 28 and
// 30 use 132.
constexpr int32_t kAudioConnectionParameter = 131;
constexpr int32_t kControllerConnectionParameter = 132;
constexpr int32_t kWhichBorrowedUnit = 0;
constexpr int32_t kWhichInsertNetwork = 1;
// The bound is exclusive: SetValue ignores 1000 itself, and 1001 is the lowest scale that gets
// through.
constexpr int32_t kMinTempoScale = 1000;  // 100000 is normal speed

// A caller's record copied as far as its size says and no further than ours;
// what it did not fill reads as zero. False without a usable size.
bool CopyLineRecord(const VosSoftSynthLineRecord* from, VosSoftSynthLineRecord* to)
{
    *to = VosSoftSynthLineRecord{};
    // The target has been zeroed by now, so it holds defined values even when the copy is refused.
    if (!from)
        return false;
    int32_t size = 0;
    // Only the leading size field is read before the size is known, because the caller's record
    // may be shorter than ours.
    std::memcpy(&size, from, sizeof size);
    // The record must cover everything before text. The comparison is signed, so a negative size
    // fails here too and cannot turn into a huge count in the copy below.
    if (size < static_cast<int32_t>(offsetof(VosSoftSynthLineRecord, text)))
        return false;
    std::memcpy(to, from, static_cast<size_t>(size) < sizeof *to ? static_cast<size_t>(size) : sizeof *to);
    // The copy brought in the caller's size; from here on the record is a full one of ours.
    to->size = sizeof *to;
    return true;
}

}  // namespace

// Keys 22 and 23 answer 0 without an engine instead of falling through to the base class.
intptr_t VosMomRSoftDls1::GetInfo(int32_t key)
{
    if (key == 22)
        return m_engine ? m_engine->CountPoolVoices(519) : 0;
    if (key == 23)
        return m_engine ? m_engine->CountPoolVoices(520) : 0;
    return VosMomRSoft::GetInfo(key);
}

// Without an engine every key goes to the base class, including those handled below.
intptr_t VosMomRSoftDls1::SetValue(int32_t key, intptr_t value)
{
    if (!m_engine)
        return VosMomRSoft::SetValue(key, value);
    switch (key)
    {
    case 4: m_engine->SetMasterVolume(static_cast<int32_t>(value)); return 0;
    case 6:
        // Counts of 16 or less change nothing and still return 0.
        if (value > 16)
        {
            m_engine->Lock();
            const int32_t r = m_engine->SetChannelCount(static_cast<int32_t>(value));
            m_engine->Unlock();
            return r;
        }
        return 0;
    case 10: return m_engine->SetPostUnit(reinterpret_cast<VosFxP*>(value));
    case 11: m_engine->SetSmoothing(value == 1); return 0;
    case 14: m_engine->SetPolyphony(static_cast<int32_t>(value)); return 0;
    case 15:
    case 16:
    case 17:
    case 28:
    case 29:
    case 30:
    case 31: return SetLineValue(key, reinterpret_cast<const VosSoftSynthLineRecord*>(value));
    case 19: m_engine->SetBlockObserver(reinterpret_cast<const VosMomObserverRecord*>(value)); return 0;
    case 20: m_engine->SetVoiceTranspose(static_cast<int32_t>(value)); return 0;
    case 21: m_engine->SetBankMode(static_cast<int32_t>(value)); return 0;
    case 32:
    {
        const int64_t v = static_cast<int64_t>(value);
        const bool mute = (v & 0x80000000LL) != 0 || v < 0;
        m_engine->SetLineMute(static_cast<int32_t>(v & 0x7FFFFFFF), mute);
        return 0;
    }
    case 35: m_engine->SetEventObserver(reinterpret_cast<const VosMomObserverRecord*>(value)); return 0;
    case VOSMOM_KEY_LISTEN_OBSERVER:
        m_engine->SetListenObserver(reinterpret_cast<const VosMomObserverRecord*>(value));
        return 0;
    case 36: m_engine->SetKeyOffset(static_cast<int32_t>(value)); return 0;
    case 44:
        // The render takes due events with the scale: changed under its lock.
        if (value > kMinTempoScale)
        {
            const int64_t v = static_cast<int64_t>(value);
            m_engine->Lock();
            // A 64-bit value beyond the int32 range is held at INT32_MAX, since the plain cast
            // could turn it into a small or negative scale.
            SetTempoFactor(v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
            m_engine->Unlock();
        }
        return 0;
    case 45:
        m_engine->Lock();
        ResetTempoBase();
        m_engine->Unlock();
        return 0;
    default: return VosMomRSoft::SetValue(key, value);
    }
}

// Works on a zero-filled copy, so a pointer field that a short record does not reach reads as null
// and takes the same path as one left empty.
int32_t VosMomRSoftDls1::SetLineValue(int32_t key, const VosSoftSynthLineRecord* given)
{
    VosSoftSynthLineRecord r;
    if (!m_engine || !CopyLineRecord(given, &r))
        return -999;
    switch (key)
    {
    case 15:
    {
        // Parameter text takes precedence: the unit and the two flags below are then not looked
        // at.
        if (r.parameters)
            return m_engine->SetNetworkParameterText(r.line, r.unit, r.parameters, kWhichBorrowedUnit);
        const int32_t result = m_engine->SetLineUnit(r.line, r.lineUnit, kWhichBorrowedUnit);
        // The flags only switch off; a value other than 1 leaves the line as it is. The answer
        // returned is SetLineUnit's alone.
        if (r.noPan == 1)
            m_engine->DisableLinePan(r.line);
        if (r.noSends == 1)
            m_engine->DisableLineSends(r.line);
        return result;
    }
    case 16:
        if (r.parameters)
            return m_engine->SetNetworkParameterText(r.line, r.unit, r.parameters, kWhichInsertNetwork);
        if (r.text && r.textLength > 0)
            return m_engine->ReadEffectsText(r.text, r.textLength);
        return -999;
    case 17:
        if (r.parameters)
            return m_engine->SetVoiceNetworkParameterText(r.line, r.unit, r.parameters);
        if (r.text && r.textLength > 0)
            return m_engine->ReadVoiceNetworkText(r.text, r.textLength);
        return -999;
    case 28:
    case 29:
        if (!r.connection)
            return -999;
        return m_engine->SetNetworkParameter(
            r.line, key == 28 ? kControllerConnectionParameter : kAudioConnectionParameter, r.connection);
    case 30:
    case 31:
        if (!r.connection)
            return -999;
        return m_engine->SetVoiceNetworkParameter(
            r.line, key == 30 ? kControllerConnectionParameter : kAudioConnectionParameter, r.connection);
    default: return -999;
    }
}
