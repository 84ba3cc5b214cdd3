/*
 * Plays one 16-bit sample at a time, resampled to a pitch and shaped by an envelope unit it owns.
 * SetParameter takes in the sample and the note, and ComputeStep turns rates and frequencies into
 * m_currentStep, the advance per output value. Process works out the start gain, gain increment
 * and final step of a block and hands them to RenderKernel, which leaves m_position and m_phase
 * ready for the next block. Init must come first because it makes the envelope that Process uses;
 * SetFormat then supplies the output rate and frame count.
 */
#include "synth/tonegen/VosFxPTgStandIn.h"

#include <algorithm>
#include <cstring>

#include "synth/dls/DlsNoteRecords.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/fx/VosFxFixed.h"
#include "synth/units/VosFxPCEnvelope.h"

namespace {

// Two fixed-point scales meet here: gains and levels have 24 fraction bits, pitches, ratios and
// steps have 20. Moving a multiplier from the first to the second takes a shift right by 4.
constexpr int32_t kOne = 0x1000000;
constexpr int32_t kOne20 = 0x100000;

// floor(2^20 x 2^(i / 12)), i = 0..12.
constexpr int32_t kSemitoneTable[13] = {1048576, 1110927, 1176986, 1246974, 1321123, 1399681, 1482910,
                                        1571089, 1664511, 1763488, 1868350, 1979448, 2097152};

int32_t ClampInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Splits the pitch into octave, semitone within the octave and fraction. For minus one semitone n
// is -1, octave -1 and index 11, so the table's 1979448 is halved to 989724, about 0.944.
int32_t TgSemitonesToRatio(int32_t s)
{
    const int32_t n = s >> 20;
    // Rounds down for negative n too, which keeps index within 0 to 11 and index + 1 inside the
    // table.
    const int32_t octave = n >= 0 ? n / 12 : -((11 - n) / 12);
    const int32_t index = n - octave * 12;
    const int32_t f = s & 0xFFFFF;
    const int64_t r = kSemitoneTable[index] +
                      ((static_cast<int64_t>(kSemitoneTable[index + 1] - kSemitoneTable[index]) * f) >> 20);
    // Octave 10 still fits in 32 bits, but 2^20 shifted by 11 does not, so higher octaves
    // saturate.
    if (octave >= 0)
        return octave > 10 ? INT32_MAX : ClampInt32(r << octave);
    return octave < -31 ? 0 : static_cast<int32_t>(r >> -octave);
}

// Scales the frequency of key 60 by the distance in semitones. Key 69 gives about 1802201, which
// is 440 Hz after dividing by 4096.
int32_t TgKeyFrequency(int32_t key)
{
    if (key < 0)
        return 0;
    return ClampInt32((static_cast<int64_t>(1071595) * TgSemitonesToRatio((key - 60) * kOne20)) >> 20);
}

VosFxPTgStandIn::~VosFxPTgStandIn()
{
    if (m_envelope)
        m_envelope->Release();
}

bool VosFxPTgStandIn::Init(const VosFxInitRecord* record)
{
    if (!VosFxP::Init(record))
        return false;
    if (!m_envelope)
    {
        VosFxInitRecord envelopeRecord{};
        envelopeRecord.size = sizeof envelopeRecord;
        envelopeRecord.context = m_context;
        // The factory answers with either a pointer or an error code in the same integer, so both
        // an error and zero are ruled out before the cast.
        const intptr_t made = VosFxCreateUnit("c/envelope", &envelopeRecord);
        if (VosFxIsError(made) || made == 0)
            return false;
        m_envelope = dynamic_cast<VosFxPCEnvelope*>(reinterpret_cast<VosFxP*>(made));
        if (!m_envelope)
        {
            // A unit of another type is still owned at this point and has to be released before
            // giving up.
            reinterpret_cast<VosFxP*>(made)->Release();
            return false;
        }
        m_envelope->SetShapedSegments(true);
    }
    m_notePitch = m_envelopeMode = true;
    m_level = m_previousLevel = kOne;
    m_active = m_keyHeld = false;
    m_released = true;
    return true;
}

int32_t VosFxPTgStandIn::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    m_outputRate = m_format.sampleRate;
    // Control mode yields a single value per block, whatever the block size.
    m_frames = m_controlMode ? 1 : m_format.framesPerBlock;
    if (m_envelope)
        m_envelope->SetFormat(format);
    m_position = m_phase = 0;
    return 0;
}

// Keeps a pointer to the caller's sample data, not a copy, so the data must stay alive while it is
// played. Unusable data drops the previous sample as well, and Process then returns 0.
void VosFxPTgStandIn::TakeSample(const DlsNoteData* data)
{
    if (!data || !data->waveFormat || !data->waveSample || !data->sampleData || data->lengthFrames < 1 ||
        data->waveFormat->bitsPerSample != 16)
    {
        m_sample = nullptr;
        m_length = 0;
        return;
    }
    m_sample = static_cast<const int16_t*>(data->sampleData);
    m_length = data->lengthFrames;
    m_sampleRate = static_cast<int32_t>(data->waveFormat->sampleRate);
    m_unityNote = std::clamp<int32_t>(data->waveSample->unityNote, 0, 127);
    m_fineTune = data->waveSample->fineTune;
    const DlsWaveSample& ws = *data->waveSample;
    // A loop is held inside the sample data.
    if (ws.loopCount >= 1 && ws.loopLength > 0 && ws.loopStart < static_cast<uint32_t>(m_length))
    {
        m_loopStart = static_cast<int32_t>(ws.loopStart);
        // Added in 64 bits so that a huge loop length cannot wrap around. With 1000 frames, a loop
        // at 900 of length 200 ends at 1000 and m_wrap becomes 100.
        m_loopEnd = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(ws.loopStart) + ws.loopLength,
                                                           static_cast<uint64_t>(m_length)));
        m_wrap = m_loopEnd - m_loopStart;
        // Loop type 1 loops while the key is held and then runs on towards the end of the sample;
        // other types stay in the loop after release.
        m_stopAtEnd = ws.loopType == 1;
        m_loopUntilFinished = true;
    }
    else
    {
        m_loopStart = 0;
        m_loopEnd = m_wrap = m_length;
        // Without a usable loop the whole sample plays once, and RenderKernel reports the end.
        m_stopAtEnd = true;
        m_loopUntilFinished = false;
    }
}

// Step = (wanted frequency / root frequency) x (sample rate / output rate). With equal rates and
// unity note 60, key 72 gives 2143190 / 1071595, a step of exactly 2.0. When a needed value is
// missing, the old step stays.
void VosFxPTgStandIn::ComputeStep()
{
    if (!m_sample || m_outputRate <= 0 || m_sampleRate <= 0)
        return;
    // Rate ratio and frequency ratio in 64-bit 12.20 (integer hertz ratios would cost over a cent).
    const int64_t rateRatio = (static_cast<int64_t>(m_sampleRate) << 20) / m_outputRate;
    if (m_naturalPitch)
    {
        m_currentStep = ClampInt32(rateRatio);
        return;
    }
    int64_t root = (static_cast<int64_t>(1071595) * TgSemitonesToRatio((m_unityNote - 60) * kOne20)) >> 20;
    // A positive fine tune, in hundredths of a semitone, lowers the root and so raises the playing
    // pitch.
    if (m_fineTune != 0)
        root = (root * TgSemitonesToRatio(m_fineTune * -kOne20 / 100)) >> 20;
    if (root <= 0)
        return;
    const int64_t frequency = m_notePitch ? m_noteFrequency : m_fixedFrequency;
    int64_t ratio = (frequency << 20) / root;
    // One output value stands for a whole block here, so the step has to cover all its frames.
    if (m_controlMode)
        ratio *= std::max(m_format.framesPerBlock, 1);
    m_currentStep = ClampInt32((ratio * rateRatio) >> 20);
}

int32_t VosFxPTgStandIn::SetParameter(int32_t id, int64_t value64)
{
    // Only for plain numbers; the cases that receive a note pointer must read value64, since this
    // cast drops the upper half.
    const auto value = static_cast<int32_t>(value64);
    switch (id)
    {
        case kVosFxParamControlMode:
            m_controlMode = value != 0;
            m_frames = m_controlMode ? 1 : m_format.framesPerBlock;
            break;
        case kParamAccumulate: m_accumulate = value != 0; break;
        case kParamDirectSample:
        {
            const auto* note = reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(value64);
            if (!note || m_format.sampleRate <= 0)
                break;
            m_naturalPitch = note->drum == 1;
            TakeSample(note->noteData);
            ComputeStep();
            break;
        }
        case kVosFxParamNoteOn:
        {
            const auto* note = reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(value64);
            if (!note)
                break;
            m_key = note->key;
            m_velocity = std::clamp(note->velocity, 0, 127);
            int32_t gain = kOne;
            const DlsNoteArticulationInfo* art = note->articulation;
            if (art && art->values[kDlsArtGain] != kDlsValueAbsent)
                gain = art->values[kDlsArtGain];
            // Velocity gain and articulation gain are folded into one factor here, so Process
            // multiplies by m_noteGain only.
            m_noteGain = static_cast<int32_t>((static_cast<int64_t>(VelocityToGain(m_velocity)) * gain) >> 24);
            m_keyHeld = m_active = m_firstBlock = true;
            m_released = false;
            // With the envelope off the waveform runs on across notes without a restart.
            if (m_envelopeMode)
                m_position = m_phase = 0;
            if (note->noteData)
                TakeSample(note->noteData);
            if (m_notePitch)
            {
                const int32_t offset = m_octave * 12 + m_semitone + (note->drum ? 0 : note->voiceTranspose);
                // The fine setting is a linear approximation of cents: 100 gives 244 + 4096 =
                // 4340, and 4340 / 4096 is about 1.0596, one semitone.
                m_noteFrequency = static_cast<int32_t>(
                    (static_cast<int64_t>(TgKeyFrequency(m_key + offset)) * (m_fine * 244 / 100 + 4096)) >> 12);
            }
            ComputeStep();
            // Envelope settings: absent values keep the defaults.
            static const int32_t kIds[10] = {1040, 1042, 1044, 1046, 1048, 1050, 1052, 1054, 1056, 1058};
            static const int32_t kIndex[10] = {kDlsArtEg1Delay,     kDlsArtEg1Attack,       kDlsArtEg1Hold,
                                               kDlsArtEg1Decay,     kDlsArtPostAttackTime,  kDlsArtPostHoldTime,
                                               kDlsArtEg1Release,   kDlsArtAttackLevel,     kDlsArtEg1Sustain,
                                               kDlsArtPostAttackLevel};
            // The three arrays run in parallel: entry 6 sends the release articulation, or 500
            // when absent, to envelope parameter 1052. Keep their order in step.
            static const int32_t kDefault[10] = {0, 10, 10, 50, 0, 0, 500, 100, 70, 70};
            if (m_envelope)
            {
                for (int i = 0; i < 10; ++i)
                {
                    const int32_t v = art ? art->values[kIndex[i]] : kDlsValueAbsent;
                    m_envelope->SetParameter(kIds[i], v == kDlsValueAbsent ? kDefault[i] : v);
                }
                // Triggered after the loop above, so the envelope starts with this note's
                // settings.
                m_envelope->SetParameter(kVosFxParamNoteOn, 0);
            }
            break;
        }
        case kVosFxParamNoteOff:
            // A second note-off finds the key already up and does not reach the envelope again.
            // m_active stays set, so the release can still sound.
            if (m_keyHeld && m_envelope)
                m_envelope->SetParameter(kVosFxParamNoteOff, 0);
            m_keyHeld = false;
            break;
        case kVosFxParamReset:
            if (m_envelope)
            {
                m_envelope->SetParameter(kVosFxParamNoteOff, 0);
                m_envelope->SetParameter(kVosFxParamReset, 0);
            }
            m_keyHeld = m_active = m_firstBlock = false;
            m_released = true;
            m_position = m_phase = 0;
            break;
        case kVosFxParamRelease: ReleaseNote(); break;
        // Each division truncates. 440000 becomes 352000, 563200 and then 1802240, exactly 440 x
        // 4096, while very small values lose precision.
        case kParamFrequency:
            // Thousandths of a hertz to hertz x 4096, as the integer chain does.
            m_fixedFrequency = static_cast<int32_t>(((static_cast<int64_t>(value) * 8 / 10) * 16 / 10) * 32 / 10);
            if (!m_notePitch)
                ComputeStep();
            break;
        case kParamFrequencyInput:
            // Half of the input is added to 1.0: an input of 1.0 gives a factor of 1.5 and -1.0
            // gives 0.5. It holds for one block, after which Process restores 1.0.
            m_pitchMultiplier = ClampInt32(kOne + static_cast<int64_t>(value) / 2);
            m_inputPending = true;
            break;
        case kParamNotePitchMode:
            m_notePitch = value != 0;
            if (!m_notePitch)
                ComputeStep();
            break;
        case kParamEnvelopeMode: m_envelopeMode = value != 0; break;
        case kParamSemitone: m_semitone = value; break;
        case kParamOctave: m_octave = value; break;
        case kParamFine: m_fine = value; break;
        case kParamLevel: m_level = value; break;
        case kParamStartOffset: m_startOffset = value; break;
        case kParamLevelInput:
            m_levelMultiplier = value;
            m_inputPending = true;
            break;
        default: break;
    }
    return 0;
}

void VosFxPTgStandIn::ReleaseNote()
{
    SetParameter(kVosFxParamNoteOff, 0);
    if (m_envelope)
        m_envelope->ReleaseNote();
    m_released = true;
}

intptr_t VosFxPTgStandIn::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoIsControl: return m_controlMode ? 1 : 0;
        case 7:
        case 23: return 1;
        case 515: return m_released ? 1 : 0;
        case 516: return m_keyHeld ? 0 : 1;
        case 519: return m_active ? 1 : 0;
        case 520: return m_keyHeld ? 1 : 0;
        case 1024: return m_key;
        default: return VosFxP::GetInfo(selector);
    }
}

// Adds linearly interpolated samples to the block. Returns 2 when a sample without a loop runs
// out, otherwise 1.
int32_t VosFxPTgStandIn::RenderKernel(int32_t* block, int32_t frames, int32_t step, int32_t gain, int32_t increment)
{
    const int32_t whole = step >> 20;
    // A step of 1.5 splits into whole 1 and fraction 0x800000, so the position advances by 1 and 2
    // in turn.
    const int32_t fraction = (step & 0xFFFFF) << 4;
    int32_t end = (m_stopAtEnd && !m_keyHeld) ? m_length : m_loopEnd;
    if (end < 1)
        return 2;
    int32_t offset = 0;
    if (m_startOffset != 0)
    {
        offset = static_cast<int32_t>((static_cast<int64_t>(m_startOffset >> 12) * end) >> 12) % end;
        // The offset is applied only while this block renders and taken off again below, so it
        // does not build up from block to block. At 0.5 and an end of 128 it is 64 samples.
        m_position = (m_position + offset) % end;
    }
    int32_t result = 1;
    for (int32_t i = 0; i < frames; ++i)
    {
        // At position 0 the left neighbour is the last sample of the loop, which joins the cycle
        // without a break.
        const int32_t previous = m_position > 0 ? m_sample[m_position - 1] : m_sample[m_loopEnd - 1];
        const int32_t next = m_sample[m_position < end ? m_position : end - 1];
        // Multiplying by 512 brings 16-bit samples to 8.24. The difference is cut by 7 bits before
        // meeting the 7-bit phase, because the full product could exceed 32 bits.
        const int32_t value = previous * 512 + ((next * 512 - previous * 512) >> 7) * (m_phase >> 17);
        block[i] += static_cast<int32_t>((static_cast<int64_t>(value) * gain) >> 24);
        gain += increment;
        m_phase += fraction;
        const int64_t advance = whole + (m_phase >> 24);
        m_phase &= 0xFFFFFF;
        int64_t position = m_position + advance;
        // A large step may pass a short loop several times, hence a while loop; the minimum of 1
        // guarantees that it ends.
        while (position >= end)
        {
            if (m_stopAtEnd && !m_loopUntilFinished)
            {
                m_position = end;
                return 2;
            }
            position -= std::max(m_wrap, 1);
        }
        m_position = static_cast<int32_t>(position);
    }
    if (offset != 0)
        m_position = static_cast<int32_t>((static_cast<int64_t>(m_position) + end - offset) % end);
    return result;
}

int32_t VosFxPTgStandIn::Process(int32_t* block, void* blockContext)
{
    if (!block)
        return 0;
    // Comes before the sample test, so a voice without a sample outputs silence. In control mode
    // the result is added to what block[0] already holds.
    if (!m_controlMode && !m_accumulate && m_format.bytesPerBlock > 0)
        std::memset(block, 0, static_cast<size_t>(m_format.bytesPerBlock));
    if (!m_sample || m_length < 1 || m_frames < 1)
        return 0;
    int32_t level = m_level;
    int32_t pitchMultiplier = kOne20;
    // Inputs count for this block alone; without new ones the next block uses the plain level and
    // pitch.
    if (m_inputPending)
    {
        level = static_cast<int32_t>((static_cast<int64_t>(m_levelMultiplier) * m_level) >> 24);
        pitchMultiplier = m_pitchMultiplier >> 4;
        m_inputPending = false;
        m_levelMultiplier = m_pitchMultiplier = kOne;
    }
    const auto* controls = static_cast<const VoiceBlockControls*>(blockContext);
    int32_t gain = 0, increment = 0;
    bool envelopeFinished = false;
    if (m_envelopeMode && !m_controlMode)
    {
        if (!m_active)
            return 2;
        // A missing or zero expression counts as full, not as silence.
        const int32_t expression = controls && controls->expressionGain > 0 ? controls->expressionGain : kOne;
        int32_t startValue = 0;
        // The envelope is read at its current time before being advanced, which gives the two ends
        // of this block's ramp.
        m_envelope->GetValueAt(m_envelope->GetTime(), &startValue);
        m_envelope->Process(nullptr, nullptr);
        const int32_t endValue = static_cast<int32_t>(m_envelope->GetInfo(1037));
        envelopeFinished = m_envelope->GetInfo(1038) != 0;
        // The ramp starts from the previous block's expression and level and ends on the new ones,
        // so changes make no jump. The first block of a note starts with its own expression
        // instead.
        const int64_t start = (((static_cast<int64_t>(startValue) * (m_firstBlock ? expression : m_previousExpression)) >> 24) *
                               m_previousLevel) >> 24;
        const int64_t end = (((static_cast<int64_t>(endValue) * expression) >> 24) * level) >> 24;
        gain = static_cast<int32_t>((start * m_noteGain) >> 24);
        increment = static_cast<int32_t>((((end - start) / m_frames) * m_noteGain) >> 24);
        m_previousExpression = expression;
    }
    else
    {
        if (m_notePitch && !m_controlMode && !m_active)
            return 2;
        gain = m_previousLevel;
        increment = (level - m_previousLevel) / m_frames;
        if (!m_controlMode)
        {
            // Audio without the envelope plays at a quarter of the level: 1.0 becomes 0x400000.
            // Control values keep full scale.
            gain /= 4;
            increment /= 4;
        }
    }
    int32_t step = m_currentStep;
    if (!m_controlMode && controls)
    {
        // The three offsets are pitches, so they are summed first and converted to a ratio once.
        // Only the local step changes, and m_currentStep keeps the note's own pitch.
        const int32_t pitch = controls->vibratoOffset + controls->modulationOffset + controls->bendOffset;
        if (pitch != 0)
            step = ClampInt32((static_cast<int64_t>(step) * TgSemitonesToRatio(pitch)) >> 20);
    }
    step = ClampInt32((static_cast<int64_t>(step) * pitchMultiplier) >> 20);
    const int32_t result = RenderKernel(block, m_frames, step, gain, increment);
    m_previousLevel = level;
    m_firstBlock = false;
    if (m_format.channels == 2 && !m_controlMode)
        for (int32_t i = m_format.framesPerBlock - 1; i >= 0; --i)
            block[2 * i] = block[2 * i + 1] = block[i];
    if (result == 2 || envelopeFinished)
    {
        // Clearing the flag makes later blocks of an enveloped note return 2 at once, until the
        // next note-on.
        m_active = false;
        return 2;
    }
    return 1;
}
