// The effects and voice-networks texts without a window: what is read,
// what is refused whole, what is written back.
#include <gtest/gtest.h>

#include <string>

#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "sound_dialogs/effects/VosSylbrinPanelTexts.h"
#include "synth/VosSynthSetUp.h"

namespace panel_texts_test
{
// The readers hand an accepted network back byte for byte, so the tests compare slots and texts
// with these very strings. kAmp and kTwo differ only in their number of units, which is enough to
// tell which network ended up in which place.
const std::string kAmp = "<fxm><unit t=\"amplifier\"/></fxm>";
const std::string kTwo = "<fxm><unit t=\"amplifier\"/><unit t=\"amplifier\"/></fxm>";
const std::string kBroken = "<fxm><unit t=\"amplifier\" i=\"0,1.\"/></fxm>";  // inputs on a plain unit

class PanelTexts : public ::testing::Test
{
protected:
    // The fixture is built anew for each test, so the set-up call comes before any network is
    // read, and the arrays below start out empty or zero every time.
    PanelTexts() { VosSynthSetUp(); }
    int32_t Effects(const std::string& text)
    {
        // The length goes in explicitly, so the reader is told where the text ends. It returns 0
        // on success and kVosPanelTextMalformed when the whole text is refused.
        return VosReadEffectsText(text.c_str(), static_cast<int32_t>(text.size()), nullptr, slots);
    }
    int32_t Voices(const std::string& text)
    {
        return VosReadVoiceNetworksText(text.c_str(), static_cast<int32_t>(text.size()), nullptr, voices, texts);
    }
    std::string slots[kVosEffectsSlotCount];
    int32_t voices[kVosPanelLineCount] = {};
    std::string texts[kVosPanelLineCount];
};

TEST_F(PanelTexts, AnOnlyLineFifteenElementWritesBackUnchanged)
{
    const std::string text = "<effects a=\"1\"><fxline line=\"15\">" + kAmp + "</fxline></effects>";
    ASSERT_EQ(0, Effects(text));
    EXPECT_EQ(kAmp, slots[16]);
    for (int32_t i = 0; i < 16; ++i) EXPECT_TRUE(slots[i].empty()) << i;
    // Equality of the whole string also fixes the written form: the a="1" attribute is there, and
    // empty slots produce no fxline element.
    EXPECT_EQ(text, VosWriteEffectsText(slots));
}

TEST_F(PanelTexts, EffectsGlobalAndLineNetworksByPlace)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string global, line2;
    };
    // Only a network that stands before the first fxline counts as global. In the second case kTwo
    // follows the closed line, so slot 0 comes out empty, not filled with kTwo. A refused network
    // empties its own place but does not fail the read.
    const Case cases[] = {
        {"global before the first line", "<effects>" + kAmp + "<fxline line=\"2\">" + kTwo + "</fxline></effects>",
         kAmp, kTwo},
        {"the first network inside a line", "<effects><fxline line=\"2\">" + kAmp + "</fxline>" + kTwo + "</effects>",
         "", kAmp},
        {"tags in capitals", "<EFFECTS><FXLINE LINE=\"2\">" + kTwo + "</FXLINE></EFFECTS>", "", kTwo},
        {"a refused network is dropped", "<effects>" + kBroken + "<fxline line=\"2\">" + kAmp + "</fxline></effects>",
         "", kAmp},
        {"a line without a network", "<effects>" + kAmp + "<fxline line=\"2\"></fxline></effects>", kAmp, ""},
    };
    for (const Case& c : cases)
    {
        // The marker makes an emptied slot distinguishable from one the reader did not touch, and
        // it stops a result from the previous case passing for this one.
        for (std::string& s : slots) s = "old";
        ASSERT_EQ(0, Effects(c.text)) << c.name;
        EXPECT_EQ(c.global, slots[0]) << c.name;
        EXPECT_EQ(c.line2, slots[3]) << c.name;
        EXPECT_EQ("", slots[1]) << c.name << ": lines without an element are emptied";
    }
}

TEST_F(PanelTexts, MalformedEffectsTextsLeaveTheSlotsUntouched)
{
    // The filler alone is as long as the cap, so the 19 characters of the two effects tags push
    // the text over it.
    const std::string big(static_cast<size_t>(kVosSylbrinMaxPanelTextBytes), ' ');
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"line 16", "<effects><fxline line=\"16\">" + kAmp + "</fxline></effects>"},
        {"line -1", "<effects><fxline line=\"-1\">" + kAmp + "</fxline></effects>"},
        {"line not a number", "<effects><fxline line=\"x\">" + kAmp + "</fxline></effects>"},
        {"line far too long", "<effects><fxline line=\"99999999999999\">" + kAmp + "</fxline></effects>"},
        {"no line attribute", "<effects><fxline>" + kAmp + "</fxline></effects>"},
        {"no end tag", "<effects>" + kAmp},
        {"line not closed", "<effects><fxline line=\"2\">" + kAmp + "</effects>"},
        {"line closed after the end", "<effects><fxline line=\"2\">" + kAmp + "</effects></fxline>"},
        {"global network not closed", "<effects><fxm><unit t=\"amplifier\"/></effects>"},
        {"line network not closed", "<effects><fxline line=\"2\"><fxm></fxline></effects>"},
        {"past the reader's cap", "<effects>" + big + "</effects>"},
    };
    for (const Case& c : cases)
    {
        // Each slot gets its own marker, so a slot that was cleared, overwritten or swapped with
        // another shows up after the refusal.
        for (int32_t i = 0; i < kVosEffectsSlotCount; ++i) slots[i] = "slot" + std::to_string(i);
        EXPECT_EQ(kVosPanelTextMalformed, Effects(c.text)) << c.name;
        for (int32_t i = 0; i < kVosEffectsSlotCount; ++i) EXPECT_EQ("slot" + std::to_string(i), slots[i]) << c.name;
    }
    // No "<effects" at all, or no text: nothing changes and nothing fails.
    slots[4] = "kept";
    EXPECT_EQ(0, Effects("<fxm></fxm>"));
    EXPECT_EQ(0, VosReadEffectsText(nullptr, 0, nullptr, slots));
    EXPECT_EQ("kept", slots[4]);
}

TEST_F(PanelTexts, VoiceNetworksRoundTripInLineOrder)
{
    const std::string five = "<fxms l=\"5\" p=\"8\">" + kTwo + "</fxms>";
    const std::string two = "<fxms l=\"2\" p=\"4\">" + kAmp + "</fxms>";
    ASSERT_EQ(0, Voices(five + two + "<fxms l=\"9\" p=\"0\">" + kAmp + "</fxms>"));
    EXPECT_EQ(4, voices[2]);
    EXPECT_EQ(8, voices[5]);
    EXPECT_EQ(0, voices[9]) << "count 0 is ignored";
    EXPECT_TRUE(texts[9].empty());
    EXPECT_EQ(two + five, VosWriteVoiceNetworksText(voices, texts));

    // A line set to the built-in voices keeps its text but is not written.
    voices[2] = 0;
    EXPECT_EQ(five, VosWriteVoiceNetworksText(voices, texts));
    // Unlike the writer for all lines, the one for a single line produces an element even at count
    // 0, with nothing between its tags.
    EXPECT_EQ("<fxms l=\"2\" p=\"0\"></fxms>", VosVoiceNetworkLineText(2, 0, ""));

    // A refused network falls back to the built-in voices.
    ASSERT_EQ(0, Voices("<fxms l=\"3\" p=\"2\">" + kBroken + "</fxms>"));
    EXPECT_EQ(0, voices[3]);
    EXPECT_EQ(0, voices[5]) << "lines without an element are cleared";

    // No element at all clears every line; no text changes nothing.
    voices[7] = 3;
    texts[7] = kAmp;
    // This differs from the effects reader, which leaves its slots alone when the text has no
    // effects element.
    ASSERT_EQ(0, Voices("nothing here"));
    EXPECT_EQ(0, voices[7]);
    voices[7] = 3;
    EXPECT_EQ(0, VosReadVoiceNetworksText(nullptr, 0, nullptr, voices, texts));
    EXPECT_EQ(3, voices[7]);
}

TEST_F(PanelTexts, MalformedVoiceNetworkTextsChangeNothing)
{
    // Placed ahead of a faulty element, this one catches a reader that stores as it goes: texts[1]
    // would then hold kAmp in place of "t1".
    const std::string good = "<fxms l=\"1\" p=\"2\">" + kAmp + "</fxms>";
    struct Case
    {
        const char* name;
        std::string text;
    };
    // The p attribute has to be on the fxms tag itself, so one on a unit further in does not
    // count. A line of -1 is refused even with count 0. The last case has no element, which in a
    // shorter text would clear the lines and return 0, so its refusal must come from the length.
    const Case cases[] = {
        {"no l=", good + "<fxms p=\"2\">" + kAmp + "</fxms>"},
        {"no p=", good + "<fxms l=\"3\">" + kAmp + "</fxms>"},
        {"p= only inside the network", "<fxms l=\"3\"><fxm><unit t=\"amplifier\" p=\"0=1.;\"/></fxm></fxms>"},
        {"line 16", "<fxms l=\"16\" p=\"2\">" + kAmp + "</fxms>"},
        {"line -1", "<fxms l=\"-1\" p=\"0\"></fxms>"},
        {"too many voices", "<fxms l=\"3\" p=\"101\">" + kAmp + "</fxms>"},
        {"no end tag", good + "<fxms l=\"3\" p=\"2\">" + kAmp},
        {"network not closed inside", "<fxms l=\"3\" p=\"2\"><fxm><unit t=\"amplifier\"/></fxms></fxm>"},
        {"past the reader's cap", std::string(static_cast<size_t>(kVosSylbrinMaxPanelTextBytes) + 1, 'x')},
    };
    for (const Case& c : cases)
    {
        for (int32_t i = 0; i < kVosPanelLineCount; ++i)
        {
            voices[i] = i + 1;
            texts[i] = "t" + std::to_string(i);
        }
        EXPECT_EQ(kVosPanelTextMalformed, Voices(c.text)) << c.name;
        for (int32_t i = 0; i < kVosPanelLineCount; ++i)
        {
            EXPECT_EQ(i + 1, voices[i]) << c.name;
            EXPECT_EQ("t" + std::to_string(i), texts[i]) << c.name;
        }
    }
}
}  // namespace panel_texts_test
