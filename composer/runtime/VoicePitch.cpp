// Pitch choice of a voice: scale, harmony and next-note rules multiplied together, range
// fitting, scale degrees and the follow strategies that walk from a lead pitch.
#include "base/KxElementList.h"
#include "base/KxFixed.h"
#include "base/KxRandom.h"
#include "composer/core/ZnGlobals.h"
#include "composer/core/ZnRandom.h"
#include "composer/document/ZnValueText.h"
#include "composer/runtime/BaseRule.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/KxTempoSync.h"
#include "composer/runtime/MidiChannelPool.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "composer/runtime/VoiceInternal.h"

namespace {

// A voice without a rule of a kind (every instance of it deleted while playing) weighs
// every element 1.0, so the other rules still decide.
int32_t RuleWeight(const BaseRule* rule, int index)
{
    return rule != nullptr ? rule->GetWeight(index) : kZnFixedOne;
}

Gemvane_File_ObjectInstance* RuleInstance(const BaseRule* rule)
{
    return rule != nullptr ? rule->GetInstance() : nullptr;
}

bool IsScaleDegree(const Voice& voice, int pitchClass)
{
    return RuleWeight(voice.m_scaleRule, pitchClass) > 0;
}

int ScaleDegreeCount(const Voice& voice)
{
    int count = 0;
    for (int i = 0; i < 12; ++i)
        if (IsScaleDegree(voice, i))
            ++count;
    return count;
}

// Start of the degree walk: the root lowered by octaves to at most lowest + 11.
int64_t DegreeStart(const Voice& voice, int root)
{
    int64_t start = root;
    const int64_t top = static_cast<int64_t>(ZnVoiceLowestPitch(voice)) + 11;
    if (start > top)
        start -= 12 * ((start - top + 11) / 12);
    return start;
}

// Overlap of [start, start + length) with the new note's span.
bool Overlaps(int64_t t, int64_t duration, const VoiceComposedNote& note)
{
    return t < note.End() && note.time < t + duration;
}

} // namespace

int Voice::GetRoot() const
{
    int root = m_voiceRoot;
    if (root == -1)
    {
        const Piece* piece = m_composer != nullptr ? m_composer->GetPiece() : nullptr;
        root = piece != nullptr ? piece->GetRoot() : 60;
    }
    return ZnClampInt(static_cast<int64_t>(root) + ZnVoiceRootChoice(*this));
}

void Voice::AccumulateHarmony(int pitch, int root, int32_t harmonyFlags[12], int32_t candidateWeights[12])
{
    m_feedback.harmonyRule = RuleInstance(m_harmonyRule);
    for (int i = 0; i < 12; ++i)
    {
        const int c = ZnMod12(static_cast<int64_t>(pitch) + 288 - root - i);
        if (i == 0)
            harmonyFlags[c] = 1;
        const int32_t weight = RuleWeight(m_harmonyRule, c);
        candidateWeights[i] = FixedMultiply(candidateWeights[i], weight);
    }
}

int Voice::FitToRange(int pitch) const
{
    if (pitch < 0)
        return pitch;
    const int64_t lowest = ZnVoiceLowestPitch(*this);
    const int64_t highest = lowest + m_pitchRange;
    int64_t p = pitch;
    if (p < lowest)
        p += 12 * ((lowest - p + 11) / 12);
    if (p > highest)
        p -= 12 * ((p - highest + 11) / 12);
    return ZnFoldPitch(p);
}

int Voice::ScaleDegreeToPitch(int root, int degree) const
{
    const int64_t start = DegreeStart(*this, root);
    const int perOctave = ScaleDegreeCount(*this);
    if (perOctave == 0 || degree < 1)
        return ZnClampInt(start);
    // Whole octaves arithmetically, then the remaining degrees by walking.
    const int64_t octaves = (static_cast<int64_t>(degree) - 1) / perOctave;
    const int remaining = static_cast<int>((static_cast<int64_t>(degree) - 1) % perOctave) + 1;
    int seen = 0;
    for (int j = 0; j < 12; ++j)
        if (IsScaleDegree(*this, j) && ++seen == remaining)
            return ZnClampInt(start + 12 * octaves + j);
    return ZnClampInt(start);
}

int Voice::ScaleDegreeOf(int root, int pitch) const
{
    const int64_t start = DegreeStart(*this, root);
    const int perOctave = ScaleDegreeCount(*this);
    if (perOctave == 0)
        return 1;
    int64_t b = static_cast<int64_t>(pitch) - start;
    if (b < 0)
        b += 12 * ((-b + 11) / 12);
    int64_t count = ((b + 1) / 12) * perOctave;
    for (int j = 0; j < static_cast<int>((b + 1) % 12); ++j)
        if (IsScaleDegree(*this, j))
            ++count;
    return ZnClampInt(count);
}

int Voice::ChoosePitch(int64_t t, int64_t duration, int slot, int root, int pitch, bool pitchFixed,
                       bool hostListening, bool* sounding)
{
    VoiceComposeState& state = m_slots[slot];
    m_feedback.nextNoteRule = RuleInstance(m_nextNoteRule);

    int32_t candidates[12];
    for (int i = 0; i < 12; ++i)
        candidates[i] = RuleWeight(m_scaleRule, i);
    int32_t* flags = m_harmonyFlags;

    // Harmony gathering: notes of harmonising voices, other documents on the board and
    // held MIDI input. The drum channel neither harmonises nor counts.
    const bool blocked = ZnVoiceLiveScaleBlocked(*this);
    // A fixed pitch asks the harmony only whether a strict scale silences it
    // and for the editor's chord marks: without either nothing gathered is
    // read (a listening voice's gathering also trims the history: it stays).
    const bool harmonyRead = !pitchFixed || m_voiceType == kZnVoiceListening || ZnVoiceNoteFeedbackOn(*this) ||
                             (ZnGetStrictScale() && !hostListening);
    if (m_harmonize && !blocked && harmonyRead && m_channel != kZnDrumChannel && m_composer != nullptr)
    {
        TKxElementListIterator<Voice> voices(m_composer->GetVoices());
        while (Voice* other = voices.Next())
        {
            if (!other->m_harmonize || other->m_channel == kZnDrumChannel)
                continue;
            if (m_voiceType != kZnVoiceListening)
            {
                // Through the other voice's harmony index: the notes near t only.
                m_harmonyMatches.clear();
                other->CollectHarmonyNotes(t, duration, m_harmonyMatches);
                for (const VoiceComposedNote* note : m_harmonyMatches)
                    AccumulateHarmony(note->pitch, root, flags, candidates);
                continue;
            }
            // A listening voice also ends overlapped history notes where the next begins.
            TKxElementListIterator<VoiceComposedNote> notes(other->m_composedNotes);
            VoiceComposedNote* previous = nullptr;
            while (VoiceComposedNote* note = notes.Next())
            {
                if (previous != nullptr && note->time < previous->End())
                {
                    const int64_t cut = note->time - previous->time;
                    previous->duration = cut < 1 ? 1 : cut;
                }
                if (note->sounding && note->pitched && Overlaps(t, duration, *note))
                    AccumulateHarmony(note->pitch, root, flags, candidates);
                previous = note;
            }
        }

        KxTempoSync* sync = ZnVoiceTempoSync(*this);
        if (sync != nullptr && ZnGetGlobalHarmony() && ZnVoiceHarmonizesWithOthers(*this))
        {
            const int64_t shifted = ZnVoicePublishOffset(*this) + t;
            const int32_t documentId = ZnVoiceDocumentId(*this);
            for (const VoiceComposedNote& note : sync->GetBoard())
                if (note.documentId != documentId && shifted <= note.End() && note.time <= shifted + duration)
                    AccumulateHarmony(note.pitch, root, flags, candidates);
        }

        KxHeldNoteTable& input = m_composer->GetInputTable();
        for (int channel = 0; channel < 16; ++channel)
        {
            if (channel == kZnDrumChannel || input.heldCount[channel] == 0)
                continue;
            for (int key = 0; key < 128; ++key)
                if (input.held[channel][key] != 0)
                    AccumulateHarmony(key, root, flags, candidates);
        }
    }

    // The slot's first pitch: somewhere in the range, moved onto the scale.
    const int lowest = ZnVoiceLowestPitch(*this);
    if (state.lastPitch == -256)
    {
        int32_t scale[12];
        for (int i = 0; i < 12; ++i)
            scale[i] = RuleWeight(m_scaleRule, i);
        if (KxWeightedRandomPick(ZnEngineRandom(), scale, 12) < 0)
            state.lastPitch = root;
        else
        {
            int64_t last = static_cast<int64_t>(lowest) + RandomSigned(m_pitchRange);
            const int d = ZnMod12(last - root);
            if (scale[d] == 0)
            {
                bool found = false;
                for (int j = 0; j <= 12 && !found; ++j)
                {
                    if (scale[ZnMod12(d - j)] > 0)
                    {
                        last -= j;
                        if (last < lowest)
                            last += 12;
                        found = true;
                    }
                    else if (scale[ZnMod12(d + j)] > 0)
                    {
                        last += j;
                        if (last > static_cast<int64_t>(lowest) + m_pitchRange)
                            last -= 12;
                        found = true;
                    }
                }
                if (!found)
                    last = root;
            }
            state.lastPitch = ZnFoldPitch(last);
        }
    }

    // Step weights for -12..+12 semitones from the previous pitch.
    const int previous = state.lastPitch < 0 ? -state.lastPitch : state.lastPitch;
    int32_t steps[25];
    for (int s = -12; s <= 12; ++s)
    {
        int32_t weight = candidates[ZnMod12(static_cast<int64_t>(previous) + s - root)];
        if (!pitchFixed)
        {
            const int32_t next = RuleWeight(m_nextNoteRule, (s < 0 ? -s : s) % 12);
            weight = FixedMultiply(weight, next);
        }
        steps[s + 12] = weight;
    }

    if (pitchFixed)
    {
        // Strict scale silences fixed pitches the rules forbid.
        if (candidates[ZnMod12(static_cast<int64_t>(pitch) - root)] == 0 && !blocked && ZnGetStrictScale() &&
            !hostListening)
            *sounding = false;
        return pitch;
    }

    const int index = KxWeightedRandomPick(ZnEngineRandom(), steps, 25);
    if (index < 0)
    {
        *sounding = false;
        return FitToRange(ZnFoldPitch(root));
    }
    const int s = index - 12;
    m_feedback.nextNoteIndex = (s < 0 ? -s : s) % 12;
    // A step below 0 would leave FitToRange's negative pass-through: fold it first.
    return FitToRange(ZnFoldPitch(static_cast<int64_t>(previous) + s));
}

int Voice::IntervalWithinScale(int leadPitch, int shift, int shiftRange, int root)
{
    int64_t n = shift;
    if (shiftRange < 1)
        n -= RandomSigned(shiftRange < 0 ? -shiftRange : shiftRange);
    else
        n += RandomSigned(shiftRange);
    int64_t pitch = leadPitch;
    if (n != 0)
    {
        const int direction = n > 0 ? 1 : -1;
        int64_t count = n > 0 ? n : -n;
        // Documents may ask for absurd walks; a longer one lands nowhere new in 0..127.
        if (count > 1024)
            count = 1024;
        int c = ZnMod12(static_cast<int64_t>(leadPitch) - root + 288);
        int64_t passed = 0;
        int64_t moved = 0;
        while (passed < count)
        {
            pitch += direction;
            c = ZnMod12(c + direction);
            ++moved;
            if (IsScaleDegree(*this, c))
                ++passed;
            else if (passed == 0 && moved >= 12)
            {
                pitch = leadPitch; // no scale degree at all
                break;
            }
        }
    }
    return FitToRange(ZnFoldPitch(pitch));
}

int Voice::SemitoneShift(int leadPitch, int shift, int shiftRange)
{
    int64_t pitch = static_cast<int64_t>(leadPitch) + shift;
    if (shiftRange != 0)
        pitch += RandomSigned(shiftRange);
    return FitToRange(ZnFoldPitch(pitch));
}
