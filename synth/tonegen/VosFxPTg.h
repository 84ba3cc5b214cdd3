#pragma once
// VosFxPTg ("tg", "Tone: Wavetable"): the voice of the DLS synthesizer. Plays
// one note at a time from 8-bit or 16-bit PCM wave data with an optional loop,
// at a pitch from the key, the wave's unity note and fine tune and the
// channel's per-block offsets, shaped by a control envelope it owns; adds its
// 8.24 output into the caller's block. A second note on a sounding voice
// turns the old note into a tail that fades out over one block.
//
// The oscillator, drum-synth and particle generators derive from it and reuse
// its note bookkeeping, pitch and envelope handling.
//
// Threads: every operation runs under the sound lock of VosContext; Process
// and the note parameters on the audio thread. Init and SetFormat allocate
// (the envelope unit); nothing else does.
#include <cstdint>

#include "sound/dsp/DspLoopPlay.h"
#include "synth/fx/VosFxUnit.h"

class VosFxPCEnvelope;

class VosFxPTg : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    // Parameter ids of the unit.
    enum : int32_t
    {
        kParamAccumulate = 13,
        kParamDirectSample = 22,
        kParamPortamento = 1026,
        kParamPortamentoInput = 1027,
        kParamFrequency = 1028,
        kParamFrequencyInput = 1029,
        kParamNotePitchMode = 1030,
        kParamEnvelopeMode = 1031,
        kParamSemitoneOffset = 1033,
        kParamOctaveOffset = 1034,
        kParamFineOffset = 1035,
        kParamDropBank = 1060,
        kParamLevel = 1281,
        kParamStartOffset = 1282,
        kParamLevelInput = 1292,
        kParamDefaultPatch = 1340,
        kParamOverrideBank = 1341,
        kParamOverrideProgram = 1342,
    };
    // GetInfo selectors of the unit.
    enum : int32_t
    {
        kInfoReleased = 515,
        kInfoKeyNotHeld = 516,
        kInfoActive = 519,
        kInfoKeyHeld = 520,
        kInfoKey = 1024,
        kInfoReadPosition = 1036,
    };
    // Answers of Process.
    enum : int32_t
    {
        kProcessNoSample = 0,
        kProcessSounding = 1,
        kProcessFinished = 2,
    };

    VosFxPTg();
    ~VosFxPTg() override;

    // Base Init, then the envelope unit through the factory; false when either fails.
    bool Init(const VosFxInitRecord* record) override;
    // Keeps the format and the output rate, sizes the render, tells the envelope. 0.
    int32_t SetFormat(const VosFxFormat* format) override;
    // Renders one block (blockContext: VoiceBlockControls, null only in
    // control-rate mode): 0 no sample, 1 sounding, 2 finished.
    int32_t Process(int32_t* block, void* blockContext) override;
    // The unit's parameters; always 0.
    int32_t SetParameter(int32_t id, int64_t value) override;
    // The shared ids, the direct sample and the bank to drop.
    bool TakesAddress(int32_t id) override;
    intptr_t GetInfo(int32_t selector) override;
    // Quick release: note off, the envelope ends after the current block.
    void ReleaseNote() override;

    // Frequency of a key in hertz x 4096 (key 60: 1071595); 0 below key 0.
    static int32_t KeyFrequency(int32_t key);

    // Read-outs for tests and the derived generators.
    int32_t GetCurrentStep() const { return m_currentStep; }
    int32_t GetTargetStep() const { return m_targetStep; }
    int32_t GetNoteGain() const { return m_noteGain; }
    const DspLoopPlayState& GetPlayState() const { return m_play; }
    bool IsTailActive() const { return m_tailActive != 0; }

protected:
    // Target and current step from the wave, the note frequency and the rates.
    void ComputeStep();
    // The playing note becomes the one-block tail.
    void MoveToTail();
    // Copies a note's sample data and sets the loop, held inside the data.
    void TakeSample(const DlsNoteData* data);
    void NoteOn(const VOS_FXSYNTH_NOTEINFO* note);
    void NoteOff();
    void Reset();
    void DirectSample(const VOS_FXSYNTH_NOTEINFO* note);
    void DropBank(const void* bank);
    // Adds frames of one play state into block; the kernel's answer.
    static int32_t RenderState(int32_t* block, const void* data, bool sixteenBit, DspLoopPlayState* state);

    // Block format copy.
    int32_t m_sampleRate = 0;
    int32_t m_channels = 0;
    int32_t m_framesPerBlock = 0;
    int32_t m_blockBytes = 0;
    bool m_formatSet = false;

    int32_t m_controlRate = 0;
    int32_t m_notePitchMode = 1;
    int32_t m_envelopeMode = 1;
    uint8_t m_defaultPatch = 1;
    int32_t m_overrideBank = 0;
    int32_t m_overrideProgram = 0;

    // Control inputs for one block (8.24).
    int32_t m_pendingFlag = 0;
    int32_t m_pendingLevel = 0x1000000;
    int32_t m_pendingPitch = 0x1000000;
    int32_t m_pendingPortamento = 0x1000000;

    // The note's sample data (pointers into the bank) and its checked shape.
    DlsNoteData m_noteData;
    const void* m_playData = nullptr;
    const void* m_tailData = nullptr;
    const void* m_playBank = nullptr;
    const void* m_tailBank = nullptr;
    bool m_sixteenBit = true;

    int32_t m_noteFrequency = 0;      // hertz x 4096
    int32_t m_previousFrequency = 0;  // hertz x 4096
    int32_t m_currentStep = 0;        // 12.20 samples per frame
    int32_t m_targetStep = 0;
    int32_t m_portamento = 0x100000;  // 12.20; 0x100000 jumps at once
    int32_t m_portamentoInForce = 0x100000;
    int32_t m_level = 0x1000000;      // 8.24
    int32_t m_levelInForce = 0x1000000;
    int32_t m_previousLevel = 0x1000000;
    int32_t m_startOffset = 0;        // 8.24 fraction of the end
    int32_t m_octaveOffset = 0;
    int32_t m_semitoneOffset = 0;
    int32_t m_fineOffset = 0;

    int32_t m_key = 0;
    int32_t m_velocity = 0;
    int32_t m_noteGain = 0;           // velocity curve x articulation gain, 8.24
    uint8_t m_firstBlock = 0;
    uint8_t m_active = 0;
    int32_t m_previousExpression = 0x1000000;
    int64_t m_vibratoFade = 0;        // frames
    int64_t m_lfoFade = 0;
    int32_t m_articulationGain = 0x1000000;

    VosFxPCEnvelope* m_envelope = nullptr;
    VosFxP* m_envelopeUnit = nullptr;

    DspLoopPlayState m_play{};
    DspLoopPlayState m_tail{};
    bool m_tailSixteenBit = true;

    int32_t m_loopStart = 0;
    int32_t m_loopEnd = 0;
    int32_t m_sampleLength = 0;
    int64_t m_framesSinceNoteOn = 0;
    uint8_t m_keyHeld = 0;
    uint8_t m_released = 1;
    int32_t m_naturalPitch = 0;
    int32_t m_outputRate = 0;
    int32_t m_tailActive = 0;
    int32_t m_accumulate = 0;

    // Records for notes the unit resolves itself (default patch off).
    DlsNoteData m_ownNoteData;
    DlsNoteArticulationInfo m_ownArticulation;
    VOS_FXSYNTH_NOTEINFO m_ownNote;
    DlsSampleDataLookup m_ownLookup;
    DlsSampleDataLookupControllers m_ownModulation;
};
