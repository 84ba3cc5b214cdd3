// What the delay, equaliser, compressor, distortion, overdrive and fast
// reverb share: the factory names them, hostile parameter texts leave each of
// them working, and an impulse and a sine die away in a long silence tail
// whose values are exactly zero or normal numbers (the units work in integers
// throughout, so no denormal can arise).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "composer/runtime/KxTempoSync.h"
#include "sound/VosContext.h"
#include "synth/units/VosFxPCompressor.h"
#include "synth/units/VosFxPDelay.h"
#include "synth/units/VosFxPDistortion.h"
#include "synth/units/VosFxPEqualiser.h"
#include "synth/units/VosFxPFastReverb.h"
#include "synth/units/VosFxPOverdrive.h"
#include "UnitTestSupport.h"

namespace effect_units_test
{

using namespace unit_test;

namespace {

struct UnitKind
{
    const char* id;
    std::vector<int32_t> parameters;  // every id the unit reads, dry and wet included
    const char* defaults;             // a text that puts every parameter back
    double tailLimit;                 // largest magnitude left after the tail
};

const UnitKind kUnits[] = {
    {"delay",
     {0, 1, 514, 1024, 1025, 1026, 1027, 1028, 1029, 1040, 1041, 1042, 1043, 1044, 1045, 1046},
     "1046=0;1024=4;1025=6;1026=1.;1027=.6;1028=.25;1029=.5;0=0.;1=1.", 1e-5},
    {"equaliser",
     {0, 1, 1024, 1025, 1026, 1027, 1028, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058, 1059},
     "1024=1;1026=.03125;1027=0.;1028=1;1050=0.;1051=0.;1052=0.;1053=0.;1054=0.;1055=3.;1056=0.;1057=0.;"
     "1058=0.;1059=0.",
     2e-3},
    {"compressor",
     {0, 1, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031},
     "1024=0;1025=.001;1026=.1;1027=2.;1028=-10.;1029=-3.;1030=0.;1031=0.", 0.0},
    {"distortion", {0, 1, 1024, 1025, 1026, 1027, 1028, 1029}, "1024=.2;1025=.8;1026=.7;0=0.;1=1.", 0.0},
    {"overdrive", {0, 1, 1024, 1027}, "1024=50.;0=0.;1=1.", 0.0},
    {"fastreverb", {0, 1, 514, 1024, 1026, 1027, 1040, 1041}, "1024=2;1027=.6;0=0.;1=1.", 1e-5},
};

// Values that documents and MIDI markers could carry.
const char* const kHostileValues[] = {
    "2147483647", "-2147483648", "99999999999999", "-99999999999999", "127.99", "-128.", "1e999", "-1e999",
    "0",          "0.",          "-1",             "-.0000001",       "abc",    "",      "nan",   "inf",
    ".",          "-",           "1e-999",         "3.4028235e38",
};

class EffectUnits : public ::testing::Test
{
protected:
    EffectUnits() { sound.Init(&app); }

    UnitPtr<VosFxP> Create(const char* id, int32_t channels, int32_t frames)
    {
        VosFxInitRecord record{};
        record.size = sizeof record;
        record.context = &sound;
        const intptr_t result = VosFxCreateUnit(id, &record);
        EXPECT_FALSE(VosFxIsError(result)) << id;
        if (VosFxIsError(result) || result == 0)
            return UnitPtr<VosFxP>();
        UnitPtr<VosFxP> unit(reinterpret_cast<VosFxP*>(result));
        const VosFxFormat format = Format(44100, channels, frames);
        EXPECT_EQ(0, unit->SetFormat(&format)) << id;
        return unit;
    }

    // Runs blocks of a 440 Hz sine (after an impulse in the first block) and
    // answers the largest magnitude of the output; every result must be 0.
    static double RunSine(VosFxP* unit, int32_t channels, int32_t frames, int32_t blocks, double amplitude)
    {
        double peak = 0;
        for (int32_t b = 0; b < blocks; ++b)
        {
            std::vector<int32_t> block(static_cast<size_t>(frames * channels));
            for (int32_t i = 0; i < frames; ++i)
                for (int32_t c = 0; c < channels; ++c)
                    block[i * channels + c] =
                        Fix(amplitude * std::sin(2 * M_PI * 440.0 * (b * frames + i) / 44100 + c));
            if (b == 0)
                block[0] = kUnity;
            EXPECT_EQ(0, unit->Process(block.data(), nullptr));
            for (int32_t s : block)
                peak = std::max(peak, std::fabs(s / 16777216.0));
        }
        return peak;
    }

    KxContext app{"Gemvane", false};
    VosContext sound;
    KxTempoSync tempo{&app};
};

} // namespace

TEST_F(EffectUnits, FactoryNamesEachUnit)
{
    struct Case
    {
        const char* id;
        const char* name;
        const char* layout;
    };
    const Case cases[] = {
        {"delay", "Delay", "quenvar/sylbrin/p/delay/gui2"},
        {"DELAY", "Delay", "quenvar/sylbrin/p/delay/gui2"},
        {"equaliser", "Equaliser", "quenvar/sylbrin/p/equaliser/gui2"},
        {"mom", "Equaliser", "quenvar/sylbrin/p/equaliser/gui2"},
        {"compressor", "Compressor", "quenvar/sylbrin/p/compressor/gui2"},
        {"distortion", "Distortion", "quenvar/sylbrin/p/distortion/gui2"},
        {"overdrive", "Overdrive", "quenvar/sylbrin/p/overdrive/gui2"},
        {"fastreverb", "Reverb (Fast)", "quenvar/sylbrin/p/fastreverb/gui2"},
        {"Com/Orla_Group/FastReverb", "Reverb (Fast)", "quenvar/sylbrin/p/fastreverb/gui2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        UnitPtr<VosFxP> unit = Create(c.id, 2, 64);
        ASSERT_TRUE(unit);
        EXPECT_STREQ(c.name, unit->GetDisplayName());
        EXPECT_STREQ(c.layout, reinterpret_cast<const char*>(unit->GetInfo(kVosFxInfoLayout)));
        VosFxInitRecord probe{};
        probe.size = sizeof probe;
        probe.probeOnly = 1;
        EXPECT_EQ(0, VosFxCreateUnit(c.id, &probe));
    }
    EXPECT_EQ(-999, VosFxCreateUnit("delay ", nullptr));
}

// Every parameter of a unit set to one hostile value, then blocks of sound,
// then the defaults again: each result is 0, and the unit afterwards sounds
// within a sane range.
TEST_F(EffectUnits, HostileParameterTextsLeaveEveryUnitWorking)
{
    for (const UnitKind& kind : kUnits)
    {
        for (int32_t channels = 1; channels <= 2; ++channels)
        {
            UnitPtr<VosFxP> unit = Create(kind.id, channels, 128);
            ASSERT_TRUE(unit);
            for (const char* value : kHostileValues)
            {
                std::string text = "p=";
                for (int32_t id : kind.parameters)
                    text += std::to_string(id) + "=" + value + ";";
                SCOPED_TRACE(::testing::Message() << kind.id << " x" << channels << ": " << text);
                tempo.Publish(0, value[0] == '-' ? -5 : 0);
                EXPECT_EQ(0, unit->SetParametersText(text.c_str()));
                RunSine(unit.get(), channels, 128, 8, 0.5);

                tempo.Publish(0, 120);
                unit->SetParametersText(kind.defaults);
                unit->SetParameter(kVosFxParamReset, 0);
                const double peak = RunSine(unit.get(), channels, 128, 40, 0.5);
                EXPECT_GT(peak, 0.01);
                EXPECT_LT(peak, 4.0);
            }
        }
    }
}

// Texts that are not parameter texts at all.
TEST_F(EffectUnits, MalformedTextsChangeNothingHarmful)
{
    const char* texts[] = {"", "p=", "=====", ";;;;", "1024", ";1024=;", "p=1024=;1025", "1024=1=2=3;;",
                           "\x01\x02\xff", "1024=1;1024=2;1024=3;1024=4;1024=5;1024=6;1024=7;1024=8"};
    for (const UnitKind& kind : kUnits)
    {
        UnitPtr<VosFxP> unit = Create(kind.id, 2, 64);
        ASSERT_TRUE(unit);
        for (const char* text : texts)
        {
            SCOPED_TRACE(::testing::Message() << kind.id << ": " << text);
            EXPECT_EQ(0, unit->SetParametersText(text));
            RunSine(unit.get(), 2, 64, 4, 0.5);
        }
    }
}

// An impulse and a second of sine, then twenty seconds of silence: every
// value of the tail is exactly zero or a normal number, and what is left at
// the end is below the unit's limit (the units without memory are silent at
// once).
TEST_F(EffectUnits, SilenceTailsDieAwayWithoutDenormals)
{
    const int32_t frames = 441;
    for (const UnitKind& kind : kUnits)
    {
        for (int32_t channels = 1; channels <= 2; ++channels)
        {
            SCOPED_TRACE(::testing::Message() << kind.id << " x" << channels);
            UnitPtr<VosFxP> unit = Create(kind.id, channels, frames);
            ASSERT_TRUE(unit);
            unit->SetParametersText(kind.defaults);
            RunSine(unit.get(), channels, frames, 100, 0.7);
            double last = 0;
            int32_t oddValues = 0;
            const int32_t blocks = 20 * 100;
            for (int32_t b = 0; b < blocks; ++b)
            {
                std::vector<int32_t> block(static_cast<size_t>(frames * channels), 0);
                ASSERT_EQ(0, unit->Process(block.data(), nullptr));
                for (int32_t s : block)
                {
                    const float value = static_cast<float>(s) / 16777216.0f;
                    const int kind = std::fpclassify(value);
                    if (kind != FP_ZERO && kind != FP_NORMAL)
                        ++oddValues;
                    if (b >= blocks - 100)
                        last = std::max(last, std::fabs(static_cast<double>(value)));
                }
            }
            EXPECT_EQ(0, oddValues);
            EXPECT_LE(last, kind.tailLimit);
        }
    }
}

}  // namespace effect_units_test
