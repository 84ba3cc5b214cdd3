// Patch resolution and note preparation: registered assignments, General
// MIDI 2 bank folding, bank modes, the reduced bank, the region lookup.
#include <climits>

#include "synth/dls/DlsCollection.h"
#include "synth/dls/VosMomDls.h"
#include "synth/engine/HvSynthEngine.h"

namespace {

// Both bounds size the drum key table and offset its index, so changing either one means editing
// the rows as well. Key 38 reads entry 38 - 35 = 3 and plays 40.
constexpr int32_t kReducedFirstDrumKey = 35;
constexpr int32_t kReducedLastDrumKey = 81;
constexpr int32_t kReducedPlayablePrograms = 119;

// Program played for each program below 119.
constexpr uint8_t kReducedPrograms[kReducedPlayablePrograms] = {
    0,   0,   0,   0,   0,   0,   0,   0,                      // 0-7
    11,  11,  11,  11,  11,  11,  11,  11,                     // 8-15
    16,  16,  16,  16,  16,  16,  16,  16,                     // 16-23
    27,  27,  27,  27,  27,  27,  27,  27,                     // 24-31
    33,  33,  33,  33,  33,  33,  33,  33,                     // 32-39
    40,  40,  40,  40,  48,  11,  11,  114,                    // 40-47
    48,  48,  48,  48,  89,  89,  89,  114,                    // 48-55
    56,  56,  56,  56,  56,  56,  56,  56,                     // 56-63
    66,  66,  66,  66,  66,  66,  66,  66,                     // 64-71
    73,  73,  73,  73,  73,  73,  73,  73,                     // 72-79
    81,  81,  81,  81,  81,  81,  81,  81,                     // 80-87
    89,  89,  89,  89,  89,  89,  89,  89,                     // 88-95
    89,  89,  89,  89,  89,  89,  89,  89,                     // 96-103
    27,  27,  27,  27,  11,  16,  40,  66,                     // 104-111
    114, 114, 114, 114, 114, 114, 114,                         // 112-118
};

// Key played for each drum key 35..81.
constexpr uint8_t kReducedDrumKeys[kReducedLastDrumKey - kReducedFirstDrumKey + 1] = {
    36, 36, 75, 40, 54, 40, 45, 42, 45, 42,  // 35-44
    45, 46, 45, 50, 49, 50, 51, 51, 51, 54,  // 45-54
    46, 75, 49, 46, 51, 62, 64, 62, 64, 64,  // 55-64
    62, 64, 75, 75, 70, 70, 42, 46, 70, 46,  // 65-74
    75, 75, 75, 62, 64, 42, 46,              // 75-81
};

// (a x b / c) in the order given, integer steps, held to int32.
int32_t Clamp32(int64_t v)
{
    // Callers do their arithmetic in 64 bits and pass the result here, so an oversized value
    // sticks at the nearest limit instead of wrapping.
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// Thousandths of a cent to semitones with 20 fractional bits.
int32_t DepthToSemitones(int32_t milliCents)
{
    const int64_t v = milliCents == kDlsValueAbsent ? 0 : milliCents;
    // One semitone is 100000: x 1024 / 1000 gives 102400, then x 1024 / 100 gives 1048576, which
    // is 1 << 20. Each division truncates, so regrouping the steps changes small results: 50 gives
    // 522 here, but 524 with a single division.
    return Clamp32(v * 1024 / 1000 * 1024 / 100);
}

}  // namespace


void HvSynthEngine::SetSampleRate(int32_t rate)
{
    // A negative rate is stored as zero, which also makes the frames per tick zero; PrepareNote
    // then gives modulation increments of zero.
    m_sampleRate = rate > 0 ? rate : 0;
    m_framesPerTick = m_sampleRate / m_controlRate;
}

int32_t HvSynthEngine::ReducedProgram(int32_t program)
{
    if (program < 0 || program >= kReducedPlayablePrograms)
        return -1;
    return kReducedPrograms[program];
}

int32_t HvSynthEngine::ReducedDrumKey(int32_t key)
{
    if (key < kReducedFirstDrumKey || key > kReducedLastDrumKey)
        return -1;
    return kReducedDrumKeys[key - kReducedFirstDrumKey];
}

// Tries registered assignments with the numbers as requested, then folds and reduces a working
// copy for the engine's own bank. lookup->patch keeps the request unchanged because PrepareNote
// resolves from it again. A true result does not guarantee an instrument, so callers must test
// lookup->instrument too.
bool HvSynthEngine::ResolveProgram(const DlsPatchId& patch, int32_t force, DlsSampleDataLookup* lookup)
{
    if (!lookup)
        return false;
    lookup->patch = patch;
    lookup->foundInAssignment = 0;
    DlsPatchId work{};
    work.program = patch.program;
    work.bankMsb = patch.bankMsb;
    work.bankLsb = patch.bankLsb;
    work.drum = patch.drum;

    // In the hiding mode a nonzero force still searches the assignments. This runs before any
    // folding, so an assignment registered at 121/3 is matched as 121/3 and not as 0/0.
    if (m_owner && !(m_bankMode == kHvBankModeHideAssignments && force == 0)) {
        VosPatchSearchRecord search{work.program, work.bankMsb, work.bankLsb, work.drum, nullptr};
        if (const DlsInstrument* found = m_owner->FindInstrument(&search)) {
            lookup->foundInAssignment = 1;
            lookup->instrument = const_cast<DlsInstrument*>(found);  // the record holds it mutable
            // The search record also carries the result: the owning bank is read back from it
            // after the call.
            lookup->bank = search.bank;
            return true;
        }
    }

    // General MIDI 2 melodic (121) and drum (120) banks fold onto the bank.
    if (work.bankMsb == 120 && work.bankLsb == 0) {
        work.bankMsb = 0;
    } else if (work.bankMsb == 121 && work.bankLsb <= 9) {
        // Tests the requested LSB, since only variation 0 is allowed in this mode. 121/0 goes on
        // as 0/0, 121/3 ends here with true and no instrument, and 121/10 is never folded and
        // fails the next bank test.
        if (m_bankMode == kHvBankModeGeneralMidiOnly && patch.bankLsb > 0) {
            lookup->instrument = nullptr;
            lookup->bank = nullptr;
            return true;
        }
        work.bankMsb = 0;
        work.bankLsb = 0;
    }
    if (m_bankMode == kHvBankModeGeneralMidiOnly && (work.bankMsb != 0 || work.bankLsb != 0)) {
        lookup->instrument = nullptr;
        lookup->bank = nullptr;
        return false;
    }

    // Runs after the bank mode test, so a bank refused there is not rescued by being reduced to
    // 0/0. Program 52 becomes 89; programs from 119 up keep their number and are still looked up,
    // but are marked not playable. Drum patches leave the playable mark untouched.
    if (m_reducedBankMode == 1) {
        work.bankMsb = 0;
        work.bankLsb = 0;
        if (work.drum) {
            work.program = 0;
        } else if (work.program < kReducedPlayablePrograms) {
            work.program = kReducedPrograms[work.program];
            lookup->playable = 1;
        } else {
            lookup->playable = 0;
        }
    }

    const DlsInstrument* instrument = m_dlsBank ? m_dlsBank->FindInstrument(work, true) : nullptr;
    lookup->instrument = const_cast<DlsInstrument*>(instrument);
    lookup->bank = instrument ? m_dlsBank : nullptr;
    return instrument != nullptr;
}

// Expects a lookup filled by ResolveProgram. Returns 0 or another result of the region lookup, -1
// for a drum key outside the reduced range, and -999 for a missing required pointer or instrument.
// A failed region lookup still fills the note, so the return value must be checked. The note keeps
// the noteData and articulation pointers, so both must outlive its use of them.
int32_t HvSynthEngine::PrepareNote(DlsSampleDataLookup* lookup, int32_t key, int32_t velocity, int32_t glideFromKey,
                                   DlsNoteData* noteData, DlsNoteArticulationInfo* articulation,
                                   VOS_FXSYNTH_NOTEINFO* note, DlsSampleDataLookupControllers* modulation,
                                   DlsNoteSends* sends)
{
    if (!lookup || !noteData || !articulation || !note)
        return -999;
    note->Reset();
    note->engine = this;

    const bool drum = lookup->patch.drum != 0;
    int32_t k = key;
    if (drum) {
        // Kits from an assignment keep their own key layout. Drum keys also skip the key offset,
        // since each key selects a sound rather than a pitch.
        if (m_reducedBankMode == 1 && !lookup->foundInAssignment) {
            k = ReducedDrumKey(key);
            if (k < 0)
                return -1;
        }
    } else {
        k = Clamp32(static_cast<int64_t>(key) - m_keyOffset);
    }

    articulation->Reset();
    noteData->Reset();
    VosMomDls* bank = lookup->bank ? lookup->bank : m_dlsBank;
    const DlsInstrument* instrument = lookup->instrument;

    int32_t result = -999;
    bool done = false;
    if (drum) {
        DlsSampleDataLookup again;
        // The instrument test is needed because ResolveProgram can return true without one. With
        // force 0, assignments hidden by the bank mode stay hidden here.
        if (ResolveProgram(lookup->patch, 0, &again) && again.instrument) {
            VosMomDls* from = again.bank ? again.bank : m_dlsBank;
            if (from && from->GetNoteData(again.instrument, k, velocity, noteData, kDlsGroupsChannel,
                                          articulation, sends) == 0) {
                result = 0;
                bank = from;
                done = true;
            }
        }
        if (!done) {
            // The kit of a registered bank lacks the key: the engine's own kit.
            instrument = m_dlsBank ? m_dlsBank->FindInstrument(lookup->patch, true) : nullptr;
            bank = m_dlsBank;
            // Clears whatever the first attempt wrote before the second lookup fills the same
            // records.
            noteData->Reset();
            articulation->Reset();
        }
    }
    if (!done)
        result = (bank && instrument)
                     ? bank->GetNoteData(instrument, k, velocity, noteData, kDlsGroupsChannel, articulation,
                                         sends)
                     : -999;

    int32_t* v = articulation->values;
    // Set after the region lookup, so these four fixed values replace any it supplied.
    v[kDlsArtAttackLevel] = 100;
    v[kDlsArtPostAttackLevel] = 0;
    v[kDlsArtPostAttackTime] = 0;
    v[kDlsArtPostHoldTime] = 0;

    if (modulation) {
        int32_t* m = modulation->values;
        const auto value = [&](int32_t index) { return v[index] == kDlsValueAbsent ? 0 : v[index]; };
        const auto increment = [&](int32_t milliHz) -> int32_t {
            if (m_sampleRate <= 0)
                return 0;
            // Length of a tick in seconds with 20 fractional bits; multiplied by the frequency it
            // gives cycles per tick, a full cycle being 0x100000. With 441 frames at 44100 the
            // tick is 10485, and 5000 thousandths of a hertz gives 52425, about a twentieth of a
            // cycle.
            const int64_t perTick = static_cast<int64_t>(m_framesPerTick) * 0x100000 / m_sampleRate;
            return Clamp32(perTick * milliHz / 1000);
        };
        m[kHvModVibratoDepth] = DepthToSemitones(v[kDlsArtVibratoPitch]);
        m[kHvModVibratoWheelDepth] = DepthToSemitones(v[kDlsArtVibratoPitchByWheel]);
        m[kHvModVibratoFrequency] = value(kDlsArtVibratoFrequency);
        m[kHvModVibratoIncrement] = increment(m[kHvModVibratoFrequency]);
        m[kHvModVibratoPhase] = 0;
        m[kHvModLfoDepth] = DepthToSemitones(v[kDlsArtModLfoPitch]);
        m[kHvModLfoWheelDepth] = DepthToSemitones(v[kDlsArtModLfoPitchByWheel]);
        m[kHvModLfoFrequency] = value(kDlsArtModLfoFrequency);
        m[kHvModLfoIncrement] = increment(m[kHvModLfoFrequency]);
        m[kHvModLfoPhase] = 0;
    }

    // The note keeps the key as played; the offset or reduced key serves only to pick the region.
    // With an offset of 12, key 60 looks up 48 but is stored as 60.
    note->key = key;
    note->glideFromKey = glideFromKey;
    note->velocity = velocity;
    note->noteData = noteData;
    note->articulation = articulation;
    note->drum = lookup->patch.drum;
    note->voiceTranspose = m_voiceTranspose;
    // For drums this can differ from lookup->bank, because the fallback switches to the engine's
    // own bank.
    note->bank = bank;
    return result;
}
