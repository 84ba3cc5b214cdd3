// Parameter texts come with shared content: every generator takes extreme
// values for any of its parameters and control inputs and still renders
// (the sanitizer builds catch overflow and out-of-bounds reads here).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../units/UnitTestSupport.h"
#include "ToneTestSupport.h"

namespace hostile_parameters_test
{

using namespace unit_test;
using namespace tone_test;

namespace {

struct Range
{
    const char* classId;
    int32_t firstId, lastId;
};

// The oscillator passes the wavetable voice's own ids (1026..1035, 1060,
// 1340..1342) to it; those belong to the voice's tests.
bool IsVoiceId(const std::string& classId, int32_t id)
{
    const bool oscillator = classId == "tg/osc" || classId == "c/lfo";
    return oscillator && ((id >= 1026 && id <= 1039) || id == 1060 || (id >= 1340 && id <= 1342));
}

TEST(HostileParameters, ExtremeValuesRenderBoundedWork)
{
    const Range ranges[] = {
        {"tg/osc", 1026, 1347}, {"c/lfo", 1026, 1347}, {"tg/dsynth", 1280, 1345}, {"tg/particle", 1280, 1301}};
    const int32_t values[] = {INT32_MIN, -0x1000000, -1, 0, 1, 0x1000000, 0x64000000, INT32_MAX};
    for (const auto& r : ranges)
    {
        for (int32_t value : values)
        {
            auto unit = Make<VosFxP>(r.classId);
            ASSERT_TRUE(unit) << r.classId;
            const VosFxFormat f = Format(44100, 2, 64);
            unit->SetFormat(&f);
            for (int32_t id = r.firstId; id <= r.lastId; ++id)
            {
                if (IsVoiceId(r.classId, id) || (id == 1280 && IsVoiceId(r.classId, 1026)))
                    continue;  // the waveform is chosen below
                unit->SetParameter(id, value);
            }
            for (int32_t waveform : {0, 3, 5, 6})
            {
                if (std::string(r.classId) == "tg/osc" || std::string(r.classId) == "c/lfo")
                    unit->SetParameter(1280, waveform);
                NoteOn(*unit, value < 0 ? 0 : 127, 127);
                const auto out = Render(*unit, 4);
                EXPECT_EQ(4u * 128u, out.size());
            }
        }
    }
}

TEST(HostileParameters, ParameterTextsWithHugeNumbers)
{
    const char* texts[] = {
        "1280=99999999999;1281=-99999999999.;1286=2147483647;1293=1e40;1301=-.;1304=999999.;",
        "1291=2147483647;1287=2147483647.;1284=0.;1286=0.;1282=-2147483648.;",
        "1283=1e9;1284=-1e9;1285=100000.;1288=2147483647;1289=-2147483648;1297=1;",
    };
    for (const char* id : {"tg/osc", "c/lfo", "tg/dsynth", "tg/particle"})
        for (const char* text : texts)
        {
            auto unit = Make<VosFxP>(id);
            ASSERT_TRUE(unit);
            const VosFxFormat f = Format(48000, 1, 128);
            unit->SetFormat(&f);
            unit->SetParametersText(text);
            NoteOn(*unit, 60, 100);
            EXPECT_EQ(8u * 128u, Render(*unit, 8).size()) << id << " " << text;
        }
}

}  // namespace

}  // namespace hostile_parameters_test
