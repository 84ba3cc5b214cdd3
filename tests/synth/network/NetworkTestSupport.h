#pragma once
// Probe units for network tests: a constant control source, a recording
// audio unit and a constant audio source. They stand in for rows of the unit
// factory for the length of one test (the previous constructors come back
// afterwards), so a network's wiring can be checked value by value.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "synth/fx/VosFxFactory.h"
#include "synth/network/VosFxM.h"
#include "synth/network/VosFxMS.h"

namespace network_test {

constexpr int32_t kUnity = 0x1000000;
constexpr int32_t Fix(double v) { return static_cast<int32_t>(v * 16777216.0); }

// Kind "c/random" during a test: writes its 1024 value as the control value.
class ConstControl : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord*) { return new ConstControl(); }
    int32_t SetParameter(int32_t id, int64_t value) override
    {
        if (id == 1024)
            value_ = static_cast<int32_t>(value);
        return VosFxP::SetParameter(id, value);
    }
    int32_t Process(int32_t* v, void*) override
    {
        *v = value_;
        return 0;
    }
    intptr_t GetInfo(int32_t selector) override { return selector == kVosFxInfoIsControl ? 1 : VosFxP::GetInfo(selector); }
    int32_t value_ = 0;
};

// Kind "distortion" during a test: scales the block by its 1024 value
// (1.0 at first) and keeps the last value of every id it was given.
class Recorder : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord*) { return new Recorder(); }
    int32_t SetParameter(int32_t id, int64_t value) override
    {
        seen[id] = value;
        ++calls[id];
        if (id == 1024)
            gain_ = static_cast<int32_t>(value);
        if (id == kVosFxParamNoteOn && value)
            noteKey = reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(value)->key;
        return VosFxP::SetParameter(id, value);
    }
    int32_t Process(int32_t* block, void*) override
    {
        ++blocks;
        for (int32_t i = 0; i < m_format.samplesPerBlock; ++i)
            block[i] = static_cast<int32_t>((static_cast<int64_t>(block[i]) * gain_) >> 24);
        return 0;
    }
    std::map<int32_t, int64_t> seen;
    std::map<int32_t, int32_t> calls;
    int32_t gain_ = kUnity;
    int32_t blocks = 0;
    int32_t noteKey = -1;
};

// Kind "overdrive" during a test: overwrites the block with its 1024 value
// while a note is on (a tone generator in miniature).
class ConstSource : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord*) { return new ConstSource(); }
    int32_t SetParameter(int32_t id, int64_t value) override
    {
        if (id == 1024)
            value_ = static_cast<int32_t>(value);
        if (id == kVosFxParamNoteOn)
            on_ = true;
        if (id == kVosFxParamNoteOff || id == kVosFxParamReset)
            on_ = false;
        return VosFxP::SetParameter(id, value);
    }
    int32_t Process(int32_t* block, void*) override
    {
        for (int32_t i = 0; i < m_format.samplesPerBlock; ++i)
            block[i] = on_ ? value_ : 0;
        return 0;
    }
    int32_t value_ = 0;
    bool on_ = false;
};

// Swaps the probe constructors in for one test.
class ProbeUnits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Swap("c/random", ConstControl::Construct);
        Swap("distortion", Recorder::Construct);
        Swap("overdrive", ConstSource::Construct);
    }
    void TearDown() override
    {
        for (auto& [id, construct] : saved_)
            VosFxRegisterClass(id.c_str(), construct);
    }
    void Swap(const char* id, VosFxConstructor construct)
    {
        saved_[id] = VosFxGetConstructor(id);
        VosFxRegisterClass(id, construct);
    }

    std::map<std::string, VosFxConstructor> saved_;
};

// The factory's answer for a text under a class identifier.
inline intptr_t MakeFromText(const char* classId, const std::string& text)
{
    VosFxInitRecord record{};
    record.size = sizeof record;
    record.unitText = text.c_str();
    record.unitTextLength = static_cast<int32_t>(text.size());
    return VosFxCreateUnit(classId, &record);
}

struct ReleaseUnit
{
    void operator()(VosFxP* unit) const
    {
        if (unit)
            unit->Release();
    }
};
template <typename T>
using Ptr = std::unique_ptr<T, ReleaseUnit>;

inline Ptr<VosFxM> MakeNetwork(const std::string& text)
{
    const intptr_t made = MakeFromText("quenvar/sylbrin/m/class", text);
    if (VosFxIsError(made) || made == 0)
        return Ptr<VosFxM>();
    return Ptr<VosFxM>(dynamic_cast<VosFxM*>(reinterpret_cast<VosFxP*>(made)));
}

inline Ptr<VosFxMS> MakeSet(const std::string& text)
{
    const intptr_t made = MakeFromText("quenvar/sylbrin/m/s/class", text);
    if (VosFxIsError(made) || made == 0)
        return Ptr<VosFxMS>();
    return Ptr<VosFxMS>(dynamic_cast<VosFxMS*>(reinterpret_cast<VosFxP*>(made)));
}

inline VosFxFormat Format(int32_t rate, int32_t channels, int32_t frames)
{
    return VosFxFormat{sizeof(VosFxFormat), rate, channels, frames, frames * channels, frames * channels * 4};
}

// The unit a record holds, without a reference added.
template <typename T>
T* UnitOf(VosFxM* network, int32_t record)
{
    const intptr_t unit = network->Query(kVosFxMQueryUnit, reinterpret_cast<void*>(static_cast<intptr_t>(record)));
    if (VosFxIsError(unit) || unit == 0)
        return nullptr;
    VosFxP* p = reinterpret_cast<VosFxP*>(unit);
    p->Release();  // the query added one
    return dynamic_cast<T*>(p);
}

// The built-in drum voice: two drum-synth generators mixed by a junction.
inline const char* DrumNetworkText()
{
    return "<fxm><unit t=\"tg/dsynth\" p=\"1281=.6;\"/>"
           "<unit t=\"tg/dsynth\" p=\"1281=.2;1344=1;\"/>"
           "<unit t=\"j\" i=\"1,.299;2,.165\"/></fxm>";
}

} // namespace network_test
