// The samples panel in audio-sample mode: importing samples, wavetables,
// instruments and regions, the bank and patch knobs with their labels, the
// drum switch, re-pointing regions, the sub-panels it hosts and the texts.
#include "tests/sound_dialogs/samples/SamplesTestSupport.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"

namespace
{
using samplestest::SamplesPanelTest;

// A sub-panel stand-in: keeps the record it was opened with.
class RecordingPanel : public VosAppSylbrinDialog
{
public:
    // Counts the living instances, so that a test can tell whether the samples panel released each
    // one it had built. The mode argument is not used.
    RecordingPanel(KxHostSurface* s, int32_t) : VosAppSylbrinDialog(s) { ++alive; }
    ~RecordingPanel() override { --alive; }
    bool Open(KxWidget* parent, void* m, const void* record) override
    {
        model = m;
        // The record is copied, so a test can read its fields and call its callbacks after Open
        // has returned. The cast is valid only for panels that are opened with this type of
        // record.
        opened = *static_cast<const VosSampleSubpanelOpenParams*>(record);
        KxDialogBuildParams build;
        build.layoutPath = "quenvar/gadgets/messagebox/gui.xml";
        return LoadLayout(parent, &build);
    }
    // Has the form that panel registration expects. The new object is handed over to the caller.
    static VosAppSylbrinDialog* Make(KxHostSurface* s, int32_t mode) { return new RecordingPanel(s, mode); }
    static int alive;
    void* model = nullptr;
    VosSampleSubpanelOpenParams opened;
};
int RecordingPanel::alive = 0;

class SamplesAudioTest : public SamplesPanelTest
{
protected:
    // The panel with kick.wav imported: one wavetable, instrument and region.
    void OpenWithSample()
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on with its next
        // line.
        ASSERT_NE(nullptr, Open(false));
        Import(VosAppSylbrinDialog_Samples2::kSampleFileRequest, "s/kick.wav");
        ASSERT_EQ(1, Samples().GetSampleWavetableCount());
    }
    KxSampleInstrumentEntry* Instrument(int32_t table, int32_t i)
    {
        // The model owns the entry, so the pointer is good only until that instrument is deleted.
        // Neither index is checked, and a test has to know that the entry exists.
        return Samples().GetSampleWavetable(table)->instruments[static_cast<size_t>(i)].get();
    }
    DlsRegionInfo& Region(int32_t table, int32_t i, int32_t r)
    {
        // A reference into the model, not a copy: read again after a press or a change, it shows
        // the new values.
        return Instrument(table, i)->regions[static_cast<size_t>(r)]->info;
    }
};

TEST_F(SamplesAudioTest, WithoutASampleAddOpensTheChooserAndTheImportMakesAnInstrument)
{
    ASSERT_NE(nullptr, Open(false));
    // A wavetable needs a sample, so with an empty sample list the button asks for a file.
    // Cancelling must leave the model without a wavetable.
    Press("swt_addbutton");
    auto* chooser = static_cast<KxDialog_FileDialog*>(ChildNamed("KxDialog_FileDialog"));
    ASSERT_NE(nullptr, chooser);
    EXPECT_EQ("*.ogg;*.wav;*.au", chooser->GetResult().types);
    EXPECT_EQ(VosAppSylbrinDialog_Samples2::kSampleFileRequest, chooser->GetResult().requestId);
    EXPECT_EQ("quenvar/brevlin/data", chooser->GetResult().folder);
    chooser->CancelDialog();
    Pump();
    EXPECT_EQ(0, Samples().GetSampleWavetableCount());

    // The first import fills the model down to a region and selects the new entry in all three
    // lists, so the buttons that work on a selection can be used at once.
    Import(VosAppSylbrinDialog_Samples2::kSampleFileRequest, "s/kick.wav");
    ASSERT_EQ(1, Samples().GetSampleWavetableCount());
    ASSERT_EQ(1u, Samples().GetSampleWavetable(0)->instruments.size());
    ASSERT_EQ(1u, Instrument(0, 0)->regions.size());
    EXPECT_STREQ("s/kick.wav", Region(0, 0, 0).sampleFileName);
    EXPECT_EQ((std::vector<std::string>{"s/kick.wav"}), Items("swt_regionsamplelist"));
    EXPECT_EQ("s/kick.wav", SelectedText("swt_regionsamplelist"));
    EXPECT_EQ(0, Selected("swt_list"));
    EXPECT_EQ(0, Selected("swt_instrumentlist"));
    EXPECT_EQ(0, Selected("swt_regionlist"));
    // The closing bracket right after the patch shows that bank 0 is left out of the text; a later
    // test finds bank="258" written.
    EXPECT_NE(std::string::npos, opener.Last().find("<samplewavetable>\n  <inst patch=\"0\">"));
    EXPECT_NE(std::string::npos, opener.Last().find("<rgn pitch=\"60\" file=\"s/kick.wav\""));
    // A wavetable keeps at least one instrument and an instrument at least one region, so the last
    // of each cannot be deleted.
    EXPECT_FALSE(Enabled("swt_deleteinstrumentbutton"));
    EXPECT_FALSE(Enabled("swt_deleteregionbutton"));
    EXPECT_TRUE(Enabled("swt_regionkeybutton"));
    EXPECT_TRUE(Enabled("swt_instrumentisdrumcheckbox"));

    // The file is refused by its extension, and the alert has to be dismissed before the next
    // import.
    Import(VosAppSylbrinDialog_Samples2::kSampleFileRequest, "s/kick.txt");
    EXPECT_EQ("Invalid sample file!", AlertHeading());
    EXPECT_EQ("You must select a recognised file type (e.g. .ogg, .wav, or .au)", AlertMessage());
    DismissAlerts();
    Import(VosAppSylbrinDialog_Samples2::kSampleFileRequest, "s/hat.au");
    EXPECT_EQ(2, Count("swt_regionsamplelist")) << ".au passes the type test";
}

TEST_F(SamplesAudioTest, ThePatchLabelNamesMelodicPatchesAndDrumKeys)
{
    OpenWithSample();
    EXPECT_EQ("001-Acoustic Grand Piano", Text("swt_patchlabel"));
    // Labels count from 1 while the model counts from 0: program 0 is shown as 001 and program 127
    // as 128.
    MoveKnob("swt_patchslider", 127);
    EXPECT_EQ("128-Gunshot", Text("swt_patchlabel"));
    MoveKnob("swt_bankmajslider", 1);
    MoveKnob("swt_bankminslider", 2);
    // The major knob counts 256 each: 1 * 256 + 2 = 258.
    EXPECT_EQ("258", Text("swt_banklabel"));
    EXPECT_EQ("1", Text("swt_bankmajlabel"));
    EXPECT_EQ("2", Text("swt_bankminlabel"));
    EXPECT_EQ(258, Instrument(0, 0)->info.bank);
    EXPECT_EQ(127, Instrument(0, 0)->info.program);
    EXPECT_NE(std::string::npos, opener.Last().find("<inst patch=\"127\" bank=\"258\">"));
    // Switching to drum brings up an alert, which must be out of the way before the knob is moved.
    // From here on the label takes the knob's position as a drum key and not as a program.
    Press("swt_instrumentisdrumcheckbox");
    DismissAlerts();
    MoveKnob("swt_patchslider", 35);
    EXPECT_EQ("D035-Kick Drum 2", Text("swt_patchlabel"));
    // Keys without a drum name, such as 10 and 88, show just the number, without the leading zero
    // that 35 gets.
    MoveKnob("swt_patchslider", 10);
    EXPECT_EQ("D10", Text("swt_patchlabel"));
    MoveKnob("swt_patchslider", 88);
    EXPECT_EQ("D88", Text("swt_patchlabel"));
}

TEST_F(SamplesAudioTest, DrumSetsASingleKeyAndPatchZeroAndUncheckingOpensTheKeys)
{
    OpenWithSample();
    // The patch has to be set before the switch, because it becomes the key: 38 moves into both
    // key limits, and program and knob fall back to 0.
    MoveKnob("swt_patchslider", 38);
    Press("swt_instrumentisdrumcheckbox");
    EXPECT_EQ(38, Region(0, 0, 0).keyLow);
    EXPECT_EQ(38, Region(0, 0, 0).keyHigh);
    EXPECT_EQ(0, Instrument(0, 0)->info.program);
    EXPECT_EQ(1, Instrument(0, 0)->info.drum);
    EXPECT_EQ(0, VosGadget::GetPosition(G("swt_patchslider")));
    EXPECT_EQ("Changing to drum patch", AlertHeading());
    EXPECT_EQ("This will work only for voices on MIDI channel 10 (the Drum channel). The patch has been forced to "
              "zero, and the Mapping of min/max key has been set to a single value. If you find the wrong patch "
              "being selected, press the mapping dialog and adjust the key min/max values.",
              AlertMessage());
    DismissAlerts();
    EXPECT_NE(std::string::npos, opener.Last().find("isdrum=\"1\""));
    EXPECT_NE(std::string::npos, opener.Last().find("kmin=\"38\" kmax=\"38\""));
    // Unchecking opens the region to the full range of 0 to 127 and, unlike checking, shows no
    // alert.
    Press("swt_instrumentisdrumcheckbox");
    EXPECT_EQ(0, Region(0, 0, 0).keyLow);
    EXPECT_EQ(127, Region(0, 0, 0).keyHigh);
    EXPECT_EQ(0, Instrument(0, 0)->info.drum);
    EXPECT_EQ("", AlertHeading());
}

TEST_F(SamplesAudioTest, AnImportRepointsEveryRegionOnTheSameSample)
{
    OpenWithSample();
    // Spreads kick.wav over more than one instrument and wavetable, so that re-pointing only the
    // selected region would be caught by the loop below.
    Press("swt_addinstrumentbutton");
    Press("swt_addregionbutton");
    Press("swt_addbutton");  // a second wavetable, its region on kick.wav too
    ASSERT_EQ(2, Samples().GetSampleWavetableCount());
    Import(VosAppSylbrinDialog_Samples2::kSampleFileRequest, "s/snare.wav");
    for (int32_t t = 0; t < 2; ++t)
        for (const auto& inst : Samples().GetSampleWavetable(t)->instruments)
            for (const auto& region : inst->regions) EXPECT_STREQ("s/snare.wav", region->info.sampleFileName);
    EXPECT_EQ(0, Selected("swt_instrumentlist")) << "instruments refilled: the first selected";
    EXPECT_EQ("s/snare.wav", SelectedText("swt_regionsamplelist"));
    // Choosing a sample points the selected region at it.
    ChooseText("swt_regionsamplelist", "s/kick.wav");
    // Index 1 is the wavetable added last, which is still the selected one.
    EXPECT_STREQ("s/kick.wav", Region(1, 0, 0).sampleFileName);
}

TEST_F(SamplesAudioTest, DeletingInstrumentTwoOfTwoSelectsTheFirst)
{
    OpenWithSample();
    Press("swt_addinstrumentbutton");
    // A new instrument is selected at once. After it is deleted the selection falls back to index
    // 0, and with a single instrument left the delete button is disabled again.
    EXPECT_EQ(1, Selected("swt_instrumentlist"));
    EXPECT_TRUE(Enabled("swt_deleteinstrumentbutton"));
    Press("swt_deleteinstrumentbutton");
    EXPECT_EQ((std::vector<std::string>{"1"}), Items("swt_instrumentlist"));
    EXPECT_EQ(0, Selected("swt_instrumentlist"));
    EXPECT_FALSE(Enabled("swt_deleteinstrumentbutton"));
    Press("swt_addregionbutton");
    EXPECT_EQ(1, Selected("swt_regionlist"));
    EXPECT_TRUE(Enabled("swt_deleteregionbutton"));
    Press("swt_deleteregionbutton");
    EXPECT_EQ(0, Selected("swt_regionlist"));
    EXPECT_FALSE(Enabled("swt_deleteregionbutton"));
    // Unlike instruments and regions, the last wavetable may be deleted. That empties the two
    // lists below it and disables adding an instrument, which would have no wavetable to go into.
    Press("swt_deletebutton");
    EXPECT_EQ(0, Count("swt_list"));
    EXPECT_EQ(0, Count("swt_instrumentlist"));
    EXPECT_EQ(0, Count("swt_regionlist"));
    EXPECT_FALSE(Enabled("swt_addinstrumentbutton"));
    EXPECT_TRUE(Enabled("swt_addbutton")) << "the sample list still has its file";
}

TEST_F(SamplesAudioTest, SubPanelsGetTheirRecordsAndTheirChangesReachTheModel)
{
    OpenWithSample();
    // Without a built sub-panel the buttons open nothing and the panel goes on.
    ASSERT_TRUE(VosRegisterSylbrinPanel("quenvar/sylbrin/samples/key", nullptr));
    Press("swt_regionkeybutton");
    EXPECT_EQ(nullptr, panel->GetChild(kSamplesChildMapping));
    ASSERT_TRUE(VosRegisterSylbrinPanel("quenvar/sylbrin/samples/key", &RecordingPanel::Make));
    ASSERT_TRUE(VosRegisterSylbrinPanel("quenvar/sylbrin/samples/artic", &RecordingPanel::Make));

    Press("swt_regionkeybutton");
    auto* key = static_cast<RecordingPanel*>(panel->GetChild(kSamplesChildMapping));
    ASSERT_NE(nullptr, key);
    KxSampleRegionEntry* region = Instrument(0, 0)->regions[0].get();
    // The subject is the model's own region entry, not a copy. For the articulation panels further
    // down it is the address of the articulation values instead.
    EXPECT_EQ(region, key->opened.subject);
    EXPECT_EQ(1000, region->sampleLength) << "frames of the decoded sample";
    EXPECT_EQ(0, key->opened.callerValue);
    EXPECT_EQ(&settings, key->model);
    EXPECT_EQ(panel, key->opened.parent);
    EXPECT_EQ(&sound, key->opened.soundContext);
    ASSERT_NE(nullptr, key->opened.onChange);

    // Plays the part of the sub-panel: edits a copy of the values and reports it through onChange.
    // The model changes only because the samples panel copies the mapping fields back.
    DlsRegionInfo values = region->info;
    values.unityNote = 72;
    values.keyLow = 10;
    values.keyHigh = 20;
    values.loopCount = 1;
    values.loopType = 1;
    values.loopStart = 100;
    values.loopLength = 200;
    values.sampleFileName[0] = 'X';  // not a mapping field: not copied
    // The 0 is the callerValue from the record. The instrument's articulation reports with 1
    // below, and the region's record holds 2.
    key->opened.onChange(key->opened.userData, key, 0, &values, &values);
    EXPECT_EQ(72, region->info.unityNote);
    EXPECT_STREQ("s/kick.wav", region->info.sampleFileName);
    EXPECT_NE(std::string::npos, opener.Last().find("<rgn pitch=\"72\" file=\"s/kick.wav\" kmin=\"10\" kmax=\"20\""));
    EXPECT_NE(std::string::npos, opener.Last().find("<loop type=\"1\" start=\"100\" length=\"200\"/>"));

    // OK on the sub-panel: released 50 ms later by the panel's own message.
    key->opened.onOk(key->opened.userData, key, 0);
    // The sub-panel is still there right after onOk, since destroying it inside its own callback
    // would remove the object while its code is running.
    EXPECT_EQ(key, panel->GetChild(kSamplesChildMapping));
    // The first wait outlasts the 50 ms delay; the second leaves time for the release to finish.
    Pump(80);
    Pump(30);
    EXPECT_EQ(nullptr, panel->GetChild(kSamplesChildMapping));
    EXPECT_FALSE(surface->IsWidgetAlive(key));

    Press("swt_instrumenteditarticulatorsbutton");
    auto* artic = static_cast<RecordingPanel*>(panel->GetChild(kSamplesChildInstrumentArticulation));
    ASSERT_NE(nullptr, artic);
    EXPECT_EQ(&Instrument(0, 0)->info.articulation, artic->opened.subject);
    DlsNoteArticulationInfo art = Instrument(0, 0)->info.articulation;
    art.values[kDlsArtEg1Attack] = 333;
    // The changed copy must reach the instrument's own articulation, and the text then gets an
    // iart element.
    artic->opened.onChange(artic->opened.userData, artic, 1, &art, &art);
    EXPECT_EQ(333, Instrument(0, 0)->info.articulation.values[kDlsArtEg1Attack]);
    EXPECT_NE(std::string::npos, opener.Last().find("<iart"));
    Press("swt_regionarticulatorsbutton");
    auto* regionArtic = static_cast<RecordingPanel*>(panel->GetChild(kSamplesChildRegionArticulation));
    ASSERT_NE(nullptr, regionArtic);
    EXPECT_EQ(&region->info.articulation, regionArtic->opened.subject);
    EXPECT_EQ(2, regionArtic->opened.callerValue);
    // An opening of the same kind first closes the open one; the panel's
    // destruction releases what is left.
    Press("swt_regionarticulatorsbutton");
    // Only the first region articulation panel goes here. Its successor and the instrument's
    // articulation panel stay open until the samples panel is closed.
    Pump();
    EXPECT_FALSE(surface->IsWidgetAlive(regionArtic));
    CloseAndPump(panel);
    // Cleared so that nothing later goes through the pointer to the closed panel.
    panel = nullptr;
    Pump();
    EXPECT_EQ(0, RecordingPanel::alive);
}

TEST_F(SamplesAudioTest, ReloadingASampleAppliesWithFilesReloaded)
{
    OpenWithSample();
    Press("swt_refreshfilebutton");
    EXPECT_EQ("Found file!", AlertHeading());
    DismissAlerts();
    // Reloading one file and reloading all of them show different headings, but both must apply
    // the sound with the reloaded flag set to 1.
    EXPECT_EQ(1, opener.reloaded.back());
    Press("refreshallfilesbutton");
    EXPECT_EQ("OK!", AlertHeading());
    DismissAlerts();
    EXPECT_EQ(1, opener.reloaded.back());
}
}  // namespace
