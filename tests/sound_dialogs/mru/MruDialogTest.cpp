// The recent-files dialog in a real window under Xvfb: its list, choosing a
// present or a gone entry, browsing, clearing, its keys and the notice on an
// empty list; snapshots with three entries and empty.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "sound/MruList.h"
#include "sound_dialogs/mru/KxDialog_MruDialog.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_FileDialog.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
using sounddialogs::Keys;
using sounddialogs::SoundDialogTest;

// The caller: records each report and whether the dialog had left by then.
struct MruReceiver : IFileDialogResult
{
    std::vector<std::string> reports;
    // The fixture sets this in its constructor, and the dialog pointer once Show has returned.
    // Without a context dialogOnTop stays false whatever the dialog does.
    VosContext* sound = nullptr;
    KxWidget* dialog = nullptr;
    bool dialogOnTop = false;
    void OnFileDialogResult(int32_t id, const char* path) override
    {
        // Id and path are joined into one string, so a report with request 7 and an empty path
        // reads "7:".
        reports.push_back(std::to_string(id) + ":" + path);
        dialogOnTop = sound && sound->TopDialog() == dialog;
    }
};

// Reads the file byte for byte; one that cannot be opened gives an empty string.
std::string MruDialogFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

KxWidget* MruChildNamed(KxWidget* parent, const char* name)
{
    // Looks at direct children only and returns the first with that name, so a leftover dialog of
    // the same name could hide a newer one.
    for (KxWidget* child : parent->GetChildren())
        if (std::strcmp(child->GetName(), name) == 0) return child;
    return nullptr;
}

class MruDialogTest : public SoundDialogTest
{
protected:
    MruDialogTest()
    {
        // Points the documents folder into the temporary directory, so that the list is written
        // where MruFile() looks for it. The present file exists on disk, which lets a test tell it
        // from a gone entry.
        m_env.Set("XDG_DOCUMENTS_DIR", (m_tmp / "docs").c_str());
        present = m_tmp.Write("docs/banks/present.dls", "RIFF");
        list = sound.GetRecentFiles();
        // Each test starts from an empty list and adds just the entries it needs.
        list->Clear();
        receiver.sound = &sound;
    }
    ~MruDialogTest() override
    {
        // This body runs before the members are destroyed, so the dialog is closed while the
        // receiver it points to still exists.
        if (dialog && surface->IsWidgetAlive(dialog)) CloseAndPump(dialog);
    }
    KxDialog_MruDialog* Open(int32_t browseCode = 0)
    {
        KxFileDialogRequest request;
        request.types = "*.dls";
        // The id comes back at the front of each report, hence the "7:" in the expected strings.
        request.requestId = 7;
        request.receiver = &receiver;
        request.browseCode = browseCode;
        dialog = KxDialog_MruDialog::Show(root, request, list);
        receiver.dialog = dialog;
        surface->ProcessEvents();
        return dialog;
    }
    void Choose(int32_t index)
    {
        // The notification carries no index, so the selection has to be set before it is sent.
        dialog->GetFileList()->SetSelectedIndex(index);
        dialog->GetFileList()->Notify(KX_NOTIFY_LIST_CHOSEN);
    }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < dialog->GetFileList()->GetCount(); ++i)
            out.push_back(dialog->GetFileList()->GetItemText(i));
        return out;
    }
    std::string MruFile() const { return m_tmp / "docs/quenvar/sylbrin/mru.xml"; }
    bool MruFileExists() const
    {
        struct stat st;
        return stat(MruFile().c_str(), &st) == 0;
    }
    // The notice and the question about clearing are both children of the dialog with this name.
    // Null means that none is open; the cast relies on the name alone.
    KxDialog_Alert* Alert() { return static_cast<KxDialog_Alert*>(MruChildNamed(dialog, "KxDialog_Alert")); }

    MruList* list = nullptr;
    std::string present;
    MruReceiver receiver;
    KxDialog_MruDialog* dialog = nullptr;
};

TEST_F(MruDialogTest, ListsTheEntriesWithItsTitleAndSoftKeys)
{
    // Added in reverse, because each entry goes in at the front: the list then reads a, b, c.
    list->AddToFront("c.dls");
    list->AddToFront("b.dls");
    list->AddToFront("a.dls");
    ASSERT_NE(nullptr, Open());
    EXPECT_STREQ("KxDialog_MruDialog", dialog->GetName());
    EXPECT_EQ((std::vector<std::string>{"a.dls", "b.dls", "c.dls"}), Items());
    KxGadget* title = dialog->FindText("titletext");
    ASSERT_NE(nullptr, title);
    EXPECT_STREQ("Recent Used", title->GetText());
    // The right key has no label: the host does not show it.
    EXPECT_EQ((Keys{KX_KEY_SOFTKEY_CANCEL, "Cancel", 0, ""}), host.keys);
    EXPECT_EQ(dialog, sound.TopDialog());
    EXPECT_EQ(nullptr, Alert()) << "no notice over a list with entries";
}

TEST_F(MruDialogTest, AGoneEntryLeavesListAndGadgetAndTheDialogStays)
{
    list->AddToFront(present.c_str());
    list->AddToFront("banks/gone.dls");
    ASSERT_NE(nullptr, Open());
    // Entry 0 is the gone file, as it was added last. Once it is removed the present file moves up
    // to index 0, which is why the same Choose(0) below picks the other entry.
    Choose(0);
    EXPECT_FALSE(dialog->IsFinished());
    EXPECT_EQ((std::vector<std::string>{present}), list->GetEntries());
    EXPECT_EQ((std::vector<std::string>{present}), Items());
    EXPECT_TRUE(receiver.reports.empty());
    EXPECT_FALSE(MruFileExists()) << "choosing never writes the file";

    // A chosen file that is there ends the dialog with it, reported after the close.
    Choose(0);
    EXPECT_TRUE(dialog->IsFinished());
    EXPECT_EQ((std::vector<std::string>{"7:" + present}), receiver.reports);
    EXPECT_FALSE(receiver.dialogOnTop);
    // A finished dialog still exists until events are pumped. After that the fixture's pointer is
    // dropped, so that its destructor does not touch the dead widget.
    Pump();
    EXPECT_FALSE(surface->IsWidgetAlive(dialog));
    dialog = nullptr;
}

TEST_F(MruDialogTest, AnItemPastTheEntriesDoesNothing)
{
    list->AddToFront("banks/gone1.dls");
    list->AddToFront("banks/gone2.dls");
    ASSERT_NE(nullptr, Open());
    // Takes gone1 out of the list behind the dialog's back. The gadget still shows two items, so
    // index 1 is a valid item there but lies past the one entry left.
    list->Remove(1);  // fewer entries than items
    Choose(1);
    EXPECT_FALSE(dialog->IsFinished());
    EXPECT_EQ(2, dialog->GetFileList()->GetCount());
    EXPECT_EQ(1, list->GetCount());
}

TEST_F(MruDialogTest, ClearAsksFirstAndOkEmptiesAndWritesTheList)
{
    list->AddToFront("one.dls");
    list->AddToFront("two.dls");
    ASSERT_NE(nullptr, Open());
    dialog->FindButton("clearbutton")->Press();
    KxDialog_Alert* alert = Alert();
    ASSERT_NE(nullptr, alert);
    EXPECT_STREQ("Clear the file list?", alert->FindGadget("headingtext")->GetText());
    EXPECT_STREQ("Do you really want to clear the file list?", alert->FindGadget("messagetext")->GetText());
    EXPECT_STREQ("Ok", alert->GetFirstLabel());
    EXPECT_STREQ("Cancel", alert->GetSecondLabel());
    // False stands for the second button, Cancel. List, gadget and file must all be as they were
    // before the question.
    alert->Finish(false);
    Pump();
    EXPECT_EQ(2, list->GetCount());
    EXPECT_EQ(2, dialog->GetFileList()->GetCount());
    EXPECT_FALSE(MruFileExists());

    dialog->FindButton("clearbutton")->Press();
    ASSERT_NE(nullptr, Alert());
    Alert()->Finish(true);
    Pump();
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(0, dialog->GetFileList()->GetCount());
    // Clearing writes the file at once, and an empty list still gives a complete document with its
    // root element. The dialog stays open over the emptied list.
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<mrulist>\n</mrulist>\n", MruDialogFileText(MruFile()));
    EXPECT_FALSE(dialog->IsFinished());
}

TEST_F(MruDialogTest, CancelAndEscapeAndTheCancelKeyEndSilently)
{
    for (int32_t way = 0; way < 3; ++way)
    {
        // With an entry in the list the empty-list notice does not come up over the dialog.
        list->AddToFront(present.c_str());
        ASSERT_NE(nullptr, Open());
        if (way == 0) dialog->FindButton("cancelbutton")->Press();
        else if (way == 1) Key(dialog, KX_KEY_ESCAPE);
        else Press(KX_KEY_SOFTKEY_CANCEL);
        EXPECT_TRUE(dialog->IsFinished()) << way;
        EXPECT_EQ(KxDialog_MruDialog::kCancelled, dialog->GetResult());
        Pump();
        EXPECT_FALSE(surface->IsWidgetAlive(dialog));
        dialog = nullptr;
    }
    EXPECT_TRUE(receiver.reports.empty());
}

TEST_F(MruDialogTest, BrowseWithACodeEndsWithItAndOnlyOneIsReported)
{
    list->AddToFront(present.c_str());
    ASSERT_NE(nullptr, Open(5));
    dialog->FindButton("browsebutton")->Press();
    EXPECT_TRUE(dialog->IsFinished());
    EXPECT_EQ(5, dialog->GetResult());
    // Code 5 becomes the dialog's result, but the receiver hears nothing. Code 1 below is also the
    // result and does reach the receiver, although no file was chosen.
    EXPECT_TRUE(receiver.reports.empty());
    Pump();
    dialog = nullptr;

    ASSERT_NE(nullptr, Open(1));
    dialog->FindButton("browsebutton")->Press();
    EXPECT_EQ((std::vector<std::string>{"7:"}), receiver.reports) << "result 1 with the request's (empty) path";
    Pump();
    dialog = nullptr;
}

TEST_F(MruDialogTest, BrowseOpensTheFileDialogWhoseChoiceEndsTheDialog)
{
    list->AddToFront("banks/gone.dls");
    // With the default browse code of 0 the button opens a file dialog instead of ending this one.
    ASSERT_NE(nullptr, Open());
    dialog->FindButton("browsebutton")->Press();
    auto* files = static_cast<KxDialog_FileDialog*>(MruChildNamed(dialog, "KxDialog_FileDialog"));
    ASSERT_NE(nullptr, files);
    EXPECT_FALSE(dialog->IsFinished()) << "it waits below the file dialog";
    files->CancelDialog();
    // The cancelled file dialog has to be gone before the button is pressed again, as the lookup
    // by name returns the first match.
    Pump();
    EXPECT_FALSE(dialog->IsFinished()) << "a cancelled file dialog leaves it open";

    dialog->FindButton("browsebutton")->Press();
    files = static_cast<KxDialog_FileDialog*>(MruChildNamed(dialog, "KxDialog_FileDialog"));
    ASSERT_NE(nullptr, files);
    files->ShowFileView();
    // Folder and name go into separate fields; the report joins them, which must give the same
    // path as the file made by the fixture.
    files->GetFolderField()->SetText((m_tmp / "docs/banks").c_str());
    files->GetNameField()->SetText("present.dls");
    files->Ok();
    EXPECT_TRUE(dialog->IsFinished());
    ASSERT_EQ(1u, receiver.reports.size());
    EXPECT_EQ("7:" + present, receiver.reports[0]);
    Pump();
    dialog = nullptr;
}

TEST_F(MruDialogTest, AnEmptyListShowsTheNoticeAndFocusesBrowse)
{
    ASSERT_NE(nullptr, Open());
    Pump();
    KxDialog_Alert* alert = Alert();
    ASSERT_NE(nullptr, alert);
    EXPECT_STREQ("No recently used files.", alert->FindGadget("headingtext")->GetText());
    EXPECT_STREQ("Press the Open button to browse for a file to open!", alert->FindGadget("messagetext")->GetText());
    alert->Finish(true);
    Pump();
    // Dismissing the notice puts the focus on the button its text speaks of, and the dialog itself
    // stays open although it has nothing to list.
    EXPECT_EQ(dialog->FindButton("browsebutton"), surface->GetFocus());
    EXPECT_FALSE(dialog->IsFinished());
}
}  // namespace
