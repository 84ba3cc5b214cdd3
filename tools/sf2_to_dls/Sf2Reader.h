#pragma once
// A small SoundFont 2 reader for the bank converter: the sample pool, the
// sample headers and, per preset, the zones with their generators combined
// the way SoundFont 2 combines them (instrument values absolute over the
// instrument's global zone and the defaults, preset values added on top).
// Every index and count is checked against the file; damaged input gives an
// error text, never a read past the data.
#include <cstdint>
#include <string>
#include <vector>

namespace sf2 {

enum Generator : int
{
    kStartAddrsOffset = 0, kEndAddrsOffset = 1, kStartloopAddrsOffset = 2, kEndloopAddrsOffset = 3,
    kStartAddrsCoarseOffset = 4, kModLfoToPitch = 5, kVibLfoToPitch = 6, kModEnvToPitch = 7,
    kInitialFilterFc = 8, kInitialFilterQ = 9, kModLfoToFilterFc = 10, kModEnvToFilterFc = 11,
    kEndAddrsCoarseOffset = 12, kModLfoToVolume = 13, kChorusEffectsSend = 15, kReverbEffectsSend = 16,
    kPan = 17, kDelayModLfo = 21, kFreqModLfo = 22, kDelayVibLfo = 23, kFreqVibLfo = 24,
    kDelayModEnv = 25, kAttackModEnv = 26, kHoldModEnv = 27, kDecayModEnv = 28, kSustainModEnv = 29,
    kReleaseModEnv = 30, kKeynumToModEnvHold = 31, kKeynumToModEnvDecay = 32, kDelayVolEnv = 33,
    kAttackVolEnv = 34, kHoldVolEnv = 35, kDecayVolEnv = 36, kSustainVolEnv = 37, kReleaseVolEnv = 38,
    kKeynumToVolEnvHold = 39, kKeynumToVolEnvDecay = 40, kInstrument = 41, kKeyRange = 43, kVelRange = 44,
    kStartloopAddrsCoarseOffset = 45, kKeynum = 46, kVelocity = 47, kInitialAttenuation = 48,
    kEndloopAddrsCoarseOffset = 50, kCoarseTune = 51, kFineTune = 52, kSampleId = 53, kSampleModes = 54,
    kScaleTuning = 56, kExclusiveClass = 57, kOverridingRootKey = 58, kGeneratorCount = 61
};

struct SampleHeader
{
    std::string name;
    uint32_t start, end, startLoop, endLoop, sampleRate;
    uint8_t originalPitch;
    int8_t pitchCorrection;
    uint16_t sampleLink, sampleType;
};

// One sounding zone of a preset: a sample with the combined generator values.
struct Zone
{
    int keyLow, keyHigh, velLow, velHigh;
    int sample;                  // index into File::samples
    int gen[kGeneratorCount];    // combined; ranges are in the four fields above
};

struct Preset
{
    std::string name;
    int program, bank;
    std::vector<Zone> zones;
};

struct File
{
    std::vector<int16_t> samples16;  // the whole "smpl" pool
    std::vector<SampleHeader> samples;
    std::vector<Preset> presets;
};

// Reads a whole SoundFont held in memory; false with error set when damaged.
bool Read(const uint8_t* data, size_t size, File* out, std::string* error);

}  // namespace sf2
