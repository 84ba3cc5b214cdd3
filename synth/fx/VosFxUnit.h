#pragma once
// What every effect unit, control unit and tone generator builds on: the node
// base VosFxP (declared with the sound system, sound/graph/VosFxP.h, because its
// stream nodes derive from it too), the note records the synthesizer hands to
// its voices, and the control-input table units publish for editors.
//
// A unit: clears its state in its constructor, calls VosFxP::Init first in its
// own Init, sizes its buffers in SetFormat (never in Process), answers its
// display name and layout through GetInfo 21 and 2 (see VosFxFindClass), and
// in Process runs the dry/wet protocol:
//     const int32_t r = BeginWetDry(block);
//     if (r == 0) return 0;          // the block already holds the output
//     ...process block in place...   // it holds the input x wet level
//     if (r == 2) EndWetDry(block);  // adds input x dry level
//     return 0;
// Records here are plain data with no locking: they belong to the thread that
// drives the voice (the audio thread while a graph plays).
#include <cstdint>
#include <cstring>

#include "sound/graph/VosFxP.h"
#include "sound/VosFxServices.h"

class HvSynthEngine;
class DlsInstrument;
class VosMomDls;
struct DlsWaveFormat;
struct DlsWaveSample;

// Absent articulation value in note records, synth documents and note resolution.
constexpr int32_t kDlsValueAbsent = -201;

// Sample data of the region that sounds; filled by the DLS region lookup.
struct DlsNoteData
{
    int32_t size = sizeof(DlsNoteData);
    const DlsWaveFormat* waveFormat = nullptr;
    const DlsWaveSample* waveSample = nullptr;  // the effective wave-sample record
    const void* sampleData = nullptr;
    int32_t lengthFrames = 0;

    // Size set, every other field zero.
    void Reset() { *this = DlsNoteData(); }
    // Every field after the size.
    void CopyFrom(const DlsNoteData& other)
    {
        waveFormat = other.waveFormat;
        waveSample = other.waveSample;
        sampleData = other.sampleData;
        lengthFrames = other.lengthFrames;
    }
};

// Indices of the 28 articulation values; kDlsValueAbsent marks a value the
// articulation does not give. Units: ms, percent, thousandths of a hertz or
// of a cent, as named.
enum DlsArticulationIndex : int32_t
{
    kDlsArtGain = 0,            // 8.24
    kDlsArtEg1Delay,            // ms
    kDlsArtEg1Attack,
    kDlsArtEg1Hold,
    kDlsArtEg1Decay,
    kDlsArtEg1Release,
    kDlsArtEg1Sustain,          // percent
    kDlsArtEg2Delay,            // ms
    kDlsArtEg2Attack,
    kDlsArtEg2Hold,
    kDlsArtEg2Decay,
    kDlsArtEg2Release,
    kDlsArtEg2Sustain,          // percent
    kDlsArtVibratoFrequency,    // thousandths of a hertz
    kDlsArtVibratoDelay,        // ms
    kDlsArtVibratoPitch,        // thousandths of a cent
    kDlsArtVibratoPitchByWheel, // thousandths of a cent
    kDlsArtModLfoFrequency,     // thousandths of a hertz
    kDlsArtModLfoDelay,         // ms
    kDlsArtModLfoPitch,         // thousandths of a cent
    kDlsArtModLfoPitchByWheel,  // thousandths of a cent
    kDlsArtFilterCutoff,        // hertz
    kDlsArtFilterResonance,     // decibels
    kDlsArtPan,                 // percent, -50 left .. 50 right
    kDlsArtAttackLevel,         // percent; not written by the region lookup
    kDlsArtPostAttackLevel,     // percent
    kDlsArtPostAttackTime,      // ms
    kDlsArtPostHoldTime,        // ms
    kDlsArtCount                // 28
};

struct DlsNoteArticulationInfo
{
    int32_t size = sizeof(DlsNoteArticulationInfo);
    int32_t values[kDlsArtCount] = {};

    // Size set, the 28 values zero.
    void Reset() { *this = DlsNoteArticulationInfo(); }
};

// Effect sends of the region that sounds, in tenths of a percent: a fixed
// part and the part a full controller (91 reverb, 93 chorus) adds. The
// defaults are the default connections': nothing fixed, all by the controller.
struct DlsNoteSends
{
    int32_t reverb = 0;
    int32_t reverbByController = 1000;
    int32_t chorus = 0;
    int32_t chorusByController = 1000;
};

// Program, bank and drum flag of a channel, with the pending bank select.
struct DlsPatchId
{
    uint8_t program = 0;
    uint8_t bankMsb = 0;
    uint8_t bankLsb = 0;
    uint8_t drum = 0;
    uint8_t pendingBankSelect = 0;  // the last controller 0 value
    int32_t pendingBankLsb = -1;    // the last controller 32 value; -1 none since controller 0
    int32_t defaultDrum = 0;        // the drum flag the line was reset with

    // Writes the patch, then the working copies: pending bank select = bank
    // MSB, pending LSB = bank LSB, default drum = drum.
    void Set(uint8_t newProgram, uint8_t newBankMsb, uint8_t newBankLsb, uint8_t newDrum)
    {
        program = newProgram;
        bankMsb = newBankMsb;
        bankLsb = newBankLsb;
        drum = newDrum;
        pendingBankSelect = newBankMsb;
        pendingBankLsb = newBankLsb;
        defaultDrum = newDrum;
    }
    // Controller 32.
    void SetBankLsb(int32_t value) { pendingBankLsb = value & 0xFF; }
    // Controller 0: a bank select alone later selects bank LSB = value, MSB 0.
    void SetBankMsb(int32_t value)
    {
        pendingBankSelect = static_cast<uint8_t>(value);
        pendingBankLsb = -1;
    }
    // Program change: takes the pending bank select.
    void SetProgram(int32_t value)
    {
        program = static_cast<uint8_t>(value);
        if (pendingBankLsb == -1)
        {
            bankMsb = 0;
            bankLsb = pendingBankSelect;
        }
        else
        {
            bankMsb = pendingBankSelect;
            bankLsb = static_cast<uint8_t>(pendingBankLsb);
        }
        drum = static_cast<uint8_t>(defaultDrum);
    }
    void Reset(int32_t drumFlag)
    {
        program = bankMsb = bankLsb = pendingBankSelect = 0;
        pendingBankLsb = -1;
        drum = static_cast<uint8_t>(drumFlag);
        defaultDrum = drumFlag;
    }
};

// Note-on record a channel hands to a tone generator (parameters 512 and
// 513; for note off only the key matters).
struct VOS_FXSYNTH_NOTEINFO
{
    int32_t size = sizeof(VOS_FXSYNTH_NOTEINFO);
    HvSynthEngine* engine = nullptr;  // the engine that prepared the note
    int32_t key = 0;
    int32_t glideFromKey = 0;         // -1 for none
    int32_t velocity = 0;
    DlsNoteData* noteData = nullptr;
    DlsNoteArticulationInfo* articulation = nullptr;
    uint8_t drum = 0;
    int32_t voiceTranspose = 0;       // semitones
    VosMomDls* bank = nullptr;        // the bank module that supplied the instrument

    // Size set; key, glide-from key and velocity zero; pointers and flags cleared.
    void Reset() { *this = VOS_FXSYNTH_NOTEINFO(); }
    // Every value field after the size.
    void CopyFrom(const VOS_FXSYNTH_NOTEINFO& other)
    {
        engine = other.engine;
        key = other.key;
        glideFromKey = other.glideFromKey;
        velocity = other.velocity;
        noteData = other.noteData;
        articulation = other.articulation;
        drum = other.drum;
        voiceTranspose = other.voiceTranspose;
        bank = other.bank;
    }
};

// Program lookup record of a synthesizer channel.
struct DlsSampleDataLookup
{
    DlsPatchId patch;
    int32_t foundInAssignment = 0;  // 1 when a registered bank assignment supplied it
    int32_t playable = 1;           // 0 turns the channel's note-ons off
    DlsInstrument* instrument = nullptr;
    VosMomDls* bank = nullptr;
};

// Modulation state of a synthesizer channel: vibrato and LFO depth, wheel
// depth, frequency, increment and phase (HvSynthModulationIndex).
struct DlsSampleDataLookupControllers
{
    int32_t values[10] = {};
};

// Per-block record a channel passes to a tone generator's Process. May be
// null only in control-rate mode.
struct VoiceBlockControls
{
    int32_t size = sizeof(VoiceBlockControls);
    int32_t vibratoOffset = 0;     // semitones, 12.20
    int32_t modulationOffset = 0;  // semitones, 12.20
    int32_t bendOffset = 0;        // semitones, 12.20
    int32_t expressionGain = 0;    // 8.24
    int32_t reserved[3] = {};
};

// One entry of a unit's control-input table (GetInfo 5).
struct VosFxControlInput
{
    int32_t parameterId;  // the unit's own parameter it describes (1024 ...)
    int32_t controlId;    // the id a controller connection drives (1025 ...)
    const char* name;     // shown by editors: "Scale", "Pan", "Attack" ...
    int32_t kind;         // 1: the values are 8.24 reals; 0: plain integers
    int32_t lowest;
    int32_t span;         // highest = lowest + span
    int32_t initial;      // initial value for editors
};

struct VosFxControlInputTable
{
    int32_t count;
    int32_t entrySize;  // sizeof(VosFxControlInput)
    const VosFxControlInput* entries;
};
