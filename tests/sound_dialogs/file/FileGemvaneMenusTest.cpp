// The composer-file panel's menus and file actions: clipboard export and
// import, seed templates, saving into the user's content folder with the
// overwrite question, the edit menu's items and renaming, pattern templates
// and the random sub-patterns.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <juce_gui_basics/juce_gui_basics.h>

#include "composer/patterns/NPattern.h"
#include "platform/KxClipboard.h"
#include "sound_dialogs/file/IKxAlertResult_GemvaneSave.h"
#include "sound_dialogs/file/VosGemvaneFileViews.h"
#include "tests/sound_dialogs/file/FileGemvaneTestSupport.h"

namespace filegemvane
{
namespace
{
// GetShareText hands out a buffer that the caller must release with KxFree, so the bytes are
// copied out by length before that. A null result becomes an empty string.
std::string ShareText(Gemvane_File* document)
{
    int32_t length = 0;
    char* text = document->GetShareText(&length);
    std::string s = text ? std::string(text, static_cast<size_t>(length)) : "";
    KxFree(text);
    return s;
}

// A file that cannot be opened gives a marker text, which keeps a missing file apart from an empty
// one. Binary mode keeps line ends as they are, so the result can be compared with the share text
// byte for byte.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileGemvaneMenusTest : public FileGemvaneTest
{
protected:
    // The name goes into the path unchanged and only the extension is added, so the tests can look
    // for exactly the file that a typed name should produce.
    std::string SavedPath(const char* name) const
    {
        return (m_tmp / "Documents") + "/quenvar/brevlin/paks/User_Content/" + name + ".gemvane";
    }
};

// Without a file editor there is nothing to load into, so the template and import items go away.
// The remaining items move up: Export is item 2 in the full menu and item 0 in the short one.
TEST_F(FileGemvaneMenusTest, FileMenuOffersLoadsOnlyWithAFileEditor)
{
    ASSERT_NE(nullptr, Open());
    EXPECT_EQ((std::vector<std::string>{"New from Template", "Import Gemvane File", "Export Gemvane File",
                                        "Save Gemvane File to User_Content"}),
              panel->FileMenuItems());
    panel->SetFileEditor(nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"Export Gemvane File", "Save Gemvane File to User_Content"}),
              panel->FileMenuItems());
}

TEST_F(FileGemvaneMenusTest, ExportPutsTheShareTextOnTheClipboardAndCountsIt)
{
    ASSERT_NE(nullptr, Open());
    // The expected text is taken from the document before the export, so the clipboard is compared
    // with something the export did not produce.
    const std::string share = ShareText(holder.document.get());
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kFileMenu, 2, "Export Gemvane File");
    EXPECT_EQ("Done!", AlertText("headingtext"));
    // The number in the message is the length of the share text in bytes.
    EXPECT_EQ("Gemvane file exported to clipboard (" + std::to_string(share.size()) + " characters)",
              AlertText("messagetext"));
    int32_t size = 0;
    // As with the share text, the clipboard text is the caller's to free, and its length comes
    // back through the argument.
    char* clip = KxGetClipboardText(&size);
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(share, std::string(clip, static_cast<size_t>(size)));
    KxFree(clip);
}

TEST_F(FileGemvaneMenusTest, ImportTakesOnlyAComposerShareText)
{
    ASSERT_NE(nullptr, Open());
    // Another document's share text, put on the clipboard by an export.
    auto other = MakeDocument(context.get());
    // The new name is what later proves that the list was refilled from the imported document and
    // not from the old one.
    other->GetObjectOfType(kZnObjectVoice)->GetInstance(1)->SetName("Imported", 0);
    const std::string share = ShareText(other.get());
    // A clipboard text that is not a composer share text is passed over without an alert or a
    // load; only an empty clipboard is reported, as the next test shows.
    ASSERT_EQ(0, KxSetClipboardText("just some words"));
    panel->ImportFromClipboard();
    EXPECT_EQ(nullptr, Alert());
    EXPECT_TRUE(editor.calls.empty()) << "an ordinary text is ignored";
    ASSERT_EQ(0, KxSetClipboardText(share.c_str()));
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kFileMenu, 1, "Import Gemvane File");
    ASSERT_EQ(1u, editor.calls.size());
    // The recorded call holds a path and a length. An import passes the text itself, so the path
    // between the two spaces is empty; a seed template does the opposite, with a path and length
    // 0.
    EXPECT_EQ("load  " + std::to_string(share.size()), editor.calls[0]);
    EXPECT_EQ(&cellMarker, editor.lastCell);
    EXPECT_STREQ("Voice - Imported", panel->GetObjectList()->GetDisplayText(0)) << "refilled from the new document";
    // The panel must point at the document the holder has after the load, because a pointer kept
    // from before would belong to the replaced one.
    EXPECT_EQ(holder.document.get(), panel->GetDocument());
    // A load the mixer refuses says so and leaves the list as it was.
    editor.failLoads = true;
    panel->ImportFromClipboard();
    EXPECT_EQ("Import failed", AlertText("headingtext"));
    EXPECT_EQ("Import of Gemvane data from clipboard failed.", AlertText("messagetext"));
}

TEST_F(FileGemvaneMenusTest, ImportWithAnEmptyClipboardSaysSo)
{
    ASSERT_NE(nullptr, Open());
    juce::SystemClipboard::copyTextToClipboard(juce::String());
    panel->ImportFromClipboard();
    EXPECT_EQ("Not found", AlertText("headingtext"));
    EXPECT_EQ("There is no Gemvane file currently in the clipboard.", AlertText("messagetext"));
}

TEST_F(FileGemvaneMenusTest, SeedTemplatesAreListedAndLoadedIntoTheCell)
{
    ASSERT_NE(nullptr, Open());
    std::vector<std::string> seeds = panel->SeedNames();
    // Sorting takes the order of the folder listing out of the comparison, so only the set of
    // names matters.
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ((std::vector<std::string>{"ambient", "fixedpattern", "follows", "repeatbar", "rhythmic"}), seeds);
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kSeedMenu, 0, "ambient");
    ASSERT_EQ(1u, editor.calls.size());
    // The chosen name is turned into a path by putting the seed folder in front and the extension
    // behind it.
    EXPECT_EQ("load quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane 0", editor.calls[0]);
    EXPECT_EQ(nullptr, Alert());
    EXPECT_EQ(holder.document.get(), panel->GetDocument());
    editor.failLoads = true;
    panel->SeedChosen("rhythmic");
    EXPECT_EQ("Load failed", AlertText("headingtext"));
    EXPECT_EQ("Load of Gemvane file failed.", AlertText("messagetext"));
}

TEST_F(FileGemvaneMenusTest, SaveWritesTheShareTextIntoUserContent)
{
    ASSERT_NE(nullptr, Open());
    // This stands in for the user confirming the name entry; the flag is true for OK and false for
    // Cancel.
    panel->OnEditTextResult(true, VosAppSylbrinDialog_File_Gemvane::kSaveNameEntry, "My Tune");
    EXPECT_EQ("Done!", AlertText("headingtext"));
    EXPECT_EQ("Gemvane file saved.", AlertText("messagetext"));
    const std::string saved = ReadAll(SavedPath("My Tune"));
    EXPECT_EQ(ShareText(holder.document.get()), saved);
    // Loading the file into a separate document shows that what was saved is complete: the load
    // gives 0 and the voice is found by name.
    Gemvane_File back(context.get(), saved.c_str(), static_cast<int32_t>(saved.size()));
    EXPECT_EQ(0, back.GetLoadResult());
    EXPECT_NE(nullptr, back.GetObjectOfType(kZnObjectVoice)->FindInstance("Drone"));
    // A cancelled entry and an empty name do nothing.
    panel->OnEditTextResult(false, VosAppSylbrinDialog_File_Gemvane::kSaveNameEntry, "Other");
    panel->OnEditTextResult(true, VosAppSylbrinDialog_File_Gemvane::kSaveNameEntry, "");
    EXPECT_EQ("<missing>", ReadAll(SavedPath("Other")));
}

TEST_F(FileGemvaneMenusTest, NamesThatLeaveTheFolderAreRefused)
{
    ASSERT_NE(nullptr, Open());
    // The names cover both kinds of slash, a leading dot, a control character and two dots in a
    // row. "x..y" has no separator and could not leave the folder, yet it is refused like the
    // others.
    for (const char* name : {"../x", "a/b", "a\\b", ".hidden", "x..y", "tab\there"})
    {
        panel->SaveUnderName(name);
        EXPECT_EQ("Invalid name!", AlertText("headingtext")) << name;
        // The alert is answered before the next name is tried, so each heading belongs to the name
        // of its own round.
        Answer(true);
    }
    // This is where "../x" would land if it were joined to the folder as it stands: one level
    // above User_Content.
    EXPECT_EQ("<missing>", ReadAll((m_tmp / "Documents") + "/quenvar/brevlin/paks/x.gemvane"));
    EXPECT_EQ("<missing>", ReadAll(SavedPath("x..y")));
}

TEST_F(FileGemvaneMenusTest, OverwriteIsAskedAndCancelKeepsTheOldFile)
{
    ASSERT_NE(nullptr, Open());
    panel->SaveUnderName("Tune");
    // This answers the "Done!" alert of the first save, so that the next alert read is the
    // overwrite question.
    Answer(true);
    const std::string first = ReadAll(SavedPath("Tune"));
    // The document has to change between the two saves. Otherwise the old and the new file would
    // be equal and the comparison could not tell whether Cancel had written.
    Enter(panel->GetNumberField(), "777");
    panel->SaveUnderName("Tune");
    EXPECT_EQ("Overwrite file?", AlertText("headingtext"));
    EXPECT_EQ("A Gemvane file with this name already exists - overwrite it?", AlertText("messagetext"));
    ASSERT_NE(nullptr, Alert());
    EXPECT_TRUE(Alert()->IsQuestion());
    Answer(false);
    EXPECT_EQ(first, ReadAll(SavedPath("Tune"))) << "Cancel writes nothing";
    EXPECT_EQ(nullptr, Alert());
}

TEST_F(FileGemvaneMenusTest, OkWritesToThePathStoredWithTheQuestion)
{
    ASSERT_NE(nullptr, Open());
    panel->SaveUnderName("Tune");
    Answer(true);
    Enter(panel->GetNumberField(), "777");
    // The file exists by now, so this call writes nothing yet. It raises the question and leaves
    // the write to the answer.
    panel->SaveUnderName("Tune");
    ASSERT_NE(nullptr, Alert());
    // The user types another name in a new entry meanwhile; the answer still
    // goes to the stored path.
    panel->OnEditTextResult(false, VosAppSylbrinDialog_File_Gemvane::kSaveNameEntry, "Elsewhere");
    Answer(true);
    // The file holds the document as it is when OK arrives, including the 777 entered after the
    // first save.
    EXPECT_EQ(ShareText(holder.document.get()), ReadAll(SavedPath("Tune")));
    EXPECT_EQ("<missing>", ReadAll(SavedPath("Elsewhere")));
    EXPECT_EQ("Done!", AlertText("headingtext"));
}

TEST_F(FileGemvaneMenusTest, AnAnswerAfterThePanelWentSavesNothing)
{
    ASSERT_NE(nullptr, Open());
    panel->SaveUnderName("Tune");
    Answer(true);
    const std::string first = ReadAll(SavedPath("Tune"));
    // The answer object is made by hand so that the test can keep it longer than the panel. It
    // must come from new, because it deletes itself once it has been answered, and it must not be
    // touched after that.
    auto* result = new IKxAlertResult_GemvaneSave(panel, "quenvar/brevlin/paks/User_Content/Tune.gemvane");
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/Tune.gemvane", result->GetPath());
    panel->Release();
    panel = nullptr;
    Pump();
    // The panel is already gone here, so the answer has to notice that without using the panel
    // pointer it was built with.
    result->OnAlertResult(result, 0, true);  // deletes itself
    EXPECT_EQ(first, ReadAll(SavedPath("Tune")));
}

TEST_F(FileGemvaneMenusTest, EditMenuItemsFollowTheListAndTheClipboard)
{
    // One listed instance: no Cut and no Delete.
    auto doc = std::make_unique<Gemvane_File>(context.get());
    for (int32_t type : {kZnObjectVoice, kZnObjectScaleRule, kZnObjectHarmonyRule, kZnObjectFrequencyJumpRule,
                         kZnObjectRhythmRule})
        while (Gemvane_File_ObjectInstance* first = doc->GetObjectOfType(type)->GetInstance(1)) doc->RemoveInstance(first);
    doc->GetObjectOfType(kZnObjectVoice)->AddInstance("Solo", false, true);
    holder.document = std::move(doc);
    // A plain text on the clipboard keeps the Paste item out of the first menu, whatever an
    // earlier test left there.
    ASSERT_EQ(0, KxSetClipboardText("plain"));
    ASSERT_NE(nullptr, Open());
    EXPECT_EQ((std::vector<std::string>{"Rename", "Add Voice", "Copy Voice", "Copy Parameter", "Default Parameter"}),
              panel->EditMenuItems());
    // A copied instance offers its paste; then Add makes two and Cut and Delete appear.
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kEditMenu, 2, "Copy Voice");
    EXPECT_EQ("Object copied to clipboard!", AlertText("messagetext"));
    Answer(true);
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kEditMenu, 1, "Add Voice");
    EXPECT_EQ(2, panel->GetObjectList()->GetCount());
    EXPECT_EQ(1, panel->GetObjectList()->GetSelectedIndex()) << "the new instance after the old one";
    EXPECT_EQ((std::vector<std::string>{"Rename", "Add Voice", "Cut Voice", "Copy Voice", "Copy Parameter",
                                        "Paste Voice", "Delete Voice", "Default Parameter"}),
              panel->EditMenuItems());
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kEditMenu, 5, "Paste Voice");
    EXPECT_EQ("Object pasted OK!", AlertText("messagetext"));
    EXPECT_EQ(3, panel->GetObjectList()->GetCount());
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kEditMenu, 6, "Delete Voice");
    EXPECT_EQ(2, panel->GetObjectList()->GetCount());
    EXPECT_EQ(0, editor.depth);
    EXPECT_FALSE(editor.unbalanced);
    // Add, Paste and Delete each change the document under the file editor's lock, which makes at
    // least three, and a depth of 0 says each one was released.
    EXPECT_GE(editor.locks, 3);
}

TEST_F(FileGemvaneMenusTest, RenameRefusesEmptyQuestionMarkAndTakenNames)
{
    ASSERT_NE(nullptr, Open());
    // "Tune" is refused because the second voice already has that name. The question mark is
    // refused because the choice lists use it as an entry of their own.
    struct Case
    {
        const char* name;
        const char* message;
    } cases[] = {{"?", "The value ? is not allowed for a name!"},
                 {"Tune", "The value you supply must be unique!"},
                 {"", "The name must not be empty!"}};
    for (const Case& c : cases)
    {
        panel->OnEditTextResult(true, VosAppSylbrinDialog_File_Gemvane::kRenameEntry, c.name);
        EXPECT_EQ("Invalid name!", AlertText("headingtext")) << c.name;
        EXPECT_EQ(c.message, AlertText("messagetext")) << c.name;
        Answer(true);
        // A refusal must leave the old name in place, which also means every case starts from the
        // same state.
        EXPECT_STREQ("Drone", panel->GetCurrentInstance()->GetName());
    }
    panel->OnEditTextResult(true, VosAppSylbrinDialog_File_Gemvane::kRenameEntry, "Pad");
    EXPECT_STREQ("Pad", panel->GetCurrentInstance()->GetName());
    EXPECT_STREQ("Voice - Pad", panel->GetObjectList()->GetDisplayText(0));
}

TEST_F(FileGemvaneMenusTest, PatternTemplatesReplaceTheSubPatternOrTheWholePattern)
{
    ASSERT_NE(nullptr, Open());
    Choose(panel->GetObjectList(), 1);
    // The selection decides what template 8 replaces: only the first sub-pattern changes, and the
    // second was "<100 B 240 0>" already, so the value ends up with two equal ones.
    panel->GetSubPatternList()->SetSelectedIndex(0);
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kPatternMenu, 8, kVosGemvanePatternMenu[8]);
    EXPECT_EQ("<100 B 240 0><100 B 240 0>", Value(51));
    panel->GetRandom().SetSeed(7);
    // Item 11 replaces the whole pattern instead. Its notes are random, so the checks below look
    // at the shape and not at the pitches.
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kPatternMenu, 11, "Pattern - two sub-patterns");
    const std::string two = Value(51);
    EXPECT_EQ(2, panel->GetSubPatternList()->GetCount());
    for (int32_t i = 0; i < 2; ++i)
    {
        const std::string item = panel->GetSubPatternList()->GetItemText(i);
        EXPECT_EQ(0u, item.find("<100 B 30 ")) << item;
        // A sub-pattern of n notes has one space before the B and two for each note, 2n + 1 in
        // all. Eight notes give 17, and the integer division by 2 drops the odd one.
        EXPECT_EQ(8, static_cast<int>(std::count(item.begin(), item.end(), ' ')) / 2) << item;
    }
    panel->OnItemSelected(VosAppSylbrinDialog_File_Gemvane::kPatternMenu, 16, kVosGemvanePatternMenu[16]);
    EXPECT_EQ(0u, Value(51).find("<S100 R 1.1 2.0><100 B 30 "));
}

TEST_F(FileGemvaneMenusTest, SyncopatedBarsFillTheBarToWithinTenTicks)
{
    ASSERT_NE(nullptr, Open());
    for (uint32_t seed : {1u, 2u, 3u, 99u, 12345u, 0xdeadbeefu})
    {
        panel->GetRandom().SetSeed(seed);
        const std::string bar = panel->RandomSyncopatedSubPattern();
        ASSERT_EQ(0u, bar.find("<100 B")) << bar;
        // This cuts off the six characters of "<100 B" and the closing bracket. From "<100 B 240
        // 0>", 13 characters long, it leaves " 240 0", which then reads as pairs of duration and
        // pitch.
        std::istringstream in(bar.substr(6, bar.size() - 7));
        int total = 0, duration = 0, pitch = 0;
        while (in >> duration >> pitch)
        {
            EXPECT_EQ(0, duration % 5) << bar;
            EXPECT_GE(pitch, 0);
            EXPECT_LE(pitch, 12);
            total += duration;
        }
        // A bar is 240 ticks and durations go in steps of 5, so a bar may end 5 or 10 ticks short
        // but must not run over.
        EXPECT_TRUE(total == 240 || total == 235 || total == 230) << seed << ": " << bar;
        NPattern parsed;
        // The generated text also has to pass the pattern parser, since it is applied as a
        // parameter value like a typed one.
        EXPECT_TRUE(parsed.Parse(bar.c_str())) << bar;
    }
    panel->GetRandom().SetSeed(5);
    const std::string a = panel->RandomSubPattern(4, 60);
    panel->GetRandom().SetSeed(5);
    EXPECT_EQ(a, panel->RandomSubPattern(4, 60)) << "a seeded generator repeats";
}
}  // namespace
}  // namespace filegemvane
