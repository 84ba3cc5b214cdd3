// The network text the editor writes: its exact bytes, the same text the
// engine's own writer gives for what it read, and no leak or half text when
// memory runs out.
#include <optional>
#include <vector>

#include "base/KxString.h"
#include "synth/network/VosFxM.h"
#include "tests/sound_dialogs/fxm/FxmTestSupport.h"

namespace fxm_text_writer_test
{

using namespace fxmtest;

namespace {

struct UnitRow
{
    const char* kind;  // null: a unit without a kind
    int32_t controlRate;
    // No value means that the p attribute is not written at all, while an empty string is written
    // as p="". The two have to stay distinct.
    std::optional<std::string> parameters;
    std::vector<std::pair<int32_t, int32_t>> inputs;                   // source, gain
    std::vector<std::tuple<int32_t, int32_t, int32_t>> controllers;  // source, id, scale
};

struct WriteCase
{
    const char* name;
    std::vector<UnitRow> units;
    const char* expected;
};

void Fill(VosFxmEditorModel& model, const std::vector<UnitRow>& units)
{
    for (const UnitRow& row : units)
    {
        // The position names the unit to insert after, so count - 1 appends, and in an empty model
        // it is -1, which puts the unit first. Insertion wants a kind, so rows without one pass
        // "x" and have it switched off right after.
        ASSERT_EQ(kVosFxmEditDone, model.InsertUnit(model.GetUnitCount() - 1, row.kind ? row.kind : "x"));
        VosFxmEditorUnit* unit = model.GetUnit(model.GetUnitCount() - 1);
        unit->hasKind = row.kind != nullptr;
        unit->controlRate = row.controlRate;
        unit->hasParameters = row.parameters.has_value();
        unit->parameters = row.parameters.value_or("");
        // The rows set sources and gains directly, without the checks of an editing command, so a
        // test can also describe units that editing would not produce.
        for (auto [source, gain] : row.inputs)
            unit->inputs.push_back({0, 0, 0, source, gain, 0});
        for (auto [source, id, scale] : row.controllers)
            unit->controllers.push_back({0, 0, 0, source, id, scale, 0});
    }
}

class FxmWrite : public FxmTest, public ::testing::WithParamInterface<WriteCase>
{
};

} // namespace

TEST_P(FxmWrite, ExactBytes)
{
    const WriteCase& c = GetParam();
    VosFxmEditorModel model;
    Fill(model, c.units);
    EXPECT_EQ(c.expected, Written(model)) << c.name;
}

// Gains are shares of kOne. A positive fraction loses its leading zero, a negative one keeps it,
// and whole numbers end in a point: .5, -0.25, 2. The value 1677 is about 0.0001, which is zero at
// three places and is written "0." even when negative. When the second unit has no kind, the input
// from it is dropped and source 3 becomes 2. Quotes and angle brackets are removed, not escaped.
// Cases are named by index because test names may not contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Models, FxmWrite,
    ::testing::Values(
        WriteCase{"empty model", {}, "<fxm></fxm>\n"},
        WriteCase{"attributes in order t, r, p, i, c",
                  {{"c/lfo", 1, "1028=2;", {}, {}},
                   {"filter", 0, "1024=2;1025=900;", {}, {{1, 1, kOne}, {1, 1026, kOne / 2}}},
                   {"j", 0, std::nullopt, {{0, kOne}, {2, kOne / 2}}, {}}},
                  "<fxm><unit t=\"c/lfo\" r=\"c\" p=\"1028=2;\"/>"
                  "<unit t=\"filter\" p=\"1024=2;1025=900;\" c=\"1#1,1.;1#1026,.5\"/>"
                  "<unit t=\"j\" i=\"0,1.;2,.5\"/></fxm>\n"},
        WriteCase{"gains",
                  {{"j", 0, std::nullopt,
                    {{0, kOne / 2}, {0, kOne + kOne / 2}, {0, -kOne / 4}, {0, 2 * kOne}, {0, 0}}, {}}},
                  "<fxm><unit t=\"j\" i=\"0,.5;0,1.5;0,-0.25;0,2.;0,0.\"/></fxm>\n"},
        WriteCase{"a value that is zero at three places reads back as written",
                  {{"j", 0, std::nullopt, {{0, -1677}, {0, 1677}}, {}}},
                  "<fxm><unit t=\"j\" i=\"0,0.;0,0.\"/></fxm>\n"},
        WriteCase{"empty stored text", {{"reverb", 0, "", {}, {}}}, "<fxm><unit t=\"reverb\" p=\"\"/></fxm>\n"},
        WriteCase{"a unit without a kind is left out and later numbers follow",
                  {{"reverb", 0, std::nullopt, {}, {}},
                   {nullptr, 0, "1024=1;", {}, {}},
                   {"chorus", 0, std::nullopt, {}, {}},
                   {"j", 0, std::nullopt, {{1, kOne}, {2, kOne}, {3, kOne / 2}}, {}}},
                  "<fxm><unit t=\"reverb\"/><unit t=\"chorus\"/><unit t=\"j\" i=\"1,1.;2,.5\"/></fxm>\n"},
        WriteCase{"quotes and angle brackets never leave the value",
                  {{"amp\"lifier", 0, "1024=1\";<unit t=\"reverb\"/>", {}, {}}},
                  "<fxm><unit t=\"amplifier\" p=\"1024=1;unit t=reverb/\"/></fxm>\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(FxmTest, WrittenParameterTextsReadBack)
{
    // Texts a clipboard or a document may hand a unit: whatever the writer
    // makes of them must come back from the engine as written.
    const char* stored[] = {
        "1024=1\";<unit t=\"reverb\"/>",
        "1024=.5;ic=1;tc=2;",
        "1024=1;c=\"1#1024,1.\"",
        "p=1024=1; i=0,1.",
    };
    for (const char* text : stored)
    {
        VosFxmEditorModel model;
        ASSERT_EQ(kVosFxmEditDone, model.InsertUnit(-1, "distortion"));
        ASSERT_EQ(kVosFxmEditDone, model.InsertUnit(0, "j"));
        // The second unit reads from the first through source 1. This input is the witness that
        // the parameter text has not spilled over into other attributes.
        model.GetUnit(1)->inputs.push_back({0, 0, 0, 1, kOne, 0});
        ASSERT_EQ(kVosFxmEditDone, model.SetUnitParameters(1, text, text));
        const std::string first = Written(model);
        // Written text, loaded by the engine and written again, must not change any more. It is
        // the first written form that is compared, not the stored text, since the writer may drop
        // characters from that.
        EXPECT_EQ(first, Loaded(first.c_str())) << text;
        EXPECT_NE(std::string::npos, first.find("i=\"1,1.\"")) << first;
    }
}

TEST_F(FxmTest, SameTextAsTheEnginesWriter)
{
    const char* texts[] = {
        "<fxm></fxm>",
        "<fxm><unit t=\"amplifier\" p=\"1024=1.5;1027=-0.5;\"/><unit t=\"chorus\" p=\"1024=2;\"/>"
        "<unit t=\"fastreverb\"/><unit t=\"filter\" p=\"1024=2;1025=900;\"/><unit t=\"reverb\" p=\"1024=3;\"/>"
        "<unit t=\"compressor\" p=\"1025=.022;\"/><unit t=\"delay\"/><unit t=\"distortion\" p=\"1024=.3;\"/>"
        "<unit t=\"equaliser\" p=\"1050=-3.;\"/><unit t=\"overdrive\" p=\"1024=60.;\"/></fxm>",
        "<fxm><unit t=\"c/amplifier\"/><unit t=\"c/envelope\" p=\"1040=10;\"/><unit t=\"c/lfo\" p=\"1028=2;\"/>"
        "<unit t=\"c/random\"/><unit t=\"j/c\" i=\"1,1.;2,.5;3,-1.25\"/>"
        "<unit t=\"filter\" c=\"5#1,1.;3#1024,.333;4#1025,-0.001\"/><unit t=\"reverb\"/>"
        "<unit t=\"j\" i=\"0,1.;6,.5;7,2.;0,0.\"/></fxm>",
        "<fxm><unit t=\"tg\" p=\"1340=1;\"/><unit t=\"tg/osc\"/><unit t=\"tg/dsynth\"/><unit t=\"tg/particle\"/>"
        "<unit t=\"tg/sine\"/><unit t=\"com/orla_group/reverb\" p=\"1024=1;\"/><unit t=\"j\" i=\"1,.25;2,.25\"/>"
        "</fxm>",
        // Looser forms: capitals, long names, blanks, an r= the reader ignores.
        "<FXM>\n <UNIT TYPE=\"C/LFO\"/>\n <unit t=\"Filter\" param=\"1024=2\" c=\" 1 # 1 , .5 \"/>\n"
        " <unit t=\"amplifier\" r=\"c\"/></fxm>",
    };
    for (const char* text : texts)
    {
        const intptr_t made = CreateNetworkFromText(text, static_cast<int32_t>(std::strlen(text)), nullptr);
        // The result is either an error code or a pointer in the same integer, so it has to be
        // tested before the cast.
        ASSERT_FALSE(VosFxIsError(made)) << text;
        VosFxM* network = reinterpret_cast<VosFxM*>(made);
        KxString engine;
        network->WriteText(&engine);
        VosFxmEditorModel model(false);
        model.ReadNetwork(network);
        // The network is released before the model is written, so ReadNetwork must have taken
        // everything it needs into the model.
        network->Release();
        EXPECT_EQ(engine.GetText(), Written(model)) << text;
    }
}

namespace {

int g_growsLeft = 0;
int g_grows = 0;
void* FailingGrow(void* old, uint64_t oldSize, uint64_t newSize)
{
    ++g_grows;
    // The count is tested before it is lowered, so 0 fails the very first call, and later calls go
    // on failing. On failure the old block is left untouched, so freeing it remains the writer's
    // job.
    if (g_growsLeft-- <= 0)
        return nullptr;
    return KxRealloc(old, oldSize, newSize);
}

} // namespace

TEST_F(FxmTest, RunningOutOfMemoryAnswersNullAtEveryGrowth)
{
    VosFxmEditorModel model;
    // The 3000 parameter characters and 200 inputs of about five characters each make a text long
    // enough to need several growths.
    Fill(model, {{"reverb", 0, std::string(3000, '1'), {}, {}},
                 {"j", 0, std::nullopt, std::vector<std::pair<int32_t, int32_t>>(200, {1, kOne / 2}), {}}});
    const std::string full = Written(model);
    // Far more growths than the text can need, so this run succeeds and g_grows afterwards holds
    // the exact number required.
    g_growsLeft = 1 << 20;
    g_grows = 0;
    char* counted = VosFxmWriteTextWith(model, &FailingGrow);
    ASSERT_NE(nullptr, counted);
    EXPECT_EQ(full, counted);
    KxFree(counted);
    const int needed = g_grows;
    ASSERT_GT(needed, 2);
    // Leaks show under the sanitizer build.
    for (int allowed = 0; allowed < needed; ++allowed)
    {
        g_growsLeft = allowed;
        EXPECT_EQ(nullptr, VosFxmWriteTextWith(model, &FailingGrow)) << allowed;
    }
}

}  // namespace fxm_text_writer_test
