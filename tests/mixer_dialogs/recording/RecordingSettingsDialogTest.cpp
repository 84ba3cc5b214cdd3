// The recording settings dialogs on the whole mixer: the lists' tables as the
// engine and the input allow, what OK, Escape and both soft keys store, the
// preface without extension, the folder reset, the microphone's boxes and
// its input effect editor; and the list texts read back.
#include <sys/stat.h>

#include "mixer/app/AudioCapture.h"
#include "mixer_dialogs/recording/BrevlinMicRecordSettingsDialog.h"
#include "mixer_dialogs/recording/BrevlinMixdownRecordSettingsDialog.h"
#include "mixer_dialogs/recording/BrevlinRecordingSettingsLists.h"
#include "tests/mixer_dialogs/recording/RecordingDialogTestSupport.h"

namespace recording_settings_test
{
using namespace recording_dialogs;

// Runs on the free functions alone, so no window or mixer is started.
TEST(RecordingSettingsLists, ItemsAreReadBackIntoTheRecord)
{
    struct Case
    {
        const char* text;
        bool read;
        int32_t rate, channels;
    } rates[] = {{"44100 Stereo", true, 44100, 2}, {"8000 Mono", true, 8000, 1},
                 {"22050 STEREO", true, 22050, 2}, {"", false, 1, 1}, {nullptr, false, 1, 1}};
    for (const Case& c : rates)
    {
        // Both values start at 1, so the empty and null rows, which expect 1 and 1 back, show that
        // a refused text leaves the caller's values as they were. Upper-case STEREO is read like
        // Stereo.
        int32_t rate = 1, channels = 1;
        EXPECT_EQ(c.read, BrevlinReadRateItem(c.text, &rate, &channels)) << (c.text ? c.text : "null");
        EXPECT_EQ(c.rate, rate);
        EXPECT_EQ(c.channels, channels);
    }
    struct Format
    {
        const char* text;
        int32_t bits;
        const char* primary;
        const char* sub;
    } formats[] = {{"8-bit AU", 8, "AU", ""}, {"16-bit WAV", 16, "WAV", ""}, {"16-bit WAV ima_adpcm", 16, "WAV", "ima_adpcm"}};
    for (const Format& f : formats)
    {
        MM_RecordingFormat format;
        // The field holds "old" beforehand because an item without a third word must clear it:
        // "16-bit WAV" leaves "", while "16-bit WAV ima_adpcm" leaves "ima_adpcm".
        std::snprintf(format.subformat, sizeof format.subformat, "old");
        ASSERT_TRUE(BrevlinReadFormatItem(f.text, format));
        EXPECT_EQ(f.bits, format.bitdepth) << f.text;
        EXPECT_STREQ(f.primary, format.primaryformat) << f.text;
        EXPECT_STREQ(f.sub, format.subformat) << f.text;
    }
    // A text that starts with the dot has nothing before it and gives an empty preface; one
    // without a dot comes back whole.
    EXPECT_EQ("take", BrevlinPrefaceOf("take.one"));
    EXPECT_EQ("", BrevlinPrefaceOf(".wav"));
    EXPECT_EQ("plain", BrevlinPrefaceOf("plain"));
    // A field cut inside a character keeps none of it.
    char field[6];
    // Six bytes hold five of text and the terminator. "abcd" takes four and é needs two, six in
    // all, so é is dropped whole. "ab" and the three bytes of € make exactly five.
    BrevlinCopyField(field, sizeof field, "abcd\xC3\xA9");  // "abcdé": é does not fit whole
    EXPECT_STREQ("abcd", field);
    BrevlinCopyField(field, sizeof field, "ab\xE2\x82\xAC");  // "ab€" fits exactly
    EXPECT_STREQ("ab\xE2\x82\xAC", field);
}

// Both helpers hand the dialog a pointer to the mixer's own record, so a test can keep a reference
// to that record and read it after the dialog has gone. The returned dialog pointer is good only
// until the close has been pumped; after that it may only be passed to Alive.
class RecordingSettingsDialogTest : public RecordingDialogTest
{
protected:
    BrevlinMixdownRecordSettingsDialog* OpenMix()
    {
        auto* d = BrevlinMixdownRecordSettingsDialog::Show(app, app, &app->GetMixdownValues());
        Pump();
        return d;
    }
    BrevlinMicRecordSettingsDialog* OpenMic()
    {
        auto* d = BrevlinMicRecordSettingsDialog::Show(app, app, &app->GetMicValues());
        Pump();
        return d;
    }
};

// Goes through four ways of closing and expects the same stored values from each, so Escape and
// the cancel soft key keep the edits just as OK does.
TEST_F(RecordingSettingsDialogTest, MixListsFollowTheEngineRateAndEveryCloseApplies)
{
    // This rate caps the first list: nothing above 44100 is offered, which leaves five rates, each
    // in stereo and mono.
    app->GetMixerState().outputRate = 44100;
    const std::vector<std::string> live = {"44100 Stereo", "44100 Mono",  "32000 Stereo", "32000 Mono",
                                           "22050 Stereo", "22050 Mono",  "11025 Stereo", "11025 Mono",
                                           "8000 Stereo",  "8000 Mono"};
    // The mixdown list is not held to the output rate. It goes up to 96000 with the output at
    // 44100, and offers stereo only.
    const std::vector<std::string> mixdown = {"96000 Stereo", "48000 Stereo", "44100 Stereo", "32000 Stereo",
                                              "22050 Stereo", "11025 Stereo", "8000 Stereo"};
    // Zero is no key here; it selects the press on okbutton further down.
    for (const int32_t key : {0, int32_t(KX_KEY_ESCAPE), int32_t(KX_KEY_SOFTKEY_OK), int32_t(KX_KEY_SOFTKEY_CANCEL)})
    {
        BrevlinMixdownRecordValues& v = app->GetMixdownValues();
        // The record is filled again in each round, so that values stored by the previous close
        // cannot satisfy the checks. The rate, the mixdown format and the folder are ones the
        // dialog has to replace; the 7 bars must survive.
        v.format.frequency = 48000;
        v.format.channels = 2;
        v.mixdownChannels = 1;
        v.mixdownFrequency = 22050;
        v.numberbars2 = 7;
        std::snprintf(v.folderpath, sizeof v.folderpath, "elsewhere/else");
        auto* d = OpenMix();
        ASSERT_NE(nullptr, d);
        // Checked while the dialog is still open: the folder path is reset by opening, not by the
        // apply.
        EXPECT_STREQ(kBrevlinRecordingsFolder, v.folderpath);
        EXPECT_EQ(Unlabelled(KX_KEY_SOFTKEY_CANCEL, KX_KEY_SOFTKEY_OK), Keys());
        struct stat st{};
        EXPECT_EQ(0, stat(Recordings().c_str(), &st)) << "the folder is made";
        EXPECT_EQ(live, Items(d, "sampleratelist"));
        EXPECT_EQ("44100 Stereo", Selected(d, "sampleratelist")) << "48000 is above the output";
        EXPECT_EQ(mixdown, Items(d, "mixdownsampleratelist"));
        // The stored 22050 mono has no row, as every row is stereo, so the first row is selected.
        // The close then stores that row, and 22050 with 1 channel becomes 96000 with 2.
        EXPECT_EQ("96000 Stereo", Selected(d, "mixdownsampleratelist")) << "a mono mixdown matches no item";
        EXPECT_EQ("7", Selected(d, "barsdurationlist"));
        EXPECT_EQ(1000u, Items(d, "mixdownbarsdurationlist").size());
        EXPECT_FALSE(Shown(d, "folderbutton"));
        EXPECT_EQ(4u, Items(d, "mixdownformatlist").size());
        // The only edit in the round; after the close it must read back as 8 bits, AU and an empty
        // subformat.
        Choose(d, "formatlist", "8-bit AU");
        if (key == 0)
            Press(d, "okbutton");
        else
            EXPECT_TRUE(Key(d, key));
        // The closed dialog is released from the surface's queue, so without this wait the next
        // check could still find it alive.
        Pump();
        EXPECT_FALSE(Alive(d)) << key;
        EXPECT_EQ(44100, v.format.frequency) << key;
        EXPECT_EQ(2, v.format.channels) << key;
        EXPECT_EQ(96000, v.mixdownFrequency) << key;
        EXPECT_EQ(2, v.mixdownChannels) << key;
        EXPECT_EQ(8, v.format.bitdepth) << key;
        EXPECT_STREQ("AU", v.format.primaryformat) << key;
        EXPECT_STREQ("", v.format.subformat) << key;
        EXPECT_EQ(7, v.numberbars2) << key;
        // Back to 16-bit WAV, or the next round would open with 8-bit AU already stored and its
        // format checks would pass even if nothing was saved.
        std::snprintf(v.format.primaryformat, sizeof v.format.primaryformat, "WAV");
        v.format.bitdepth = 16;
    }
}

// Two lists stand for one stored format, so a choice in either has to move the other before the
// close; otherwise the two would disagree about what to store.
TEST_F(RecordingSettingsDialogTest, EitherFormatListChoosesTheOneFormatAndBothShowIt)
{
    struct Case
    {
        const char* list;   // where the user chooses
        const char* other;  // shows the same at once
        const char* item;
        int32_t bits;
        const char* primary;
    } cases[] = {
        {"mixdownformatlist", "formatlist", "16-bit AU", 16, "AU"},
        {"formatlist", "mixdownformatlist", "8-bit WAV", 8, "WAV"},
    };
    BrevlinMixdownRecordValues& v = app->GetMixdownValues();
    // The second case opens on the 16-bit AU that the first one stored, so both the depth and the
    // type have to change to reach 8 and WAV.
    for (const Case& c : cases)
    {
        auto* d = OpenMix();
        ASSERT_NE(nullptr, d);
        KxGadget_List* list = List(d, c.list);
        ASSERT_NE(nullptr, list);
        // As the drop-list's item selector hands the user's choice back.
        list->OnItemSelected(0, list->FindItem(c.item, -1, false), c.item);
        EXPECT_EQ(c.item, Selected(d, c.other)) << c.list;
        EXPECT_TRUE(Key(d, KX_KEY_ESCAPE));
        Pump();
        EXPECT_EQ(c.bits, v.format.bitdepth) << c.list;
        EXPECT_STREQ(c.primary, v.format.primaryformat) << c.list;
        // Reopened, both show what was chosen.
        d = OpenMix();
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(c.item, Selected(d, "formatlist")) << c.list;
        EXPECT_EQ(c.item, Selected(d, "mixdownformatlist")) << c.list;
        EXPECT_TRUE(Key(d, KX_KEY_ESCAPE));
        Pump();
    }
}

TEST_F(RecordingSettingsDialogTest, APrefaceWithADotKeepsThePartBeforeIt)
{
    auto* d = OpenMix();
    ASSERT_NE(nullptr, d);
    KxGadget* edit = d->FindEditText("recordtotext");
    ASSERT_NE(nullptr, edit);
    // Both notifications must trim the text, and the result is checked with the dialog still open:
    // the handler writes "take" to the field and to the record without waiting for the apply.
    for (const int32_t code : {int32_t(KX_NOTIFY_TEXT_RETURN), int32_t(KX_NOTIFY_TEXT_REPLACED)})
    {
        edit->SetText("take.one");
        d->OnTextChanged(edit, 0, code, "take.one");
        EXPECT_STREQ("take", edit->GetText());
        EXPECT_STREQ("take", app->GetMixdownValues().name);
    }
    // No OnTextChanged call follows this SetText, so nothing trims the text. The apply stores the
    // field as it stands, dot included.
    edit->SetText("other.x");
    Press(d, "okbutton");
    Pump();
    EXPECT_STREQ("other.x", app->GetMixdownValues().name) << "the field as shown is stored on apply";
}

TEST_F(RecordingSettingsDialogTest, MicrophoneRatesStopAtTheInputsAndTheBoxesActOnApply)
{
    BrevlinMixerState& s = app->GetMixerState();
    // The input is set before the dialog opens and offers less than the record asks for: 22050
    // mono against 44100 stereo. Only mono rows up to 22050 may be listed.
    s.captureRate = 22050;
    s.captureChannels = 1;
    BrevlinMicRecordValues& v = app->GetMicValues();
    v.format.frequency = 44100;
    v.format.channels = 2;
    v.countdownbarszero = 2;
    AudioCapture* capture = app->GetCapture();
    ASSERT_NE(nullptr, capture);
    // Each round starts from the opposite state and flips both boxes. With loop 0 the flag is 0
    // and the effect off, so the sample box is checked and the effect box is not; after the apply
    // the flag is 1 and the effect on.
    for (const int32_t loop : {0, 1})
    {
        app->GetOptions().lemrl2 = loop;
        capture->SetInputFxEnabled(loop == 1);
        auto* d = OpenMic();
        ASSERT_NE(nullptr, d);
        EXPECT_EQ((std::vector<std::string>{"22050 Mono", "11025 Mono", "8000 Mono"}), Items(d, "sampleratelist"));
        EXPECT_EQ("22050 Mono", Selected(d, "sampleratelist"));
        // Opening alone already lowers the stored channel count from 2 to the input's 1.
        EXPECT_EQ(1, v.format.channels);
        EXPECT_EQ("2", Selected(d, "countinbarslist"));
        EXPECT_EQ(4u, Items(d, "countinbarslist").size());
        // Shown is also false for a gadget that is not found, so this accepts a missing gadget as
        // well as a hidden one.
        for (const char* hidden : {"folderbutton", "takeonecheckbox", "latencyslider", "latencysliderlabel",
                                   "defaultlatencycheckbox", "miclooppitchedcheckbox"})
            EXPECT_FALSE(Shown(d, hidden)) << hidden;
        auto* sample = static_cast<KxGadget_Toggle*>(d->FindCheckbox("micplayloopcheckbox"));
        auto* fx = static_cast<KxGadget_Toggle*>(d->FindCheckbox("inputfxcheckbox"));
        ASSERT_TRUE(sample && fx);
        EXPECT_EQ(loop == 0, sample->IsChecked()) << "checked exactly when the loop flag is clear";
        EXPECT_EQ(loop == 1, fx->IsChecked());
        Press(d, "micplayloopcheckbox");
        Press(d, "inputfxcheckbox");
        EXPECT_EQ(loop, app->GetOptions().lemrl2) << "nothing changes before the apply";
        EXPECT_EQ(loop == 1, capture->IsInputFxEnabled());
        Choose(d, "sampleratelist", "8000 Mono");
        EXPECT_TRUE(Key(d, KX_KEY_SOFTKEY_CANCEL));
        Pump();
        EXPECT_FALSE(Alive(d));
        EXPECT_EQ(loop == 0 ? 1 : 0, app->GetOptions().lemrl2);
        EXPECT_EQ(loop == 0, capture->IsInputFxEnabled());
        EXPECT_EQ(8000, v.format.frequency);
        EXPECT_EQ(1, v.format.channels);
        // The close stored 8000; 44100 again puts the stored rate above the input's limit for the
        // next round.
        v.format.frequency = 44100;
    }
}

TEST_F(RecordingSettingsDialogTest, InputFxOpensTheSlotEditorOnTheCapturesEffect)
{
    AudioCapture* capture = app->GetCapture();
    ASSERT_NE(nullptr, capture);
    capture->SetInputFxText("<fxm><unit t=\"reverb\"/></fxm>");
    auto* d = OpenMic();
    ASSERT_NE(nullptr, d);
    // No editor may be open yet, or the check after the press would prove nothing about the
    // button.
    EXPECT_EQ(nullptr, app->GetFxSlotEditor());
    Press(d, "inputfxbutton");
    Pump();
    EXPECT_NE(nullptr, app->GetFxSlotEditor()) << "the editor is open on the capture's effect";
    app->CloseFxSlotEditor();
    Press(d, "okbutton");
    Pump();
}

TEST_F(RecordingSettingsDialogTest, NoInputListsNoRateAndKeepsTheStoredOne)
{
    // With no input channels there is no row to select, so the apply has no rate to read and must
    // leave the stored 11025 alone.
    app->GetMixerState().captureChannels = 0;
    app->GetMicValues().format.frequency = 11025;
    auto* d = OpenMic();
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(Items(d, "sampleratelist").empty());
    Press(d, "okbutton");
    Pump();
    EXPECT_EQ(11025, app->GetMicValues().format.frequency);
}
}  // namespace recording_settings_test
