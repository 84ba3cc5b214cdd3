/*
 * Plays one wavetable note at a time: a note-on arriving through SetParameter picks the sample,
 * loop, pitch step and envelope settings, and Process then renders it block by block. Between
 * calls the note lives in m_play (position, loop, gain ramp), while m_tail holds a copy of the
 * sample just replaced so that it can fade out over one block. Init must succeed first, and
 * nothing sounds until SetFormat has accepted a format. Pitch is worked out as 12.20 read steps
 * from frequencies in hertz x 4096; gains are 8.24 and ramp linearly across each block. Sample
 * memory belongs to a bank, so DropBank has to cut both states off before that memory goes.
 */
#include "synth/tonegen/VosFxPTg.h"

#include <cstring>
#include <new>

#include "sound/VosFxServices.h"
#include "synth/dls/DlsNoteRecords.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/HvSynthLimits.h"
#include "synth/engine/HvSynthUtil.h"
#include "synth/fx/VosFxFixed.h"
#include "synth/units/VosFxPCEnvelope.h"

namespace {

constexpr int32_t kUnity24 = 0x1000000;
constexpr int32_t kUnity20 = 0x100000;
constexpr int32_t kMiddleC = 1071595;  // 261.62 Hz x 4096
// The 12.20 ceiling for a read step. Process clamps to it, and TakeSample keeps sample lengths
// that far, plus 2, below INT32_MAX so that advancing past the end cannot overflow a position.
constexpr int32_t kMaxStep = kHvSynthMaxWholeStep << 20;
constexpr const char* kEnvelopeClass = "quenvar/sylbrin/p/c/envelope/class";

const VosFxControlInput kInputs[] = {
    {VosFxPTg::kParamFrequency, VosFxPTg::kParamFrequencyInput, "Frequency", 1, 0, 0x5000000, 0x666666},
    {VosFxPTg::kParamPortamento, VosFxPTg::kParamPortamentoInput, "Portamento", 1, 0, 0x64000000, 0x32000000},
};
// GetInfo hands out the address of this table, so it has to have static lifetime.
const VosFxControlInputTable kInputTable = {2, sizeof(VosFxControlInput), kInputs};

int32_t Clamp32(__int128 v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// An 8.24 product formed in 128 bits and saturated rather than wrapped: 0x800000 x 0x800000 (0.5 x
// 0.5) gives 0x400000. The shift rounds negative products down.
int32_t TgMul24(int64_t a, int64_t b)
{
    return Clamp32((static_cast<__int128>(a) * b) >> 24);
}

// Scales by a 12.20 factor and keeps the format of the other operand, so hertz x 4096 times a
// ratio stays hertz x 4096.
int32_t Mul20(int64_t a, int64_t b)
{
    return Clamp32((static_cast<__int128>(a) * b) >> 20);
}

// An articulation value, or the default when absent (or no record).
int32_t ArtValue(const DlsNoteArticulationInfo* a, int32_t index, int32_t fallback)
{
    if (!a)
        return fallback;
    const int32_t v = a->values[index];
    return v == kDlsValueAbsent ? fallback : v;
}

// A frequency scaled by the fine offset: steps of 244 / 409600.
int32_t FineScaled(int32_t frequency, int32_t fine)
{
    const int64_t factor = static_cast<int64_t>(fine) * 244 / 100 + 4096;
    return Clamp32((static_cast<__int128>(frequency) * (factor > 0 ? factor : 0)) >> 12);
}

}  // namespace

VosFxP* VosFxPTg::Construct(const VosFxInitRecord*)
{
    return new VosFxPTg;
}

VosFxPTg::VosFxPTg() = default;

VosFxPTg::~VosFxPTg()
{
    // m_envelope is only a cast of the same object, so there is one reference to release.
    if (m_envelopeUnit)
        m_envelopeUnit->Release();
}

bool VosFxPTg::Init(const VosFxInitRecord* record)
{
    m_noteData.Reset();
    m_playData = m_tailData = nullptr;
    m_playBank = m_tailBank = nullptr;
    m_defaultPatch = 1;
    if (!VosFxP::Init(record))
        return false;
    // A repeated Init drops the earlier envelope. The pointers are cleared as well, so if creation
    // fails below, the destructor does not release it a second time.
    if (m_envelopeUnit) {
        m_envelopeUnit->Release();
        m_envelopeUnit = nullptr;
        m_envelope = nullptr;
    }
    VosFxInitRecord envelopeRecord{};
    envelopeRecord.size = sizeof envelopeRecord;
    envelopeRecord.context = GetContext();
    // The result is either an object address or an error code in the same integer, so both zero
    // and errors must be ruled out before the cast.
    const intptr_t made = CreateFxUnitByClass(kEnvelopeClass, &envelopeRecord);
    if (made == 0 || VosFxIsError(made))
        return false;
    m_envelopeUnit = reinterpret_cast<VosFxP*>(made);
    // Null if the unit is of another type. Only the shaped segments are then skipped; all other
    // calls go through m_envelopeUnit.
    m_envelope = dynamic_cast<VosFxPCEnvelope*>(m_envelopeUnit);
    if (m_envelope)
        m_envelope->SetShapedSegments(true);
    m_portamento = m_portamentoInForce = kUnity20;
    m_level = m_levelInForce = m_previousLevel = kUnity24;
    m_previousExpression = kUnity24;
    m_articulationGain = kUnity24;
    m_octaveOffset = m_semitoneOffset = m_fineOffset = 0;
    m_noteFrequency = m_previousFrequency = 0;
    m_currentStep = m_targetStep = 0;
    m_startOffset = 0;
    m_notePitchMode = 1;
    m_envelopeMode = 1;
    m_pendingFlag = 0;
    m_pendingLevel = m_pendingPitch = m_pendingPortamento = kUnity24;
    m_released = 1;
    m_active = 0;
    return true;
}

// An unusable format still returns 0. It is recorded in m_formatSet, which makes Process and
// DirectSample do nothing, and the zero m_outputRate stops ComputeStep before it divides.
int32_t VosFxPTg::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    m_formatSet = m_format.sampleRate > 0 && m_format.sampleRate <= kHvSynthMaxSampleRate &&
                  m_format.framesPerBlock > 0 && m_format.framesPerBlock <= kHvSynthMaxBlockFrames &&
                  (m_format.channels == 1 || m_format.channels == 2);
    if (!m_formatSet) {
        m_sampleRate = m_channels = m_framesPerBlock = m_blockBytes = m_outputRate = 0;
        m_play.frames = 0;
        return 0;
    }
    m_sampleRate = m_format.sampleRate;
    m_channels = m_format.channels;
    m_framesPerBlock = m_format.framesPerBlock;
    m_blockBytes = m_framesPerBlock * m_channels * 4;
    m_outputRate = m_sampleRate;
    // In control mode a block is a single value, so gain ramps and the frame counter advance by
    // one per call.
    m_play.frames = m_controlRate ? 1 : m_framesPerBlock;
    if (m_envelopeUnit)
        m_envelopeUnit->SetFormat(format);
    m_play.current = m_play.previous = 0;
    return 0;
}

// Returns hertz x 4096. Key 72 is 12 semitones above middle C, ratio 2.0, so about 2143190. A
// negative key returns 0, which leads to a step of 0.
int32_t VosFxPTg::KeyFrequency(int32_t key)
{
    if (key < 0)
        return 0;
    if (key > 1000)
        key = 1000;  // far above hearing; keeps the pitch inside 12.20
    return Mul20(kMiddleC, SemitonesToRatio((key - 60) * kUnity20));
}

// The step is (note frequency / root frequency) x (wave rate / output rate). A 22050 Hz wave on a
// 44100 Hz output has a rate ratio of 0x80000; played an octave above its root that doubles to
// 0x100000, one sample per frame. Without wave data the old steps stay.
void VosFxPTg::ComputeStep()
{
    const DlsWaveFormat* wave = m_noteData.waveFormat;
    const DlsWaveSample* sample = m_noteData.waveSample;
    if (!wave || !sample || m_outputRate <= 0)
        return;
    // Unity notes outside 0..127 come only from damaged banks; held there so
    // the root is never 0.
    int32_t unity = sample->unityNote > 127 ? 127 : sample->unityNote;
    int32_t root = Mul20(kMiddleC, SemitonesToRatio((unity - 60) * kUnity20));
    // The rate ratio and the key ratio keep 20 fractional bits: with only 10
    // (and 12) a wave at 8000 Hz played at 44100 Hz was 7 cents flat, and keys
    // octaves below the root were out by as much. Where those had no
    // remainder (22050 against 44100, octaves) the steps are the same.
    const int32_t rateRatio = Clamp32((static_cast<__int128>(wave->sampleRate) << 20) / m_outputRate);
    // The wave plays at its recorded speed whatever the key, with no glide.
    if (m_naturalPitch) {
        m_targetStep = m_currentStep = rateRatio;
        return;
    }
    int32_t fine = sample->fineTune;
    if (fine > kHvSynthMaxFineTune)
        fine = kHvSynthMaxFineTune;
    if (fine < -kHvSynthMaxFineTune)
        fine = -kHvSynthMaxFineTune;
    // Fine tune is in cents and moves the root the opposite way: 50 gives -0.5 semitone, a lower
    // root, so the same key plays sharper.
    if (fine != 0)
        root = Mul20(root, SemitonesToRatio(static_cast<int32_t>(static_cast<int64_t>(fine) * -kUnity20 / 100)));
    // The root is the divisor in stepFor, so it must not reach 0.
    if (root < 1)
        root = 1;
    const auto stepFor = [&](int64_t frequency) {
        // A hostile fine offset can drive the note frequency below 0: such a
        // note stands still rather than stepping backwards out of its sample.
        if (frequency < 0)
            frequency = 0;
        const __int128 base = (static_cast<__int128>(frequency) << 20) / root;
        return Clamp32((base * rateRatio) >> 20);
    };
    // One output value stands for a whole block, so the step covers framesPerBlock frames at once.
    if (m_controlRate) {
        m_targetStep = m_currentStep = stepFor(static_cast<int64_t>(m_noteFrequency) * m_framesPerBlock);
        return;
    }
    m_targetStep = stepFor(m_noteFrequency);
    // A glide starts at the previous frequency and Process moves it towards m_targetStep. At unity
    // portamento the whole distance would be covered at once, so the target is taken directly.
    if (m_previousFrequency != 0 && m_portamentoInForce != kUnity20)
        m_currentStep = stepFor(m_previousFrequency);
    else
        m_currentStep = m_targetStep;
    m_previousFrequency = m_noteFrequency;
}

// Must run before TakeSample, which overwrites the data pointer, width and loop. There is one tail
// slot, so callers check m_tailActive first. The gain falls to about 0 over one block: 0x1000000
// over 480 frames steps by -34952 and leaves a remainder of 256.
void VosFxPTg::MoveToTail()
{
    m_tailData = m_playData;
    m_tailBank = m_playBank;
    m_tail = m_play;
    m_tailSixteenBit = m_sixteenBit;
    const int32_t frames = m_tail.frames > 0 ? m_tail.frames : 1;
    m_tail.gainStep = -(m_tail.gain / frames);
    m_tailActive = 1;
}

// Clears everything first, so a rejected sample leaves a null pointer and length 0, on which
// Process renders nothing. The read position is left alone; callers decide whether to rewind.
void VosFxPTg::TakeSample(const DlsNoteData* data)
{
    m_noteData.Reset();
    m_playData = nullptr;
    m_sampleLength = 0;
    m_loopStart = m_loopEnd = 0;
    if (!data || !data->sampleData || !data->waveFormat || data->lengthFrames < 1)
        return;
    const uint16_t bits = data->waveFormat->bitsPerSample;
    if (bits != 8 && bits != 16)
        return;  // the kernels read 8-bit and 16-bit data only
    m_noteData.CopyFrom(*data);
    m_playData = data->sampleData;
    m_sixteenBit = bits == 16;
    // Room for the kernel's advance past the end before it wraps.
    const int32_t length =
        data->lengthFrames > INT32_MAX - (kHvSynthMaxWholeStep + 2) ? INT32_MAX - (kHvSynthMaxWholeStep + 2)
                                                                   : data->lengthFrames;
    m_sampleLength = length;

    // A loop is kept inside the data: one that starts past the end or is
    // empty is dropped, one that runs past the end is cut there.
    const DlsWaveSample* ws = data->waveSample;
    if (ws && ws->loopCount >= 1 && ws->loopLength > 0 && ws->loopStart < static_cast<uint32_t>(length)) {
        // Summed in 64 bits so that a huge start plus length cannot wrap. With 1000 frames, start
        // 900 and length 200 end at 1100, are cut to 1000 and loop over 100.
        const uint64_t end = static_cast<uint64_t>(ws->loopStart) + ws->loopLength;
        m_loopStart = static_cast<int32_t>(ws->loopStart);
        m_loopEnd = end > static_cast<uint64_t>(length) ? length : static_cast<int32_t>(end);
        m_play.loopEnd = m_loopEnd;
        m_play.loopLength = m_loopEnd - m_loopStart;
        // With this set, Process moves the end from the loop's end to the sample's end after the
        // key is up; other loops keep theirs.
        m_play.stopAtEnd = ws->loopType == 1 ? 1 : 0;
        m_play.holdUntilRelease = 1;
    } else {
        // Without a usable loop the whole sample is the range, and it stops at its end.
        m_loopStart = 0;
        m_loopEnd = length;
        m_play.loopEnd = length;
        m_play.loopLength = length;
        m_play.stopAtEnd = 1;
        m_play.holdUntilRelease = 0;
    }
}

// Sets up a new note in a fixed order: choose the note record, save the old sample as a tail,
// reset the play state, take the sample, then derive pitch, gain and envelope from it.
void VosFxPTg::NoteOn(const VOS_FXSYNTH_NOTEINFO* given)
{
    if (!given)
        return;
    const VOS_FXSYNTH_NOTEINFO* note = given;
    // Any value but 1 replaces the note's patch with the override program and bank. If there is no
    // engine or the program does not resolve, the plain copy of the given note is played.
    if (m_defaultPatch != 1) {
        m_ownNote.Reset();
        m_ownNote.CopyFrom(*given);
        if (given->engine) {
            DlsPatchId patch{};
            patch.program = static_cast<uint8_t>(m_overrideProgram);
            patch.bankLsb = static_cast<uint8_t>(m_overrideBank);
            m_ownLookup = DlsSampleDataLookup();
            if (given->engine->ResolveProgram(patch, 0, &m_ownLookup))
                given->engine->PrepareNote(&m_ownLookup, given->key, given->velocity, given->glideFromKey,
                                           &m_ownNoteData, &m_ownArticulation, &m_ownNote, &m_ownModulation);
        }
        note = &m_ownNote;
    }
    // A negative glide key means no glide: starting from the note's own key makes both frequencies
    // equal.
    const int32_t glideFrom = note->glideFromKey < 0 ? note->key : note->glideFromKey;

    // A note not yet played has no level to fade from (its gain is the reset's unity).
    if (m_playData && !m_tailActive && m_envelopeMode == 1 && m_active && !m_firstBlock)
        MoveToTail();

    m_key = note->key;
    m_velocity = note->velocity;
    m_noteGain = VelocityToGain(m_velocity);
    m_keyHeld = 1;
    m_released = 0;
    m_firstBlock = 1;
    m_active = 1;
    m_framesSinceNoteOn = 0;
    // In other envelope modes the position carries on from the last note, and Process rewinds it
    // if it lies outside the new sample.
    if (m_envelopeMode == 1) {
        m_play.current = m_play.previous = 0;
        m_play.positionFraction = 0;
    }

    TakeSample(note->noteData);
    m_playBank = note->bank;

    if (m_notePitchMode == 1) {
        // Octave 1 and semitone -2 add 10, so key 60 sounds as 70. Drum notes leave out the voice
        // transpose.
        int64_t offset = static_cast<int64_t>(m_octaveOffset) * 12 + m_semitoneOffset;
        if (!note->drum)
            offset += note->voiceTranspose;
        // Limits the 64-bit sum before narrowing it. Everything below 0 becomes -1, for which
        // KeyFrequency returns 0.
        const auto key = [&](int64_t k) {
            return static_cast<int32_t>(k < -1 ? -1 : (k > 1000 ? 1000 : k));
        };
        m_noteFrequency = FineScaled(KeyFrequency(key(m_key + offset)), m_fineOffset);
        // Must be set before ComputeStep, which takes it as the glide's start and then replaces it
        // with the new note's frequency.
        m_previousFrequency = FineScaled(KeyFrequency(key(glideFrom + offset)), m_fineOffset);
    }
    ComputeStep();

    const DlsNoteArticulationInfo* a = note->articulation;
    m_articulationGain = ArtValue(a, kDlsArtGain, kUnity24);
    m_noteGain = TgMul24(m_noteGain, m_articulationGain);
    if (m_envelopeUnit) {
        // All times and levels go in before the note-on that starts the envelope. Values absent
        // from the articulation get the defaults, so nothing is left over from the last note.
        VosFxP* e = m_envelopeUnit;
        e->SetParameter(1040, ArtValue(a, kDlsArtEg1Delay, 0));
        e->SetParameter(1042, ArtValue(a, kDlsArtEg1Attack, 10));
        e->SetParameter(1044, ArtValue(a, kDlsArtEg1Hold, 10));
        e->SetParameter(1046, ArtValue(a, kDlsArtEg1Decay, 50));
        e->SetParameter(1048, ArtValue(a, kDlsArtPostAttackTime, 0));
        e->SetParameter(1050, ArtValue(a, kDlsArtPostHoldTime, 0));
        e->SetParameter(1052, ArtValue(a, kDlsArtEg1Release, 500));
        e->SetParameter(1054, ArtValue(a, kDlsArtAttackLevel, 100));
        e->SetParameter(1056, ArtValue(a, kDlsArtEg1Sustain, 70));
        e->SetParameter(1058, ArtValue(a, kDlsArtPostAttackLevel, 70));
        e->SetParameter(kVosFxParamNoteOn, 0);
    }
    const int64_t vibratoDelay = ArtValue(a, kDlsArtVibratoDelay, 0);
    const int64_t lfoDelay = ArtValue(a, kDlsArtModLfoDelay, 0);
    // Milliseconds to output frames: 250 ms at 44100 Hz gives 11025. Process does not wait out
    // this time but raises the depth linearly over it.
    m_vibratoFade = vibratoDelay > 0 ? vibratoDelay * m_outputRate / 1000 : 0;
    m_lfoFade = lfoDelay > 0 ? lfoDelay * m_outputRate / 1000 : 0;
}

// Only the first call after a note-on acts. m_active stays set, so the note sounds on until
// Process sees the envelope or the sample end.
void VosFxPTg::NoteOff()
{
    if (!m_keyHeld)
        return;
    if (m_envelopeUnit)
        m_envelopeUnit->SetParameter(kVosFxParamNoteOff, 0);
    m_keyHeld = 0;
}

void VosFxPTg::Reset()
{
    // Goes first, so that a held note gets its note-off before the envelope is reset.
    NoteOff();
    if (m_envelopeUnit)
        m_envelopeUnit->SetParameter(kVosFxParamReset, 0);
    m_released = 1;
    m_active = 0;
    m_firstBlock = 0;
    m_play.current = m_play.previous = 0;
    m_play.positionFraction = 0;
    m_play.released = 0;
    m_play.gain = kUnity24;
    m_play.gainStep = 0;
    m_tailActive = 0;
}

// Swaps the sample under the current note without touching the envelope, key or velocity. The old
// sample becomes the tail, so the change is faded.
void VosFxPTg::DirectSample(const VOS_FXSYNTH_NOTEINFO* note)
{
    if (!note || !m_formatSet)
        return;
    if (m_playData && !m_tailActive && m_active)
        MoveToTail();
    m_naturalPitch = note->drum == 1 ? 1 : 0;
    const bool wasActive = m_active;
    TakeSample(note->noteData);
    m_playBank = note->bank;
    m_active = wasActive;
    // The position carries over when the new sample is long enough; otherwise playback starts at
    // 0.
    if (m_play.current >= m_sampleLength || m_play.previous >= m_sampleLength)
        m_play.current = m_play.previous = 0;
    ComputeStep();
}

void VosFxPTg::DropBank(const void* bank)
{
    // A note without a bank has a null m_playBank, which a null argument would match.
    if (!bank)
        return;
    if (m_playBank == bank) {
        // The bank's memory goes: nothing of the note may be read again.
        m_playData = nullptr;
        m_playBank = nullptr;
        m_noteData.Reset();
        m_sampleLength = 0;
        m_active = 0;
    }
    // Checked separately because the fading sample may come from another bank than the current
    // one.
    if (m_tailBank == bank) {
        m_tailData = nullptr;
        m_tailBank = nullptr;
        m_tailActive = 0;
    }
}

// m_released is set at once, but m_active is left for Process to clear.
void VosFxPTg::ReleaseNote()
{
    NoteOff();
    if (m_envelopeUnit)
        m_envelopeUnit->SetParameter(kVosFxParamRelease, 0);
    m_released = 1;
}

// The width flag must belong to the data passed: 8-bit samples are read as unsigned, 16-bit as
// signed. That is why the tail carries its own flag.
int32_t VosFxPTg::RenderState(int32_t* block, const void* data, bool sixteenBit, DspLoopPlayState* state)
{
    if (sixteenBit)
        return DspLoopPlay16(block, static_cast<const int16_t*>(data), state);
    return DspLoopPlay8(block, static_cast<const uint8_t*>(data), state);
}

// Renders one block: apply pending inputs, work out the gain ramp, work out the read step, play
// the sample and the tail, then advance the glide and save the levels from which the next block's
// ramp starts.
int32_t VosFxPTg::Process(int32_t* block, void* blockContext)
{
    if (!block || !m_formatSet)
        return kProcessNoSample;
    // Done before the checks below, so a unit with no sample leaves silence. With accumulate set
    // the block's contents are kept.
    if (!m_controlRate && !m_accumulate)
        std::memset(block, 0, static_cast<size_t>(m_blockBytes));
    if (m_sampleLength < 1 || !m_playData)
        return kProcessNoSample;

    int32_t pitchMultiplier = kUnity20;
    if (m_pendingFlag) {
        // The pending values are 8.24; the shift by 4 brings them to 12.20.
        m_portamentoInForce = Mul20(m_portamento, m_pendingPortamento >> 4);
        m_levelInForce = TgMul24(m_pendingLevel, m_level);
        pitchMultiplier = m_pendingPitch >> 4;
        // Inputs hold for one block only. They return to unity here and must be sent again for the
        // next one.
        m_pendingFlag = 0;
        m_pendingLevel = m_pendingPitch = m_pendingPortamento = kUnity24;
    } else {
        m_portamentoInForce = m_portamento;
        m_levelInForce = m_level;
    }
    // This is the share of the remaining glide covered per block, so it has to lie in 0..1; above
    // 1 the pitch would overshoot its target.
    if (m_portamentoInForce < 0)
        m_portamentoInForce = 0;
    if (m_portamentoInForce > kUnity20)
        m_portamentoInForce = kUnity20;

    const auto* controls = static_cast<const VoiceBlockControls*>(blockContext);
    // The block context may be null: expression is then unity and the pitch offsets are 0.
    const int32_t expression = controls ? controls->expressionGain : kUnity24;
    const int32_t frames = m_play.frames > 0 ? m_play.frames : 1;
    int32_t envelopeFinished = 0;

    if (m_envelopeMode == 1 && !m_controlRate) {
        if (!m_active)
            return kProcessFinished;
        int32_t envelopeStart = 0;
        int32_t envelopeEnd = 0;
        if (m_envelopeUnit) {
            // Process gives the envelope at the block's start, and the query after it gives the
            // value at its end; the gain ramps between them. Without an envelope unit both stay 0
            // and the note is silent.
            m_envelopeUnit->Process(&envelopeStart, nullptr);
            envelopeEnd = static_cast<int32_t>(m_envelopeUnit->GetInfo(VosFxPCEnvelope::kInfoNextValue));
            envelopeFinished = m_envelopeUnit->GetInfo(VosFxPCEnvelope::kInfoFinished) ? 1 : 0;
        }
        // A new note has no expression history, so both ends of its first ramp use the current
        // value instead of sliding from the last note's.
        const int32_t startExpression = m_firstBlock ? expression : m_previousExpression;
        const int32_t start = TgMul24(TgMul24(envelopeStart, startExpression), m_previousLevel);
        const int32_t end = TgMul24(TgMul24(envelopeEnd, expression), m_levelInForce);
        m_play.gain = TgMul24(m_noteGain, start);
        // For a rise from 0 to unity at unity note gain over 480 frames the step is 34952 per
        // frame.
        m_play.gainStep = TgMul24(m_noteGain, (static_cast<int64_t>(end) - start) / frames);
    } else {
        // An inactive unit ends here only when keys set its pitch. With the frequency set by
        // parameter it runs on without a note.
        if (m_notePitchMode == 1 && !m_controlRate && !m_active)
            return kProcessFinished;
        int32_t gain = m_previousLevel;
        int32_t step = Clamp32((static_cast<int64_t>(m_levelInForce) - m_previousLevel) / frames);
        if (!m_controlRate) {
            // Audio output takes the level at a quarter, so unity becomes 0x400000; control output
            // keeps full scale.
            gain /= 4;
            step /= 4;
        }
        m_play.gain = gain;
        m_play.gainStep = step;
    }
    m_play.released = envelopeFinished;

    int32_t step = m_currentStep;
    if (!m_controlRate) {
        int64_t vibrato = controls ? controls->vibratoOffset : 0;
        int64_t lfo = controls ? controls->modulationOffset : 0;
        const int64_t bend = controls ? controls->bendOffset : 0;
        // With a fade of 11025 frames, frame 2205 gets a fifth of the depth. The comparison also
        // rules out division by 0.
        if (m_framesSinceNoteOn < m_vibratoFade)
            vibrato = vibrato * m_framesSinceNoteOn / m_vibratoFade;
        if (m_framesSinceNoteOn < m_lfoFade)
            lfo = lfo * m_framesSinceNoteOn / m_lfoFade;
        // The offsets are semitones in 12.20, so they are added first and turned into one ratio; a
        // sum of 12 doubles the step.
        step = Mul20(step, SemitonesToRatio(Clamp32(static_cast<__int128>(vibrato) + lfo + bend)));
    }
    step = Mul20(step, pitchMultiplier);
    if (step < 0)
        step = 0;
    if (step > kMaxStep)
        step = kMaxStep;
    m_play.stepInteger = step >> 20;
    // The kernel takes a 24-bit fraction: step 0x180000 becomes integer 1 and fraction 0x800000.
    m_play.stepFraction = (step & 0xFFFFF) << 4;

    // A type-1 loop plays on to the sample's end once the key is up.
    const int32_t end = (!m_play.stopAtEnd || m_keyHeld) ? m_loopEnd : m_sampleLength;
    // Set again for each block because the end depends on the key. A type-1 loop ending at 800 in
    // a 1000-frame sample uses 800 while held and 1000 afterwards.
    m_play.loopEnd = end;
    if (m_play.loopLength > end)
        m_play.loopLength = end;
    // Positions carried over from another sample (legato, direct samples)
    // may lie outside this one.
    if (m_play.current < 0 || m_play.current >= end || m_play.previous < 0 || m_play.previous >= m_sampleLength)
        m_play.current = m_play.previous = 0;

    int64_t offset = 0;
    if (m_startOffset > 0) {
        // The start offset is a fraction of the range, at most 1.0: 0x800000 with an end of 1000
        // gives 500 frames.
        const int64_t fraction = m_startOffset > kUnity24 ? kUnity24 : m_startOffset;
        offset = ((fraction >> 12) * end) >> 12;
        m_play.current = static_cast<int32_t>((m_play.current + offset) % end);
        m_play.previous = static_cast<int32_t>((m_play.previous + offset) % end);
    }

    const int32_t rendered = RenderState(block, m_playData, m_sixteenBit, &m_play);

    if (offset > 0) {
        // Takes the offset off again, modulo the end, or it would be added anew in each block.
        // With end 1000 and offset 500, position 700 is stored as 200.
        m_play.current = static_cast<int32_t>((m_play.current + (end - offset)) % end);
        m_play.previous = static_cast<int32_t>((m_play.previous + (end - offset)) % end);
    }

    if (m_tailActive) {
        if (m_tailData)
            RenderState(block, m_tailData, m_tailSixteenBit, &m_tail);
        // The fade lasts exactly one block, after which the slot is free for the next sample
        // change.
        m_tailActive = 0;
    }

    // Covers a fixed share of the remaining gap per block: at 0.5, a glide from 1.0 to 2.0 passes
    // 1.5 and 1.75. It runs after rendering, so the first block sounds at the starting pitch.
    m_currentStep = Clamp32(m_currentStep + ((static_cast<__int128>(m_targetStep) - m_currentStep) *
                                             m_portamentoInForce >> 20));

    // Spreads mono to stereo in place. It must run backwards: going forwards, frame 0 would
    // overwrite sample 1 before it was read.
    if (m_channels == 2 && !m_controlRate)
        for (int32_t i = m_framesPerBlock - 1; i >= 0; --i)
            block[2 * i] = block[2 * i + 1] = block[i];

    m_firstBlock = 0;
    if (rendered == DSP_LOOP_FINISHED || envelopeFinished) {
        m_active = 0;
        return kProcessFinished;
    }
    m_framesSinceNoteOn += frames;
    // These are the end values of this block's ramp. Starting the next ramp from them keeps the
    // gain free of jumps when expression or level changes.
    m_previousExpression = expression;
    m_previousLevel = m_levelInForce;
    return kProcessSounding;
}

// Names the ids whose value is an address, so it has to stay in step with the pointer casts in
// SetParameter.
bool VosFxPTg::TakesAddress(int32_t id)
{
    return id == kParamDirectSample || id == kParamDropBank || VosFxP::TakesAddress(id);
}

int32_t VosFxPTg::SetParameter(int32_t id, int64_t value)
{
    // Only for plain numbers. The cases that take an address must use value, since the narrowing
    // would cut a 64-bit pointer. Unknown ids are ignored and also return 0.
    const int32_t v = static_cast<int32_t>(value);
    switch (id) {
        case kVosFxParamControlMode:
            m_controlRate = v != 0 ? 1 : 0;
            if (m_formatSet)
                m_play.frames = m_controlRate ? 1 : m_framesPerBlock;
            break;
        case kParamAccumulate: m_accumulate = v != 0 ? 1 : 0; break;
        case kParamDirectSample:
            DirectSample(reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(static_cast<intptr_t>(value)));
            break;
        case kVosFxParamNoteOn:
            NoteOn(reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(static_cast<intptr_t>(value)));
            break;
        case kVosFxParamNoteOff: NoteOff(); break;
        case kVosFxParamReset: Reset(); break;
        case kVosFxParamRelease: ReleaseNote(); break;
        case kParamPortamento: {
            const int32_t percent = v < 0 ? 0 : (v > 100 ? 100 : v);
            // 0 percent gives unity, an immediate jump; 75 gives 0.25, a quarter of the gap per
            // block; 100 gives 0, so the pitch stays at its starting point.
            m_portamento = (100 - percent) * kUnity20 / 100;
            break;
        }
        case kParamPortamentoInput:
            // The input swings the factor around 1.0 at half depth: +1.0 gives 1.5 and -1.0 gives
            // 0.5.
            m_pendingPortamento = Clamp32(static_cast<int64_t>(kUnity24) + v / 2);
            m_pendingFlag = 1;
            break;
        case kParamFrequency:
            // The factors multiply to 4.096, which turns thousandths of a hertz into hertz x 4096:
            // 440000 gives 1802240, or 440 Hz. In note pitch mode 1 the next note-on replaces the
            // result.
            m_noteFrequency = Clamp32(((static_cast<int64_t>(v) * 8 / 10) * 16 / 10) * 32 / 10);
            if (m_notePitchMode == 0)
                ComputeStep();
            break;
        case kParamFrequencyInput:
            m_pendingPitch = Clamp32(static_cast<int64_t>(kUnity24) + v / 2);
            m_pendingFlag = 1;
            break;
        case kParamNotePitchMode:
            m_notePitchMode = v;
            if (m_notePitchMode == 0)
                ComputeStep();
            break;
        case kParamEnvelopeMode: m_envelopeMode = v; break;
        case kParamSemitoneOffset: m_semitoneOffset = v; break;
        case kParamOctaveOffset: m_octaveOffset = v; break;
        case kParamFineOffset: m_fineOffset = v; break;
        case kParamDropBank: DropBank(reinterpret_cast<const void*>(static_cast<intptr_t>(value))); break;
        case kParamLevel: m_level = v; break;
        case kParamStartOffset: m_startOffset = v; break;
        case kParamLevelInput:
            m_pendingLevel = v;
            m_pendingFlag = 1;
            break;
        case kParamDefaultPatch: m_defaultPatch = static_cast<uint8_t>(v); break;
        // Held to 0..127, so the narrowing to 8 bits in NoteOn loses nothing.
        case kParamOverrideBank: m_overrideBank = v < 0 ? 0 : (v > 127 ? 127 : v); break;
        case kParamOverrideProgram: m_overrideProgram = v < 0 ? 0 : (v > 127 ? 127 : v); break;
        default: break;
    }
    return 0;
}

// Numbers and addresses share one return type. The strings and the input table are static, so the
// caller must not free them.
intptr_t VosFxPTg::GetInfo(int32_t selector)
{
    switch (selector) {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/tg/wavetable/gui");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kInputTable);
        case kVosFxInfoIsControl: return m_controlRate;
        case 7:
        case 23: return 1;
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Tone: Wavetable");
        case kInfoReleased: return m_released;
        case kInfoKeyNotHeld: return m_keyHeld ? 0 : 1;
        case kInfoActive: return m_active;
        case kInfoKeyHeld: return m_keyHeld;
        case kInfoKey: return m_key;
        // Does not include m_startOffset, which Process takes off again after rendering.
        case kInfoReadPosition: return m_play.current;
        default: return VosFxP::GetInfo(selector);
    }
}
