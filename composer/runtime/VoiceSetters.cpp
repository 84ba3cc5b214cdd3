// Voice parameter setters and the voice's MIDI output besides its notes: controllers,
// bank and program, channel, mute, pitch bend and its range, the 5-tick controller step
// (envelopes, damper release, user controllers, micro pitch and volume), the micro note
// delay and the articulation.
#include "composer/runtime/VoiceSetters.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "base/KxElementList.h"
#include "base/KxMidiEventList.h"
#include "composer/core/ZnEnvelope.h"
#include "composer/core/ZnMeter.h"
#include "composer/core/ZnRandom.h"
#include "composer/core/ZnTime.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/ZnValueText.h"
#include "composer/patterns/VoiceHooks.h"
#include "composer/runtime/BaseRule.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/MidiChannelPool.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceInternal.h"

namespace {

// Name of the hidden live rule instances: "F", "R", 0x01.
const char kVoiceSettersLiveRuleName[] = {'F', 'R', '\x01', '\0'};

// Kind 2 marks a Voice, and the static_cast is only valid after that test. Null or an object of
// another kind gives null, which the setters take as "do nothing".
Voice* AsVoice(ZnRuntimeClass* object)
{
    return (object != nullptr && object->GetRuntimeKind() == 2) ? static_cast<Voice*>(object) : nullptr;
}

// Read before the lock when the value is an edit (prepared), else from the text.
int ReadNumber(Gemvane_File_ParameterInstance* value)
{
    if (const ZnPreparedValue* prepared = ZnPreparedFor(value))
        return prepared->number;
    return ZnReadInt(ZnVoiceValueText(value));
}

// Only the first character counts, in either case. Empty text starts with its terminator and so
// reads as no, as does "?".
bool ReadYes(Gemvane_File_ParameterInstance* value)
{
    const char* text = ZnVoiceValueText(value);
    return text[0] == 'y' || text[0] == 'Y';
}

// The cast matters because std::tolower is undefined for negative char values. Empty text gives 0,
// which matches no letter, so callers end in their default case.
int VoiceSettersFirstLetter(Gemvane_File_ParameterInstance* value)
{
    return std::tolower(static_cast<unsigned char>(ZnVoiceValueText(value)[0]));
}

// "b" ticks, "s" milliseconds, anything else the given unit.
int ReadUnit(Gemvane_File_ParameterInstance* value, int otherwise)
{
    const int c = VoiceSettersFirstLetter(value);
    return c == 'b' ? 1 : (c == 's' ? 0 : otherwise);
}

// "c" gives 0, "i" gives 1 and any other text, empty included, gives 2.
int ReadStrategy(Gemvane_File_ParameterInstance* value)
{
    const int c = VoiceSettersFirstLetter(value);
    return c == 'c' ? 0 : (c == 'i' ? 1 : 2);
}

// Compares without regard to case. The loop stops at the end of the shorter text and the last test
// then demands that both have ended: "R" against "Rhythmic" passes the first letter, then compares
// the terminator with 'h' and fails.
bool EqualsNoCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Keeps the low seven bits, as a MIDI data byte must not have its top bit set. This wraps and does
// not clamp (128 becomes 0), so a value that needs limiting has to be clamped before it gets here.
uint8_t VoiceSettersData(int value) { return static_cast<uint8_t>(value & 0x7F); }

// Tested before a channel is put into a status byte: a voice without one has a value outside
// 0..15, and its bits would spill over the message type.
bool HasChannel(const Voice& v) { return v.m_channel >= 0 && v.m_channel < 16; }

// A short message from a setter: through the playing file at time 0.
void EmitSetter(Voice& v, int status, int data1, int data2, int length)
{
    if (!HasChannel(v) || v.GetPlayingFile() == nullptr)
        return;
    // The upper half of the status is the message type and the lower half the channel: 0xB0 on
    // channel 3 becomes 0xB3.
    v.GetPlayingFile()->EmitMidi(0, (status & 0xF0) | v.m_channel, VoiceSettersData(data1), VoiceSettersData(data2), length);
}

void EmitController(Voice& v, int controller, int value) { EmitSetter(v, 0xB0, controller, value, 3); }

// Into the tick's list when there is one, else through the playing file.
void EmitAt(Voice& v, KxMidiEventList* events, int64_t time, int status, int data1, int data2)
{
    // The time is passed on unchanged on both routes. Without a channel nothing is sent on either.
    if (!HasChannel(v))
        return;
    const uint8_t s = static_cast<uint8_t>((status & 0xF0) | v.m_channel);
    if (events != nullptr)
        events->AddShortEvent(time, s, VoiceSettersData(data1), VoiceSettersData(data2), 3);
    else if (v.GetPlayingFile() != nullptr)
        v.GetPlayingFile()->EmitMidi(time, s, VoiceSettersData(data1), VoiceSettersData(data2), 3);
}

// Controller 65 is the portamento switch and 84 names the note to glide from. The "off" value -1
// still sends a message, because the receiver would otherwise go on gliding.
void SendPortamento(Voice& v)
{
    if (v.m_portamento >= 0)
    {
        EmitController(v, 65, 127);
        EmitController(v, 84, v.m_portamento);
    }
    else
        EmitController(v, 65, 0);
}

// A value of -1 means "leave the device alone": nothing is sent, not even a zero, so the receiver
// keeps what it had.
void SendIfSet(Voice& v, int controller, int value)
{
    if (value >= 0)
        EmitController(v, controller, value);
}

// Unlike SendIfSet, an unset damper goes out as 0, so switching the parameter off also lifts a
// pedal that is still held down.
void SendDamper(Voice& v) { EmitController(v, 64, v.m_damper < 0 ? 0 : v.m_damper); }

// Bank and program, only with "Use Patch?" and never on the drum channel.
void SendPatch(Voice& v)
{
    if (!HasChannel(v) || v.m_channel == kZnDrumChannel || !v.m_usePatch || v.m_program < 0)
        return;
    // The bank has to go out before the program, since receivers take up a new bank only with the
    // next program change.
    if (v.m_hasBank)
        EmitController(v, 0, v.m_bank);
    if (v.m_hasBank2)
        EmitController(v, 50, v.m_bank2);
    // A program change has a single data byte, hence length 2; the second data argument is a
    // filler.
    EmitSetter(v, 0xC0, v.m_program, 0, 2);
}

// Channel change with the pool: release what the voice holds, then acquire.
void MoveToChannel(Voice& v, int wanted)
{
    // Without a composer there is no pool to ask, and the voice keeps the channel it has.
    Composer* composer = v.GetComposer();
    if (composer == nullptr)
        return;
    // Giving the old channel back first keeps the voice from counting on two channels at once. It
    // also allows a voice to ask again for the channel it already has.
    if (HasChannel(v))
        composer->ReleaseChannel(&v, v.m_channel);
    // The pool's answer decides, not the wish. Callers must read m_channel afterwards, and
    // anything meant for the old channel has to be sent before this call.
    v.m_channel = composer->AcquireChannel(&v, wanted, v.m_program);
}

// Clamps a stored controller value to -1 (off) .. 127.
int ControllerValue(Gemvane_File_ParameterInstance* value) { return ZnClampRange(ReadNumber(value), -1, 127); }

// Chain of leaders (or voices to repeat) from start; true when it reaches target.
template <class Next>
bool ChainReaches(Voice* start, Voice* target, Next next, int limit)
{
    // The null test stands before the countdown on purpose, so a chain that simply ends does not
    // use up the limit. With three voices the limit is 4: a chain of three ends with 1 left and
    // returns false, while a loop that misses the target runs the limit down and returns true.
    for (Voice* v = start; v != nullptr && limit-- > 0; v = next(v))
        if (v == target)
            return true;
    return limit <= 0; // a chain longer than the voice list is a cycle: refuse
}

// The type is checked again after the lookup because callers cast the result straight to the rule
// class of that kind: 2 FJRule, 3 HRule, 4 RRule, 5 SRule. A missing or mismatched rule gives
// null, and the setter then stores null in place of the old rule.
BaseRule* FindRuleOfType(Composer* composer, const char* name, int kind)
{
    if (composer == nullptr)
        return nullptr;
    BaseRule* rule = composer->FindRule(name, kind);
    return (rule != nullptr && rule->GetRuleType() == kind) ? rule : nullptr;
}

// Null for a voice without a composer, so callers that want the piece's default must test it.
Piece* PieceOf(const Voice& v) { return v.GetComposer() != nullptr ? v.GetComposer()->GetPiece() : nullptr; }

// ---- setters

#define ZN_VOICE_NUMBER_SETTER(name, field, lo, hi)                                      \
    void name(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)             \
    {                                                                                    \
        if (Voice* v = AsVoice(object))                                                  \
            v->field = ZnClampRange(ReadNumber(value), lo, hi);                          \
    }
// Text that does not begin with y or Y clears the flag, so an unknown word switches the feature
// off and does not leave it as it was.
#define ZN_VOICE_YES_SETTER(name, field)                                                 \
    void name(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)             \
    {                                                                                    \
        if (Voice* v = AsVoice(object))                                                  \
            v->field = ReadYes(value);                                                   \
    }
// Used for the velocity envelopes only. Volume and pan have setters of their own because they must
// also claim the channel.
#define ZN_VOICE_ENVELOPE_SETTER(name, field)                                            \
    void name(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)             \
    {                                                                                    \
        if (Voice* v = AsVoice(object))                                                  \
            v->field = ZnVoiceValueEnvelope(value);                                      \
    }

// The full range of a 32-bit int: a setter with these bounds stores the number exactly as read,
// negative values included.
constexpr int kMin = INT32_MIN;
constexpr int kMax = INT32_MAX;

// These setters only store the number and send nothing. Zero and negative values are let through,
// so code that uses a field has to screen them itself, as updateControllers does when it asks for
// a micro range and change above 0.
ZN_VOICE_NUMBER_SETTER(SetAmbientGapMin, m_ambientGapMin, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetAmbientGapRange, m_ambientGapRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetAmbientDuration, m_ambientDuration, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetAmbientDurationRange, m_ambientDurationRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetRepeatPercent, m_repeatPercent, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetRepeatHistoryRange, m_repeatHistoryRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetFollowShift, m_followShift, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetPitch, m_pitch, 0, 127)
ZN_VOICE_NUMBER_SETTER(SetPitchRange, m_pitchRange, 0, 127)
ZN_VOICE_NUMBER_SETTER(SetPatternsUsePercent, m_patternsUsePercent, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetPhraseLength, m_phraseLength, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetPhraseLengthRange, m_phraseLengthRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetPhraseGaps, m_phraseGaps, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetPhraseGapsRange, m_phraseGapsRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMutationFactor, m_mutationFactor, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMutateBars, m_mutateBars, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMutateBarsRange, m_mutateBarsRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetFollowShiftRange, m_followShiftRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetFollowDelay, m_followDelay, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetFollowPercent, m_followPercent, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetFollowDelayRange, m_followDelayRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetRepeatFor, m_repeatFor, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetRepeatForRange, m_repeatForRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetRepeatHistory, m_repeatHistory, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetNoteRestPercent, m_noteRestPercent, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroNoteDelayChange, m_microNoteDelayChange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroNoteDelayOffset, m_microNoteDelayOffset, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroNoteDelayRange, m_microNoteDelayRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroPitchChange, m_microPitchChange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroPitchRange, m_microPitchRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroPitchUpdate, m_microPitchUpdate, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroPitchUpdateRange, m_microPitchUpdateRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroVolumeChange, m_microVolumeChange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroVolumeRange, m_microVolumeRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroVolumeUpdate, m_microVolumeUpdate, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetMicroVolumeUpdateRange, m_microVolumeUpdateRange, kMin, kMax)
// A chord never uses more than the voice's 64 slots.
ZN_VOICE_NUMBER_SETTER(SetChordDepth, m_chordDepth, -kZnMaxChordDepth, kZnMaxChordDepth)
ZN_VOICE_NUMBER_SETTER(SetChordPitchOffset, m_chordPitchOffset, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetChordDelay, m_chordDelay, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetChordDepthPercent, m_chordDepthPercent, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetChordVelocityFactor, m_chordVelocityFactor, -100000, 100000)
ZN_VOICE_NUMBER_SETTER(SetChordDelayRange, m_chordDelayRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetChordDepthRange, m_chordDepthRange, -kZnMaxChordDepth, kZnMaxChordDepth)
ZN_VOICE_NUMBER_SETTER(SetChordShift, m_chordShift, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetChordShiftRange, m_chordShiftRange, kMin, kMax)
// Controller numbers are MIDI data bytes.
ZN_VOICE_NUMBER_SETTER(SetUserEnvelope1Cc, m_userEnvelope1Cc, 0, 127)
ZN_VOICE_NUMBER_SETTER(SetUserEnvelope2Cc, m_userEnvelope2Cc, 0, 127)
ZN_VOICE_NUMBER_SETTER(SetCcNoteOnValue, m_ccNoteOnValue, 0, 127)
ZN_VOICE_NUMBER_SETTER(SetCcNoteOnVelocity, m_ccNoteOnVelocity, 0, 127)
ZN_VOICE_NUMBER_SETTER(SetCcNoteOffValue, m_ccNoteOffValue, 0, 127)
ZN_VOICE_NUMBER_SETTER(SetArticulationMinimum, m_articulationMinimum, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetArticulationRange, m_articulationRange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetArticulationChange, m_articulationChange, kMin, kMax)
ZN_VOICE_NUMBER_SETTER(SetArticulationChangeRange, m_articulationChangeRange, kMin, kMax)

ZN_VOICE_YES_SETTER(SetUsePatch, m_usePatch)
ZN_VOICE_YES_SETTER(SetHarmonize, m_harmonize)
ZN_VOICE_YES_SETTER(SetChannelSharing, m_channelSharing)
ZN_VOICE_YES_SETTER(SetMutateRhythm, m_mutateRhythm)
ZN_VOICE_YES_SETTER(SetDamperRelease, m_damperRelease)
ZN_VOICE_YES_SETTER(SetUserEnvelope1Enabled, m_userEnvelope1Enabled)
ZN_VOICE_YES_SETTER(SetUserEnvelope2Enabled, m_userEnvelope2Enabled)
ZN_VOICE_YES_SETTER(SetCcInsteadOfNotes, m_ccInsteadOfNotes)
ZN_VOICE_YES_SETTER(SetCcForNoteOnVelocity, m_ccForNoteOnVelocity)
ZN_VOICE_YES_SETTER(SetCcForNoteOff, m_ccForNoteOff)

ZN_VOICE_ENVELOPE_SETTER(SetVelocity, m_velocityEnvelope)
ZN_VOICE_ENVELOPE_SETTER(SetVelocityRange, m_velocityRangeEnvelope)
ZN_VOICE_ENVELOPE_SETTER(SetVelocityChange, m_velocityChangeEnvelope)
ZN_VOICE_ENVELOPE_SETTER(SetVelocityChangeRange, m_velocityChangeRangeEnvelope)

// Volume and pan: the first voice on a channel without an owner takes it over.
void TakeChannelIfFree(Voice& v)
{
    // Ownership decides who sends: updateControllers lets only the channel's owner send
    // controllers 7 and 10 and the damper release. A second voice on a shared channel finds an
    // owner here and leaves it in place.
    Composer* composer = v.GetComposer();
    if (composer != nullptr && HasChannel(v) && composer->GetChannelPool().GetOwner(v.m_channel) == nullptr)
        composer->GetChannelPool().SetOwner(v.m_channel, &v);
}

// No MIDI is sent here. The envelope is evaluated by updateControllers at its next step, and then
// only while the first user envelope is enabled.
void SetVolume(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        v->m_volumeEnvelope = ZnVoiceValueEnvelope(value);
        TakeChannelIfFree(*v);
    }
}

// Works like SetVolume, with the pan envelope going out under the second user envelope's switch
// and controller number.
void SetPan(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        v->m_panEnvelope = ZnVoiceValueEnvelope(value);
        TakeChannelIfFree(*v);
    }
}

// Stores 0 for milliseconds, 1 for ticks and 2 for any other text.
void SetAmbientUnits(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
        v->m_ambientUnits = ReadUnit(value, 2);
}

void SetFollowDelayUnit(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
        v->m_followDelayUnit = ReadUnit(value, 2);
}

// The fallback code is 3 here, while the ambient and follow units use 2. The three fields share
// the codes 0 and 1 only, so their values must not be interchanged.
void SetChordDelayUnit(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
        v->m_chordDelayUnit = ReadUnit(value, 3);
}

void SetFollowStrategy(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
        v->m_followStrategy = ReadStrategy(value);
}

void SetChordStrategy(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
        v->m_chordStrategy = ReadStrategy(value);
}

// "?" is stored as -1, kept apart from the values that ZnRootNoteValue reads from a note name.
void SetVoiceRoot(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        const char* text = ZnVoiceValueText(value);
        v->m_voiceRoot = text[0] == '?' ? -1 : ZnRootNoteValue(text);
    }
}

// "?" is tested first and clears the voice's own meter, whether or not the value was prepared.
// Otherwise an edit brings a meter parsed before the lock, and any other value is parsed straight
// into the field.
void SetMeter(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        const char* text = ZnVoiceValueText(value);
        if (text[0] == '?')
            v->m_meter.Clear();
        else if (const ZnPreparedValue* prepared = ZnPreparedFor(value))
            v->m_meter = prepared->meter;
        else
            ZnParseMeter(text, v->m_meter);
    }
}

// "?" copies the piece's rule pointer as it is at this moment. The copy does not follow a later
// change of the piece's rule by itself; this setter has to run again. Any other text is looked up
// by name, and an unknown name leaves the voice with no rule.
void SetNextNoteRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    const char* text = ZnVoiceValueText(value);
    if (std::strcmp(text, "?") == 0)
    {
        const Piece* piece = PieceOf(*v);
        v->m_nextNoteRule = piece != nullptr ? piece->m_nextNoteRule : nullptr;
    }
    else
        v->m_nextNoteRule = static_cast<FJRule*>(FindRuleOfType(v->GetComposer(), text, 2));
}

// Same scheme as SetNextNoteRules, with one case before it: while live harmony is on, the stored
// text is ignored and the hidden live rule is looked up instead. When the live state changes, this
// setter must run again for the field to follow.
void SetHarmonyRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    const char* text = ZnVoiceLiveHarmonyOn(*v) ? kVoiceSettersLiveRuleName : ZnVoiceValueText(value);
    if (std::strcmp(text, "?") == 0)
    {
        const Piece* piece = PieceOf(*v);
        v->m_harmonyRule = piece != nullptr ? piece->m_harmonyRule : nullptr;
    }
    else
        v->m_harmonyRule = static_cast<HRule*>(FindRuleOfType(v->GetComposer(), text, 3));
}

// The scale counterpart of SetHarmonyRules, with its own live switch and rule type 5.
void SetScaleRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    const char* text = ZnVoiceLiveScaleOn(*v) ? kVoiceSettersLiveRuleName : ZnVoiceValueText(value);
    if (std::strcmp(text, "?") == 0)
    {
        const Piece* piece = PieceOf(*v);
        v->m_scaleRule = piece != nullptr ? piece->m_scaleRule : nullptr;
    }
    else
        v->m_scaleRule = static_cast<SRule*>(FindRuleOfType(v->GetComposer(), text, 5));
}

// There is no fallback to the piece here: "?" is looked up like any other name.
void SetRhythmRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
        v->m_rhythmRule = static_cast<RRule*>(FindRuleOfType(v->GetComposer(), ZnVoiceValueText(value), 4));
}

// The old link is cut at once, on both sides, before the new name is known to be good. If that
// name turns out to be unusable the voice ends up with no leader and does not return to the old
// one.
void SetFollowNamedVoice(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    if (v->m_leader != nullptr)
        v->m_leader->m_followers.Remove(v);
    v->m_leader = nullptr;
    // An edit's name was copied before the lock; the old one goes back with it.
    if (ZnPreparedValue* prepared = ZnPreparedFor(value))
        v->m_pendingLeaderName.swap(prepared->name);
    else
        v->m_pendingLeaderName = ZnVoiceValueText(value);
    // Until the composer is built the named voice may not exist yet, so the name just waits in
    // m_pendingLeaderName for a later ResolveLeader.
    if (v->GetComposer() != nullptr && v->GetComposer()->IsBuilt())
        v->ResolveLeader();
}

// Works like SetFollowNamedVoice, but the link is one-sided: the source voice keeps no list of its
// repeaters, so clearing the pointer is enough.
void SetRepeatSpecificVoice(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    v->m_repeatVoice = nullptr;
    if (ZnPreparedValue* prepared = ZnPreparedFor(value))
        v->m_pendingRepeatName.swap(prepared->name);
    else
        v->m_pendingRepeatName = ZnVoiceValueText(value);
    if (v->GetComposer() != nullptr && v->GetComposer()->IsBuilt())
        v->ResolveRepeatVoice();
}

void SetPatterns(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    // The pattern in m_pattern is not touched on either path; a new one only goes into the pending
    // slot.
    if (ZnPreparedValue* prepared = ZnPreparedFor(value))
    {
        // An edit: parsed before the lock. The pattern it replaces, and the one the
        // voice put aside when it took up the last, are freed after the lock.
        std::swap(v->m_pendingPattern, prepared->pattern);
        // After both swaps the prepared value holds the old pointers and the voice no longer
        // refers to them, so each pattern still has exactly one owner.
        std::swap(v->m_retiredPattern, prepared->replaced);
        return;
    }
    // Without a prepared value the old patterns are deleted and the text is parsed right here,
    // within the call.
    ZnVoicePatternDelete(v->m_pendingPattern);
    ZnVoicePatternDelete(v->m_retiredPattern);
    // The pointer must be cleared, as ReleaseOwnedParts deletes it too and would free the same
    // pattern twice. The pending pointer needs no clearing because the next line overwrites it.
    v->m_retiredPattern = nullptr;
    v->m_pendingPattern = ZnVoicePatternCreate(ZnVoiceValueText(value));
}

// Full names and short forms must match as a whole, apart from case, which keeps "F" (follows) and
// "FP" (fixed pattern) apart. Listening is recognised by its first letter alone; the names tested
// before it do not start with L, so the loose test takes nothing from them. Unknown or empty text
// gives rhythmic.
int ParseVoiceType(const char* text)
{
    if (EqualsNoCase(text, "Rhythmic") || EqualsNoCase(text, "R"))
        return kZnVoiceRhythmic;
    if (EqualsNoCase(text, "FixedPattern") || EqualsNoCase(text, "Fixed Pattern") || EqualsNoCase(text, "FP"))
        return kZnVoiceFixedPattern;
    if (EqualsNoCase(text, "Ambient") || EqualsNoCase(text, "A"))
        return kZnVoiceAmbient;
    if (EqualsNoCase(text, "Follows") || EqualsNoCase(text, "F"))
        return kZnVoiceFollows;
    if (EqualsNoCase(text, "RepeatBar") || EqualsNoCase(text, "Repeat Bar") || EqualsNoCase(text, "RB"))
        return kZnVoiceRepeatBar;
    if (text[0] == 'L' || text[0] == 'l')
        return kZnVoiceListening;
    return kZnVoiceRhythmic;
}

void SetVoiceType(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    const int type = ParseVoiceType(ZnVoiceValueText(value));
    // Setting the type it already has must not cut the notes that are sounding.
    if (type == v->m_voiceType)
        return;
    Composer* composer = v->GetComposer();
    // The lock keeps the new type, the note-offs and the cleared repeat flag together as one
    // change for other code that takes this lock.
    if (composer != nullptr)
        composer->Lock();
    v->m_voiceType = type;
    v->allNotesOff(true);
    v->m_repeating = false;
    if (composer != nullptr)
        composer->Unlock();
}

// Switching mute off only clears the flag. Switching it on must also end the sounding notes, so
// only that path takes the lock.
void SetMute(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    if (!ReadYes(value))
    {
        v->m_mute = false;
        return;
    }
    Composer* composer = v->GetComposer();
    if (composer != nullptr)
        composer->Lock();
    // The flag is set before the notes are ended, all under the lock, so code holding the lock
    // never sees a muted voice with its note-offs still to come.
    v->m_mute = true;
    // With false each sounding slot gets two note-offs, where a change of type or channel sends
    // one.
    v->allNotesOff(false);
    if (composer != nullptr)
        composer->QueueMutedVoice(v->GetVoiceId());
    if (composer != nullptr)
        composer->Unlock();
}

void SetChorus(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        // The field is stored even when it is -1, but then nothing is sent and the receiver keeps
        // its last chorus level. Reverb and harmonic content behave the same way.
        v->m_chorus = ControllerValue(value);
        SendIfSet(*v, 93, v->m_chorus);
    }
}

void SetReverb(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        v->m_reverb = ControllerValue(value);
        SendIfSet(*v, 91, v->m_reverb);
    }
}

void SetHarmonicContent(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        v->m_harmonicContent = ControllerValue(value);
        SendIfSet(*v, 71, v->m_harmonicContent);
    }
}

void SetPortamento(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        // Sent even when the value is off, since SendPortamento then has to switch the glide off
        // at the receiver. The damper below is also always sent.
        v->m_portamento = ControllerValue(value);
        SendPortamento(*v);
    }
}

void SetDamper(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        v->m_damper = ControllerValue(value);
        SendDamper(*v);
    }
}

void SetPitchBendOffset(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        // A pitch bend has 14 bits around its centre, which gives -8192..8191.
        v->m_pitchBendOffset = ZnClampRange(ReadNumber(value), -8192, 8191);
        // Only the fixed offset goes out here; updateControllers adds the micro pitch offset when
        // that next moves. An offset equal to the last bend sent produces no message.
        v->SendPitchBend(0, v->m_pitchBendOffset);
    }
}

void SetPitchBendSensitivity(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Voice* v = AsVoice(object))
    {
        v->m_pitchBendSensitivity = ZnClampRange(ReadNumber(value), 0, 127);
        // Registered parameter 0/0 is the pitch bend range, given in semitones with a fine part of
        // 0.
        v->SendBendRange(0, 0, 0, v->m_pitchBendSensitivity, 0);
    }
}

// Stores the new program and banks, moves the voice to a fitting channel and then sends the patch.
// The order is needed: MoveToChannel hands m_program to the pool, and SendPatch uses the channel
// that comes back.
void SetPatch(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    int32_t program = 0, bank = 0, bank2 = 0;
    bool hasBank = false, hasBank2 = false, drum = false;
    if (const ZnPreparedValue* prepared = ZnPreparedFor(value))
    {
        program = prepared->program;
        bank = prepared->bank;
        hasBank = prepared->hasBank;
        bank2 = prepared->bank2;
        hasBank2 = prepared->hasBank2;
        drum = prepared->drum;
    }
    else
        ParseNoteSpec(ZnVoiceValueText(value), &program, &bank, &hasBank, &bank2, &hasBank2, &drum);
    v->m_program = program;
    v->m_bank = bank;
    v->m_hasBank = hasBank;
    v->m_bank2 = bank2;
    v->m_hasBank2 = hasBank2;
    v->m_drumPatch = drum;
    // A drum patch on an automatic voice asks for the drum channel. With a fixed channel the voice
    // releases its own channel and asks for the same one again, so the user's choice stands.
    if (drum)
        MoveToChannel(*v, v->m_autoChannel ? kZnDrumChannel : v->m_channel);
    else if (v->m_autoChannel && v->m_channel == kZnDrumChannel)
        MoveToChannel(*v, -1); // a melodic patch leaves the drum channel it only had for drums
    // Sends nothing on the drum channel or without "Use Patch?", but the fields are stored all the
    // same, ready for a later channel change.
    SendPatch(*v);
}

void SetMidiChannel(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Voice* v = AsVoice(object);
    if (v == nullptr)
        return;
    Composer* composer = v->GetComposer();
    if (composer != nullptr)
        composer->Lock();
    // This has to come before the move: allNotesOff builds its note-offs from m_channel, and once
    // that has changed the notes on the old channel would never be ended.
    v->allNotesOff(true);
    const int number = ReadNumber(value);
    // Stored channels count from 1 and 0 means automatic, while m_channel counts from 0: 10 asks
    // for channel 9, and 0 asks the pool with -1.
    v->m_autoChannel = number == 0;
    // The previous channel is given back, so a change while playing leaks no pool count.
    MoveToChannel(*v, number >= 1 && number <= 16 ? number - 1 : -1);
    if (v->m_program >= 0 && v->m_channel != kZnDrumChannel)
        SendPatch(*v);
    // The new channel has not had this voice's settings, so they are repeated there. Portamento
    // and damper also send their "off" state, clearing what an earlier user of the channel may
    // have left behind.
    SendPortamento(*v);
    SendIfSet(*v, 71, v->m_harmonicContent);
    SendIfSet(*v, 91, v->m_reverb);
    SendIfSet(*v, 93, v->m_chorus);
    SendDamper(*v);
    if (composer != nullptr)
        composer->Unlock();
}

// ---- user controllers

MicroController* UserController(Voice& v, int index)
{
    // Created on first use, so a voice whose user controllers are never set has null entries,
    // which updateControllers skips. The voice owns the object and ReleaseOwnedParts deletes it.
    if (v.m_userControllers[index] == nullptr)
        v.m_userControllers[index] = ZnVoiceMicroControllerCreate(&v);
    return v.m_userControllers[index];
}

// Setting any single field is enough to create the controller, and from then on it gets a tick at
// every controller step.
void SetUserField(ZnRuntimeClass* object, int index, ZnMicroControllerField field, int32_t number)
{
    if (Voice* v = AsVoice(object))
        if (MicroController* c = UserController(*v, index))
            ZnVoiceMicroControllerSet(c, field, number);
}

// A table row can hold only a plain function taking object and value, so the controller index and
// the field are fixed as template arguments, giving one function per row.
template <int Index, ZnMicroControllerField Field>
void SetUserNumber(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    SetUserField(object, Index, Field, ReadNumber(value));
}

// "?" selects controller 11, which is expression in MIDI. Other numbers keep their low seven bits,
// so 128 would become 0.
template <int Index>
void SetUserCommand(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    const char* text = ZnVoiceValueText(value);
    SetUserField(object, Index, kZnMicroCommand, text[0] == '?' ? 11 : (ReadNumber(value) & 0x7F));
}

// Only a leading "s" stores 0; any other text, empty included, stores 1.
template <int Index>
void SetUserUnit(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    SetUserField(object, Index, kZnMicroWholeSeconds, VoiceSettersFirstLetter(value) == 's' ? 0 : 1);
}

// Gives known ids that need no action on a voice a setter of their own, so ZnFindVoiceSetter can
// still answer null for ids that are not in the table at all.
void SetNothingForVoice(ZnRuntimeClass*, Gemvane_File_ParameterInstance*) {}

// Ties a parameter id of the document to the function that applies it to a voice.
struct SetterRow
{
    int32_t id;
    ZnVoiceSetter setter;
};

// The rows are not sorted by id, so the table can only be searched from start to end. The first
// match wins, which means an id must appear once; a second row with the same id would never be
// reached.
const SetterRow kVoiceSetters[] = {
    {296, SetUsePatch},
    {49, SetMidiChannel},
    {33, SetAmbientUnits},
    {34, SetAmbientGapMin},
    {35, SetAmbientGapRange},
    {36, SetAmbientDuration},
    {37, SetAmbientDurationRange},
    {38, SetRepeatPercent},
    {39, SetRepeatHistoryRange},
    {40, SetChorus},
    {41, SetFollowNamedVoice},
    {42, SetFollowShift},
    {43, SetPitch},
    {44, SetPitchRange},
    {46, SetHarmonize},
    {47, SetNothingForVoice},
    {48, SetPatch},
    {50, SetMute},
    {51, SetPatterns},
    {52, SetPatternsUsePercent},
    {53, SetPhraseLength},
    {54, SetPhraseLengthRange},
    {55, SetPortamento},
    {56, SetPhraseGaps},
    {57, SetPhraseGapsRange},
    {58, SetReverb},
    {59, SetPan},
    {60, SetChannelSharing},
    {61, SetNextNoteRules},
    {62, SetHarmonyRules},
    {63, SetRhythmRules},
    {64, SetScaleRules},
    {65, SetVelocity},
    {66, SetVelocityRange},
    {67, SetVelocityChange},
    {68, SetVelocityChangeRange},
    {69, SetVoiceType},
    {70, SetVolume},
    {80, SetMutationFactor},
    {81, SetMutateBars},
    {82, SetMutateBarsRange},
    {83, SetNothingForVoice},
    {84, SetNothingForVoice},
    {85, SetNothingForVoice},
    {86, SetDamper},
    {87, SetNothingForVoice},
    {88, SetNothingForVoice},
    {89, SetNothingForVoice},
    {97, SetMeter},
    {98, SetFollowShiftRange},
    {99, SetFollowDelayUnit},
    {100, SetFollowDelay},
    {101, SetFollowStrategy},
    {102, SetFollowPercent},
    {103, SetFollowDelayRange},
    {104, SetMutateRhythm},
    {109, SetDamperRelease},
    {135, SetRepeatFor},
    {136, SetRepeatForRange},
    {137, SetRepeatHistory},
    {138, SetRepeatSpecificVoice},
    {139, SetNoteRestPercent},
    {140, SetPitchBendOffset},
    {141, SetNothingForVoice},
    {142, SetNothingForVoice},
    {143, SetNothingForVoice},
    {144, SetNothingForVoice},
    {145, SetNothingForVoice},
    {146, SetMicroNoteDelayChange},
    {147, SetMicroNoteDelayOffset},
    {148, SetMicroNoteDelayRange},
    {149, SetMicroPitchChange},
    {150, SetMicroPitchRange},
    {151, SetMicroPitchUpdate},
    {152, SetMicroPitchUpdateRange},
    {153, SetMicroVolumeChange},
    {154, SetMicroVolumeRange},
    {155, SetMicroVolumeUpdate},
    {156, SetMicroVolumeUpdateRange},
    {157, SetPitchBendSensitivity},
    {163, SetNothingForVoice},
    {165, SetHarmonicContent},
    {184, SetUserCommand<0>},
    {185, SetUserNumber<0, kZnMicroMode>},
    {186, SetUserNumber<0, kZnMicroMinimum>},
    {187, SetUserNumber<0, kZnMicroRange>},
    {188, SetUserNumber<0, kZnMicroChange>},
    {189, SetUserNumber<0, kZnMicroChangeRange>},
    {190, SetUserNumber<0, kZnMicroUpdate>},
    {191, SetUserNumber<0, kZnMicroUpdateRange>},
    {304, SetUserUnit<0>},
    {306, SetUserNumber<0, kZnMicroPhaseShift>},
    {307, SetUserNumber<1, kZnMicroPhaseShift>},
    {192, SetChordDepth},
    {193, SetChordPitchOffset},
    {194, SetChordDelay},
    {195, SetChordDepthPercent},
    {197, SetChordDelayUnit},
    {198, SetChordVelocityFactor},
    {199, SetChordDelayRange},
    {200, SetChordDepthRange},
    {201, SetChordStrategy},
    {202, SetChordShift},
    {203, SetChordShiftRange},
    {204, SetUserCommand<1>},
    {205, SetUserNumber<1, kZnMicroMode>},
    {206, SetUserNumber<1, kZnMicroMinimum>},
    {207, SetUserNumber<1, kZnMicroRange>},
    {208, SetUserNumber<1, kZnMicroChange>},
    {209, SetUserNumber<1, kZnMicroChangeRange>},
    {210, SetUserNumber<1, kZnMicroUpdate>},
    {211, SetUserNumber<1, kZnMicroUpdateRange>},
    {305, SetUserUnit<1>},
    {212, SetUserNumber<0, kZnMicroCycleLength>},
    {213, SetUserNumber<1, kZnMicroCycleLength>},
    {234, SetNothingForVoice},
    {235, SetNothingForVoice},
    {236, SetNothingForVoice},
    {247, SetNothingForVoice},
    {292, SetUserEnvelope1Cc},
    {293, SetUserEnvelope1Enabled},
    {294, SetUserEnvelope2Cc},
    {295, SetUserEnvelope2Enabled},
    {297, SetCcInsteadOfNotes},
    {298, SetCcNoteOnValue},
    {299, SetCcForNoteOnVelocity},
    {300, SetCcNoteOnVelocity},
    {301, SetCcForNoteOff},
    {302, SetCcNoteOffValue},
    {303, SetVoiceRoot},
    {313, SetNothingForVoice},
    {316, SetNothingForVoice},
    {317, SetNothingForVoice},
    {319, SetNothingForVoice},
    {321, SetNothingForVoice},
    {322, SetNothingForVoice},
    {325, SetArticulationMinimum},
    {326, SetArticulationRange},
    {327, SetArticulationChange},
    {328, SetArticulationChangeRange},
};

} // namespace

// A linear search that returns null for an id not in the table. A setter that does nothing is a
// different answer: the id is known but has no effect on a voice.
ZnVoiceSetter ZnFindVoiceSetter(int32_t parameterId)
{
    for (const SetterRow& row : kVoiceSetters)
        if (row.id == parameterId)
            return row.setter;
    return nullptr;
}

void ZnApplyVoiceParameter(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    // Objects that are not voices are turned away before the lookup, and ids without a setter are
    // ignored silently.
    if (AsVoice(object) == nullptr)
        return;
    if (ZnVoiceSetter setter = ZnFindVoiceSetter(ZnVoiceValueParameterId(value)))
        setter(object, value);
}

// ---- links

void Voice::ResolveLeader()
{
    // The old leader's list must lose this voice before the pointer is cleared, or it would keep
    // an entry that nothing could find again from this side.
    if (m_leader != nullptr)
        m_leader->m_followers.Remove(this);
    m_leader = nullptr;
    // Read in place and cleared, keeping its memory: this may run under the lock.
    Voice* leader = m_composer != nullptr && m_pendingLeaderName != "?"
                        ? m_composer->FindVoiceByName(m_pendingLeaderName.c_str())
                        : nullptr;
    // The name is used up even when it matched no voice. The voice then stays without a leader
    // until a new name is set.
    m_pendingLeaderName.clear();
    if (leader == nullptr || leader == this)
        return;
    // m_composer cannot be null here, since a leader can only have come from it. One more than the
    // number of voices lets the longest honest chain end before the limit is used up.
    const int limit = m_composer->GetVoices().Count() + 1;
    // Example: B follows A, and A now asks for B. The walk from B reaches A, so the request is
    // dropped and A plays without a leader.
    if (ChainReaches(leader, this, [](Voice* x) { return x->m_leader; }, limit))
        return; // following would close a circle
    m_leader = leader;
    // Pointer and follower list are set together; the code that unlinks relies on both sides
    // agreeing.
    leader->m_followers.Insert(this);
}

void Voice::ResolveRepeatVoice()
{
    m_repeatVoice = nullptr;
    Voice* source = m_composer != nullptr && m_pendingRepeatName != "?"
                        ? m_composer->FindVoiceByName(m_pendingRepeatName.c_str())
                        : nullptr;
    m_pendingRepeatName.clear();
    if (source == nullptr || source == this)
        return;
    // Same limit and circle test as for leaders, but along m_repeatVoice. The two kinds of chain
    // are checked separately, so a voice may follow one voice and repeat another.
    const int limit = m_composer->GetVoices().Count() + 1;
    if (ChainReaches(source, this, [](Voice* x) { return x->m_repeatVoice; }, limit))
        return;
    m_repeatVoice = source;
}

// A voice can own three patterns at once: the current one, the one waiting to be taken up and the
// one put aside. Each pointer is cleared after its delete so that nothing finds a freed object
// through the voice.
void Voice::ReleaseOwnedParts()
{
    ZnVoicePatternDelete(m_pattern);
    m_pattern = nullptr;
    ZnVoicePatternDelete(m_pendingPattern);
    m_pendingPattern = nullptr;
    ZnVoicePatternDelete(m_retiredPattern);
    m_retiredPattern = nullptr;
    for (MicroController*& controller : m_userControllers)
    {
        ZnVoiceMicroControllerDelete(controller);
        controller = nullptr;
    }
}

// ---- output

void Voice::allNotesOff(bool single)
{
    if (HasChannel(*this) && m_playingFile != nullptr)
    {
        // After the latest note-on: a note delayed past its note time is ended, not left
        // sounding or cut where it starts.
        const int64_t time = GetLastStrikeTime() + 1;
        const int status = 0x80 | m_channel;
        // An additional round of note-offs, sent before the regular one and without feedback.
        if (!single)
            for (const VoiceComposeState& slot : m_slots)
                if (slot.lastPitch >= 0)
                    m_playingFile->EmitNoteOff(time, status, VoiceSettersData(slot.lastPitch), 127);
        const bool feedback = ZnVoiceNoteFeedbackOn(*this);
        // Counted by index because only slot 0 can carry feedback, and only when feedback is on
        // for this voice. Slots with a negative lastPitch have no note to end. The loop leaves
        // lastPitch as it is.
        for (int k = 0; k < kZnVoiceSlots; ++k)
        {
            const VoiceComposeState& slot = m_slots[k];
            if (slot.lastPitch < 0)
                continue;
            kx_midi_event* off = m_playingFile->EmitNoteOff(time, status, VoiceSettersData(slot.lastPitch), 127);
            // EmitNoteOff may return null, and then there is no event to attach the feedback to.
            if (off != nullptr && k == 0 && feedback)
                off->feedback = new NoteEventFeedback(*this, m_previousFeedback, slot.lastPitch, 0);
        }
    }
    // Reset even when nothing could be sent, so a voice without a channel or playing file also
    // starts over with no chord slots in use.
    m_highestChordSlot = -1;
}

void Voice::SendPitchBend(int64_t time, int value, KxMidiEventList* events)
{
    // Repeated values are dropped to save messages. A voice without a channel leaves before
    // m_lastBendSent is written, so the same value can still go out once it has one.
    if (value == m_lastBendSent || !HasChannel(*this))
        return;
    // Shifts the signed bend to 0..16383 and splits it into two 7-bit halves, low half first: 0
    // becomes 8192, sent as 0 and 64, the centre; -8192 is sent as 0 and 0, and 8191 as 127 and
    // 127.
    const int64_t biased = static_cast<int64_t>(value) + 8192;
    EmitAt(*this, events, time, 0xE0, static_cast<int>(biased & 0x7F), static_cast<int>((biased >> 7) & 0x7F));
    m_lastBendSent = value;
}

// Controllers 101 and 100 select a registered parameter, and 6 and 38 then write its coarse and
// fine value. The order must stay, because data entry applies to whatever parameter was selected
// last. Unlike the pitch bend, repeated values are sent again.
void Voice::SendBendRange(int64_t time, int msb, int lsb, int value, int fine, KxMidiEventList* events)
{
    EmitAt(*this, events, time, 0xB0, 101, msb);
    EmitAt(*this, events, time, 0xB0, 100, lsb);
    EmitAt(*this, events, time, 0xB0, 6, value);
    EmitAt(*this, events, time, 0xB0, 38, fine);
}

namespace {

// Next update of a micro movement: update + a draw of its range, in ms, as ticks.
int64_t NextMicroUpdate(const Voice& v, int64_t stepTicks, int update, int updateRange)
{
    // The sum is made in 64 bits so that a large update plus a large draw cannot overflow.
    int64_t interval = ZnMsToTicks(static_cast<int64_t>(RandomSigned(updateRange)) + update,
                                   ZnVoicePulsesPerBeat(v), ZnVoiceTempoPerMinute(v));
    // A negative draw can outweigh the update; one tick then keeps the next time from falling into
    // the past. An interval of 0 is kept and makes the movement due again at the next step.
    if (interval < 0)
        interval = 1;
    return stepTicks + interval;
}

// A coin, then add or subtract a draw of change; clamped to 0..range.
int MoveMicroOffset(int offset, int change, int range)
{
    // One step of a random walk. From 10 with a draw of 4 and a range of 12, adding gives 14, cut
    // to 12, and subtracting gives 6. The result is never negative, so the offset only raises the
    // value it is added to.
    int64_t moved = offset;
    if (ZnCoin())
        moved += RandomSigned(change);
    else
        moved -= RandomSigned(change);
    return ZnClampRange(moved, 0, range);
}

} // namespace

void Voice::updateControllers(int64_t stepPulses, int64_t stepTicks, int32_t percent, KxMidiEventList* events)
{
    Composer* composer = m_composer;
    // A shared channel has one owner, whose volume, pan and damper release are the ones that count
    // there.
    const bool owner = composer != nullptr && HasChannel(*this) &&
                       composer->GetChannelPool().GetOwner(m_channel) == this;

    int volume = 127;
    if (m_userEnvelope1Enabled)
    {
        int64_t v = ZnEnvelopeValue(m_volumeEnvelope, percent);
        // The strict comparison on ticks lets the offset move only when its time has come. Between
        // moves the last offset stays in force.
        if (m_microVolumeRange > 0 && m_microVolumeChange > 0 && stepTicks > m_microVolumeNextUpdate)
        {
            m_microVolumeNextUpdate = NextMicroUpdate(*this, stepTicks, m_microVolumeUpdate, m_microVolumeUpdateRange);
            m_microVolumeOffset = MoveMicroOffset(m_microVolumeOffset, m_microVolumeChange, m_microVolumeRange);
        }
        // Added at every step and not only when it moves, then limited: an envelope value of 120
        // with an offset of 12 gives 127.
        v += m_microVolumeOffset;
        volume = ZnClampRange(v, 0, 127);
    }
    // 64 is the pan centre. It is only a placeholder while the envelope is disabled, as nothing is
    // sent then.
    const int pan = m_userEnvelope2Enabled ? ZnClampRange(ZnEnvelopeValue(m_panEnvelope, percent), 0, 127) : 64;

    // Controllers 7 and 10 belong to the channel's owner; others each voice sends.
    if (m_userEnvelope1Enabled && volume != m_lastVolumeSent && (m_userEnvelope1Cc != 7 || owner) &&
        HasChannel(*this))
    {
        EmitAt(*this, events, stepPulses, 0xB0, m_userEnvelope1Cc, volume);
        // Noted only after sending. A voice held back because it is not the owner therefore still
        // has its value pending and sends it at the first step after it becomes the owner.
        m_lastVolumeSent = volume;
    }
    if (m_userEnvelope2Enabled && pan != m_lastPanSent && (m_userEnvelope2Cc != 10 || owner) && HasChannel(*this))
    {
        EmitAt(*this, events, stepPulses, 0xB0, m_userEnvelope2Cc, pan);
        m_lastPanSent = pan;
    }

    // Damper release at 90 % of each bar; compose presses it again at the next bar.
    if (owner && m_damperRelease && m_damper > 63)
    {
        // The fallback of 240 ticks keeps the division below from dividing by zero when the meter
        // has no bar length.
        const int64_t barLength = GetMeter().barLength > 0 ? GetMeter().barLength : 240;
        const int64_t bar = stepTicks / barLength;
        // The first step inside a new bar schedules that bar's release in advance, and remembering
        // the bar keeps later steps from sending it again. With a bar of 240 ticks, bar 3 starts
        // at 720 and its release falls 216 ticks later, at 936, before conversion to pulses.
        if (bar > m_lastDamperBar)
        {
            const int64_t ppq = ZnVoicePulsesPerBeat(*this);
            const int64_t at = ZnFromTicks(ppq, bar * barLength) +
                               ZnFromTicks(ppq, static_cast<int64_t>(static_cast<double>(barLength) * 0.9));
            EmitAt(*this, events, at, 0xB0, 64, 0);
            m_lastDamperBar = bar;
        }
    }

    // Runs for every voice, owner or not, and passes both clocks on: pulses as in the event times
    // here, ticks as in the schedules.
    for (MicroController* controller : m_userControllers)
        if (controller != nullptr)
            ZnVoiceMicroControllerTick(controller, stepPulses, stepTicks, events);

    if (m_microPitchRange > 0 && m_microPitchChange > 0 && stepTicks > m_microPitchNextUpdate)
    {
        m_microPitchNextUpdate = NextMicroUpdate(*this, stepTicks, m_microPitchUpdate, m_microPitchUpdateRange);
        m_microPitchOffset = MoveMicroOffset(m_microPitchOffset, m_microPitchChange, m_microPitchRange);
        // The walk is added to the fixed offset and the sum is kept within 14 bits: 8000 plus 300
        // goes out as 8191. SendPitchBend drops it if the bend has not changed.
        SendPitchBend(stepPulses,
                      ZnClampRange(static_cast<int64_t>(m_pitchBendOffset) + m_microPitchOffset, -8192, 8191), events);
    }
}

void Voice::UpdateMicroNoteDelay()
{
    // Both the range and the change must be above 0; otherwise the delay keeps its last value.
    if (m_microNoteDelayRange <= 0 || m_microNoteDelayChange <= 0)
        return;
    int delay = MoveMicroOffset(m_microNoteDelayMs, m_microNoteDelayChange, m_microNoteDelayRange);
    delay = ZnClampInt(static_cast<int64_t>(delay) + m_microNoteDelayOffset);
    m_microNoteDelayMs = delay;
    // The pulse value is worked out with the tempo of this moment, so it follows a tempo change
    // only at the next update.
    m_microNoteDelayPulses = delay == 0 ? 0 : TimeMsToTicks(delay, ZnVoiceTempoPerMinute(*this));
}

void Voice::UpdateArticulation()
{
    int64_t a = m_articulation;
    // -1 marks an articulation not chosen yet: it starts from the minimum plus a draw from the
    // range. The result below is at least 1, so this function never brings the mark back.
    if (a == -1)
    {
        a = m_articulationMinimum;
        if (m_articulationRange > 0)
            a += RandomSigned(m_articulationRange);
    }
    int64_t c = m_articulationChange;
    if (m_articulationChangeRange > 0)
        c += RandomSigned(m_articulationChangeRange);
    // The step is the change plus a draw. If that comes out at 0 or less, the articulation stays
    // where it is apart from the limits below.
    if (c > 0)
    {
        if (ZnCoin())
            a += c;
        else
            a -= c;
    }
    // Keeps the walk between the minimum and the minimum plus range. With a minimum of 60, a range
    // of 30 and a step of 15, a value of 80 becomes 65 or, cut from 95, 90. The sums are in 64
    // bits because the parameters may be any int.
    const int64_t lo = m_articulationMinimum;
    const int64_t hi = lo + m_articulationRange;
    if (a < lo)
        a = lo;
    else if (a > hi)
        a = hi;
    // The last clamp holds whatever the parameters say, so the stored value lies within 1..100.
    m_articulation = ZnClampRange(a, 1, 100);
}
