// The voice-network panel in a real window over a playing stream node: the
// lines and their voice counts, what is sent for each line, the editor's
// reports, the clipboard, the activity rows and Cancel.
#include "tests/sound_dialogs/effects/PanelTestSupport.h"

namespace fxms_panel_test
{
using namespace paneltest;

// Each line here has a network and a voice count, where count 0 means the built-in voices. Unlike
// the effects panel, changes are sent line by line, and no global slot exists in these texts.
class FxmsPanelTest : public PanelTest
{
protected:
    VosAppSylbrinDialog_Fxms* Open(const char* text)
    {
        return OpenPanel<VosAppSylbrinDialog_Fxms>("quenvar/sylbrin/fxms", text);
    }
    VosAppSylbrinDialog_Fxms* P() const { return static_cast<VosAppSylbrinDialog_Fxms*>(panel); }
    // Whole-line records and unit parameter records share one key. Those with parameters are
    // skipped, so the result holds just the line texts in the order they were sent.
    std::vector<std::string> LineTexts() const
    {
        std::vector<std::string> out;
        for (const Sent& s : stream->Keys(kVosPanelKeyVoiceNetwork))
            if (s.parameters.empty()) out.push_back(s.text);
        return out;
    }
    // Builds the exact text expected for one line, with the line counted from 0: Line(2, 4) gives
    // l="2" p="4" and belongs to the row labelled 3.
    static std::string Line(int32_t line, int32_t count, const std::string& network = "")
    {
        return "<fxms l=\"" + std::to_string(line) + "\" p=\"" + std::to_string(count) + "\">" + network + "</fxms>";
    }
};

TEST_F(FxmsPanelTest, TwoLinesRoundTripAndShowTheirCounts)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = Line(2, 4, kAmp) + Line(5, 8, kTwoAmps) + Line(9, 0, kAmp);
    ASSERT_NE(nullptr, Open(text.c_str()));
    EXPECT_EQ("3 (p=4)", Item("linelist", 2));
    EXPECT_EQ("6 (p=8)", Item("linelist", 5));
    EXPECT_EQ("10", Item("linelist", 9)) << "a count-0 element is ignored";
    EXPECT_EQ(Line(2, 4, kAmp) + Line(5, 8, kTwoAmps), Take(panel->GetText()));
    // Every line is sent at opening, in order.
    const std::vector<std::string> sent = LineTexts();
    ASSERT_EQ(16u, sent.size());
    EXPECT_EQ(Line(0, 0), sent[0]);
    EXPECT_EQ(Line(2, 4, kAmp), sent[2]);
    EXPECT_EQ(Line(5, 8, kTwoAmps), sent[5]);
    EXPECT_EQ(Line(9, 0), sent[9]);
    EXPECT_TRUE(opener.calls.empty()) << "no change report";

    // The poly list: "Wavetable" then 1..16, following the selected line.
    EXPECT_EQ("Wavetable", Item("polylist", 0));
    EXPECT_EQ("16", Item("polylist", 16));
    EXPECT_EQ(0, Selected("polylist"));
    Move("linelist", 5);
    EXPECT_EQ(5, P()->GetCurrentLine());
    EXPECT_EQ(8, Selected("polylist"));
    EXPECT_EQ(sounddialogs::kOkCancelKeys, host.keys);
}

// All sixteen lines are sent with count 0 even though none was given, which resets whatever the
// synthesizer held from before.
TEST_F(FxmsPanelTest, WithoutATextEveryLineGoesBackToTheBuiltInVoices)
{
    ASSERT_NE(nullptr, MakeStream());
    ASSERT_NE(nullptr, Open(nullptr));
    const std::vector<std::string> sent = LineTexts();
    ASSERT_EQ(16u, sent.size());
    for (int32_t line = 0; line < 16; ++line) EXPECT_EQ(Line(line, 0), sent[line]);
    EXPECT_EQ("", Take(panel->GetText()));
}

// Count 0 switches the line off without forgetting its network: the network is still sent, and
// choosing 6 voices later brings it back. Only the panel's saved text leaves the line out.
TEST_F(FxmsPanelTest, WavetableIsSentWithCountZeroAndLeftOutOfTheText)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = Line(2, 4, kAmp);
    ASSERT_NE(nullptr, Open(text.c_str()));
    Move("linelist", 2);
    // Drops the sixteen records from opening, so the single one that follows belongs to the list
    // move.
    stream->sent.clear();
    Move("polylist", 0);
    ASSERT_EQ(1u, LineTexts().size());
    EXPECT_EQ(Line(2, 0, kAmp), LineTexts()[0]);
    EXPECT_EQ("3", Item("linelist", 2));
    EXPECT_EQ("", Take(panel->GetText()));
    Move("polylist", 6);
    EXPECT_EQ(Line(2, 6, kAmp), LineTexts().back());
    EXPECT_EQ("3 (p=6)", Item("linelist", 2));
}

TEST_F(FxmsPanelTest, EditingALineOnTheBuiltInVoicesFirstGivesItFour)
{
    ASSERT_NE(nullptr, MakeStream());
    ASSERT_NE(nullptr, Open(nullptr));
    Move("linelist", 6);
    stream->sent.clear();
    Press("editbutton");
    ASSERT_FALSE(LineTexts().empty());
    // The first record raises the count with the network still empty, so the line has voices
    // before the editor reports anything.
    EXPECT_EQ(Line(6, 4), LineTexts()[0]);
    EXPECT_EQ(4, Selected("polylist"));
    EXPECT_EQ("7 (p=4)", Item("linelist", 6));
    ASSERT_NE(nullptr, P()->GetEditor());
    EXPECT_EQ("VosAppSylbrinDialog_Fxm", std::string(P()->GetEditor()->GetName()));

    // The editor's reports.
    ASSERT_EQ(0, P()->OnNetworkText(nullptr, kOsc.c_str(), int32_t(kOsc.size())));
    EXPECT_EQ(Line(6, 4, kOsc), LineTexts().back());
    ASSERT_EQ(0, P()->OnUnitParameters(nullptr, 1, "", "0=0.;"));
    // Copied, because the vector returned by Keys ends with this statement.
    const Sent unit = stream->Keys(kVosPanelKeyVoiceNetwork).back();
    EXPECT_EQ(6, unit.line);
    EXPECT_EQ("0=0.;", unit.parameters);
    VosFxmInputInfo gain{};
    VosFxmControllerInfo scale{};
    ASSERT_EQ(0, P()->OnInputGain(nullptr, &gain));
    ASSERT_EQ(0, P()->OnControllerScale(nullptr, &scale));
    EXPECT_EQ(6, stream->Keys(kVosPanelKeyVoiceInput).back().line);
    EXPECT_EQ(6, stream->Keys(kVosPanelKeyVoiceController).back().line);
    // Gain and scale took the editor's own text into the line.
    EXPECT_NE(kOsc, P()->GetLineText(6));
    ASSERT_EQ(0, P()->OnVoiceCount(nullptr, 9));
    EXPECT_EQ(Line(6, 9, P()->GetLineText(6)), LineTexts().back());
    EXPECT_EQ(9, Selected("polylist"));
    // The list ends at 16, so 17 is ignored without an error and the count stays 9.
    EXPECT_EQ(0, P()->OnVoiceCount(nullptr, 17)) << "beyond the list: nothing";
    EXPECT_EQ(9, P()->GetVoices(6));

    // Another line closes the editor.
    Move("linelist", 1);
    Pump(40);
    EXPECT_EQ(nullptr, P()->GetEditor());
}

// The three calls that need the node answer -1, even with null records. Storing a network text
// doesn't depend on the node, so it returns 0.
TEST_F(FxmsPanelTest, WithoutAStreamNodeTheLiveOperationsAnswerMinusOne)
{
    ASSERT_NE(nullptr, Open(nullptr));
    EXPECT_EQ(-1, P()->OnUnitParameters(nullptr, 1, "", ""));
    EXPECT_EQ(-1, P()->OnInputGain(nullptr, nullptr));
    EXPECT_EQ(-1, P()->OnControllerScale(nullptr, nullptr));
    EXPECT_EQ(0, P()->OnNetworkText(nullptr, kAmp.c_str(), int32_t(kAmp.size())));
}

TEST_F(FxmsPanelTest, ClipboardAndHostileTexts)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = Line(3, 2, kAmp);
    ASSERT_NE(nullptr, Open(text.c_str()));
    Press("exportbutton");
    EXPECT_EQ("Done!", AlertText("headingtext"));
    EXPECT_EQ("XML data exported to clipboard.", AlertText("messagetext"));
    Answer(true);
    int32_t size = 0;
    EXPECT_EQ(text, Take(KxGetClipboardText(&size)));

    const std::string other = Line(11, 3, kTwoAmps);
    KxSetClipboardText(other.c_str());
    Press("importbutton");
    EXPECT_EQ(0, P()->GetVoices(3));
    EXPECT_EQ(3, P()->GetVoices(11));
    EXPECT_EQ("12 (p=3)", Item("linelist", 11));
    const std::vector<std::string> all = LineTexts();
    // Opening and importing send sixteen lines each. The last sixteen belong to the import, so the
    // record for line n sits at size - 16 + n.
    ASSERT_GE(all.size(), 32u) << "every line at opening and at the import";
    EXPECT_EQ(Line(11, 3, kTwoAmps), all[all.size() - 16 + 11]);
    EXPECT_EQ(Line(3, 0), all[all.size() - 16 + 3]);

    const std::string hostile[] = {
        Line(16, 2, kAmp),
        "<fxms p=\"2\">" + kAmp + "</fxms>",
        "<fxms l=\"2\">" + kAmp + "</fxms>",
        Line(2, 5000, kAmp),
        std::string(size_t(kVosSylbrinMaxPanelTextBytes) + 10, '<'),
    };
    for (const std::string& h : hostile)
    {
        KxSetClipboardText(h.c_str());
        const size_t sent = stream->sent.size();
        Press("importbutton");
        EXPECT_EQ("Import failed", AlertText("headingtext"));
        Answer(true);
        EXPECT_EQ(sent, stream->sent.size());
        EXPECT_EQ(3, P()->GetVoices(11));
    }
}

TEST_F(FxmsPanelTest, ActivityRowsAndCancel)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = Line(2, 4, kAmp);
    ASSERT_NE(nullptr, Open(text.c_str()));
    Render(4);
    P()->ShowActivity();
    // While activity is shown, the row carries the short "(sy)" mark in place of its voice count.
    EXPECT_EQ("3 (sy):B:0,P:5: C4 E4", Item("linelist", 2));
    EXPECT_EQ("1", Item("linelist", 0));

    // Edits, then Cancel: the opening networks are sent again.
    Move("linelist", 7);
    Move("polylist", 3);
    stream->sent.clear();
    Key(panel, KX_KEY_SOFTKEY_CANCEL);
    // Cancel is the only callback; this panel sends no change report first, unlike the effects
    // panel.
    ASSERT_EQ(1u, opener.calls.size());
    EXPECT_EQ("cancel", opener.calls[0]);
    const std::vector<std::string> sent = LineTexts();
    ASSERT_EQ(16u, sent.size());
    EXPECT_EQ(Line(2, 4, kAmp), sent[2]);
    EXPECT_EQ(Line(7, 0), sent[7]);
    EXPECT_EQ(text, Take(panel->GetText()));
}
}  // namespace fxms_panel_test
