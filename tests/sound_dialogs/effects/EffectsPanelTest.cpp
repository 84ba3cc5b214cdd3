// The effects panel in a real window over a playing stream node: opening and
// applying, the line list, muting, the clear questions, the clipboard, the
// activity rows, the network editor's reports, Cancel and what the rendered
// sound does when a line is muted or given a network.
#include "tests/sound_dialogs/effects/PanelTestSupport.h"

namespace effects_panel_test
{
using namespace paneltest;

class EffectsPanelTest : public PanelTest
{
protected:
    VosAppSylbrinDialog_Effects* Open(const char* text)
    {
        return OpenPanel<VosAppSylbrinDialog_Effects>("quenvar/sylbrin/effects", text);
    }
    // The cast is unchecked, so use this only after Open has returned non-null; Open goes through
    // a dynamic_cast that proves the type.
    VosAppSylbrinDialog_Effects* P() const { return static_cast<VosAppSylbrinDialog_Effects*>(panel); }
    // Reads the latest record under the effects key, whatever its kind. Unit parameter reports go
    // out under the same key, so a test that wants the whole document asks before sending one. It
    // needs MakeStream first, because it reads through the stream pointer.
    std::string LastEffectsSent() const
    {
        const std::vector<Sent> s = stream->Keys(kVosPanelKeyEffects);
        return s.empty() ? "" : s.back().text;
    }
};

// One text is followed through every place it must reach unchanged: the synthesizer, the opener's
// change report and the panel's own GetText. Opening with a valid text counts as a change and is
// reported exactly once.
TEST_F(EffectsPanelTest, AnOnlyLineFifteenNetworkIsShownAppliedAndWrittenBack)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = "<effects a=\"1\"><fxline line=\"15\">" + kAmp + "</fxline></effects>";
    ASSERT_NE(nullptr, Open(text.c_str()));
    EXPECT_EQ("16 (fx)", Item("linelist", 15));
    EXPECT_EQ("1", Item("linelist", 0));
    EXPECT_EQ(0, Selected("linelist"));
    EXPECT_FALSE(Checked("globaluseeffectcheckbox"));
    EXPECT_EQ(text, LastEffectsSent());
    ASSERT_EQ(1u, opener.calls.size());
    EXPECT_EQ("change:" + text, opener.calls[0]);
    EXPECT_EQ(text, Take(panel->GetText()));
    EXPECT_EQ(sounddialogs::kOkCancelKeys, host.keys);

    Move("linelist", 15);
    EXPECT_EQ(15, P()->GetCurrentLine());
    EXPECT_TRUE(Checked("lineuseeffectcheckbox"));
    EXPECT_FALSE(Checked("linemutecheckbox"));
}

// A null text is treated as an empty document, not as "leave things alone": the empty effects
// element is sent, which drops networks left from before, and the opener hears of it.
TEST_F(EffectsPanelTest, WithoutATextItClearsTheSynthesizerAndReportsIt)
{
    ASSERT_NE(nullptr, MakeStream());
    ASSERT_NE(nullptr, Open(nullptr));
    EXPECT_EQ("<effects a=\"1\"></effects>", LastEffectsSent());
    ASSERT_EQ(1u, opener.calls.size());
    EXPECT_EQ("change:<effects a=\"1\"></effects>", opener.calls[0]);
    for (int32_t line = 0; line < 16; ++line) EXPECT_EQ(std::to_string(line + 1), Item("linelist", line));
}

TEST_F(EffectsPanelTest, AMalformedOpeningTextOpensAndChangesNothing)
{
    ASSERT_NE(nullptr, MakeStream());
    ASSERT_NE(nullptr, Open("<effects><fxline line=\"16\"></fxline></effects>"));
    EXPECT_TRUE(stream->Keys(kVosPanelKeyEffects).empty());
    EXPECT_TRUE(opener.calls.empty());
}

TEST_F(EffectsPanelTest, MutingSendsKey32AndTheDestructorUnmutesEveryLine)
{
    ASSERT_NE(nullptr, MakeStream());
    ASSERT_NE(nullptr, Open(nullptr));
    Move("linelist", 2);
    Press("linemutecheckbox");
    ASSERT_FALSE(stream->Keys(kVosPanelKeyMute).empty());
    EXPECT_EQ(intptr_t(0x80000002), stream->Keys(kVosPanelKeyMute).back().value);
    EXPECT_TRUE(P()->IsMuted(2));
    Press("linemutecheckbox");
    EXPECT_EQ(intptr_t(2), stream->Keys(kVosPanelKeyMute).back().value);
    EXPECT_FALSE(P()->IsMuted(2));

    // Muted again, then a rebuilt list shows it unmuted; the synthesizer is not told.
    Press("linemutecheckbox");
    // Counting everything sent, not just the mute key, proves that Refresh resets the flag in the
    // panel alone.
    const size_t sent = stream->sent.size();
    P()->Refresh();
    EXPECT_FALSE(P()->IsMuted(2));
    EXPECT_EQ(sent, stream->sent.size());

    // Emptying the record first leaves only what closing sends, so the count of 16 is exact. Lines
    // that were never muted are unmuted as well, in ascending order.
    stream->sent.clear();
    CloseAndPump(panel);
    // The fixture's destructor closes a panel that is still set, so the pointer is dropped once
    // the test has closed it.
    panel = nullptr;
    const std::vector<Sent> unmutes = stream->Keys(kVosPanelKeyMute);
    ASSERT_EQ(16u, unmutes.size());
    for (int32_t line = 0; line < 16; ++line) EXPECT_EQ(intptr_t(line), unmutes[line].value);
}

// MakeStream is left out on purpose, so the stream pointer is null and the helpers that read the
// record can't be used here; the opener's calls are the only evidence.
TEST_F(EffectsPanelTest, WithoutAStreamNodeNothingIsSentYetChangesAreReported)
{
    const std::string text = "<effects a=\"1\">" + kAmp + "</effects>";
    ASSERT_NE(nullptr, Open(text.c_str()));
    Press("linemutecheckbox");
    EXPECT_FALSE(P()->IsMuted(0));
    // The live operations answer -1 when there is no node, and the null records passed below are
    // acceptable in that case. A network text is still stored and reported, hence its 0.
    EXPECT_EQ(-1, P()->OnUnitParameters(nullptr, 1, "", "0=0.;"));
    EXPECT_EQ(-1, P()->OnInputGain(nullptr, nullptr));
    EXPECT_EQ(-1, P()->OnControllerScale(nullptr, nullptr));
    // No editor has been opened, and the text lands in the global slot, as the reported change
    // shows.
    EXPECT_EQ(0, P()->OnNetworkText(nullptr, kTwoAmps.c_str(), int32_t(kTwoAmps.size())));
    EXPECT_EQ("change:<effects a=\"1\">" + kTwoAmps + "</effects>", opener.calls.back());
}

// Pressing a checked box asks before it clears anything. Until the answer is yes, the check mark,
// the stored network and the synthesizer must all stay as they were.
TEST_F(EffectsPanelTest, RefusingToClearTheGlobalNetworkKeepsItChecked)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = "<effects a=\"1\">" + kAmp + "</effects>";
    ASSERT_NE(nullptr, Open(text.c_str()));
    ASSERT_TRUE(Checked("globaluseeffectcheckbox"));
    Press("globaluseeffectcheckbox");
    EXPECT_EQ("Clear Global FX?", AlertText("headingtext"));
    EXPECT_EQ("Are you sure you want to clear the global FX?", AlertText("messagetext"));
    // Taken while the question is already up, so the comparison covers what the refusal itself
    // sends.
    const size_t sent = stream->sent.size();
    Answer(false);
    EXPECT_TRUE(Checked("globaluseeffectcheckbox"));
    EXPECT_EQ(kAmp, P()->GetSlot(0));
    EXPECT_EQ(sent, stream->sent.size());

    Press("globaluseeffectcheckbox");
    Answer(true);
    EXPECT_FALSE(Checked("globaluseeffectcheckbox"));
    EXPECT_TRUE(P()->GetSlot(0).empty());
    EXPECT_EQ("<effects a=\"1\"></effects>", LastEffectsSent());
}

TEST_F(EffectsPanelTest, ClearingAChannelAndClearingAll)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = "<effects a=\"1\">" + kAmp + "<fxline line=\"1\">" + kAmp + "</fxline><fxline line=\"4\">" +
                             kTwoAmps + "</fxline></effects>";
    ASSERT_NE(nullptr, Open(text.c_str()));
    Move("linelist", 1);
    ASSERT_TRUE(Checked("lineuseeffectcheckbox"));
    Press("lineuseeffectcheckbox");
    EXPECT_EQ("Clear Channel FX?", AlertText("headingtext"));
    EXPECT_EQ("Are you sure you want to clear the channel FX?", AlertText("messagetext"));
    Answer(false);
    EXPECT_TRUE(Checked("lineuseeffectcheckbox"));
    EXPECT_EQ(kAmp, P()->GetSlot(2));

    Press("lineuseeffectcheckbox");
    Answer(true);
    EXPECT_TRUE(P()->GetSlot(2).empty());
    // Clearing one channel empties its slot but leaves the row marked as in use, and the written
    // text drops the line's element altogether. Clearing everything brings the plain number back,
    // as row 4 shows further down.
    EXPECT_EQ("2 (in use)", Item("linelist", 1));
    EXPECT_EQ("<effects a=\"1\">" + kAmp + "<fxline line=\"4\">" + kTwoAmps + "</fxline></effects>",
              LastEffectsSent());

    Press("clearallbutton");
    EXPECT_EQ("Clear all FX?", AlertText("headingtext"));
    EXPECT_EQ("Are you sure you want to clear all FX?", AlertText("messagetext"));
    Answer(false);
    EXPECT_EQ(kTwoAmps, P()->GetSlot(5));
    Press("clearallbutton");
    Answer(true);
    // Covers the global slot and all the channel slots; the slot number is printed on failure,
    // since the loop would otherwise hide which one was left.
    for (int32_t s = 0; s < kVosEffectsSlotCount; ++s) EXPECT_TRUE(P()->GetSlot(s).empty()) << s;
    EXPECT_EQ("<effects a=\"1\"></effects>", LastEffectsSent());
    EXPECT_EQ("5", Item("linelist", 4));
    EXPECT_EQ(0, P()->GetCurrentLine());
}

TEST_F(EffectsPanelTest, ExportAndImportThroughTheClipboard)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = "<effects a=\"1\"><fxline line=\"3\">" + kAmp + "</fxline></effects>";
    ASSERT_NE(nullptr, Open(text.c_str()));
    Press("exportbutton");
    EXPECT_EQ("Done!", AlertText("headingtext"));
    EXPECT_EQ("XML data exported to clipboard.", AlertText("messagetext"));
    Answer(true);
    int32_t size = 0;
    // The clipboard hands over a buffer that the caller frees, which Take does after copying it.
    EXPECT_EQ(text, Take(KxGetClipboardText(&size)));

    const std::string other = "<effects>" + kTwoAmps + "<fxline line=\"9\">" + kAmp + "</fxline></effects>";
    KxSetClipboardText(other.c_str());
    Press("importbutton");
    EXPECT_EQ(kTwoAmps, P()->GetSlot(0));
    EXPECT_EQ(kAmp, P()->GetSlot(10));
    EXPECT_TRUE(P()->GetSlot(4).empty());
    EXPECT_EQ("10 (fx)", Item("linelist", 9));
    EXPECT_TRUE(Checked("globaluseeffectcheckbox"));
    EXPECT_EQ(VosWriteEffectsText({kTwoAmps, "", "", "", "", "", "", "", "", "", kAmp, "", "", "", "", "", ""}),
              LastEffectsSent());

    // Hostile clipboard texts: refused whole with a message, nothing sent.
    const std::string hostile[] = {
        "<effects><fxline line=\"77\">" + kAmp + "</fxline></effects>",
        "<effects>" + std::string(size_t(kVosSylbrinMaxPanelTextBytes), 'x') + "</effects>",
        "<effects><fxline line=\"2\"><fxm><unit t=\"amplifier\"/></fxline></effects>",
    };
    // The cases are a line number outside 0 to 15, a text 19 bytes longer than the limit constant
    // (the two tags around the filler), and an fxm element that is never closed. After each one
    // the networks of the earlier good import must still be there, so nothing may be applied in
    // part.
    for (const std::string& h : hostile)
    {
        KxSetClipboardText(h.c_str());
        const size_t sent = stream->sent.size();
        Press("importbutton");
        EXPECT_EQ("Import failed", AlertText("headingtext"));
        Answer(true);
        EXPECT_EQ(sent, stream->sent.size());
        EXPECT_EQ(kTwoAmps, P()->GetSlot(0));
        EXPECT_EQ(kAmp, P()->GetSlot(10));
    }
}

TEST_F(EffectsPanelTest, ActivityShowsTheSoundingNotesWithinHalfASecond)
{
    ASSERT_NE(nullptr, MakeStream());
    ASSERT_NE(nullptr, Open(nullptr));
    // The synthesizer has to process the note events before there is any activity to show.
    Render(4);
    // The row is refreshed by the panel's own timer, so the test pumps messages in 20 ms steps.
    // The loop gives up at 600 ms, which the 560 ms bound below then reports as a failure; that
    // bound is half a second plus 60 ms of slack.
    const auto start = juce::Time::getMillisecondCounter();
    while (Item("linelist", 2) == "3" && juce::Time::getMillisecondCounter() - start < 600) Pump(20);
    EXPECT_LE(juce::Time::getMillisecondCounter() - start, 560u);
    EXPECT_EQ("3:B:0,P:5: C4 E4", Item("linelist", 2));
    EXPECT_EQ("1", Item("linelist", 0));

    // With a network on the line the marker shows.
    const std::string fx = "<effects><fxline line=\"2\">" + kAmp + "</fxline></effects>";
    // Importing and refreshing directly avoids the clipboard and another wait for the timer.
    P()->ImportText(fx.c_str(), int32_t(fx.size()));
    P()->ShowActivity();
    EXPECT_EQ("3 (fx):B:0,P:5: C4 E4", Item("linelist", 2));
}

TEST_F(EffectsPanelTest, MutingAndALineNetworkAreHeardInTheRenderedSound)
{
    ASSERT_NE(nullptr, MakeStream());
    ASSERT_NE(nullptr, Open(nullptr));
    // The reference level. Later limits are fractions of it, so the test does not depend on how
    // loud the bank's instrument is.
    const double playing = Render(20);
    ASSERT_GT(playing, 0.005) << "the chord sounds";

    Move("linelist", 2);
    Press("linemutecheckbox");
    // Render measures only its last block. With 1024 frames at 44100 Hz a block lasts about 23 ms,
    // so the change has three blocks, some 70 ms, to take effect before the fourth is measured.
    EXPECT_LT(Render(4), playing * 0.01) << "muted";
    Press("linemutecheckbox");
    EXPECT_GT(Render(4), playing * 0.3) << "unmuted";

    // A network of one silent amplifier on line 3, applied live.
    const std::string silent = "<effects><fxline line=\"2\">" + kSilentAmp + "</fxline></effects>";
    P()->ImportText(silent.c_str(), int32_t(silent.size()));
    EXPECT_LT(Render(4), playing * 0.05) << "through the silent amplifier";
    const std::string plain = "<effects><fxline line=\"2\">" + kAmp + "</fxline></effects>";
    P()->ImportText(plain.c_str(), int32_t(plain.size()));
    // Hearing the chord again shows that the silence came from the amplifier's parameter and not
    // from having a network on the line.
    EXPECT_GT(Render(4), playing * 0.3) << "through a unity amplifier";
}

TEST_F(EffectsPanelTest, TheNetworkEditorEditsOneSlotAndItsReportsReachTheSynthesizer)
{
    ASSERT_NE(nullptr, MakeStream());
    ASSERT_NE(nullptr, Open(nullptr));
    Move("linelist", 4);
    Press("lineeditbutton");
    ASSERT_NE(nullptr, P()->GetEditor());
    EXPECT_EQ(5, P()->GetEditedSlot());
    // Opening the editor on an empty line already marks the line as used, before any network text
    // has arrived.
    EXPECT_TRUE(Checked("lineuseeffectcheckbox"));
    EXPECT_EQ("5 (in use)", Item("linelist", 4));
    EXPECT_EQ("VosAppSylbrinDialog_Fxm", std::string(P()->GetEditor()->GetName()));

    // Reports as the editor makes them.
    ASSERT_EQ(0, P()->OnNetworkText(nullptr, kAmp.c_str(), int32_t(kAmp.size())));
    EXPECT_EQ(kAmp, P()->GetSlot(5));
    EXPECT_EQ("<effects a=\"1\"><fxline line=\"4\">" + kAmp + "</fxline></effects>", LastEffectsSent());
    // Two parameter lists are passed, a short one and a full one. The record must carry the full
    // one.
    ASSERT_EQ(0, P()->OnUnitParameters(nullptr, 1, "1024=2.;", "0=0.;1=1.;1024=2.;"));
    // A copy is needed because Keys returns a temporary vector; a pointer into it would dangle
    // after this statement.
    Sent unit = stream->Keys(kVosPanelKeyEffects).back();
    EXPECT_EQ(4, unit.line);
    EXPECT_EQ(1, unit.unit);
    EXPECT_EQ("0=0.;1=1.;1024=2.;", unit.parameters);
    VosFxmInputInfo gain{};
    ASSERT_EQ(0, P()->OnInputGain(nullptr, &gain));
    EXPECT_EQ(4, stream->Keys(kVosPanelKeyEffectsInput).back().line);
    VosFxmControllerInfo scale{};
    ASSERT_EQ(0, P()->OnControllerScale(nullptr, &scale));
    EXPECT_TRUE(stream->Keys(kVosPanelKeyEffectsController).back().connection);
    // A longer path is cut to 511 characters and still accepted.
    EXPECT_EQ(0, P()->OnFile(nullptr, std::string(700, 'a').c_str()));
    EXPECT_EQ(511u, std::strlen(P()->GetFilePath(nullptr)));

    // The global editor reports with line -1; only one editor at a time.
    VosAppSylbrinDialog* first = P()->GetEditor();
    Press("globaleditbutton");
    ASSERT_NE(nullptr, P()->GetEditor());
    EXPECT_NE(first, P()->GetEditor());
    EXPECT_EQ(0, P()->GetEditedSlot());
    EXPECT_TRUE(Checked("globaluseeffectcheckbox"));
    ASSERT_EQ(0, P()->OnUnitParameters(nullptr, 1, "", "0=0.;"));
    EXPECT_EQ(-1, stream->Keys(kVosPanelKeyEffects).back().line);

    // The editor's OK closes it 50 ms later; its text lands in the slot.
    Key(P()->GetEditor(), KX_KEY_SOFTKEY_OK);
    // Twice the 50 ms delay, so the close has happened by the time the editor is looked up.
    Pump(100);
    EXPECT_EQ(nullptr, P()->GetEditor());
}

TEST_F(EffectsPanelTest, CancelRestoresTheOpeningNetworksAndReportsThemFirst)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = "<effects a=\"1\"><fxline line=\"15\">" + kAmp + "</fxline></effects>";
    ASSERT_NE(nullptr, Open(text.c_str()));
    Move("linelist", 0);
    Press("lineeditbutton");
    P()->OnNetworkText(nullptr, kTwoAmps.c_str(), int32_t(kTwoAmps.size()));
    // Shows that the edit really reached the synthesizer; without it the equality after Cancel
    // could hold simply because nothing had changed.
    EXPECT_NE(text, LastEffectsSent());
    // Drops the reports from opening and editing, so the two calls that remain are those of
    // Cancel. Their order matters: the opener gets the restored text before it is told of the
    // cancel.
    opener.calls.clear();
    // The editor is on top of the dialog stack; the panel's own Cancel.
    Key(panel, KX_KEY_SOFTKEY_CANCEL);
    ASSERT_EQ(2u, opener.calls.size());
    EXPECT_EQ("change:" + text, opener.calls[0]);
    EXPECT_EQ("cancel", opener.calls[1]);
    EXPECT_EQ(text, LastEffectsSent());
    EXPECT_TRUE(P()->IsCancelled());
    EXPECT_EQ(text, Take(panel->GetText()));
}

// OK only notifies the opener and leaves the panel open, which is why the same panel can still
// take Escape, and Escape counts as a cancel.
TEST_F(EffectsPanelTest, OkAndEscape)
{
    ASSERT_NE(nullptr, Open(nullptr));
    Press("okbutton");
    ASSERT_EQ("ok", opener.calls.back());
    EXPECT_EQ(panel, opener.dialog);
    Key(panel, KX_KEY_ESCAPE);
    EXPECT_EQ("cancel", opener.calls.back());
}
}  // namespace effects_panel_test
