// The help viewer headless, on a fixture catalogue and a list model bound to
// a recording view: markup, conditions, anchors, wrapping, entities, links
// and licence pages read as files; the text panel's callbacks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/StringResource.h"
#include "mixer_dialogs/help/VosAppHelpViewer.h"
#include "mixer_dialogs/help/VosAppLibTextpanel.h"
#include "tests/common/PipeWatch.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "toolkit/media/ListList.h"

namespace help_viewer_markup_test
{
// Global because the viewer takes plain function pointers. Both callbacks ignore their first
// argument and note what they were asked to open, so nothing is launched.
std::vector<std::string> g_opened;  // "web:<address>" or "file:<path>"
void OpenWeb(void*, const char* address) { g_opened.push_back(std::string("web:") + address); }
void OpenFile(void*, const char* path) { g_opened.push_back(std::string("file:") + path); }

// Tags are escaped for XML and become "<" and ">" when loaded. In a raw literal the \n stays a
// backslash and an n, so the string loader has to make the line breaks. The "keyboard" condition
// lacks its closing quote on purpose, and the final "last" is the target of a find link.
const char kCatalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<resources>
  <string name="h_help">&lt;B&gt;Tools\n&lt;cond v="nottouchable"&gt;\ntouch only\n&lt;/cond&gt;\n&lt;cond v="mode_mixer;other"&gt;\nmixer only\n&lt;/cond&gt;\n&lt;cond v="keyboard\nnever shown\n&lt;/cond&gt;\n&lt;hr&gt;\n&lt;a href="help:cells#Cells"&gt;To cells\n&lt;a href="find:Nowhere"&gt;Missing\n&lt;a href="find:last"&gt;Find last\n&lt;a href="www.x.org"&gt;Plain\n&lt;a href="https://x.org"&gt;Secure\n&lt;a href="mailto:a@x.org"&gt;Mail\n&lt;a href="help:LICENSE"&gt;Licence\nVersion &amp;v;\nlast</string>
  <string name="h_cells">Intro\n&lt;b&gt;Cells\nAbout cells</string>
  <string name="h_hidden">&lt;cond v="nothing"&gt;\none\ntwo\n&lt;/cond&gt;</string>
  <string name="h_bullet">- aaaa bbbb cccc dddd</string>
</resources>
)";

class HelpViewerMarkupTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The list outlives a test, so entries from the previous one have to go.
        g_opened.clear();
        // One less than sizeof leaves out the terminating zero.
        strings.LoadText(kCatalogue, static_cast<int64_t>(sizeof kCatalogue - 1), true, "en");
        // Bound before any page opens, so the rows the viewer puts in the list reach the recording
        // view.
        list.SetListView(&view);
        VosAppHelpViewerSetup setup;
        setup.context = world.context.get();
        setup.strings = &strings;
        setup.list = &list;
        // The page name replaces %s: "help" is looked up as "h_help".
        setup.keyFormat = "h_%s";
        setup.conditions = "plat_desktop";
        setup.font = &font;
        setup.product = "5.2.6";
        setup.sideBar = 2;
        setup.indent = 3;
        setup.listWidth = 110;  // usable: 100 pixels, ten characters
        setup.openWeb = &OpenWeb;
        setup.openFile = &OpenFile;
        viewer = std::make_unique<VosAppHelpViewer>(setup);
        // "keyboard" is set here, so the unclosed condition in the help page would hold if it were
        // read as that word. Its line stays hidden because of the missing quote, not because the
        // word is absent.
        viewer->SetExtraConditions("touchable;keyboard");
    }
    // OpenPage only leaves a request; FollowPendingLink carries it out and gives the result, 0 for
    // a page and -1 for one that is not found.
    int32_t Open(const char* name, const char* mode = "mode_mixer")
    {
        viewer->OpenPage(name, mode, false);
        return viewer->FollowPendingLink();
    }
    // Finds the first row equal to the whole text, tags included, or gives -1.
    int32_t IndexOf(const std::string& text) const
    {
        for (size_t i = 0; i < view.rows.size(); ++i)
            if (view.rows[i] == text)
                return static_cast<int32_t>(i);
        return -1;
    }
    // Acts as a user's choice of a row. FollowLink opens web and file links itself, but for a help
    // page it leaves a request, hence the second call. A row that is not found ends this helper,
    // not the test.
    void Choose(const std::string& row)
    {
        const int32_t index = IndexOf(row);
        ASSERT_GE(index, 0) << row;
        view.selected = index;
        viewer->FollowLink();
        viewer->FollowPendingLink();
    }

    MixerWorld world;
    StringResource strings;
    FakeListView view;
    ListList list{ListList::kModeWhole, nullptr, nullptr, "", "", ""};
    FakeFont font;
    // The viewer keeps pointers to the strings, list and font above. Being declared last, it is
    // destroyed first, so they outlive it.
    std::unique_ptr<VosAppHelpViewer> viewer;
};

TEST_F(HelpViewerMarkupTest, ConditionsKeepOnlyTheLinesThatHold)
{
    ASSERT_EQ(0, Open("help"));
    EXPECT_EQ(0, IndexOf("<B>Tools"));
    EXPECT_EQ(-1, IndexOf("touch only")) << "\"nottouchable\" against the extras \"touchable;keyboard\"";
    // Words in a condition are alternatives: "mode_mixer" holds through the page's mode, and that
    // is enough without "other".
    EXPECT_GE(IndexOf("mixer only"), 0) << "the mode word";
    EXPECT_EQ(-1, IndexOf("never shown")) << "a condition without its closing quote hides up to </cond>";
    EXPECT_GE(IndexOf("<hr>"), 0);
    EXPECT_EQ(-1, IndexOf("<cond v=\"mode_mixer;other\">")) << "condition lines are never shown";
    EXPECT_EQ("mode_mixer", viewer->GetModeWord());
    EXPECT_EQ(0, view.selected);
    EXPECT_TRUE(view.shown);
}

TEST_F(HelpViewerMarkupTest, APageOfUnsatisfiedLinesIsEmptyAndAMissingPageChangesNothing)
{
    // Opening succeeds although no line is left, so an empty page and a missing page are told
    // apart by the result, 0 against -1.
    ASSERT_EQ(0, Open("hidden"));
    EXPECT_TRUE(view.rows.empty());
    ASSERT_EQ(0, Open("help"));
    // Kept to show that a failed request leaves the rows of the last good page in place.
    const std::vector<std::string> before = view.rows;
    EXPECT_EQ(-1, Open("nosuchpage"));
    EXPECT_EQ(before, view.rows);
    EXPECT_EQ(0, viewer->FollowPendingLink()) << "nothing pending";
}

TEST_F(HelpViewerMarkupTest, BoldLinesDrawTwiceWithoutABoldFont)
{
    ASSERT_EQ(0, Open("help"));
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    KxListPaintInfo info;
    info.ctx = &ctx;
    info.x = 0, info.y = 0, info.w = 110, info.h = 20;
    info.text = "<B>Tools";
    viewer->PaintItem(&info);
    // Without a bold font the text is drawn a second time one pixel to the right: x is 2 for the
    // side bar plus 3 for the indent, so 5, and then 6.
    ASSERT_EQ(2u, font.draws.size());
    EXPECT_EQ("Tools", font.draws[0].text);
    EXPECT_EQ(5, font.draws[0].x) << "side bar plus indent";
    EXPECT_EQ(6, font.draws[1].x);
    font.draws.clear();
    info.text = "<a href=\"https://x.org\">Secure";
    viewer->PaintItem(&info);
    // A link is drawn once, with its tag removed.
    ASSERT_EQ(1u, font.draws.size());
    EXPECT_EQ("Secure", font.draws[0].text);
}

TEST_F(HelpViewerMarkupTest, AHelpLinkWithAnAnchorSelectsTheBoldLine)
{
    ASSERT_EQ(0, Open("help"));
    Choose("<a href=\"help:cells#Cells\">To cells");
    ASSERT_EQ("Intro", view.rows.at(0));
    // The part after "#" picks the bold line with that text, so row 1 is selected and not the
    // first row as on a plain opening.
    EXPECT_EQ(IndexOf("<b>Cells"), view.selected);
}

TEST_F(HelpViewerMarkupTest, FindLinksSelectTheirLineOrKeepTheSelection)
{
    ASSERT_EQ(0, Open("help"));
    Choose("<a href=\"find:Nowhere\">Missing");
    EXPECT_EQ(IndexOf("<a href=\"find:Nowhere\">Missing"), view.selected);
    Choose("<a href=\"find:last\">Find last");
    // The link's own row also contains "last", but the selection goes to the row that is exactly
    // that word.
    EXPECT_EQ(IndexOf("last"), view.selected);
    // A link without its closing quote does nothing.
    view.Clear();
    list.ClearAll();
    // The broken row is put into both the list and the view by hand, without a page, so FollowLink
    // meets nothing else.
    list.AddMainRow("<a href=\"help:cells>x", -1, -1);
    view.AddItem("<a href=\"help:cells>x");
    viewer->FollowLink();
    EXPECT_FALSE(viewer->HasPendingRequest());
}

TEST_F(HelpViewerMarkupTest, ABulletWrapsIndentedByTheWidthOfItsDash)
{
    ASSERT_EQ(0, Open("bullet"));
    // A row holds ten characters. "- aaaa bbbb" would need eleven, and so would "  bbbb cccc", so
    // each word gets its own row. The continuation rows start with two spaces, as wide as the dash
    // and its blank.
    EXPECT_EQ((std::vector<std::string>{"- aaaa", "  bbbb", "  cccc", "  dddd"}), view.rows);
}

TEST_F(HelpViewerMarkupTest, TheVersionEntityShowsTheProductForThisWordSize)
{
    ASSERT_EQ(0, Open("help"));
    EXPECT_EQ("5.2.6, Windows, 64-bit", viewer->GetVersionText());
    // Ten characters a row: the line wraps, its first piece is the word before.
    EXPECT_GE(IndexOf("Version"), 0);
    // "Version 5.2.6," is 14 characters and "5.2.6, Windows," is 15, so both break and the number
    // stands alone in its row.
    EXPECT_GE(IndexOf("5.2.6,"), 0);
}

TEST_F(HelpViewerMarkupTest, WebLinksOpenNormalisedAndOtherSchemesAreRefused)
{
    ASSERT_EQ(0, Open("help"));
    Choose("<a href=\"www.x.org\">Plain");
    Choose("<a href=\"https://x.org\">Secure");
    Choose("<a href=\"mailto:a@x.org\">Mail");
    EXPECT_EQ((std::vector<std::string>{"web:http://www.x.org", "web:https://x.org"}), g_opened);
    EXPECT_EQ("mailto:a@x.org", viewer->GetLastAddress()) << "kept as written, then refused";
    // Only a missing scheme is filled in; a port and path are kept, and a file: address is
    // returned as it is.
    EXPECT_EQ("http://www.x.org", VosAppHelpViewer::NormaliseAddress("www.x.org"));
    EXPECT_EQ("http://www.x.org:80/a", VosAppHelpViewer::NormaliseAddress("www.x.org:80/a"));
    EXPECT_EQ("file:/tmp/a.html", VosAppHelpViewer::NormaliseAddress("file:/tmp/a.html"));
}

TEST_F(HelpViewerMarkupTest, FileLinksOpenOnlyPlainPagesThatExist)
{
    const std::string page = world.home / "page.html";
    const std::string script = world.home / "run.html";
    const std::string other = world.home / "image.png";
    for (const std::string& path : {page, script, other})
        std::ofstream(path) << "x";
    ::chmod(script.c_str(), 0755);
    struct Case
    {
        std::string target;
        bool opens;
    };
    // Both spellings, with and without the two slashes, open the same path. Refused are a page
    // marked executable, another extension, a folder and a missing file.
    const Case cases[] = {{"file:" + page, true},      {"file://" + page, true},
                          {"file:" + script, false},   {"file:" + other, false},
                          {"file:" + world.home.Path(), false}, {"file:/no/such/page.html", false}};
    for (const Case& c : cases)
    {
        g_opened.clear();
        const std::string line = "<a href=\"" + c.target + "\">Page";
        view.Clear();
        view.AddItem(line.c_str());
        list.AddMainRow(line.c_str(), -1, -1);
        // No FollowPendingLink is needed, since a file link is opened or refused within this call.
        viewer->FollowLink();
        EXPECT_EQ(c.opens ? std::vector<std::string>{"file:" + page} : std::vector<std::string>{}, g_opened)
            << c.target;
        EXPECT_EQ(c.target, viewer->GetLastAddress()) << "a file: target stays as written";
        // Empties the model so that the next case's row is again the first.
        list.ClearAll();
    }
}

TEST_F(HelpViewerMarkupTest, TheLicenceLinkReadsItsPageRawAndBounded)
{
    const std::string licence = world.home / "LICENSE.txt";
    // The carriage returns have to disappear from the rows, while the tag stays as written.
    std::ofstream(licence) << "Terms\r\n<b>Bold\r\nEnd";
    // The licence link does not go through the catalogue, which has no such entry. The file must
    // therefore be named before the link is chosen.
    viewer->SetLicencePage(licence.c_str());
    ASSERT_EQ(0, Open("help"));
    Choose("<a href=\"help:LICENSE\">Licence");
    EXPECT_EQ((std::vector<std::string>{"Terms", "<b>Bold", "End"}), view.rows);
    // A licence file over the bound is refused: the page stays.
    std::ofstream(licence) << std::string(70 * 1024, 'x');
    // The true flag makes the name a file path instead of a catalogue key. The file is now 71680
    // bytes, and the refusal leaves the rows of the earlier licence in place.
    viewer->OpenPage(licence.c_str(), nullptr, true);
    EXPECT_EQ(-1, viewer->FollowPendingLink());
    EXPECT_EQ("Terms", view.rows.at(0));
}

// A licence page that is a named pipe or a huge sparse file is refused
// without waiting or reading: the page shown stays.
TEST_F(HelpViewerMarkupTest, ALicencePageAsAPipeOrAHugeFileIsRefusedAtOnce)
{
    ASSERT_EQ(0, Open("help"));
    const std::vector<std::string> shown = view.rows;
    const std::string pipe = world.home / "pipe.txt";
    // Opening a pipe for reading normally waits until a writer appears, so a viewer that simply
    // opened the page would hang here.
    ASSERT_TRUE(PipeWatch::Make(pipe));
    const std::string huge = world.home / "huge.txt";
    {
        const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // The size is 2147483646, one below the largest int32_t, so it is still positive in 32
        // bits and cannot be turned away just for overflowing. The file is sparse and takes almost
        // no disk space.
        ASSERT_EQ(0, ftruncate(fd, (int64_t(2) << 30) - 2));  // about 2 GB, no blocks
        close(fd);
    }
    for (const std::string& page : {pipe, huge})
    {
        viewer->SetLicencePage(page.c_str());
        const PipeWatch::Result result = PipeWatch::Run({pipe}, [&] {
            viewer->OpenPage(page.c_str(), nullptr, true);
            EXPECT_EQ(-1, viewer->FollowPendingLink()) << page;
        });
        EXPECT_EQ(0, result.waitedOn) << page;
        // Reading the huge file whole would grow memory by about 2048 MB, far beyond this limit.
        EXPECT_LT(result.peakGrowthMb, 200) << page;
        EXPECT_EQ(shown, view.rows) << page;
    }
}

TEST(HelpViewerLimits, TextsAreCutOnCharacterBoundaries)
{
    std::string text = "ab\xC3\xA9";  // "abé": é is two bytes
    // The text is four bytes long. A cut at 3 would keep the first byte of the é without its
    // second, so the whole character goes and two bytes remain.
    VosAppHelpViewer::CutUtf8(text, 3);
    EXPECT_EQ("ab", text);
    text = "abc";
    // A limit beyond the length changes nothing.
    VosAppHelpViewer::CutUtf8(text, 5);
    EXPECT_EQ("abc", text);
}
}  // namespace help_viewer_markup_test

namespace help_viewer_markup_test
{
// The callbacks below capture nothing, so they record here. The list is not cleared anywhere;
// another test using it would have to empty it first.
std::vector<std::string> g_panelCalls;

// The panel hands painting and presses to its callbacks: a press in the
// parent's coordinates, restored afterwards; without a mouse callback it is
// not handled.
TEST(TextPanel, PaintsAndPressesThroughItsCallbacks)
{
    MixerWorld world;
    auto* parent = new KxWidget(world.surface.get());
    ASSERT_TRUE(parent->Construct());
    // Handed over by address and read when the panel paints, so it has to live as long as the
    // panel may be painted.
    int argument = 7;
    VosAppLibTextpanel* panel = VosAppLibTextpanel::Create(
        parent, 30, 40, 100, 50,
        [](KxContext*, KxGraphicsContext*, const KxString& text, void* arg) {
            g_panelCalls.push_back(std::string("paint:") + (text.GetText() ? text.GetText() : "") + ":" +
                                   std::to_string(*static_cast<int*>(arg)));
        },
        [](KxContext*, VosAppLibTextpanel*, KxMouseEvent* event) {
            g_panelCalls.push_back("press:" + std::to_string(event->x) + "," + std::to_string(event->y));
            return true;
        },
        0, &argument);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(parent, panel->GetRealParent());
    EXPECT_EQ(30, panel->GetPosition().x);
    panel->GetPanelText().Assign("Hi");
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    panel->Paint(&ctx);
    KxMouseEvent press;
    press.x = 5;
    press.y = 6;
    // The panel sits at (30, 40), so the press at (5, 6) reaches the callback as (35, 46). The
    // event is changed in place for the call and must read (5, 6) again afterwards.
    EXPECT_TRUE(panel->OnMouseDown(&press));
    EXPECT_EQ(5, press.x);
    EXPECT_EQ(6, press.y);
    EXPECT_EQ((std::vector<std::string>{"paint:Hi:7", "press:35,46"}), g_panelCalls);
    VosAppLibTextpanel* quiet = VosAppLibTextpanel::Create(parent, 0, 0, 10, 10, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, quiet);
    EXPECT_FALSE(quiet->OnMouseDown(&press));
    // Without a parent no panel is made and null is returned.
    EXPECT_EQ(nullptr, VosAppLibTextpanel::Create(nullptr, 0, 0, 10, 10, nullptr, nullptr, 0));
    // The panels are not released one by one; giving up the parent is the only clean-up in this
    // test.
    parent->Release();
}
}  // namespace help_viewer_markup_test
