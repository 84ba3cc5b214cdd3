// The SP-MIDI panel in a real window: its lists after the analysis, moving a
// line (a new tagged file each time), the polyphony choice, Cancel's question
// and its answers, a refused file, and a snapshot at 640 x 920.
#include <cstring>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/spmidi/VosAppSylbrinDialog_Spmidi.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "tests/sound_dialogs/spmidi/SpmidiTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace spmiditest {
namespace {

// What the opener was told, in order: "ok", "cancel", "poly", "file".
struct FileOpener
{
    std::vector<std::string> calls;
    // Holds copies, so a test can still compare the bytes after OnFile has released the buffer it
    // was given.
    std::vector<std::vector<uint8_t>> files;
    // The callbacks are static because the dialog is given plain function pointers; self is the
    // FileOpener that Open passes as userData and midiUserData.
    static void OnOk(void* self, VosFxDialog*, void*) { static_cast<FileOpener*>(self)->calls.push_back("ok"); }
    static void OnCancel(void* self, VosFxDialog*, void*)
    {
        static_cast<FileOpener*>(self)->calls.push_back("cancel");
    }
    static void OnPoly(void* self) { static_cast<FileOpener*>(self)->calls.push_back("poly"); }
    // The receiver owns data, so it is copied first and then released with KxFree. Reversing the
    // two would read freed memory, and dropping the free would leak a file for each move.
    static void OnFile(void* self, uint8_t* data, int32_t size)
    {
        auto* o = static_cast<FileOpener*>(self);
        o->calls.push_back("file");
        o->files.emplace_back(data, data + size);
        KxFree(data);
    }
};

class SpmidiPanelTest : public sounddialogs::SoundDialogTest
{
protected:
    // Runs before the fixture's own members are destroyed, so a panel still open goes away while
    // bytes, walk, settings and opener, which it was given pointers to, still exist. The alive
    // check covers a panel that has already closed.
    ~SpmidiPanelTest() override
    {
        if (panel && surface && surface->IsWidgetAlive(panel)) CloseAndPump(panel);
    }

    // Builds everything the dialog needs from the bytes of one file and returns the panel, or null
    // if it could not be created. The file is kept in a member because the walk's pointers lead
    // into it; a local copy would leave them dangling once this returns.
    VosAppSylbrinDialog_Spmidi* Open(std::vector<uint8_t> file, void (*damage)(VosSpmidiWalk&) = nullptr)
    {
        bytes = std::move(file);
        node.SetData(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        VosSpmidiWalkFile(bytes.data(), static_cast<int32_t>(bytes.size()), &walk);
        walk.info.fileNode = &node;
        // Damage is done after a good walk and before the settings are filled, so the panel meets
        // a description that no longer fits its file.
        if (damage) damage(walk);
        settings.soundContext = &sound;
        settings.midiFile = &walk.info;
        settings.mipMessage = walk.mipMessage;
        settings.mipMessageLength = walk.mipMessageLength;
        // An arbitrary mark, distinct from what the tested choices give (10, 0 and 256), that
        // shows whether opening alone writes a choice.
        settings.chosenPolyphony = 77;
        VosSpmidiOpenParams p;
        p.parent = root;
        p.userData = &opener;
        p.onOk = &FileOpener::OnOk;
        p.onCancel = &FileOpener::OnCancel;
        p.midiUserData = &opener;
        p.onPolyphonyChanged = &FileOpener::OnPoly;
        p.onMidiFileData = &FileOpener::OnFile;
        const intptr_t r = CreateSylbrinDialog("quenvar/sylbrin/spmidi", root, &settings, &p);
        // Only a positive result is taken as a pointer. It is read as the base dialog first, and
        // dynamic_cast then gives null if some other dialog was made, so the caller's null check
        // covers both failures.
        panel = r > 0 ? dynamic_cast<VosAppSylbrinDialog_Spmidi*>(reinterpret_cast<VosAppSylbrinDialog*>(r)) : nullptr;
        return panel;
    }
    KxGadget* G(const char* name) const { return panel->FindGadget(name); }
    std::vector<std::string> Items(const char* list) const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < VosGadget::GetCount(G(list)); ++i)
        {
            const char* t = VosGadget::GetItemText(G(list), i);
            out.push_back(t ? t : "");
        }
        return out;
    }
    // A missing gadget and a gadget without text both give an empty string, so a comparison fails
    // with a message instead of crashing on null.
    std::string Text(const char* name) const
    {
        KxGadget* g = G(name);
        return g && g->GetText() ? g->GetText() : "";
    }
    // Pumps events after the press so that queued work is done before the next check. The ASSERT
    // leaves only this helper, not the test that called it.
    void Click(const char* name)
    {
        KxGadget* g = G(name);
        ASSERT_NE(nullptr, g) << name;
        g->Press();
        surface->ProcessEvents();
    }
    // Setting the index and reporting the move are separate steps. With report false the list
    // merely holds a new selection, and code that waits for KX_NOTIFY_LIST_MOVED is not run.
    void Select(const char* list, int32_t index, bool report)
    {
        KxGadget_List* l = VosGadget::AsList(G(list));
        ASSERT_NE(nullptr, l) << list;
        l->SetSelectedIndex(index);
        if (report) l->Notify(KX_NOTIFY_LIST_MOVED);
    }
    // Looks through the panel's direct children only. The static_cast rests on the name
    // comparison, so that name must belong to no other widget class.
    KxDialog_Alert* Alert() const
    {
        for (KxWidget* child : panel->GetChildren())
            if (std::strcmp(child->GetName(), "KxDialog_Alert") == 0) return static_cast<KxDialog_Alert*>(child);
        return nullptr;
    }
    std::string AlertText(const char* gadget) const
    {
        KxDialog_Alert* a = Alert();
        return a && a->FindGadget(gadget) && a->FindGadget(gadget)->GetText() ? a->FindGadget(gadget)->GetText() : "";
    }

    std::vector<uint8_t> bytes;
    VosMomFileNode node{nullptr};
    VosSpmidiWalk walk;
    SampleEditorSettings settings;
    FileOpener opener;
    VosAppSylbrinDialog_Spmidi* panel = nullptr;
};

const std::vector<uint8_t> kMovedTag = {0x00, 0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x02, 0x00, 0x04, 0xF7};

TEST_F(SpmidiPanelTest, ListsTheLinesWithPeaksAndTheChoices)
{
    ASSERT_NE(nullptr, Open(TwoTrackFile(LinesOneAndTen())));
    EXPECT_EQ(Items("linelist"), (std::vector<std::string>{"Line=1, Poly=3 MIP=3", "Line=10, Poly=2 MIP=4"}));
    EXPECT_EQ(0, VosGadget::GetSelected(G("linelist")));
    EXPECT_EQ("4", Text("peakpolytext"));
    const std::vector<std::string> poly = Items("polylist");
    // Item i stands for i + 1 voices, so 0 to 255 show 1 to 256, and the one extra item at index
    // 256 is the system limit.
    ASSERT_EQ(257u, poly.size());
    EXPECT_EQ("1", poly[0]);
    EXPECT_EQ("256", poly[255]);
    EXPECT_EQ("Use System Limit", poly[256]);
    EXPECT_EQ(0, VosGadget::GetSelected(G("polylist")));
    EXPECT_EQ(77, settings.chosenPolyphony) << "opening chooses nothing";
    EXPECT_TRUE(opener.calls.empty());
    EXPECT_EQ(sounddialogs::kOkCancelKeys, host.keys);
}

TEST_F(SpmidiPanelTest, MovingALineHandsOverANewTaggedFile)
{
    ASSERT_NE(nullptr, Open(TwoTrackFile(LinesOneAndTen())));
    Click("upbutton");  // the first item cannot go up
    EXPECT_TRUE(opener.files.empty());
    Select("linelist", 1, false);
    Click("upbutton");
    EXPECT_EQ(Items("linelist"), (std::vector<std::string>{"Line=10, Poly=2 MIP=2", "Line=1, Poly=3 MIP=4"}));
    // The selection travels with the moved line, which is why the down button below takes the same
    // line back without a new selection.
    EXPECT_EQ(0, VosGadget::GetSelected(G("linelist")));
    ASSERT_EQ(1u, opener.files.size());
    const std::vector<uint8_t>& file = opener.files[0];
    // Guards the iterators on the next line: the tag fills offsets 22 to 33, behind the 14-byte
    // header chunk and the 8-byte track header.
    ASSERT_GT(file.size(), 34u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 22, file.begin() + 34), kMovedTag);
    Click("downbutton");
    EXPECT_EQ(Items("linelist"), (std::vector<std::string>{"Line=1, Poly=3 MIP=3", "Line=10, Poly=2 MIP=4"}));
    EXPECT_EQ(1, VosGadget::GetSelected(G("linelist")));
    EXPECT_EQ(2u, opener.files.size());
    Click("downbutton");  // the last item cannot go down
    EXPECT_EQ(2u, opener.files.size());
}

TEST_F(SpmidiPanelTest, PolyphonyChoiceSetsTheModelAndTellsTheOpener)
{
    ASSERT_NE(nullptr, Open(TwoTrackFile(LinesOneAndTen())));
    struct Case
    {
        int32_t index;
        int32_t chosen;
    };
    // Index 9 gives 10 and index 255 gives 256, both index + 1. Index 256 would give 257 by that
    // rule but stands for the system limit, stored as 0.
    for (const Case c : {Case{9, 10}, Case{256, 0}, Case{255, 256}})
    {
        opener.calls.clear();
        Select("polylist", c.index, true);
        EXPECT_EQ(c.chosen, settings.chosenPolyphony) << c.index;
        EXPECT_EQ(opener.calls, (std::vector<std::string>{"poly"})) << c.index;
    }
    opener.calls.clear();
    Select("polylist", 3, false);  // no report of a move: nothing
    // Still the value left by the last case above; index 3 would have stored 4.
    EXPECT_EQ(256, settings.chosenPolyphony);
    EXPECT_TRUE(opener.calls.empty());
}

TEST_F(SpmidiPanelTest, CancelAfterAMoveAsksAndHandsBackTheOpeningBytes)
{
    ASSERT_NE(nullptr, Open(TwoTrackFile(LinesOneAndTen())));
    const std::vector<uint8_t> original = bytes;
    Select("linelist", 1, false);
    Click("upbutton");
    // Drops the file reported by the move, so the later checks see only what Cancel causes.
    opener.calls.clear();
    Click("cancelbutton");
    ASSERT_NE(nullptr, Alert());
    EXPECT_EQ("Cancel changes", AlertText("headingtext"));
    EXPECT_EQ("Are you sure you want to cancel your changes?", AlertText("messagetext"));
    Alert()->Finish(false);
    Pump();
    EXPECT_TRUE(opener.calls.empty()) << "refused: the panel stays";
    EXPECT_EQ(nullptr, panel->GetQuestion());
    // Escape asks the same question; OK hands back the file as opened.
    sounddialogs::SoundDialogTest::Key(panel, KX_KEY_ESCAPE);
    ASSERT_NE(nullptr, Alert());
    Alert()->Finish(true);
    Pump();
    // The order matters: the opener already has the opening bytes when it is told of the cancel.
    EXPECT_EQ(opener.calls, (std::vector<std::string>{"file", "cancel"}));
    EXPECT_EQ(opener.files.back(), original);
    EXPECT_FALSE(panel->GetTagger().HasOpeningCopy());
}

TEST_F(SpmidiPanelTest, PanelGoingFirstCutsTheQuestionOff)
{
    ASSERT_NE(nullptr, Open(TwoTrackFile(LinesOneAndTen())));
    // No line was moved here, and Cancel asks all the same.
    Click("cancelbutton");
    ASSERT_NE(nullptr, Alert());
    ASSERT_NE(nullptr, panel->GetQuestion());
    CloseAndPump(panel);
    // Cleared so that the fixture's destructor does not use the pointer of a closed panel.
    panel = nullptr;
    Pump();
    EXPECT_TRUE(opener.calls.empty()) << "the question went with the panel, unanswered";
}

TEST_F(SpmidiPanelTest, OkSoftKeyReportsOk)
{
    ASSERT_NE(nullptr, Open(TwoTrackFile(LinesOneAndTen())));
    sounddialogs::SoundDialogTest::Key(panel, KX_KEY_SOFTKEY_OK);
    // The panel still answers after the first ok, so the soft key and the button each report once.
    Click("okbutton");
    EXPECT_EQ(opener.calls, (std::vector<std::string>{"ok", "ok"}));
}

// A description whose MIP message runs past the file: nothing listed,
// nothing written, and Cancel goes straight to the opener.
TEST_F(SpmidiPanelTest, RefusedFileListsNothingAndCancelsAtOnce)
{
    ASSERT_NE(nullptr, Open(TwoTrackFile(LinesOneAndTen()), [](VosSpmidiWalk& w) {
        // Eight bytes of chunk header plus delta time, F0 and length byte make 11, so the position
        // itself is plausible and only the length of 4000 is wrong.
        w.chunks[0].mipPosition = w.chunks[0].chunk + 11;
        w.chunks[0].mipLength = 4000;
    }));
    EXPECT_TRUE(Items("linelist").empty());
    EXPECT_EQ("0", Text("peakpolytext"));
    // Asks for a recompute directly, without a button; even then no file may reach the opener.
    panel->RecomputeMip();
    EXPECT_TRUE(opener.files.empty());
    Click("cancelbutton");
    EXPECT_EQ(nullptr, Alert());
    EXPECT_EQ(opener.calls, (std::vector<std::string>{"cancel"}));
}

TEST_F(SpmidiPanelTest, SnapshotShowsTheTwoLines)
{
    ASSERT_NE(nullptr, Open(TwoTrackFile(LinesOneAndTen())));
    const juce::Image image = Snapshot("spmidi_panel.png");
    ASSERT_EQ(640, image.getWidth());
    ASSERT_EQ(920, image.getHeight());
    // The slate background below the heading, beside the line list.
    const juce::Colour ground = image.getPixelAt(560, 700);
    EXPECT_LT(ground.getRed(), 0x40);
    EXPECT_LT(ground.getGreen(), 0x50);
    EXPECT_GT(ground.getBlue(), ground.getRed());
    // Two item rows with ink, a third row without.
    KxGadget* list = G("linelist");
    ASSERT_NE(nullptr, list);
    const int rowHeight = VosGadget::AsList(list)->GetRowHeight();
    const int x = list->GetPosition().x, y = list->GetPosition().y, w = list->GetWidth();
    // Counts pixels whose brightness differs by more than 60 of 255 from a reference near the
    // row's top left corner. Each row has its own reference, so a selected row with another ground
    // colour does not count as ink, and the margins keep borders out.
    auto marks = [&](int row) {
        int n = 0;
        for (int j = y + row * rowHeight + 2; j < y + (row + 1) * rowHeight - 2; ++j)
            for (int i = x + 4; i < x + w - 4; ++i)
            {
                const juce::Colour a = image.getPixelAt(i, j), b = image.getPixelAt(x + 2, y + row * rowHeight + 1);
                if (std::abs(int(a.getBrightness() * 255) - int(b.getBrightness() * 255)) > 60) ++n;
            }
        return n;
    };
    EXPECT_GT(marks(0), 40) << "\"Line=1, Poly=3 MIP=3\"";
    EXPECT_GT(marks(1), 40) << "\"Line=10, Poly=2 MIP=4\"";
    EXPECT_EQ(marks(2), 0) << "no third line";
    // The peak "4" in orange.
    KxGadget* peak = G("peakpolytext");
    ASSERT_NE(nullptr, peak);
    int orange = 0;
    for (int j = peak->GetPosition().y; j < peak->GetPosition().y + peak->GetHeight(); ++j)
        for (int i = peak->GetPosition().x; i < peak->GetPosition().x + peak->GetWidth(); ++i)
        {
            const juce::Colour c = image.getPixelAt(i, j);
            // Strong red with little blue passes for orange; pixels blended into the dark ground
            // may miss these bounds, so the check below asks for a modest count.
            if (c.getRed() > 0xC0 && c.getBlue() < 0x70) ++orange;
        }
    EXPECT_GT(orange, 20) << "the peak polyphony";
}

}  // namespace
}  // namespace spmiditest
