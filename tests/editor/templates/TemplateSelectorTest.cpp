// The template selector: its tree (built-in, standard templates, packs and
// the user's ZIP archives), what choosing each kind of item leaves behind,
// the bounds on user archives, and how it looks.
#include "editor/templates/Gemvane_TemplateSelector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/GemvaneEditorLimits.h"
#include "tests/base/ZipTestUtil.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/juce/XvfbDisplay.h"

namespace
{
// These two folders lie in the source tree; the files read from them are the reference that the
// streamed template bytes are compared with.
const char kStandardFolder[] = GEMVANE_SOURCE_DIR "/resources/archives/gemvane_templates/quenvar/gemvane/templates/";
const char Gemvane_Window_TitleForTest[] = "Select Template from which to create your new file...";
const char kSeedFolder[] = GEMVANE_SOURCE_DIR "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/";

// "Built-in", "Standard Templates", fifteen content packs and the seed pack.
constexpr int kBuiltInHeadings = 18;

std::string TreeItemText(juce::TreeViewItem* item)
{
    // Headings answer their name, templates their entry name.
    return item->getUniqueName().toStdString();
}

class TemplateSelectorTest : public ::testing::Test
{
protected:
    // Runs once before the first fixture object exists, because each fixture starts the JUCE GUI
    // and creates a component as it is constructed.
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }
    TemplateSelectorTest() { owner.setSize(700, 500); }

    // The folder is scanned while the selector is being constructed, so a test has to write its
    // archives before it calls this. Tests that write none still get the built-in headings.
    std::unique_ptr<Gemvane_TemplateSelector> Make()
    {
        return std::make_unique<Gemvane_TemplateSelector>(&owner, juce::File(m_tmp / "templates"));
    }
    // The headings, each with its items' display texts.
    static std::vector<std::pair<std::string, std::vector<std::string>>> Tree(Gemvane_TemplateSelector& s)
    {
        // Pairs keep the order of the tree, which lets tests check positions as well as contents.
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        juce::TreeViewItem* root = s.GetTreeView().getRootItem();
        for (int i = 0; i < root->getNumSubItems(); ++i)
        {
            juce::TreeViewItem* heading = root->getSubItem(i);
            std::vector<std::string> items;
            // The unique name is the archive's entry name and the display name is derived from it:
            // "songs/b.SYLBRIN" is shown as "b".
            for (int j = 0; j < heading->getNumSubItems(); ++j)
                items.push_back(GemvaneTemplateDisplayName(heading->getSubItem(j)->getUniqueName()).toStdString());
            out.push_back({TreeItemText(heading), items});
        }
        return out;
    }
    // With no item given the heading itself is returned. If a heading matches but lacks the item,
    // the search goes on to later headings with the same text, and nullptr means nothing matched.
    // The tree keeps ownership, so the pointer must not be used after the selector is gone.
    static juce::TreeViewItem* Find(Gemvane_TemplateSelector& s, const std::string& heading, const std::string& item = {})
    {
        juce::TreeViewItem* root = s.GetTreeView().getRootItem();
        for (int i = 0; i < root->getNumSubItems(); ++i)
        {
            juce::TreeViewItem* h = root->getSubItem(i);
            if (TreeItemText(h) != heading) continue;
            if (item.empty()) return h;
            for (int j = 0; j < h->getNumSubItems(); ++j)
                if (GemvaneTemplateDisplayName(h->getSubItem(j)->getUniqueName()).toStdString() == item)
                    return h->getSubItem(j);
        }
        return nullptr;
    }
    // A click as the tree delivers it: the row is selected, then told.
    static void Click(juce::TreeViewItem* item)
    {
        // A fatal assertion in a helper leaves only the helper. The calling test carries on with
        // its next line, so a missing item also shows up in the expectations after the click.
        ASSERT_NE(nullptr, item);
        item->setSelected(true, true);
        // Only the left button and the single click carry meaning here. Position is zero and both
        // components are null, which works as long as the item's handler does not depend on them.
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {},
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, nullptr,
                                 nullptr, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        item->itemClicked(e);
    }
    // Reads from the current position to the end, so a second call on the same stream would give
    // an empty string.
    static std::string Read(juce::InputStream* stream)
    {
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock(bytes);
        return bytes.toString().toStdString();
    }
    void WriteFile(const std::string& rel, const std::string& bytes) { m_tmp.Write("templates/" + rel, bytes); }

    // Members are built in this order and destroyed in reverse: JUCE has to be running before the
    // owner component is created and must outlive it.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component owner;
    TempFolder m_tmp;
};

TEST_F(TemplateSelectorTest, BuiltInsComeFirstInTheirOrder)
{
    auto s = Make();
    const auto tree = Tree(*s);
    // Fatal on purpose, since the lines below index into the tree and would run past its end if
    // headings were missing.
    ASSERT_EQ(static_cast<size_t>(kBuiltInHeadings), tree.size());
    EXPECT_EQ("Built-in", tree[0].first);
    EXPECT_EQ(std::vector<std::string>{"Simple file"}, tree[0].second);
    EXPECT_EQ("Standard Templates", tree[1].first);
    EXPECT_EQ((std::vector<std::string>{"Ambient Pads", "Piano Solo", "Small Band"}), tree[1].second);
    // The content packs follow under their catalogues' names, in their mount
    // order (the two packs of audio loops hold no templates and are left out);
    // every pack offers documents; the seed pack is last.
    const std::vector<std::string> packs = {
        "Bells, Metals and Arps",   "DedizIvori 1",       "RizArure 1 (Composer)", "RizArure 2 (Composer)",
        "VozAroriviz 1 (Composer)", "VozAroriviz 1 Synth", "RarAre 1 (D Major)",    "RarAre 2 (D Major)",
        "RarAre 3 (D Major)",       "RarAre 4 (D Major)",  "RarAre 5 (D Major)",    "RarAre 6",
        "RarAre 7",                 "RuviZured 1",         "RuviZured 2"};
    // The packs take indexes 2 to 16, which leaves index 17 for the seed pack: 2 + 15 + 1 makes
    // the 18 built-in headings.
    ASSERT_EQ(15u, packs.size());
    for (size_t i = 0; i < packs.size(); ++i)
    {
        EXPECT_EQ(packs[i], tree[2 + i].first) << i;
        EXPECT_FALSE(tree[2 + i].second.empty()) << packs[i];
    }
    EXPECT_EQ((std::vector<std::string>{"c_Saw_fizz_stabs-as", "l_EmPiano_lead-as", "l_Simple_bright_bell-as",
                                        "l_Simple_bright_bell2-as", "l_Simple_clear_bell-as", "l_Simple_clear_bell2-as"}),
              tree[2].second)
        << "a pack offers its own documents only";
    EXPECT_EQ("Gemvane Seed", tree.back().first);
    EXPECT_EQ((std::vector<std::string>{"ambient", "fixedpattern", "follows", "repeatbar", "rhythmic"}),
              tree.back().second);
    for (juce::TreeViewItem* h : {Find(*s, "Built-in"), Find(*s, "Standard Templates"), Find(*s, "Gemvane Seed"),
                                  Find(*s, "Bells, Metals and Arps")})
        EXPECT_TRUE(h->isOpen());
    EXPECT_FALSE(Find(*s, "Standard Templates")->mightContainSubItems()) << "a built-in heading has no open button";
    EXPECT_EQ(700, s->getWidth()) << "the owner's size";
    EXPECT_EQ(500, s->getHeight());
    // The tree keeps a margin of 8 pixels on each side of the 700 by 500 selector: 700 - 16 = 684
    // and 500 - 16 = 484.
    EXPECT_EQ(juce::Rectangle<int>(8, 8, 684, 484), s->GetTreeView().getBounds());
}

TEST_F(TemplateSelectorTest, PackTemplatesStreamTheirDocumentsBytes)
{
    auto s = Make();
    Click(Find(*s, "Bells, Metals and Arps", "l_EmPiano_lead-as"));
    EXPECT_TRUE(s->IsChosen());
    ASSERT_NE(nullptr, s->GetTemplateStream());
    EXPECT_FALSE(Read(s->GetTemplateStream()).empty());
}

TEST(TemplatePackNames, CatalogueStringNamedByPakXml)
{
    // The last string is indented and has a comma inside its quotes, so the parser has to accept
    // leading blanks and take the text between the quotes instead of splitting at commas.
    const juce::String messages = "* c\nCATALOG_START \"en\"\nCATALOG_STRING 1, \"One\"\n  CATALOG_STRING 3, \"Three, too\"\n";
    const struct
    {
        const char* pakXml;
        const char* expected;
    } cases[] = {
        {"<pak displayname=\"3\"> </pak>", "Three, too"},
        {"<pak tempo=\"110\"> </pak>", "One"},         // no attribute: the first string
        {"<pak displayname=\"9\"> </pak>", ""},        // a string the catalogue lacks
        {"", "One"},
    };
    for (const auto& c : cases) EXPECT_EQ(juce::String(c.expected), GemvanePackDisplayName(c.pakXml, messages)) << c.pakXml;
    // A string without quotes does not count as a string, so even the fallback to the first one
    // has nothing to give and the name is empty.
    EXPECT_EQ(juce::String(), GemvanePackDisplayName("<pak/>", "CATALOG_STRING 1, unquoted"));
}

TEST_F(TemplateSelectorTest, SimpleFileIsChosenWithoutAStream)
{
    auto s = Make();
    Click(Find(*s, "Built-in", "Simple file"));
    // A null stream does not mean that nothing was chosen. The simple file has no template to
    // read, so callers need IsChosen to tell it from a heading, where both checks fail.
    EXPECT_TRUE(s->IsChosen());
    EXPECT_EQ(nullptr, s->GetTemplateStream());
}

TEST_F(TemplateSelectorTest, HeadingsChooseNothing)
{
    auto s = Make();
    for (const char* heading : {"Built-in", "Standard Templates", "Bells, Metals and Arps", "Gemvane Seed"})
    {
        Click(Find(*s, heading));
        EXPECT_FALSE(s->IsChosen()) << heading;
        EXPECT_EQ(nullptr, s->GetTemplateStream()) << heading;
    }
}

TEST_F(TemplateSelectorTest, BuiltInTemplatesStreamTheirDocumentsBytes)
{
    struct Case
    {
        const char *heading, *item;
        std::string file;
    } cases[] = {
        {"Standard Templates", "Piano Solo", std::string(kStandardFolder) + "Piano Solo.gemvane"},
        {"Standard Templates", "Small Band", std::string(kStandardFolder) + "Small Band.gemvane"},
        {"Gemvane Seed", "follows", std::string(kSeedFolder) + "follows.gemvane"},
    };
    for (const Case& c : cases)
    {
        // A new selector for each case keeps a choice or stream left from the previous one from
        // satisfying the checks.
        auto s = Make();
        Click(Find(*s, c.heading, c.item));
        EXPECT_TRUE(s->IsChosen()) << c.item;
        ASSERT_NE(nullptr, s->GetTemplateStream()) << c.item;
        const std::string expected = ReadWhole(c.file);
        // Without this check, an empty reference would match an empty stream and the comparison
        // would prove nothing.
        ASSERT_FALSE(expected.empty()) << c.file;
        EXPECT_EQ(expected, Read(s->GetTemplateStream())) << c.item;
        // Releasing drops the stream held by the selector, so asking again gives null and not the
        // stream that was already read.
        s->ReleaseTemplateStream();
        EXPECT_EQ(nullptr, s->GetTemplateStream());
    }
}

TEST_F(TemplateSelectorTest, UserArchivesAreFoundRecursivelyAndShowOnlyTemplates)
{
    // Upper case in X.ZIP and b.SYLBRIN shows that extensions are matched without regard to case,
    // and c.gemvane.bak that only the last extension counts. The archive sits two folders down to
    // exercise the recursion.
    WriteFile("sub/deeper/X.ZIP", WriteZip({{"a.gemvane", "doc a"},
                                            {"notes.txt", "not a template"},
                                            {"songs/b.SYLBRIN", "doc b"},
                                            {"noextension", "x"},
                                            {"c.gemvane.bak", "x"}}));
    WriteFile("loose.gemvane", "a loose document");
    WriteFile("empty.zip", WriteZip({}));
    WriteFile("readme.zip", WriteZip({{"readme.txt", "hello"}}));
    WriteFile("broken.zip", "PK\x03\x04 this is no archive");
    WriteFile("data.bin", WriteZip({{"hidden.gemvane", "x"}}));
    auto s = Make();
    const auto tree = Tree(*s);
    // Six files are written but only two add headings. The loose document, the archive without
    // entries, the broken one and the archive named data.bin add none, which gives 18 + 2 = 20.
    ASSERT_EQ(static_cast<size_t>(kBuiltInHeadings + 2), tree.size());
    // Headings follow their paths: readme.zip, then sub/deeper/X.ZIP.
    EXPECT_EQ("readme", tree[kBuiltInHeadings].first) << "entries but no templates: an empty heading";
    EXPECT_TRUE(tree[kBuiltInHeadings].second.empty());
    EXPECT_EQ("X", tree[kBuiltInHeadings + 1].first);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), tree[kBuiltInHeadings + 1].second);

    Click(Find(*s, "X", "b"));
    EXPECT_TRUE(s->IsChosen());
    ASSERT_NE(nullptr, s->GetTemplateStream());
    // The item is shown as "b" but has to be opened by its full entry name in the songs folder;
    // "doc a" here would mean that the wrong entry was opened.
    EXPECT_EQ("doc b", Read(s->GetTemplateStream()));
}

TEST_F(TemplateSelectorTest, AUserTemplateThatIsGoneChoosesNothing)
{
    WriteFile("Mine.zip", WriteZip({{"one.gemvane", "1"}}));
    auto s = Make();
    // The tree was filled while the archive was still good, so the item remains listed. Choosing
    // it has to cope with what the file holds now.
    juce::File(m_tmp / "templates/Mine.zip").replaceWithText("no longer an archive");
    Click(Find(*s, "Mine", "one"));
    EXPECT_FALSE(s->IsChosen());
    EXPECT_EQ(nullptr, s->GetTemplateStream());
}

TEST_F(TemplateSelectorTest, HostileArchivesAreBounded)
{
    // An entry declaring more bytes than a template may have is listed but not opened.
    RawZipEntry huge{"huge.gemvane", "small", 0, kGemvaneTemplateEntryMaxBytes + 1};
    RawZipEntry climbing{"../../etc/passwd.gemvane", "climb"};
    WriteFile("hostile.zip", BuildRawZip({huge, climbing}).bytes);
    // A directory that claims more entries than it holds.
    RawZip truncated = BuildRawZip({{"t.gemvane", "t"}}, 500);
    WriteFile("truncated.zip", truncated.bytes);
    // A file larger than an archive may be: skipped without being read.
    WriteFile("big.zip", "");
    // Extends the empty file to one byte over the limit without writing that much data, which
    // keeps the test quick.
    ASSERT_EQ(0, truncate((m_tmp / "templates/big.zip").c_str(), kGemvaneTemplateZipMaxBytes + 1));
    auto s = Make();
    EXPECT_EQ(nullptr, Find(*s, "big"));
    ASSERT_NE(nullptr, Find(*s, "hostile", "huge"));
    // The entry really holds five bytes, so the refusal has to come from its declared size, which
    // is one over the limit.
    Click(Find(*s, "hostile", "huge"));
    EXPECT_FALSE(s->IsChosen());
    ASSERT_NE(nullptr, Find(*s, "hostile", "passwd")) << "a climbing name is only shown";
    // The same selector is used after the refused choice, which also shows that a refusal does not
    // block a later valid one.
    Click(Find(*s, "hostile", "passwd"));
    ASSERT_NE(nullptr, s->GetTemplateStream());
    EXPECT_EQ("climb", Read(s->GetTemplateStream()));
    EXPECT_FALSE(juce::File(m_tmp / "etc").exists()) << "nothing is extracted";
    // Whether the archive with the wrong entry count is listed is left open. If it is listed and
    // its template opens, the bytes must still be right.
    if (juce::TreeViewItem* t = Find(*s, "truncated", "t"))
    {
        Click(t);
        if (s->GetTemplateStream())
        {
            EXPECT_EQ("t", Read(s->GetTemplateStream()));
        }
    }
}

// A pipe, a link to /dev/zero or a 2 GB file named as an archive: skipped at
// once, unread, and the archives beside it still listed; the same for the
// file when its template is chosen after it was replaced.
TEST_F(TemplateSelectorTest, PipesDevicesAndHugeFilesAmongArchivesAreSkippedAtOnce)
{
    using Hostile = PipeWatch::Hostile;
    for (const Hostile kind : PipeWatch::kAllHostile)
    {
        // Each kind gets its own folder, so the hostile file from one round cannot affect the
        // timing or the headings of the next.
        TempFolder tmp;
        const std::string good = tmp.Write("templates/good.zip", WriteZip({{"g.gemvane", "g"}}));
        const std::string bad = tmp / "templates/bad.zip";
        // Times a scan of the good archive alone, before the hostile file exists. The later scan
        // may take at most two seconds longer, so a slow machine raises both sides.
        const double ordinary = PipeWatch::Seconds(
            [&] { const Gemvane_TemplateSelector scan(&owner, juce::File(tmp / "templates")); });
        ASSERT_TRUE(PipeWatch::Make(kind, bad));
        // Only the pipe is handed to the watcher; for the other kinds the list of paths is empty.
        const auto pipe = [kind](const std::string& path) {
            return kind == Hostile::kPipe ? std::vector<std::string>{path} : std::vector<std::string>{};
        };
        // Declared outside the timed call because the selector built there is searched and clicked
        // afterwards.
        std::unique_ptr<Gemvane_TemplateSelector> s;
        PipeWatch::Result result = PipeWatch::Run(
            pipe(bad), [&] { s = std::make_unique<Gemvane_TemplateSelector>(&owner, juce::File(tmp / "templates")); });
        const std::string label = std::string("the template scan with ") + PipeWatch::Name(kind);
        EXPECT_EQ(0, result.waitedOn) << label;
        EXPECT_LT(result.seconds, ordinary + 2.0) << label;
        // Loading a 2 GB file or reading endlessly from /dev/zero into memory would go far beyond
        // 200 MB.
        EXPECT_LT(result.peakGrowthMb, 200) << label;
        std::printf("[ hostile ] %-50s %.3f s (without it %.3f s), peak +%ld MB\n", label.c_str(), result.seconds,
                    ordinary, result.peakGrowthMb);
        EXPECT_EQ(nullptr, Find(*s, "bad")) << label;
        ASSERT_NE(nullptr, Find(*s, "good", "g")) << label;
        // The listed archive replaced before its template is chosen.
        ASSERT_EQ(0, unlink(good.c_str()));
        // The old archive had to be unlinked first, since a pipe or a link cannot be created at a
        // path that is already taken.
        ASSERT_TRUE(PipeWatch::Make(kind, good));
        result = PipeWatch::Run(pipe(good), [&] { Click(Find(*s, "good", "g")); });
        EXPECT_EQ(0, result.waitedOn) << label << ", chosen";
        EXPECT_LT(result.peakGrowthMb, 200) << label << ", chosen";
        EXPECT_FALSE(s->IsChosen()) << label;
    }
}

TEST_F(TemplateSelectorTest, TooManyArchivesStopTheScan)
{
    const std::string zip = WriteZip({{"t.gemvane", "t"}});
    // Writes five archives more than the limit. The expectation below counts headings only and
    // does not say which archives are kept.
    for (int i = 0; i < kGemvaneTemplateScanMaxArchives + 5; ++i) WriteFile("many/" + std::to_string(i) + ".zip", zip);
    auto s = Make();
    EXPECT_EQ(kBuiltInHeadings + kGemvaneTemplateScanMaxArchives, s->GetTreeView().getRootItem()->getNumSubItems());
}

TEST_F(TemplateSelectorTest, DefaultFolderIsUnderTheDocumentsFolder)
{
    ScopedEnv env;
    // Points the documents folder into the temporary one, so the result does not depend on the
    // real folder of whoever runs the test.
    env.Set("XDG_DOCUMENTS_DIR", (m_tmp / "Docs").c_str());
    EXPECT_EQ(juce::File(m_tmp / "Docs/quenvar/gemvane/templates"), Gemvane_TemplateSelector::DefaultTemplatesFolder());
    m_tmp.Write("Docs/quenvar/gemvane/templates/Found.zip", WriteZip({{"f.gemvane", "f"}}));
    // With no folder passed, the constructor scans the default one, so the archive just written
    // there has to appear.
    Gemvane_TemplateSelector s(&owner);
    EXPECT_NE(nullptr, Find(s, "Found", "f"));
}

TEST_F(TemplateSelectorTest, ChoosingEndsTheModalDialogAroundIt)
{
    auto s = Make();
    juce::DialogWindow window("Select Template from which to create your new file...",
                              juce::Colour(Gemvane_TemplateSelector::kBackground), true, false);
    // The window does not take ownership: the selector still belongs to the unique_ptr, and the
    // window is resized to fit it.
    window.setContentNonOwned(s.get(), true);
    // Minus one marks that the callback has not run, which keeps it apart from the 1 expected
    // after a choice.
    int result = -1;
    window.enterModalState(false, juce::ModalCallbackFunction::create([&](int r) { result = r; }));
    Click(Find(*s, "Standard Templates"));
    EXPECT_TRUE(window.isCurrentlyModal()) << "a heading keeps the dialog open";
    Click(Find(*s, "Standard Templates", "Ambient Pads"));
    EXPECT_FALSE(window.isCurrentlyModal());
    // The modal state ends at once, but JUCE delivers the callback through the message loop, so
    // the loop has to run before the result is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(1, result);
    window.clearContentComponent();
}

TEST_F(TemplateSelectorTest, SnapshotShowsTheTreeOnItsBackground)
{
    auto s = Make();
    juce::DialogWindow window(Gemvane_Window_TitleForTest, juce::Colour(Gemvane_TemplateSelector::kBackground), true,
                              false);
    window.setContentNonOwned(s.get(), true);
    window.setVisible(true);
    // Selects the row without a click, so it is painted as selected while no template is chosen by
    // a click.
    Find(*s, "Standard Templates", "Piano Solo")->setSelected(true, true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    const juce::Image image = s->createComponentSnapshot(s->getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("template_selector.png"));
    // The picture is only for looking at. If the file cannot be opened, the pixel checks below
    // still decide the test.
    if (out.openedOk())
    {
        // JUCE opens an existing file with the position at its end, so without the rewind and
        // truncation a new picture would be appended to the old one.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    // The three points are chosen from the tree's bounds: (3, 3) lies in the 8 pixel margin, (7,
    // 200) is the column just left of the tree, and (600, 480) is inside it, to the right of the
    // text.
    EXPECT_EQ(juce::Colour(0xff99ccff), image.getPixelAt(3, 3));
    EXPECT_EQ(juce::Colour(0xff808080), image.getPixelAt(7, 200));
    EXPECT_EQ(juce::Colours::white, image.getPixelAt(600, 480));
    // Rows of 20 pixels: "Built-in", "Simple file", "Standard Templates", "Ambient Pads", "Piano Solo".
    const juce::Colour selected = image.getPixelAt(600, 8 + 4 * 20 + 10);
    // The sample is taken at y = 8 + 4 * 20 + 10 = 98, the middle of the fifth row. White would
    // have red at 255, so the two bounds tell a tint from a plain row without fixing its exact
    // shade.
    EXPECT_GT(selected.getBlue(), 200);
    EXPECT_LT(selected.getRed(), 200) << "the chosen row is tinted blue";
    int dark = 0;
    // Covers the first row only, y from 8 to 27. Counting dark pixels instead of comparing shapes
    // leaves room for differences between fonts.
    for (int x = 8; x < 200; ++x)
        for (int y = 8; y < 28; ++y) dark += image.getPixelAt(x, y).getBrightness() < 0.4f;
    EXPECT_GT(dark, 20) << "the heading's black text";
    window.clearContentComponent();
}
}  // namespace
