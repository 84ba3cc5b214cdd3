/*
 * Drives KxSynthModel through XML text and setters and checks two things: the texts and polyphony
 * it keeps for its 16 lines, and the messages it sends to a recording sink. Text read in is split
 * by line, stored and passed on, with key 17 for voice networks and 16 for effects; the build
 * methods turn the stored state back into text. Tests clear the sink after their set-up so that
 * message indexes start at the call under test. Later tests run one sequence on this model and on
 * KxSampleSynthModel and compare the recordings, and use a model without a sink.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/KxContext.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "synth/documents/KxSynthModel.h"
#include "tests/synth/documents/SynthDocumentFixtures.h"

namespace {

class SynthModel : public ::testing::Test
{
protected:
    SynthModel() : model(nullptr, nullptr) { model.SetModule(&sink); }
    // Declared before the model so that it is still alive when the model, which was given its
    // address, is destroyed.
    RecordingSink sink;
    KxSynthModel model;
};

// A text that names one line still produces a message for all 16, in line order, because lines it
// does not mention have to be emptied in the engine as well.
TEST_F(SynthModel, ReadVoiceNetworksSetsEveryLine)
{
    const char* block = "<fxms l=\"3\" p=\"2\"><fxm><unit t=\"x\"/></fxm></fxms>";
    EXPECT_TRUE(model.ReadVoiceNetworks(block));
    ASSERT_EQ(16u, sink.messages.size());
    for (int line = 0; line < 16; ++line)
    {
        EXPECT_EQ(17, sink.messages[line].key);
        EXPECT_EQ(line, sink.messages[line].line);
        // The named line is sent exactly as it was read. The others get a block with polyphony 0
        // and a single space as its body.
        const std::string expected =
            line == 3 ? block : "<fxms l=\"" + std::to_string(line) + "\" p=\"0\"> </fxms>";
        EXPECT_EQ(expected, sink.messages[line].text);
        EXPECT_EQ(line == 3 ? 2 : 0, model.GetLinePolyphony(line));
        // The network is kept, so a save after the read writes it again.
        EXPECT_STREQ(line == 3 ? "<fxm><unit t=\"x\"/></fxm>" : "", model.GetLineVoiceNetwork(line));
    }
}

TEST_F(SynthModel, PolyphonyAttributeForms)
{
    struct Case
    {
        const char* block;
        int32_t polyphony;
    } cases[] = {
        {"<fxms l=\"1\"p=\"7\"><fxm></fxm></fxms>", 7},    // joined to the line's quote
        {"<fxms l=\"1\" p=\"9\"><fxm></fxm></fxms>", 9},
        {"<fxms l=\"1\"><fxm></fxm></fxms>", 0},            // none
        {"<fxms l=\"1\" p=\"101\"><fxm></fxm></fxms>", 0},  // past the cap: the line is emptied
        {"<fxms l=\"1\" p=\"99999999999\"><fxm></fxm></fxms>", 0},
    };
    // The rows share one model without clearing it, which works because a read sets all the lines
    // anew. The last number does not fit in 32 bits and must end as 0, like the one just past the
    // cap.
    for (const Case& c : cases)
    {
        model.ReadVoiceNetworks(c.block);
        EXPECT_EQ(c.polyphony, model.GetLinePolyphony(1)) << c.block;
    }
}

// The return value tells whether the line number is valid, not whether anything was sent: the rows
// with polyphony 101 and with an unclosed network return true but send and store nothing. An empty
// network is sent with the polyphony given, yet 0 is what gets stored. The cap of 100 is itself
// allowed.
TEST_F(SynthModel, SetLineVoiceNetworkCases)
{
    struct Case
    {
        int32_t line, polyphony;
        const char* network;
        bool result;
        const char* sent;  // null: nothing sent
        const char* stored;
        int32_t storedPolyphony;
    } cases[] = {
        {2, 4, "", true, "<fxms l=\"2\" p=\"4\"></fxms>", "", 0},
        {2, 4, "<fxm><unit t=\"a\"/></fxm>", true, "<fxms l=\"2\" p=\"4\"><fxm><unit t=\"a\"/></fxm></fxms>",
         "<fxm><unit t=\"a\"/></fxm>", 4},
        {0, 101, "<fxm></fxm>", true, nullptr, "", 0},
        {0, 100, "<fxm></fxm>", true, "<fxms l=\"0\" p=\"100\"><fxm></fxm></fxms>", "<fxm></fxm>", 100},
        {16, 1, "<fxm></fxm>", false, nullptr, "", 0},
        {-1, 1, "<fxm></fxm>", false, nullptr, "", 0},
        {5, 1, "<FXM><unit/>", true, nullptr, "", 0},  // no closing network tag
    };
    for (const Case& c : cases)
    {
        // The model is cleared first, so whatever that sends is thrown away together with the
        // messages of the previous row.
        model.Clear();
        sink.messages.clear();
        EXPECT_EQ(c.result, model.SetLineVoiceNetwork(c.line, c.polyphony, c.network));
        if (c.sent)
        {
            ASSERT_EQ(1u, sink.messages.size());
            EXPECT_EQ(c.sent, sink.messages[0].text);
            EXPECT_EQ(17, sink.messages[0].key);
            EXPECT_EQ(c.line, sink.messages[0].line);
        }
        else
        {
            EXPECT_TRUE(sink.messages.empty());
        }
        const int32_t line = c.line >= 0 && c.line < 16 ? c.line : 0;
        EXPECT_STREQ(c.stored, model.GetLineVoiceNetwork(line));
        EXPECT_EQ(c.storedPolyphony, model.GetLinePolyphony(line));
    }
}

TEST_F(SynthModel, ReadEffectsCases)
{
    struct Case
    {
        const char* text;
        bool result;
        const char* global;
        int32_t line;
        const char* lineText;
    } cases[] = {
        {"<effects><fxm>G</fxm><fxline line=\"2\"><fxm>L</fxm></fxline></effects>", true, "<fxm>G</fxm>", 2,
         "<fxm>L</fxm>"},
        {"<effects><fxline line=\"2\"><fxm>L</fxm></fxline></effects>", true, "", 2, "<fxm>L</fxm>"},
        {"<effects></effects>", true, "", 0, ""},
        {"<EFFECTS a=\"1\"><FXM>G</FXM></EFFECTS>", true, "<FXM>G</FXM>", 0, ""},
        {"<effects><fxline line=\"16\"><fxm>L</fxm></fxline></effects>", false, "old", 0, "old0"},
        {"<effects><fxm>G</fxm>", false, "old", 0, "old0"},
        {"<effect><fxm>G</fxm></effect>", false, "old", 0, "old0"},
        {"<effects><fxline line=\"1\"><fxm>L</fxline></effects>", false, "old", 0, "old0"},
        {"<effects><fxline><fxm>L</fxm></fxline></effects>", false, "old", 0, "old0"},
    };
    for (const Case& c : cases)
    {
        model.Clear();
        // Seeds old values so that both outcomes show: success must wipe them even for an empty
        // block, failure must keep them.
        model.SetGlobalEffects("old");
        model.SetLineEffects(0, "old0");
        sink.messages.clear();
        EXPECT_EQ(c.result, model.ReadEffects(c.text)) << c.text;
        EXPECT_STREQ(c.global, model.GetGlobalEffects()) << c.text;
        EXPECT_STREQ(c.lineText, model.GetLineEffects(c.line)) << c.text;
        if (c.result)
        {
            ASSERT_EQ(1u, sink.messages.size());
            EXPECT_EQ(16, sink.messages[0].key);
            // The block goes out as one message with the input text unchanged, upper-case tags and
            // attributes included.
            EXPECT_EQ(c.text, sink.messages[0].text);
        }
        else
        {
            // A malformed block changes nothing and sends nothing.
            EXPECT_TRUE(sink.messages.empty()) << c.text;
            EXPECT_STREQ("old0", model.GetLineEffects(0));
        }
    }
}

TEST_F(SynthModel, BuildTexts)
{
    model.SetLineEffects(0, "<fxm>A</fxm>");
    model.SetLineEffects(3, "<fxm>B</fxm>");
    EXPECT_STREQ("<effects a=\"1\"><fxline line=\"0\"><fxm>A</fxm></fxline><fxline line=\"3\"><fxm>B</fxm></fxline>"
                 "</effects>",
                 model.BuildEffectsText().GetText());
    model.SetGlobalEffects("<fxm>G</fxm>");
    EXPECT_EQ(0, model.BuildEffectsText().StartsWith("<effects a=\"1\"><fxm>G</fxm><fxline"));
    // Set in the order 4, 1 on purpose: the built text must come out by line number, not by order
    // of setting.
    model.SetLineVoiceNetwork(4, 8, "<fxm>V</fxm>");
    model.SetLineVoiceNetwork(1, 2, "<fxm>W</fxm>");
    EXPECT_STREQ("<fxms l=\"1\" p=\"2\"><fxm>W</fxm></fxms><fxms l=\"4\" p=\"8\"><fxm>V</fxm></fxms>",
                 model.BuildVoiceNetworksText().GetText());
    // The effect setters send blocks without the clearing attribute.
    sink.messages.clear();
    model.SetLineEffects(7, "<fxm>C</fxm>");
    model.SetGlobalEffects("<fxm>D</fxm>");
    EXPECT_EQ("<effects><fxline line=\"7\"><fxm>C</fxm></fxline></effects>", sink.messages[0].text);
    EXPECT_EQ("<effects><fxm>D</fxm></effects>", sink.messages[1].text);
    // Valid lines are 0 to 15, so 16 is refused.
    EXPECT_FALSE(model.SetLineEffects(16, "<fxm/>"));
}

// The predicates look for units, not just for text: an fxm element without one counts as nothing.
// A lone unit of type tg makes a line have effects but not a custom voice network; adding an eq
// unit does.
TEST_F(SynthModel, Predicates)
{
    struct Case
    {
        const char* text;
        bool custom;
        bool effects;
    } cases[] = {
        {"", false, false},
        {"<fxm></fxm>", false, false},
        {"<fxm><unit t=\"tg\"/></fxm>", false, true},
        {"<fxm><unit t=\"eq\"/><unit t=\"tg\"/></fxm>", true, true},
    };
    for (const Case& c : cases)
    {
        model.Clear();
        // An empty text is not set as a network, because the cleared model already has none on
        // that line.
        if (c.text[0])
            model.SetLineVoiceNetwork(5, 1, c.text);
        model.SetLineEffects(5, c.text);
        model.SetGlobalEffects(c.text);
        EXPECT_EQ(c.custom, model.LineHasCustomVoiceNetwork(5)) << c.text;
        EXPECT_EQ(c.effects, model.LineHasEffects(5)) << c.text;
        EXPECT_EQ(c.effects, model.HasGlobalEffects()) << c.text;
    }
    EXPECT_FALSE(model.LineHasEffects(16));
    EXPECT_FALSE(model.LineHasCustomVoiceNetwork(-1));
    EXPECT_EQ(0, model.GetLinePolyphony(16));
    model.SetLineEffects(0, "<fxm>zero</fxm>");
    EXPECT_STREQ("<fxm>zero</fxm>", model.GetLineEffects(-1));
}

// These setters reach the engine while it plays, and the global ones use line -1. The gain setters
// also store the text they are given, which the last checks read back.
TEST_F(SynthModel, LiveSetters)
{
    // Just its address matters here: the test checks that the pointer comes out of the sink as it
    // went in.
    const int record = 0;
    struct Case
    {
        int32_t key, line;
        bool unit;
    };
    model.SetLineEffectsInputGain(2, &record, "<fxm>e2</fxm>");
    model.SetGlobalEffectsInputGain(&record, "<fxm>g</fxm>");
    model.SetLineVoiceInputGain(3, &record, "<fxm>v3</fxm>");
    model.SetLineEffectsControllerScale(4, &record, nullptr);
    model.SetGlobalEffectsControllerScale(&record, nullptr);
    model.SetLineVoiceControllerScale(5, &record, nullptr);
    // The arguments are line, unit and parameters; the global variant has no line and starts with
    // the unit. They pass no connection, so null is expected for them.
    model.SetLineEffectsUnitParameters(6, 1, "a=1", nullptr);
    model.SetGlobalEffectsUnitParameters(2, "b=2", nullptr);
    model.SetLineVoiceUnitParameters(7, 3, "c=3", nullptr);
    // Compared by index, so the entries must stay in the order of the calls above.
    const Case expected[] = {{29, 2, false}, {29, -1, false}, {31, 3, false}, {28, 4, false}, {28, -1, false},
                             {30, 5, false}, {16, 6, true},   {16, -1, true},  {17, 7, true}};
    ASSERT_EQ(9u, sink.messages.size());
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(expected[i].key, sink.messages[i].key) << i;
        EXPECT_EQ(expected[i].line, sink.messages[i].line) << i;
        EXPECT_EQ(expected[i].unit ? nullptr : &record, sink.messages[i].connection) << i;
    }
    EXPECT_EQ("c=3", sink.messages[8].parameters);
    EXPECT_EQ(3, sink.messages[8].unit);
    EXPECT_STREQ("<fxm>e2</fxm>", model.GetLineEffects(2));
    EXPECT_STREQ("<fxm>g</fxm>", model.GetGlobalEffects());
    EXPECT_STREQ("<fxm>v3</fxm>", model.GetLineVoiceNetwork(3));
}

// The text is expected back character for character. That works because its blocks stand in
// ascending line order, the order in which the model writes them.
TEST_F(SynthModel, ASaveAfterTheModelsOwnReaderKeepsTheNetworks)
{
    const char* file = "<fxms l=\"3\" p=\"2\"><fxm><unit t=\"x\"/></fxm></fxms>"
                       "<fxms l=\"9\" p=\"5\"><fxm><unit t=\"y\"/></fxm></fxms>";
    ASSERT_TRUE(model.ReadVoiceNetworks(file));
    EXPECT_EQ(std::string(file), model.BuildVoiceNetworksText().GetText());
    EXPECT_TRUE(model.LineHasCustomVoiceNetwork(9));
}

// Every operation the sample-synth model forwards, driven on either model.
template <typename Model>
void DriveNetworks(Model& m, const int* record)
{
    m.ReadVoiceNetworks("<fxms l=\"4\" p=\"3\"><fxm><unit t=\"z\"/></fxm></fxms>");
    m.SetLineVoiceNetwork(5, 2, "<fxm><unit t=\"a\"/></fxm>");
    m.SetGlobalEffects("<fxm>g</fxm>");
    m.SetLineEffects(6, "<fxm>l6</fxm>");
    m.SendEffectsText("<effects></effects>");
    m.SetLineEffectsInputGain(2, record, "<fxm>e2</fxm>");
    // Replaces the global effects set earlier, so the getter checked at the end has to show g2,
    // not g.
    m.SetGlobalEffectsInputGain(record, "<fxm>g2</fxm>");
    m.SetLineVoiceInputGain(3, record, "<fxm>v3</fxm>");
    m.SetLineEffectsControllerScale(4, record, nullptr);
    m.SetGlobalEffectsControllerScale(record, nullptr);
    m.SetLineVoiceControllerScale(5, record, nullptr);
    m.SetLineEffectsUnitParameters(6, 1, "a=1", nullptr);
    m.SetGlobalEffectsUnitParameters(2, "b=2", nullptr);
    m.SetLineVoiceUnitParameters(7, 3, "c=3", nullptr);
}

TEST_F(SynthModel, TheSampleSynthModelForwardsEveryNetworkOperation)
{
    KxContext app("Gemvane", false);
    RecordingSink outerSink;  // outlives the model, which sends to it as it closes
    KxSampleSynthModel outer(&app);
    outer.SetModule(&outerSink);
    const int record = 0;
    DriveNetworks(model, &record);
    DriveNetworks(outer, &record);
    // The counts have to agree before the loop, which indexes both recordings with the same i.
    ASSERT_EQ(sink.messages.size(), outerSink.messages.size());
    for (size_t i = 0; i < sink.messages.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.messages[i].key, outerSink.messages[i].key);
        EXPECT_EQ(sink.messages[i].line, outerSink.messages[i].line);
        EXPECT_EQ(sink.messages[i].text, outerSink.messages[i].text);
        EXPECT_EQ(sink.messages[i].parameters, outerSink.messages[i].parameters);
        EXPECT_EQ(sink.messages[i].unit, outerSink.messages[i].unit);
        // Both runs were given the same record, so the pointers themselves can be compared.
        EXPECT_EQ(sink.messages[i].connection, outerSink.messages[i].connection);
    }
    EXPECT_STREQ(model.BuildVoiceNetworksText().GetText(), outer.BuildVoiceNetworksText().GetText());
    EXPECT_STREQ(model.BuildEffectsText().GetText(), outer.BuildEffectsText().GetText());
    EXPECT_STREQ("<fxm><unit t=\"z\"/></fxm>", outer.GetLineVoiceNetwork(4));
    EXPECT_STREQ("<fxm>v3</fxm>", outer.GetLineVoiceNetwork(3));
    EXPECT_STREQ("<fxm>g2</fxm>", outer.GetGlobalFx());
}

TEST(SynthModelNoModule, TextsChangeAndNothingIsSent)
{
    KxSynthModel model(nullptr, nullptr);
    // Without a sink the text and polyphony are still stored and the call still succeeds.
    EXPECT_TRUE(model.SetLineVoiceNetwork(1, 3, "<fxm>x</fxm>"));
    EXPECT_EQ(3, model.GetLinePolyphony(1));
    EXPECT_TRUE(model.ReadVoiceNetworks("<fxms l=\"1\" p=\"2\"></fxms>"));
}

} // namespace
