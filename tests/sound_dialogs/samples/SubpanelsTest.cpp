// The samples panel's sub-panels in a real window: the mapping panel's
// ranges and pushes, the articulation panel's absent values, the DLS
// information panel's walk; each opened from the samples panel too, and
// snapshotted at 640 x 920.
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples_Artic.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples_Dlsinfo.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples_Key.h"
#include "tests/sound_dialogs/samples/SamplesTestSupport.h"

namespace
{
using samplestest::SamplesPanelTest;
using sounddialogs::Keys;

// A bank whose instruments sit on banks 0, 0 (drum) and 121; the first has
// three regions with their own key and velocity ranges.
std::string InfoBank()
{
    TestBank b;
    TestInstrument piano;
    // Each region covers a single key, an octave apart, so the labels tell which region is shown.
    // The last one also stops at velocity 100 instead of 127.
    for (uint16_t k : {24, 36, 48})
    {
        TestRegion r;
        r.keyLow = k;
        r.keyHigh = k;
        r.velLow = 0;
        r.velHigh = static_cast<uint16_t>(k == 48 ? 100 : 127);
        piano.regions.push_back(r);
    }
    b.instruments.push_back(piano);
    // Bank 0x80000000 is bank 0 with the drum bit set, and the program stays at its default, so
    // this instrument has the same text as the first.
    TestInstrument kit;
    kit.bank = 0x80000000u;
    kit.regions.push_back(TestRegion());
    b.instruments.push_back(kit);
    TestInstrument other;
    other.bank = 121;
    other.program = 3;
    other.regions.push_back(TestRegion());
    b.instruments.push_back(other);
    TestWave w;
    w.data = TestRamp16(64);
    b.waves.push_back(w);
    const std::vector<uint8_t> bytes = b.Build();
    return std::string(bytes.begin(), bytes.end());
}

// Records what a sub-panel reports: the order of the calls as words, and a copy of the last
// values, so that checks can run after the callback has returned. A test that expects silence
// looks at calls, because lastRegion holds zeros until the first change.
struct Child
{
    std::vector<std::string> calls;
    DlsRegionInfo lastRegion{};
    DlsNoteArticulationInfo lastArticulation;
    static void OnOk(void* self, VosAppSylbrinDialog*, intptr_t) { static_cast<Child*>(self)->calls.push_back("ok"); }
    static void OnCancel(void* self, VosAppSylbrinDialog*, intptr_t)
    {
        static_cast<Child*>(self)->calls.push_back("cancel");
    }
    static void OnRegion(void* self, VosAppSylbrinDialog*, intptr_t, const void* v, const void* same)
    {
        auto* c = static_cast<Child*>(self);
        // Both pointers must name the same record. Two different ones leave another word in the
        // list, and the comparisons with "change" fail.
        c->calls.push_back(v == same ? "change" : "change(two records)");
        c->lastRegion = *static_cast<const DlsRegionInfo*>(v);
    }
    static void OnArticulation(void* self, VosAppSylbrinDialog*, intptr_t, const void* v, const void*)
    {
        auto* c = static_cast<Child*>(self);
        c->calls.push_back("change");
        c->lastArticulation = *static_cast<const DlsNoteArticulationInfo*>(v);
    }
};

class SubpanelsTest : public SamplesPanelTest
{
protected:
    ~SubpanelsTest() override
    {
        // This runs before the base destructor, so a sub-panel is closed ahead of the samples
        // panel it may belong to.
        if (child && surface->IsWidgetAlive(child)) CloseAndPump(child);
    }
    // region chooses the change callback and with it the type the values are cast to, so it must
    // match the panel that is opened. The information panel's tests pass false and expect no
    // change from it. size is the byte count of a DLS bank; the tests pass 0 for structures.
    VosSampleSubpanelOpenParams Record(void* subject, int32_t size, bool region)
    {
        VosSampleSubpanelOpenParams p;
        p.parent = root;
        p.soundContext = &sound;
        p.subject = subject;
        p.subjectSize = size;
        p.userData = &recorder;
        p.onOk = &Child::OnOk;
        p.onCancel = &Child::OnCancel;
        p.onChange = region ? &Child::OnRegion : &Child::OnArticulation;
        return p;
    }
    template <class Panel>
    Panel* OpenChild(const char* path, const VosSampleSubpanelOpenParams& p)
    {
        // The result is cast unchecked, so path and Panel must belong together. child keeps the
        // latest panel only: close an earlier one before opening another, or the fixture loses
        // track of it.
        const intptr_t r = CreateSylbrinDialog(path, root, &settings, &p);
        child = r > 0 ? reinterpret_cast<Panel*>(r) : nullptr;
        return static_cast<Panel*>(child);
    }
    // C, CText, Pos and MoveC work on child, where the base's G and its relatives work on the
    // samples panel.
    KxGadget* C(const char* name) const { return child->FindGadget(name); }
    std::string CText(const char* name) const
    {
        KxGadget* g = C(name);
        return g && g->GetText() ? g->GetText() : "";
    }
    int32_t Pos(const char* name) const { return VosGadget::GetPosition(C(name)); }
    void MoveC(const char* name, int32_t p) { Move(C(name), p); }

    Child recorder;
    KxDialog* child = nullptr;
};

TEST_F(SubpanelsTest, MappingPushesMaximaEndAndLoopInOrder)
{
    KxSampleRegionEntry region{};
    region.info.unityNote = 60;
    region.info.keyLow = 10;
    region.info.keyHigh = 20;
    region.info.velocityHigh = 127;
    region.info.startFrame = -1;
    region.info.endFrame = -1;
    region.sampleLength = 44100;
    auto* key = OpenChild<VosAppSylbrinDialog_Samples_Key>("quenvar/sylbrin/samples/key", Record(&region, 0, true));
    ASSERT_NE(nullptr, key);
    EXPECT_EQ("60-C4", CText("pitch_label"));
    EXPECT_EQ("-1", CText("start_label"));
    EXPECT_EQ("-1", CText("end_label")) << "start -1 and end -1 stay";
    EXPECT_TRUE(recorder.calls.empty()) << "opening reports nothing";
    EXPECT_EQ((Keys{KX_KEY_SOFTKEY_OK, "OK", KX_KEY_SOFTKEY_CANCEL, "Cancel"}), host.keys);

    MoveC("key_min_slider", 30);  // above the maximum: the maximum follows
    EXPECT_EQ(30, Pos("key_max_slider"));
    EXPECT_EQ(30, recorder.lastRegion.keyHigh);
    MoveC("key_max_slider", 5);  // below the minimum: held at it
    EXPECT_EQ(30, Pos("key_max_slider"));
    EXPECT_EQ(30, recorder.lastRegion.keyLow);
    MoveC("start_slider", 1000);
    // The end cannot pass below the start: 900 is held at 1000.
    MoveC("end_slider", 900);
    EXPECT_EQ(1000, recorder.lastRegion.endFrame);
    MoveC("start_slider", 40000);
    MoveC("loop_start_slider", 8000);
    // Start plus loop start may not exceed the sample: 44100 - 40000 leaves 4100 of the 8000 asked
    // for. That uses the sample up, so the loop length of 1000 is cut to 0 below.
    EXPECT_EQ(4100, recorder.lastRegion.loopStart);
    EXPECT_EQ(4100, Pos("loop_start_slider"));
    MoveC("loop_length_slider", 1000);
    EXPECT_EQ(0, recorder.lastRegion.loopLength);
    EXPECT_EQ("change", recorder.calls.back());

    // Cancel reports the opening values once, then onCancel.
    recorder.calls.clear();
    key->CancelAction();
    // The change comes first, so an opener that follows onChange alone already has the old values
    // back when the cancel arrives.
    EXPECT_EQ((std::vector<std::string>{"change", "cancel"}), recorder.calls);
    EXPECT_EQ(10, recorder.lastRegion.keyLow);
    EXPECT_EQ(20, recorder.lastRegion.keyHigh);
    EXPECT_EQ(-1, recorder.lastRegion.startFrame);
    EXPECT_EQ(10, region.info.keyLow) << "the panel never writes the region itself";
}

TEST_F(SubpanelsTest, MappingLoopTypeAndUnknownSampleLength)
{
    KxSampleRegionEntry region{};
    region.info.keyHigh = 127;
    region.info.velocityHigh = 127;
    region.info.startFrame = -1;
    region.info.endFrame = -1;
    // Loop type 1 is the release button and 0 the forward one, as the checks below show; a loop
    // count of 1 ticks the check box.
    region.info.loopType = 1;
    region.info.loopCount = 1;
    region.sampleLength = 1;
    ASSERT_NE(nullptr, OpenChild<VosAppSylbrinDialog_Samples_Key>("quenvar/sylbrin/samples/key",
                                                                   Record(&region, 0, true)));
    EXPECT_TRUE(VosGadget::IsChecked(C("loop_type_release_radiobutton")));
    EXPECT_FALSE(VosGadget::IsChecked(C("loop_type_forward_radiobutton")));
    EXPECT_TRUE(VosGadget::IsChecked(C("loop_numberoflooppoints_checkbox")));
    C("loop_type_forward_radiobutton")->Press();
    EXPECT_EQ(0, recorder.lastRegion.loopType);
    EXPECT_FALSE(VosGadget::IsChecked(C("loop_type_release_radiobutton")));
    // A sample of 0 or 1 frames: the sliders keep the layout's 0..100.
    MoveC("start_slider", 100);
    EXPECT_EQ(100, Pos("start_slider"));
    MoveC("start_slider", 500);
    EXPECT_EQ(100, Pos("start_slider"));
    C("okbutton")->Press();
    EXPECT_EQ("ok", recorder.calls.back());
}

TEST_F(SubpanelsTest, MappingSumsOfDocumentValuesDoNotOverflow)
{
    KxSampleRegionEntry region{};
    // These values add up past 32 bits, both start with loop start and loop start with loop
    // length, so limits worked out in 32-bit sums would overflow.
    region.info.startFrame = INT32_MAX - 10;
    region.info.endFrame = INT32_MAX;
    region.info.loopStart = INT32_MAX;
    region.info.loopLength = INT32_MAX;
    region.sampleLength = 0;
    auto* key = OpenChild<VosAppSylbrinDialog_Samples_Key>("quenvar/sylbrin/samples/key", Record(&region, 0, true));
    ASSERT_NE(nullptr, key);
    // Opening reports nothing, so without this call lastRegion would still be zeros and the check
    // below would have nothing to test.
    key->Recompute(true);
    const DlsRegionInfo& v = recorder.lastRegion;
    // The sum is widened to 64 bits so that the check cannot overflow either. With a sample length
    // of 0 the limit is the layout's 100.
    EXPECT_LE(int64_t(v.startFrame) + v.loopStart, int64_t(0) + 100) << "held inside the layout's range";
}

TEST_F(SubpanelsTest, ArticulationShowsAbsentAsMinusOneAndStoresMinus201)
{
    KxSampleModel& samples = Samples();
    // No values are given for the region, so the positions checked below are the model's defaults.
    KxSampleWavetableEntry* table = samples.AddSampleWavetable(0);
    KxSampleInstrumentEntry* inst = samples.AddInstrument(table, 0, nullptr);
    KxSampleRegionEntry* region = samples.AddRegion(inst, 0, nullptr);
    auto* artic = OpenChild<VosAppSylbrinDialog_Samples_Artic>("quenvar/sylbrin/samples/artic",
                                                                Record(&region->info.articulation, 0, false));
    ASSERT_NE(nullptr, artic);
    EXPECT_EQ(200, Pos("AmplitudeEnvelope_attack_ms_slider"));
    EXPECT_EQ(1000, Pos("AmplitudeEnvelope_hold_ms_slider"));
    EXPECT_EQ(100, Pos("AmplitudeEnvelope_decay_ms_slider"));
    EXPECT_EQ(100, Pos("AmplitudeEnvelope_release_ms_slider"));
    EXPECT_EQ(0, Pos("AmplitudeEnvelope_delay_ms_slider"));
    EXPECT_EQ(0, Pos("AmplitudeEnvelope_sustain_level_slider"));
    EXPECT_EQ("200 ms", CText("AmplitudeEnvelope_attack_ms_label"));
    // These four have no value in a new region; the panel shows that as -1, and the labels still
    // add their unit.
    for (const char* lfo : {"VibratoLfo_frequency_millihertz_slider", "VibratoLfo_delay_ms_slider",
                            "ModulationLfo_topitch_millicents_slider", "ModulationLfo_CC1_topitch_millicents_slider"})
        EXPECT_EQ(-1, Pos(lfo)) << lfo;
    EXPECT_EQ("-1 mHz", CText("VibratoLfo_frequency_millihertz_label"));
    EXPECT_EQ("-1 ms", CText("VibratoLfo_delay_ms_label"));
    EXPECT_EQ("-1 mCents", CText("ModulationLfo_topitch_millicents_label"));

    MoveC("AmplitudeEnvelope_attack_ms_slider", -1);
    // -1 on the slider is stored as -201, the value for an absent setting. WriteSampleText leaves
    // the attack out for it, which is why aeatt is missing from the text later on.
    EXPECT_EQ(-201, recorder.lastArticulation.values[kDlsArtEg1Attack]);
    EXPECT_EQ("-1 ms", CText("AmplitudeEnvelope_attack_ms_label"));
    MoveC("AmplitudeEnvelope_sustain_level_slider", 500);
    EXPECT_EQ("126", CText("AmplitudeEnvelope_sustain_level_label")) << "the top of -1..127";
    // Values the panel does not show travel unchanged.
    EXPECT_EQ(region->info.articulation.values[kDlsArtPan], recorder.lastArticulation.values[kDlsArtPan]);
    // Through the region into the text: the absent attack is not written.
    region->info.articulation = recorder.lastArticulation;
    KxString text;
    ASSERT_EQ(0, samples.WriteSampleText(&text));
    EXPECT_EQ(std::string::npos, std::string(text.GetText()).find("aeatt"));
    EXPECT_NE(std::string::npos, std::string(text.GetText()).find("aehol=\"1000\""));

    recorder.calls.clear();
    Key(artic, KX_KEY_ESCAPE);
    EXPECT_EQ((std::vector<std::string>{"change", "cancel"}), recorder.calls);
    // The region itself now holds -201, copied in above. The 200 therefore comes from values the
    // panel kept from its opening, not from a second look at its subject.
    EXPECT_EQ(200, recorder.lastArticulation.values[kDlsArtEg1Attack]);
}

TEST_F(SubpanelsTest, DlsInfoWalksBanksInstrumentsAndRegions)
{
    const std::string bank = InfoBank();
    auto* info = OpenChild<VosAppSylbrinDialog_Samples_Dlsinfo>(
        "quenvar/sylbrin/samples/dlsinfo", Record(const_cast<char*>(bank.data()), int32_t(bank.size()), false));
    ASSERT_NE(nullptr, info);
    auto items = [&](const char* list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < VosGadget::GetCount(C(list)); ++i) out.push_back(VosGadget::GetItemText(C(list), i));
        return out;
    };
    auto choose = [&](const char* list, const char* text) {
        KxGadget_List* l = VosGadget::AsList(C(list));
        ASSERT_NE(nullptr, l);
        l->SetSelectedIndex(l->FindItem(text, -1, false));
        l->Notify(KX_NOTIFY_LIST_CHOSEN);
    };
    EXPECT_EQ((std::vector<std::string>{"0", "0 (drum)", "121"}), items("banklist"));
    EXPECT_EQ((std::vector<std::string>{"001-Acoustic Grand Piano"}), items("instrumentlist"));
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), items("regionlist"));
    // The first region is shown without being chosen: key 24 reads as C1, in the same count that
    // makes 60 C4.
    EXPECT_EQ("24-C1", CText("kminlabel"));
    choose("regionlist", "1");
    EXPECT_EQ("36-C2", CText("kminlabel"));
    EXPECT_EQ("36-C2", CText("kmaxlabel"));
    EXPECT_EQ("0", CText("vminlabel"));
    EXPECT_EQ("127", CText("vmaxlabel"));
    choose("banklist", "0 (drum)");
    EXPECT_TRUE(VosGadget::IsChecked(C("bankisdrumcheckbox")));
    // The instrument text is the same as before because both programs are 0. The region list
    // shrinking from three rows to one shows that the drum bank's instrument is the one listed.
    EXPECT_EQ((std::vector<std::string>{"001-Acoustic Grand Piano"}), items("instrumentlist"));
    EXPECT_EQ((std::vector<std::string>{"0"}), items("regionlist"));
    C("bankisdrumcheckbox")->Press();
    EXPECT_TRUE(VosGadget::IsChecked(C("bankisdrumcheckbox"))) << "pressing it does nothing";
    choose("banklist", "121");
    EXPECT_FALSE(VosGadget::IsChecked(C("bankisdrumcheckbox")));
    EXPECT_EQ((std::vector<std::string>{"004-Honky-tonk Piano"}), items("instrumentlist"));
    // OK does not take the panel down on the spot: the cancel press that follows still finds its
    // button and is reported.
    C("okbutton")->Press();
    C("cancelbutton")->Press();
    EXPECT_EQ((std::vector<std::string>{"ok", "cancel"}), recorder.calls);
}

TEST_F(SubpanelsTest, DlsInfoOnBytesThatAreNoDlsOpensEmpty)
{
    // The length 16 is given because the text holds zero bytes, which would otherwise end it after
    // 5 characters: 4 for RIFF, 4 for the size, 8 for the rest. One input starts like a RIFF file,
    // the other does not.
    for (const std::string& bytes : {std::string("RIFF\x10\0\0\0DLS junk", 16), std::string("not a bank at all")})
    {
        ASSERT_NE(nullptr, OpenChild<VosAppSylbrinDialog_Samples_Dlsinfo>(
                               "quenvar/sylbrin/samples/dlsinfo",
                               Record(const_cast<char*>(bytes.data()), int32_t(bytes.size()), false)));
        for (const char* list : {"banklist", "instrumentlist", "regionlist"})
            EXPECT_EQ(0, VosGadget::GetCount(C(list))) << list;
        Key(child, KX_KEY_SOFTKEY_OK);
        CloseAndPump(child);
        // Cleared so the destructor does not ask about a panel that is gone.
        child = nullptr;
    }
    EXPECT_EQ((std::vector<std::string>{"ok", "ok"}), recorder.calls);
}

TEST_F(SubpanelsTest, FromTheSamplesPanelChangesReachTheRegionAndTheText)
{
    ASSERT_NE(nullptr, Open(false));
    Import(VosAppSylbrinDialog_Samples2::kSampleFileRequest, "s/kick.wav");
    Press("swt_regionkeybutton");
    auto* key = static_cast<VosAppSylbrinDialog_Samples_Key*>(panel->GetChild(kSamplesChildMapping));
    ASSERT_NE(nullptr, key);
    // kick.wav was written with 1000 frames, and the mapping panel gets that number as its sample
    // length.
    EXPECT_EQ(1000, key->GetSampleLength());
    // Lets MoveC act on a panel that the samples panel opened. Its reports go to the samples
    // panel, so recorder stays unused here.
    child = key;
    MoveC("key_min_slider", 40);
    KxSampleRegionEntry* region = Samples().GetSampleWavetable(0)->instruments[0]->regions[0].get();
    // The mapping panel does not write the region itself, so this 40 shows that the samples panel
    // took the reported change and stored it; the text checked below carries it too.
    EXPECT_EQ(40, region->info.keyLow);
    EXPECT_EQ(127, region->info.keyHigh);
    EXPECT_NE(std::string::npos, opener.Last().find("kmin=\"40\""));
    Press("swt_instrumenteditarticulatorsbutton");
    auto* artic = static_cast<VosAppSylbrinDialog_Samples_Artic*>(
        panel->GetChild(kSamplesChildInstrumentArticulation));
    ASSERT_NE(nullptr, artic);
    // child is still the mapping panel, so the articulation panel is reached through its own
    // pointer.
    Move(artic->FindGadget("VibratoLfo_frequency_millihertz_slider"), 5000);
    EXPECT_EQ(5000, Samples().GetSampleWavetable(0)->instruments[0]->info.articulation.values[kDlsArtVibratoFrequency]);
    EXPECT_EQ(-201, region->info.articulation.values[kDlsArtVibratoFrequency]) << "the region's is its own";
    EXPECT_NE(std::string::npos, opener.Last().find("vlfre=\"5000\""));
    artic->OkAction();
    // The child slot is read only after the events have run, so that the closing panel has gone.
    Pump(80);
    Pump();
    EXPECT_EQ(nullptr, panel->GetChild(kSamplesChildInstrumentArticulation));
    child = nullptr;
}

TEST_F(SubpanelsTest, TheDlsInfoPanelOpensOnTheWavetablesFileAndClosesWithAnotherItem)
{
    ASSERT_NE(nullptr, Open(true));
    Import(VosAppSylbrinDialog_Samples2::kDlsFileRequest, "banks/gm.dls");
    Press("dls_dlsinfobutton");
    auto* info = static_cast<VosAppSylbrinDialog_Samples_Dlsinfo*>(panel->GetChild(kSamplesChildDlsInfo));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(3, VosGadget::GetCount(info->FindGadget("banklist")));
    Press("dls_itemaddbutton");  // showing another item closes it
    Pump();
    EXPECT_EQ(nullptr, panel->GetChild(kSamplesChildDlsInfo));
    // info no longer points at a live panel; its address is fit for this question and nothing
    // else.
    EXPECT_FALSE(surface->IsWidgetAlive(info));
}

TEST_F(SubpanelsTest, SnapshotsShowTitlesLabelsAndItems)
{
    KxSampleRegionEntry region{};
    region.info.unityNote = 60;
    region.info.keyHigh = 127;
    region.info.velocityHigh = 127;
    region.info.startFrame = region.info.endFrame = -1;
    region.sampleLength = 44100;
    ASSERT_NE(nullptr, OpenChild<VosAppSylbrinDialog_Samples_Key>("quenvar/sylbrin/samples/key",
                                                                   Record(&region, 0, true)));
    juce::Image image = Snapshot("samples_key_panel.png");
    EXPECT_GT(Ink(image, 500, 112, 130, 44), 40) << "\"60-C4\"";
    EXPECT_GT(Ink(image, 16, 112, 170, 44), 40) << "\"Pitch\"";
    // Closed before the next one opens, so that each picture shows a single sub-panel and child
    // can be reused.
    CloseAndPump(child);

    DlsNoteArticulationInfo art;
    art.values[kDlsArtEg1Attack] = 200;
    ASSERT_NE(nullptr, OpenChild<VosAppSylbrinDialog_Samples_Artic>("quenvar/sylbrin/samples/artic",
                                                                     Record(&art, 0, false)));
    image = Snapshot("samples_artic_panel.png");
    EXPECT_GT(Ink(image, 490, 168, 140, 40), 40) << "\"200 ms\"";
    EXPECT_GT(Ink(image, 10, 98, 300, 26), 20) << "\"Amplitude Envelope\"";
    CloseAndPump(child);

    const std::string bank = InfoBank();
    ASSERT_NE(nullptr, OpenChild<VosAppSylbrinDialog_Samples_Dlsinfo>(
                           "quenvar/sylbrin/samples/dlsinfo",
                           Record(const_cast<char*>(bank.data()), int32_t(bank.size()), false)));
    image = Snapshot("samples_dlsinfo_panel.png");
    // The first region's key, shown on opening without a choice.
    EXPECT_GT(Ink(image, 230, 384, 300, 44), 40) << "\"24-C1\"";
    EXPECT_GT(Ink(image, 16, 222, 604, 48), 40) << "\"001-Acoustic Grand Piano\"";
    CloseAndPump(child);
    child = nullptr;
}
}  // namespace
