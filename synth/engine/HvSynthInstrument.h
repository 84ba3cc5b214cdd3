#pragma once
// One line (MIDI channel) of the synthesizer engine: the patch and the DLS
// instrument it resolves to, controllers, registered parameters, pitch bend,
// the sustain pedal and the channel's voices from the engine's note pool.
// Once per 10 ms tick it runs its voices, applies vibrato, bend, volume and
// pan, mixes into the engine's output and feeds the reverb and chorus buses.
//
// Threads: the audio thread inside HvSynthEngine::Render, or under the sound
// lock; no lock of its own. Nothing here allocates after Init.
#include <cstdint>

#include "synth/engine/HvSynthDlsNotePool.h"
#include "synth/fx/VosFxUnit.h"

class HvSynthEngine;
class VosFxP;
class VosFxMS;
class VosMomDls;
class VosMomRSoftDls1Mixer;

// Buffers and buses the engine shares with every line for one tick.
struct HvSynthTickShared
{
    int32_t* monoScratch = nullptr;    // frames per tick
    int32_t* stereoScratch = nullptr;  // 2 x frames per tick, two channels only
    VosMomRSoftDls1Mixer* reverb = nullptr;
    VosMomRSoftDls1Mixer* chorus = nullptr;
};

// Pan tables: left[p] = cos(p pi/254)/cos(64 pi/254), right[p] = sin(..)/sin(..), 8.24.
const int32_t* HvSynthPanLeft();
const int32_t* HvSynthPanRight();

class HvSynthInstrument : public IHvSynthVoiceOwner
{
public:
    HvSynthInstrument(HvSynthEngine* engine, int32_t line, int32_t sampleRate, int32_t channels,
                      int32_t framesPerTick, VosMomDls* bank, int32_t reducedBankMode, HvSynthDlsNotePool* pool,
                      int32_t voiceArraySize, const HvSynthTickShared* shared);
    ~HvSynthInstrument() override;
    HvSynthInstrument(const HvSynthInstrument&) = delete;
    HvSynthInstrument& operator=(const HvSynthInstrument&) = delete;

    // Allocates the voice list and resolves the line's first patch (a drum
    // kit on line 9). 0 or -998.
    int32_t Init();
    // 1 when the message was taken; 0 for kinds and controllers not handled.
    uint8_t HandleChannelMessage(int32_t status, int32_t data1, int32_t data2);
    uint8_t NoteOn(int32_t key, int32_t velocity);
    uint8_t NoteOff(int32_t key);
    void AllNotesOff();
    void AllSoundOff();
    void ResetControllers();
    void ReleaseSustainedNotes();
    // One tick: n frames at position, the rest of the tick into accumulation.
    // Answers the chorus send level.
    int32_t Render(int32_t* position, int32_t* accumulation, int32_t n, bool reverbOn, bool chorusOn);

    bool ResolveProgram();
    void SetDrum(int32_t drum);
    void RefreshVoiceList();
    void DropBank(VosMomDls* bank);
    bool IsDrum() const { return m_patch.drum != 0; }
    bool IsActive() const { return m_active != 0; }
    void SetMute(bool on) { m_mute = on ? 1 : 0; }
    void SetPanOn(bool on) { m_panOn = on ? 1 : 0; }
    void SetSendsOn(bool on) { m_reverbSendOn = m_chorusSendOn = on ? 1 : 0; }
    void SetSpMidiMuted(bool on) { m_spMidiMuted = on ? 1 : 0; }
    void SetMipPriority(int32_t priority) { m_mipPriority = priority; }
    void SetMipVoices(int32_t voices) { m_mipVoices = voices; }
    void SetMipCumulative(int32_t voices) { m_mipCumulative = voices; }
    // The engine's copies of the line's units (formats already given). With
    // either, the tick is mixed through them.
    void SetLineUnits(VosFxP* borrowed, VosFxP* network)
    {
        m_lineUnit = borrowed;
        m_lineNetwork = network;
    }
    // With a set, notes go to it instead of the note pool; the line's pool
    // voices are freed when a set takes over.
    void SetVoiceNetwork(VosFxMS* set);

    // IHvSynthVoiceOwner
    int32_t GetMipVoiceAllotment() const override { return m_mipVoices; }
    int32_t GetMipPriority() const override { return m_mipPriority; }
    void VoiceTakenBack() override { m_refreshNeeded = 1; }

    // Read by tests and the engine.
    int32_t GetLine() const { return m_line; }
    const DlsPatchId& GetPatch() const { return m_patch; }
    const DlsSampleDataLookup& GetLookup() const { return m_lookup; }
    int32_t GetVolumeGain() const { return m_volumeGain; }
    int32_t GetExpressionGain() const { return m_expressionGain; }
    int32_t GetPan() const { return m_pan; }
    int32_t GetPanOffset() const { return m_panOffset; }
    int32_t GetLeftGain() const { return m_leftGain; }
    int32_t GetRightGain() const { return m_rightGain; }
    int32_t GetSustain() const { return m_sustain; }
    bool IsSustained(int32_t key) const { return key >= 0 && key < 128 && m_sustained[key] != 0; }
    int32_t GetBendRange() const { return m_bendRange; }
    int32_t GetBendValue() const { return m_bendValue; }
    int32_t GetBendActive() const { return m_bendActive; }
    int32_t GetModulationWheel() const { return m_modulationWheel; }
    int32_t GetReverbSend() const { return m_reverbSend; }
    int32_t GetChorusSend() const { return m_chorusSend; }
    // The levels (0-127) the reverb and chorus buses get: the controller's,
    // or with articulation sends the last note's fixed part plus its share of
    // the controller.
    int32_t ReverbLevel() const;
    int32_t ChorusLevel() const;
    int32_t GetVoiceCount() const { return m_voiceCount; }
    int64_t GetNoteCounter() const { return m_noteCounter; }
    int32_t GetSpMidiMuted() const { return m_spMidiMuted; }
    int32_t GetMute() const { return m_mute; }
    int32_t GetMipCumulative() const { return m_mipCumulative; }
    int32_t GetMipVoices() const { return m_mipVoices; }
    // The bend offset of this tick, semitones in 12.20.
    int32_t BendOffset() const;
    VosFxP* GetFilter() const { return m_filter; }
    int32_t GetBrightnessFactor() const { return m_brightness; }
    // The cutoff (Hz) and Q x 1000 last handed to the filter; 0 before.
    int32_t GetFilterCutoff() const { return m_filterCutoff; }
    int32_t GetFilterQ() const { return m_filterQ; }

private:
    void ApplyRpn();
    void CreateFilter();
    void ControllerFilter(int32_t controller, int32_t value);
    void SetFilter(int32_t id, int32_t value);
    void Mix(int32_t* position, int32_t* accumulation, int32_t n, bool reverb, bool chorus);
    // Volume and pan applied to the whole tick in a scratch; its samples.
    int32_t* ScaleTick(int32_t* samples);
    void AddAndSend(const int32_t* tick, int32_t samples, int32_t* position, int32_t* accumulation, int32_t n,
                    bool reverb, bool chorus);

    const int32_t* m_gainTable = nullptr;
    HvSynthEngine* m_engine = nullptr;
    VosMomDls* m_bank = nullptr;
    HvSynthDlsNotePool* m_pool = nullptr;
    const HvSynthTickShared* m_shared = nullptr;
    DlsSampleDataLookup m_lookup;
    DlsSampleDataLookupControllers m_modulation;
    int32_t m_voiceCount = 0;
    VosFxP** m_voices = nullptr;
    uint8_t m_refreshNeeded = 0;
    int64_t m_noteCounter = 0;
    int32_t m_line = 0;
    DlsPatchId m_patch;
    int32_t m_sampleRate = 0;
    int32_t m_channels = 0;
    int32_t m_framesPerTick = 0;
    int32_t m_volumeGain = 0x1000000;
    int32_t m_sustain = 0;
    int32_t m_lastKey = -1;
    uint8_t m_sustained[128] = {};
    int32_t m_leftGain = 0x1000000;
    int32_t m_rightGain = 0x1000000;
    int32_t m_voiceArraySize = 0;
    int32_t m_pan = 64;
    int32_t m_panOffset = 0;
    int32_t m_modulationWheel = 0;
    uint8_t m_dataEntryMsb = 0;
    uint8_t m_dataEntryLsb = 0;
    uint8_t m_parameterLsb = 0;
    uint8_t m_parameterMsb = 0;
    uint8_t m_nrpnSelected = 0;
    uint8_t m_rpnSelected = 0;
    int32_t m_reverbSend = 40;
    int32_t m_chorusSend = 0;
    DlsNoteSends m_noteSends;
    int32_t m_spMidiMuted = 0;
    int32_t m_mipPriority = 0;
    int32_t m_mipVoices = 0;
    int32_t m_mipCumulative = 0;
    int32_t m_reducedBankMode = 0;
    int32_t m_expressionGain = 0x1000000;
    int32_t m_bendRange = 200;
    int32_t m_bendActive = 0;
    int32_t m_bendValue = 0;
    uint8_t m_panOn = 1;
    uint8_t m_chorusSendOn = 1;
    uint8_t m_reverbSendOn = 1;
    int32_t m_previousKey = -1;
    int32_t m_active = 0;
    uint8_t m_force = 0;
    int32_t m_mute = 0;
    uint8_t m_filterFromNote = 0;
    uint8_t m_filterFromControllers = 0;
    VosFxP* m_filter = nullptr;
    int32_t m_articulationCutoff = -201;
    int32_t m_brightness = 0x100000;
    int32_t m_filterCutoff = 0;
    int32_t m_filterQ = 0;
    int32_t m_tickLeft = 0;            // gains of the last tick, 8.24
    int32_t m_tickRight = 0;
    uint8_t m_tickGainsSet = 0;
    VosFxP* m_lineUnit = nullptr;     // borrowed, not owned
    VosFxP* m_lineNetwork = nullptr;  // the engine's
    VosFxMS* m_lineSet = nullptr;     // the engine's
};
