// The samples panel in DLS-bank mode: importing DLS files, wavetables and
// load items added and deleted, the source bank and patch read from the DLS
// file, the destination knobs, the applied texts, the type test and keys.
#include "tests/sound_dialogs/samples/SamplesTestSupport.h"

namespace
{
using samplestest::ReadFileText;
using samplestest::SamplesPanelTest;
using sounddialogs::Keys;

// Item hands out a raw pointer to an entry that stays in the model's own item list, so a test can
// read what a gadget stored or plant a value behind the panel's back. It checks neither index;
// fetch the entry again after adding or deleting items.
class SamplesDlsTest : public SamplesPanelTest
{
protected:
    // The panel with gm.dls imported: one wavetable, one load-all item.
    void OpenWithBank()
    {
        // Returns nothing because an ASSERT leaves by a plain return. A failed one ends this
        // helper alone, and the calling test goes on.
        ASSERT_NE(nullptr, Open(true));
        Import(VosAppSylbrinDialog_Samples2::kDlsFileRequest, "banks/gm.dls");
        ASSERT_EQ(1, Samples().GetDlsWavetableCount());
    }
    KxBankAssignment* Item(int32_t table, int32_t item)
    {
        return Samples().GetDlsWavetable(table)->items[static_cast<size_t>(item)].get();
    }
};

TEST_F(SamplesDlsTest, WithoutADlsFileAddOpensTheChooserAndTheImportMakesAWavetable)
{
    ASSERT_NE(nullptr, Open(true));
    EXPECT_EQ(0, Count("dls_filelist"));
    EXPECT_FALSE(Enabled("dls_addbutton"));
    EXPECT_TRUE(Enabled("dls_addfilebutton"));
    // The button is disabled here, as checked above, but Press calls the gadget directly, and the
    // panel still answers with the chooser.
    Press("dls_addbutton");
    auto* chooser = static_cast<KxDialog_FileDialog*>(ChildNamed("KxDialog_FileDialog"));
    ASSERT_NE(nullptr, chooser) << "an empty recent-files list: the file dialog at once";
    EXPECT_EQ("*.dls", chooser->GetResult().types);
    EXPECT_EQ(VosAppSylbrinDialog_Samples2::kDlsFileRequest, chooser->GetResult().requestId);
    EXPECT_EQ(0, Samples().GetDlsWavetableCount()) << "the add button only opened the chooser";
    // The user picks the bank in the file dialog.
    chooser->ShowFileView();
    // The folder and the name go into separate fields and Ok joins them. Since m_tmp/docs is the
    // documents folder, the wavetable ends up named banks/gm.dls and not by its full path.
    chooser->GetFolderField()->SetText((m_tmp / "docs/banks").c_str());
    chooser->GetNameField()->SetText("gm.dls");
    chooser->Ok();
    Pump();

    ASSERT_EQ(1, Samples().GetDlsWavetableCount());
    KxDlsWavetableEntry* table = Samples().GetDlsWavetable(0);
    EXPECT_STREQ("banks/gm.dls", table->name) << "made relative to the documents folder";
    ASSERT_EQ(1u, table->items.size());
    EXPECT_EQ(4, table->items[0]->kind);
    EXPECT_EQ((std::vector<std::string>{"banks/gm.dls"}), opener.imports);
    EXPECT_EQ((std::vector<std::string>{"banks/gm.dls"}), Items("dls_filelist"));
    EXPECT_EQ((std::vector<std::string>{"1"}), Items("dls_list"));
    EXPECT_EQ((std::vector<std::string>{"1"}), Items("dls_itemlist"));
    EXPECT_TRUE(Checked("loadallradiobutton"));
    EXPECT_EQ("<dlswavetable file=\"banks/gm.dls\"><loadall/></dlswavetable>\n", opener.Last());
    EXPECT_EQ(0, opener.reloaded.back());
    // The node is the user's own, and the file went to the front of the recent files.
    ASSERT_EQ(1, model->GetNodes().GetCount());
    EXPECT_TRUE(model->GetNodes().GetNode(0)->userFile);
    EXPECT_STREQ("banks/gm.dls", recent->GetEntry(0));
    EXPECT_NE(std::string::npos, ReadFileText(m_tmp / "docs/quenvar/sylbrin/mru.xml").find("banks/gm.dls"));
    EXPECT_TRUE(Enabled("dls_addbutton"));
    EXPECT_FALSE(Enabled("dls_itemdeletebutton")) << "a single item cannot be deleted";
}

TEST_F(SamplesDlsTest, WithRecentFilesTheChooserIsTheRecentFilesDialog)
{
    recent->AddToFront("banks/other.DLS");
    ASSERT_NE(nullptr, Open(true));
    Press("dls_addfilebutton");
    auto* mru = static_cast<KxDialog_MruDialog*>(ChildNamed("KxDialog_MruDialog"));
    ASSERT_NE(nullptr, mru);
    mru->GetFileList()->SetSelectedIndex(0);
    mru->GetFileList()->Notify(KX_NOTIFY_LIST_CHOSEN);
    Pump();
    EXPECT_EQ((std::vector<std::string>{"banks/other.DLS"}), Items("dls_filelist")) << "capitals pass the type test";
    ASSERT_EQ(1, Samples().GetDlsWavetableCount());
    EXPECT_STREQ("banks/other.DLS", Samples().GetDlsWavetable(0)->name);
}

TEST_F(SamplesDlsTest, TheTypeTestRefusesOtherExtensionsWithTheAlert)
{
    ASSERT_NE(nullptr, Open(true));
    // Both files exist and hold a valid bank, so only the name can cause the refusal: the first
    // has .dls in the middle, the second has no extension.
    for (const char* name : {"banks/old.dls.bak", "banks/nopoint"})
    {
        const size_t applied = opener.texts.size();
        Import(VosAppSylbrinDialog_Samples2::kDlsFileRequest, name);
        EXPECT_EQ("Invalid DLS file!", AlertHeading()) << name;
        EXPECT_EQ("You must select a recognised DLS file type (i.e. .dls)", AlertMessage());
        EXPECT_TRUE(opener.imports.empty());
        EXPECT_EQ(applied, opener.texts.size()) << "nothing else happens";
        DismissAlerts();
    }
    EXPECT_EQ(0, Count("dls_filelist"));
    EXPECT_EQ(0, Samples().GetDlsWavetableCount());
    // Another request id is ignored.
    panel->OnFileDialogResult(9, (m_tmp / "docs/banks/gm.dls").c_str());
    EXPECT_TRUE(opener.imports.empty());
}

TEST_F(SamplesDlsTest, AnImportTheModelRefusesAddsNothingButStillApplies)
{
    ASSERT_NE(nullptr, Open(true));
    // 6 + 200 + 4 makes 210 characters. The file is written below with a real bank, so its length
    // is the one thing that can get it refused.
    const std::string longName = "banks/" + std::string(200, 'x') + ".dls";
    m_tmp.Write("docs/" + longName, samplestest::Dls({{0, 0}}));
    Import(VosAppSylbrinDialog_Samples2::kDlsFileRequest, longName);
    EXPECT_EQ("Name too long!", AlertHeading()) << "never cut to the model's limit";
    EXPECT_EQ(0, Count("dls_filelist"));
    EXPECT_EQ(0, model->GetNodes().GetCount());
    EXPECT_EQ(0, Samples().GetDlsWavetableCount());
    // One text after Open and a refused import: opening applied nothing, and the model's refusal
    // did not stop the apply. The type test above differs by leaving the count as it was.
    EXPECT_EQ(1u, opener.texts.size()) << "applied as after every import";
    EXPECT_EQ(0, recent->GetCount());
    DismissAlerts();
    // A folder and a missing file are no regular files.
    m_tmp.MakeFolder("docs/banks/folder.dls");
    for (const char* name : {"banks/folder.dls", "banks/missing.dls"})
    {
        Import(VosAppSylbrinDialog_Samples2::kDlsFileRequest, name);
        EXPECT_EQ("Cannot add file!", AlertHeading()) << name;
        DismissAlerts();
    }
    EXPECT_EQ(0, model->GetNodes().GetCount());
}

TEST_F(SamplesDlsTest, TheFromListsComeFromTheDlsFile)
{
    OpenWithBank();
    // gm.dls holds (0, 0), (0, 5), (0x80000000, 0) and (121, 3). The two instruments on bank 0
    // share one row, and the top bit alone makes the separate drum row.
    EXPECT_EQ((std::vector<std::string>{"0", "0 (drum)", "121"}), Items("dls_frombanklist"));
    EXPECT_EQ("0", SelectedText("dls_frombanklist"));
    // The patch texts count from 1 and the stored programs from 0, so program 5 is listed as 006.
    EXPECT_EQ((std::vector<std::string>{"001-Acoustic Grand Piano", "006-Electric Piano 2"}), Items("dls_frompatchlist"));
    Press("loadpatchradiobutton");
    EXPECT_TRUE(Checked("loadpatchradiobutton"));
    EXPECT_FALSE(Checked("loadallradiobutton"));
    EXPECT_EQ(22, Item(0, 0)->kind);
    ChooseText("dls_frompatchlist", "006-Electric Piano 2");
    EXPECT_EQ(5, Item(0, 0)->targetProgram);
    ChooseText("dls_frompatchlist", "001-Acoustic Grand Piano");
    EXPECT_EQ(0, Item(0, 0)->targetProgram);
    Choose("dls_itemlist", 0);  // shown again
    EXPECT_EQ("001-Acoustic Grand Piano", SelectedText("dls_frompatchlist"));

    // A new bank refills the patch list and stores the program of the row then selected. Bank 121
    // has one instrument, so targetProgram moves from 0 to 3 without a patch being chosen.
    ChooseText("dls_frombanklist", "121");
    EXPECT_EQ(121, Item(0, 0)->targetBank);
    EXPECT_EQ((std::vector<std::string>{"004-Honky-tonk Piano"}), Items("dls_frompatchlist"));
    EXPECT_EQ(3, Item(0, 0)->targetProgram) << "the only patch of the bank";
    ChooseText("dls_frombanklist", "0 (drum)");
    // The item keeps the bank as a signed number, so the drum bit reads as -2147483648, the form
    // in which frbank is written out too.
    EXPECT_EQ(static_cast<int32_t>(0x80000000u), Item(0, 0)->targetBank);
    EXPECT_EQ((std::vector<std::string>{"001-Acoustic Grand Piano"}), Items("dls_frompatchlist"));
}

TEST_F(SamplesDlsTest, TheDestinationKnobsMakeTheBankWithoutTheDrumBit)
{
    OpenWithBank();
    Press("loadbankradiobutton");
    ChooseText("dls_frombanklist", "0 (drum)");
    MoveKnob("tobankmajslider", 1);
    MoveKnob("tobankminslider", 2);
    MoveKnob("topatchslider", 5);
    // The destination is major * 256 + minor, here 1 * 256 + 2 = 258. Mind the names: sourceBank
    // and sourceProgram feed tobank and topatch, while targetBank and targetProgram hold what is
    // read from the file and feed frbank and frpatch.
    EXPECT_EQ(258, Item(0, 0)->sourceBank);
    EXPECT_EQ(5, Item(0, 0)->sourceProgram);
    EXPECT_EQ("1", Text("tobankmajlabel"));
    EXPECT_EQ("2", Text("tobankminlabel"));
    EXPECT_EQ("258", Text("tobanklabel"));
    EXPECT_EQ("006-Electric Piano 2", Text("topatchlabel"));
    // The program 5 is already in the item, but loading a whole bank writes no topatch. It appears
    // in the next text, once load patch is pressed.
    EXPECT_EQ("<dlswavetable file=\"banks/gm.dls\"><loadbank tobank=\"258\" frbank=\"-2147483648\"/></dlswavetable>\n",
              opener.Last());
    Press("loadpatchradiobutton");
    ChooseText("dls_frombanklist", "0");
    ChooseText("dls_frompatchlist", "006-Electric Piano 2");
    EXPECT_EQ("<dlswavetable file=\"banks/gm.dls\"><loadpatch tobank=\"258\" topatch=\"5\" frpatch=\"5\"/>"
              "</dlswavetable>\n",
              opener.Last());
    // Shown again, the knobs stand where the item says.
    Press("dls_itemaddbutton");
    EXPECT_EQ(0, VosGadget::GetPosition(G("tobankmajslider")));
    Choose("dls_itemlist", 0);
    EXPECT_EQ(1, VosGadget::GetPosition(G("tobankmajslider")));
    EXPECT_EQ(2, VosGadget::GetPosition(G("tobankminslider")));
    EXPECT_EQ(5, VosGadget::GetPosition(G("topatchslider")));
}

TEST_F(SamplesDlsTest, DeletingSelectsTheNeighbourAndTheOnlyOneEmptiesTheLists)
{
    OpenWithBank();
    Press("dls_addbutton");
    Press("dls_addbutton");
    ASSERT_EQ(3, Samples().GetDlsWavetableCount());
    EXPECT_EQ(2, Selected("dls_list"));
    Samples().GetDlsWavetable(0)->items[0]->sourceProgram = 10;  // marks the first
    Press("dls_deletebutton");  // 3 of 3
    // The rows are numbered by position and renumbered after a delete, so they cannot tell which
    // wavetable went. The program values 10 and 20, written straight into the model, do that.
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), Items("dls_list"));
    EXPECT_EQ(1, Selected("dls_list"));
    Choose("dls_list", 0);
    Samples().GetDlsWavetable(1)->items[0]->sourceProgram = 20;
    Press("dls_deletebutton");  // 1 of 2: the new first
    EXPECT_EQ(0, Selected("dls_list"));
    EXPECT_EQ(20, Samples().GetDlsWavetable(0)->items[0]->sourceProgram);
    EXPECT_EQ(20, VosGadget::GetPosition(G("topatchslider")));
    Press("dls_deletebutton");  // the only one
    EXPECT_EQ(0, Count("dls_list"));
    EXPECT_EQ(0, Count("dls_itemlist"));
    EXPECT_FALSE(Enabled("dls_deletebutton"));
    EXPECT_FALSE(Enabled("dls_itemaddbutton"));
    EXPECT_EQ("", opener.Last());

    // The same for load items.
    Press("dls_addbutton");
    Press("dls_itemaddbutton");
    Press("dls_itemaddbutton");
    KxDlsWavetableEntry* table = Samples().GetDlsWavetable(0);
    ASSERT_EQ(3u, table->items.size());
    EXPECT_TRUE(Enabled("dls_itemdeletebutton"));
    // The middle item carries the mark because it is the neighbour in both deletes: first as the
    // one before the last, then as the one after the first.
    table->items[1]->sourceProgram = 7;
    Press("dls_itemdeletebutton");  // 3 of 3
    EXPECT_EQ(1, Selected("dls_itemlist"));
    EXPECT_EQ(7, VosGadget::GetPosition(G("topatchslider")));
    Choose("dls_itemlist", 0);
    Press("dls_itemdeletebutton");  // 1 of 2
    EXPECT_EQ(0, Selected("dls_itemlist"));
    EXPECT_EQ(7, table->items[0]->sourceProgram);
    EXPECT_FALSE(Enabled("dls_itemdeletebutton"));
    // The panel's enabling keeps the last item; deleting it anyway empties the
    // list, and a wavetable without items is not applied.
    const size_t applied = opener.texts.size();
    Press("dls_itemdeletebutton");
    EXPECT_EQ(0, Count("dls_itemlist"));
    // The refusal comes before the opener is called, which is why no text is recorded, not even an
    // empty one.
    EXPECT_EQ("Cannot apply!", AlertHeading());
    EXPECT_EQ(applied, opener.texts.size());
    DismissAlerts();
}

TEST_F(SamplesDlsTest, ReimportingRepointsEveryWavetableOnTheSameFile)
{
    OpenWithBank();
    // The second wavetable also points at gm.dls. It is not the shown one at import time, so its
    // new name proves that the sharing wavetables are changed together.
    Press("dls_addbutton");
    Choose("dls_list", 0);
    m_tmp.Write("docs/banks/new.dls", samplestest::Dls({{0, 1}}));
    Import(VosAppSylbrinDialog_Samples2::kDlsFileRequest, "banks/new.dls");
    EXPECT_STREQ("banks/new.dls", Samples().GetDlsWavetable(0)->name);
    EXPECT_STREQ("banks/new.dls", Samples().GetDlsWavetable(1)->name);
    EXPECT_EQ((std::vector<std::string>{"banks/gm.dls", "banks/new.dls"}), Items("dls_filelist"));
    EXPECT_EQ(1, Selected("dls_filelist")) << "the wavetable's file is shown";
    EXPECT_EQ((std::vector<std::string>{"0"}), Items("dls_frombanklist"));
    // The same file again replaces the member's bytes (the opener answers 1).
    Import(VosAppSylbrinDialog_Samples2::kDlsFileRequest, "banks/new.dls");
    EXPECT_EQ(2, model->GetNodes().GetCount());
}

TEST_F(SamplesDlsTest, ReloadingAFileTellsWhatItFound)
{
    OpenWithBank();
    Press("dls_refreshfilebutton");
    EXPECT_EQ("Found file!", AlertHeading());
    // AlertHeading reads the first alert it finds, so each one is dismissed before the next
    // action; a left-over would be read in its place.
    DismissAlerts();
    EXPECT_EQ(0, opener.reloaded.back());
    // The file is gone from disk while its node stays in the model, so the bank list can still be
    // filled from the bytes held there.
    std::remove((m_tmp / "docs/banks/gm.dls").c_str());
    Press("dls_refreshfilebutton");
    EXPECT_EQ("Cannot find file!", AlertHeading());
    DismissAlerts();
    EXPECT_EQ((std::vector<std::string>{"0", "0 (drum)", "121"}), Items("dls_frombanklist")) << "old bytes kept";
    Press("refreshallfilesbutton");
    EXPECT_EQ("Not all files refreshed", AlertHeading());
    DismissAlerts();
}

TEST_F(SamplesDlsTest, OkTheCancelKeyAndEscapeAllCallOnOk)
{
    OpenWithBank();
    EXPECT_EQ((Keys{KX_KEY_SOFTKEY_OK, "OK", 0, ""}), host.keys) << "one soft key";
    for (const char* hidden : {"cancelbutton", "importbutton", "exportbutton"})
        EXPECT_FALSE(G(hidden)->IsVisible()) << hidden;
    Press("okbutton");
    // This overload takes a key code and presses a soft key of the host; the text one presses a
    // gadget. Together with Escape the four presses must give four onOk calls, cancel included.
    Press(KX_KEY_SOFTKEY_CANCEL);
    EXPECT_TRUE(Key(panel, KX_KEY_ESCAPE));
    Press(KX_KEY_SOFTKEY_OK);
    EXPECT_EQ(4, opener.oks);
    EXPECT_TRUE(surface->IsWidgetAlive(panel)) << "the panel never closes itself";
}

TEST_F(SamplesDlsTest, ReopeningShowsTheModelAndAShortRecordIsRefused)
{
    OpenWithBank();
    Press("loadbankradiobutton");
    CloseAndPump(panel);
    panel = nullptr;
    ASSERT_NE(nullptr, Open(true));
    EXPECT_EQ((std::vector<std::string>{"banks/gm.dls"}), Items("dls_filelist"));
    EXPECT_EQ(0, Selected("dls_list"));
    EXPECT_EQ(0, Selected("dls_filelist"));
    EXPECT_TRUE(Checked("loadbankradiobutton"));
    EXPECT_TRUE(opener.texts.size() >= 2);

    VosSamplesOpenParams shortRecord;
    // The record claims to end just before sampleModel. The pointer is filled in below all the
    // same, so the 0 shows that the declared size decides whether the field counts.
    shortRecord.size = static_cast<int32_t>(offsetof(VosSamplesOpenParams, sampleModel));
    shortRecord.sampleModel = model.get();
    EXPECT_EQ(0, CreateSylbrinDialog("quenvar/sylbrin/samples_dls", root, &settings, &shortRecord));
    VosSamplesOpenParams noModel;
    EXPECT_EQ(0, CreateSylbrinDialog("quenvar/sylbrin/samples_dls", root, &settings, &noModel));
    // A longer record than ours is read only as far as ours goes.
    struct Longer
    {
        VosSamplesOpenParams p;
        char tail[64];
    } longer;
    // The declared size covers the 64 tail bytes as well. They get a non-zero pattern, and the
    // panel must keep its own record size, not this one.
    longer.p.size = sizeof longer;
    longer.p.sampleModel = model.get();
    std::memset(longer.tail, 0x5A, sizeof longer.tail);
    const intptr_t r = CreateSylbrinDialog("quenvar/sylbrin/samples_dls", root, &settings, &longer);
    ASSERT_GT(r, 0);
    auto* other = reinterpret_cast<VosAppSylbrinDialog_Samples2*>(r);
    EXPECT_EQ(static_cast<int32_t>(sizeof(VosSamplesOpenParams)), other->GetOpenParams().size);
    // The fixture's destructor closes only the panel held in its member, so this second one has to
    // be closed by hand.
    CloseAndPump(other);
}
}  // namespace
