// The mixer's screen without a display: the objects the screen build makes,
// the button pictures by state, skin changes, the version text, the cell
// drawing and the pure geometry of the splash and the selection frame.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "mixer/app/BrevlinMixerServices.h"
#include "mixer/app/BrevlinScreenGeometry.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace
{
// Runs the mixer's screen on a recording surface and compares what it builds and draws with fixed
// numbers and with the skin's own values. Tests change the mixer state through S(), call the app
// to update or draw, and read the buttons or the recorded draw calls. A skin change takes two
// steps: WriteSkinCopy and ForceSkin prepare an altered skin, and a SetSize to a new size then
// makes the app take it up. The geometry and text colour functions are called directly with plain
// numbers.
class MixerScreen : public ScreenMixerTest
{
public:
    // A failed assertion in the base's SetUp leaves only that function, so this one has to ask
    // before it touches the app.
    void SetUp() override
    {
        ScreenMixerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The grid's screen, not the start screen over it.
        app->EndSplash();
    }
    BrevlinMixerState& S() { return app->GetMixerState(); }
    // Gives the picture text the skin's table holds for a word, or an empty string if the word is
    // absent. ButtonStateWord also answers with an empty string when there is no picture, so tests
    // check separately that an expected picture is not empty.
    std::string Face(const char* word) const
    {
        const auto& table = app->GetMixerState().skin->GetTable("cellbuttons");
        const auto found = table.find(word);
        return found == table.end() ? std::string() : found->second;
    }
    // A copy of the built-in skin under the documents folder, with the
    // attribute text replaced.
    std::string WriteSkinCopy(const char* name, const std::string& from, const std::string& to)
    {
        // The bytes belong to the caller and go back through KxFree once they have been copied
        // into the string. The string is made with the length, so it does not rely on a closing
        // zero.
        int32_t length = 0, result = 0;
        uint8_t* bytes = app->ReadMixFile("quenvar/brevlin/skins/640x920/skin.xml", &length, &result);
        std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        KxFree(bytes);
        // The first match alone is replaced. The copy is written either way, and the folder is
        // returned relative to the documents folder, the form ForceSkin puts into the options.
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        const std::string folder = std::string("quenvar/brevlin/skins/") + name;
        std::filesystem::create_directories(world.Doc(folder));
        std::ofstream(world.Doc(folder + "/skin.xml")) << text;
        return folder;
    }
    // The forced skin folder through the options file's passes.
    void ForceSkin(const std::string& folder)
    {
        // The options are loaded and then read, in that order. That does not yet swap the skin:
        // tests follow it with a SetSize to a size not used before.
        const std::string path = world.Doc("quenvar/brevlin/configuration/forced.xml");
        std::ofstream(path) << "<options>\n  <forceskin value=\"" << folder << "\"> </forceskin>\n</options>\n";
        ASSERT_EQ(0, app->LoadOptionsFile(path.c_str()));
        ASSERT_EQ(0, app->ReadOptions());
    }
};

// Building, releasing and building again must balance, so the test counts the app's children as
// well as looking at the single objects.
TEST_F(MixerScreen, TheBuildMakesTheButtonsTitlesAndListsAndTheReleaseTakesThemAway)
{
    // Taken after the build, so the count includes the screen's own objects; the release below is
    // measured against it.
    const size_t children = app->GetChildren().size();
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_NE(nullptr, app->GetCellButton(i)) << i;
    // Slot 0 the mix's effect, one per track.
    for (int32_t slot = 0; slot <= 12; ++slot)
    {
        KxGadget_Button* title = app->GetEffectTitleButton(slot);
        ASSERT_NE(nullptr, title) << slot;
        // Slot 0 sits at y 60. Slot 1 follows 60 lower at 120, and from there each track adds 56,
        // which puts slot 2 at 176 and slot 12 at 736.
        EXPECT_EQ(60 + (slot ? 60 + (slot - 1) * 56 : 0), title->GetPosition().y) << slot;
        EXPECT_EQ(560, title->GetPosition().x);
        EXPECT_STREQ("empty", title->GetLabel(0));
    }
    // Slots end at 12, and the next one answers null.
    EXPECT_EQ(nullptr, app->GetEffectTitleButton(13));
    // The order is that of the top button numbers, as the loop index serves for both. Cancel is
    // the one hidden here, because no list is open over the grid.
    const char* labels[] = {"Menu", "Settings", "Cancel", "Visuals", "Help"};
    for (int32_t which = 0; which < VosAppBrevlin::kTopButtonCount; ++which)
    {
        KxGadget_Button* button = app->GetTopButton(which);
        ASSERT_NE(nullptr, button) << which;
        EXPECT_STREQ(labels[which], button->GetLabel(0));
        EXPECT_EQ(which != VosAppBrevlin::kListCancelButton, button->IsVisible()) << which;
    }
    // The lists hang hidden under the mixer; the mix list is current.
    ASSERT_NE(nullptr, app->GetMixList());
    EXPECT_EQ(app->GetMixList(), app->GetCurrentList());
    for (ListList* list : {app->GetMixList(), app->GetEffectList(), app->GetMenuList(), app->GetCandidateList()})
    {
        ASSERT_NE(nullptr, list);
        ASSERT_NE(nullptr, list->GetListGadget());
        EXPECT_EQ(app, list->GetListGadget()->GetRealParent());
        EXPECT_FALSE(list->GetListGadget()->IsVisible());
    }
    EXPECT_EQ(app, world.surface->GetFocus());
    EXPECT_EQ(1, app->GetStartupStep());

    app->ReleaseScreenObjects();
    // Removed are 15 cell buttons, 13 effect titles, 5 top buttons and 4 list gadgets, 37 children
    // together.
    EXPECT_EQ(children - 15 - 13 - 5 - 4, app->GetChildren().size());
    EXPECT_EQ(nullptr, app->GetCellButton(0));
    EXPECT_EQ(nullptr, app->GetTopButton(0));
    EXPECT_EQ(nullptr, app->GetMixList());
    EXPECT_EQ(nullptr, app->GetCurrentList());
    // Built again, all of it comes back.
    app->BuildScreen();
    // An equal count also shows that the second build doubled nothing.
    EXPECT_EQ(children, app->GetChildren().size());
}

// Each case starts from the same plain state, changes at most one thing and asks for the picture
// at one grid position.
TEST_F(MixerScreen, ButtonPicturesFollowTheMixerState)
{
    struct Case
    {
        const char* what;
        std::function<void(BrevlinMixerState&)> set;
        int32_t column, row;
        const char* word;  // null: no picture
    };
    auto none = [](BrevlinMixerState&) {};
    const Case cases[] = {
        {"volume", none, 0, 0, "volume"},
        {"pan mode", [](BrevlinMixerState& s) { s.panMode = true; }, 0, 0, "pan"},
        {"solo mode", none, 1, 0, "solo"},
        {"mute mode", [](BrevlinMixerState& s) { s.muteSoloMode = 2; }, 1, 0, "mute"},
        {"stopped", none, 2, 0, "play"},
        {"playing", [](BrevlinMixerState& s) { s.playing = true; }, 2, 0, "stop"},
        {"not recording", none, 3, 0, "rec-off"},
        {"recording", [](BrevlinMixerState& s) { s.mixdown = true; }, 3, 0, "rec-on"},
        {"mix settings", none, 4, 0, "mixsettings"},
        {"microphone", none, 5, 0, "mic"},
        {"equaliser", none, 6, 0, "eq"},
        {"video", none, 0, 13, "video"},
        {"nothing stored", none, 1, 13, "storerecall-off"},
        {"stored", [](BrevlinMixerState& s) { s.muteSoloStoredFlag = true; }, 1, 13, "storerecall-on"},
        // Lock origin at column 2; column 3 locked.
        {"lock 1", [](BrevlinMixerState& s) { s.lockedColumn = 1; }, 2, 13, "lock1-off"},
        {"lock 2", [](BrevlinMixerState& s) { s.lockedColumn = 1; }, 3, 13, "lock2-on"},
        {"lock 3", [](BrevlinMixerState& s) { s.lockedColumn = 1; }, 4, 13, "lock3-off"},
        {"lock 4", [](BrevlinMixerState& s) { s.lockedColumn = 1; }, 5, 13, "lock4-off"},
        {"clear tool", [](BrevlinMixerState& s) { s.tool = 5; }, 6, 13, "clear-on"},
        {"clear tool, tools button", [](BrevlinMixerState& s) { s.tool = 5; }, 7, 13, "tools-off"},
        {"random tool", [](BrevlinMixerState& s) { s.tool = 2; }, 7, 13, "tools-on"},
        {"random tool, clear button", [](BrevlinMixerState& s) { s.tool = 2; }, 6, 13, "clear-off"},
        {"a content cell", none, 2, 1, nullptr},
        {"outside the grid", none, 9, 20, nullptr},
    };
    // The lock cases rest on this column. With the origin at 2 the four lock buttons take columns
    // 2 to 5, and a lockedColumn of 1 lights the second, at column 3. The row is not needed, so
    // null is passed for it.
    int32_t origin = -1;
    S().skin->GetSpecialPosition(20, &origin, nullptr);
    ASSERT_EQ(2, origin);
    for (const Case& c : cases)
    {
        // Put back before each case, so a change made by one does not reach the next. In this
        // plain state muteSoloMode is 3, the solo picture, and lockedColumn is -1, no lock.
        S().panMode = false, S().muteSoloMode = 3, S().playing = false, S().mixdown = false;
        S().muteSoloStoredFlag = false, S().lockedColumn = -1, S().tool = 0;
        c.set(S());
        EXPECT_EQ(c.word ? Face(c.word) : std::string(), app->ButtonStateWord(c.column, c.row)) << c.what;
        if (c.word)
        {
            // A word missing from the skin would give an empty string on both sides and pass the
            // comparison above; this catches it.
            EXPECT_FALSE(Face(c.word).empty()) << c.word;
        }
        S().playing = false;
    }
    // A word the skin's table lacks gives an empty picture.
    const_cast<std::map<std::string, std::string>&>(S().skin->GetTable("cellbuttons")).erase("eq");
    EXPECT_EQ("", app->ButtonStateWord(6, 0));
}

// UpdateButton takes a kind number, not a button index. It reads the mixer state at the time of
// the call, so the state is set first.
TEST_F(MixerScreen, UpdateButtonGivesTheButtonOfThatKindItsPicture)
{
    KxGadget_Button* volume = app->GetCellButton(0);
    ASSERT_NE(nullptr, volume);
    EXPECT_EQ(Face("volume"), volume->GetSourceText());
    S().panMode = true;
    app->UpdateButton(29);
    EXPECT_EQ(Face("pan"), volume->GetSourceText());
    // The four lock buttons change together.
    S().lockedColumn = 2;
    app->UpdateButton(20);
    // The lock buttons have indexes 9 to 12. With lockedColumn 2 the third one, i of 2, shows
    // `lock3-on` and the others their off pictures. The temporary string behind c_str() lives
    // until the whole expression ends, so the pointer stays good for the call.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Face(i == 2 ? "lock3-on" : (std::string("lock") + char('1' + i) + "-off").c_str()),
                  app->GetCellButton(9 + i)->GetSourceText())
            << i;
}

// The grid's size comes from the skin, and the cells have to fit it. A skin with 11 tracks is
// turned down and the old one kept; one with the same 12 tracks is taken and the content and
// repeatBase of the cell go with it.
TEST_F(MixerScreen, ASkinWithAnotherGridIsRefusedAndOneWithTheSameGridCarriesTheCellsOver)
{
    BrevlinSkin* first = S().skin;
    mm_cellinfo* cell = app->GetCellInfo(2, 1);
    cell->vars.content.Assign("quenvar/brevlin/paks/KX_DedizIvori1/x.ogg");
    cell->vars.repeatBase = 3;

    // Each attempt uses a height not used before, since a call with an unchanged size does
    // nothing.
    ForceSkin(WriteSkinCopy("eleven", "trackcount=\"12\"", "trackcount=\"11\""));
    app->SetSize(640, 921);
    EXPECT_EQ(first, S().skin);
    EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1/x.ogg", app->GetCellInfo(2, 1)->vars.content.GetText());

    ForceSkin(WriteSkinCopy("twelve", "kitmissingc=\"0xff0000\"", "kitmissingc=\"0x00ff00\""));
    app->SetSize(640, 922);
    ASSERT_NE(first, S().skin);
    // The changed colour proves that the altered copy is in use, not just another object holding
    // the same values. The context must hand out the same new skin as the mixer state.
    EXPECT_EQ(0x00FF00, S().skin->GetSkinValue("grid", "kitmissingc"));
    EXPECT_EQ(S().skin, world.context->GetSkin());
    EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1/x.ogg", app->GetCellInfo(2, 1)->vars.content.GetText());
    EXPECT_EQ(3, app->GetCellInfo(2, 1)->vars.repeatBase);
    // The screen was built again over the new skin.
    EXPECT_NE(nullptr, app->GetCellButton(14));
    // Slot 12 is the last title, so the rebuilt screen reaches to the end of the tracks.
    EXPECT_NE(nullptr, app->GetEffectTitleButton(12));

    // An unchanged size changes nothing.
    BrevlinSkin* second = S().skin;
    app->SetSize(640, 922);
    EXPECT_EQ(second, S().skin);
}

// Where the visualiser was opened does not carry over: started in a panel or over the mixer, after
// the change it runs as a child of the app.
TEST_F(MixerScreen, AVisualiserOpenAcrossASkinChangeRunsAfterItOverTheMixer)
{
    world.adaptor->drawableBitmaps = true;  // the visualiser's trails
    // One open in a panel (as the visual settings preview) and one over the mixer.
    KxWidget* panel = KxWidget::Create(app->GetSurface());
    panel->SetSize(600, 400);
    app->AddChild(panel, 1);
    struct Case
    {
        const char* name;
        KxWidget* parent;
        int32_t height;
    };
    // The heights differ from each other and from the current one, so each case really brings a
    // skin change.
    const Case cases[] = {{"in a panel", panel, 921}, {"over the mixer", app, 922}};
    for (const Case& c : cases)
    {
        app->GetVisualSettings().visualiser.Assign("Black");
        app->StartVisualiser(c.parent);
        const KxVisualiser* before = app->GetVisualiser();
        ASSERT_NE(nullptr, before) << c.name;
        BrevlinSkin* old = S().skin;
        // The first letter of the case name picks the folder, `panel` or `full`, so the second
        // case forces a folder other than the one already in use.
        ForceSkin(WriteSkinCopy(c.name[0] == 'i' ? "panel" : "full", "kitmissingc=\"0xff0000\"",
                                "kitmissingc=\"0x00ff00\""));
        app->SetSize(640, c.height);
        ASSERT_NE(old, S().skin) << c.name;
        EXPECT_TRUE(app->IsVisualiserRunning()) << c.name;
        ASSERT_NE(nullptr, app->GetVisualiser()) << c.name;
        EXPECT_EQ(app, app->GetVisualiser()->GetRealParent()) << c.name;
    }
    // None open: none after a change either.
    app->StopVisualiser();
    ForceSkin(WriteSkinCopy("none", "kitmissingc=\"0xff0000\"", "kitmissingc=\"0x0000ff\""));
    app->SetSize(640, 923);
    EXPECT_EQ(0x0000FF, S().skin->GetSkinValue("grid", "kitmissingc"));
    EXPECT_EQ(nullptr, app->GetVisualiser());
    EXPECT_FALSE(app->IsVisualiserRunning());
    // The panel is taken out of the app before the test gives up its own hold on it.
    app->RemoveChild(panel);
    panel->Release();
}

// While a visualiser runs, the visual settings button alone may stay visible, and only if the grid
// mode shows it at all. After the stop the buttons must be those of the grid mode in force.
TEST_F(MixerScreen, AVisualiserHidesTheTopButtonsButVisualSettingsAndTheyComeBackAsTheGridModeHasThem)
{
    world.adaptor->drawableBitmaps = true;
    // Puts one digit per button into a string in a fixed order, so a failure shows the whole
    // pattern at once: `01000` means that just the settings button is visible.
    const auto shown = [this] {
        std::string words;
        for (int32_t which : {VosAppBrevlin::kMenuButton, VosAppBrevlin::kVisualSettingsButton,
                              VosAppBrevlin::kListCancelButton, VosAppBrevlin::kVisualiserButton,
                              VosAppBrevlin::kHelpButton})
            words += app->GetTopButton(which)->IsVisible() ? '1' : '0';
        return words;
    };
    struct Case
    {
        int32_t mode;         // the grid's mode while it runs and stops
        const char* running;  // menu, settings, cancel, visualiser, help
        // In mode 0 everything but cancel comes back. In mode 1 only cancel does, and since
        // settings is hidden in that mode, nothing is visible while the visualiser runs.
        const char* stopped;
    } cases[] = {{0, "01000", "11011"}, {1, "00000", "00100"}};
    for (const Case& c : cases)
    {
        app->EnterGridMode(c.mode);
        app->GetVisualSettings().visualiser.Assign("Black");
        app->StartVisualiser(nullptr);
        ASSERT_TRUE(app->IsVisualiserRunning()) << c.mode;
        EXPECT_EQ(c.running, shown()) << "mode " << c.mode << " running";
        // Whatever redraws the grid's buttons meanwhile keeps them hidden.
        app->EnterGridMode(c.mode);
        EXPECT_EQ(c.running, shown()) << "mode " << c.mode << " running";
        app->StopVisualiser();
        EXPECT_EQ(c.stopped, shown()) << "mode " << c.mode << " stopped";
        // Leaves the mode again, so the next case enters its own from the plain grid.
        app->EndGridMode();
    }
}

// The text comes from a block registered with the context. Three states are passed through in
// order: no block yet, the services' own block, and a long one added by hand.
TEST_F(MixerScreen, TheVersionTextComesFromTheBlockCutTo19Characters)
{
    // None registered and none ever taken.
    EXPECT_STREQ("5.2.6", app->GetVersionText());
    {
        // The inner scope limits the services' life to this one check, before the test adds its
        // own block under the version name.
        BrevlinMixerServices services(world.context.get());
        EXPECT_STREQ(BrevlinBuildVersion(), app->GetVersionText());
    }
    static char longText[] = "1.2.3-a-very-long-build-name";
    // The size leaves out the closing zero, so the block is 28 characters long. The first 19 end
    // in `-long-b`.
    KxNda* block = world.context->AddNda("BREVLIN_VERSION_STRING", longText, sizeof longText - 1);
    ASSERT_NE(nullptr, block);
    EXPECT_STREQ("1.2.3-a-very-long-b", app->GetVersionText());
    block->Release();
    // The last text taken stays.
    EXPECT_STREQ("1.2.3-a-very-long-b", app->GetVersionText());
}

// The size is found through the skin registered with the context, without an app. A context that
// has none and a null context both give false.
TEST_F(MixerScreen, TheEffectTitleCellSizeComesFromTheRegisteredSkin)
{
    int32_t w = 0, h = 0;
    ASSERT_TRUE(VosAppBrevlin::GetEffectTitleCellSize(world.context.get(), &w, &h));
    EXPECT_EQ(80, w);
    EXPECT_EQ(60, h);
    KxContext other("Other", false);
    EXPECT_FALSE(VosAppBrevlin::GetEffectTitleCellSize(&other, &w, &h));
    EXPECT_FALSE(VosAppBrevlin::GetEffectTitleCellSize(nullptr, &w, &h));
}

// A failed load wins over a queued cell: the fill turns red and the indicator keeps its plain
// colour. A queued cell that loaded well changes only the indicator.
TEST_F(MixerScreen, AContentCellDrawsItsFillIndicatorAndFailure)
{
    struct Case
    {
        const char* what;
        bool failed, queued;
        uint32_t fill, indicator;
    };
    const Case cases[] = {
        {"plain", false, false, 0x3FA7D6, 0x808890},
        {"queued", false, true, 0x3FA7D6, 0x2060FF},
        {"failed and queued", true, true, 0xFF0000, 0x808890},
    };
    mm_cellinfo* cell = app->GetCellInfo(2, 1);
    cell->vars.content.Assign("quenvar/brevlin/paks/KX_DedizIvori1/d_Beat.ogg");
    for (const Case& c : cases)
    {
        cell->vars.loadFailed = c.failed;
        // Entry 0 belongs to the first track, which is grid row 1, and the value 0 stands for the
        // cell at column 2. With -1 nothing is queued on that track.
        S().queuedCell[0] = c.queued ? 0 : -1;
        world.surface->Clear();
        KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
        app->DrawCell(&ctx, 2, 1);
        const auto fills = world.surface->Calls("fillrect");
        ASSERT_FALSE(fills.empty()) << c.what;
        // Column 2 starts at 2 * 80 = 160 and row 1 at 120, and a content cell is 80 by 56. The
        // cell's own fill has to be the first one drawn.
        EXPECT_EQ((std::vector<int64_t>{160, 120, 80, 56}), fills[0].v) << c.what;
        EXPECT_EQ(c.fill, fills[0].colour) << c.what;
        // The indicator's rounded ends.
        const auto ends = world.surface->Calls("fillellipse");
        ASSERT_EQ(4u, ends.size()) << c.what;
        EXPECT_EQ(c.indicator, ends[0].colour) << c.what;
    }
    // Skip and silent cells show only their picture.
    cell->vars.cellMode = 2;
    // The failure and the queue entry are still set from the last case, so the test shows that the
    // cell mode overrides both.
    world.surface->Clear();
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    app->DrawCell(&ctx, 2, 1);
    EXPECT_TRUE(world.surface->Calls("fillrect").empty());
    EXPECT_TRUE(world.surface->Calls("fillellipse").empty());
}

// The name drawn is the file name without its kind prefix and extension. It is centred in the
// cell, after being cut if it is too wide.
TEST_F(MixerScreen, ANameWiderThanItsCellEndsOnACharacterWithAnEllipsis)
{
    // The test font is 10 pixels a character; the content cell (2, 1) is 80 wide at x 160.
    auto* font = static_cast<FakeFont*>(app->GetCellFont());
    ASSERT_NE(nullptr, font);
    struct Case
    {
        const char* path;
        const char* drawn;
        int32_t x;
    };
    // `Beat` is 40 wide and leaves 40, so it starts 20 in. `Glassbell` needs 90, so seven
    // characters and the ellipsis fill the 80. `Abcdef ghij` would also keep seven, but the
    // seventh is a blank; without it 70 remain and the text starts 5 in. Nine two-byte characters
    // are cut after the seventh, not after a count of bytes. `Exactly8` is exactly 80 wide and
    // stays whole.
    const Case cases[] = {
        {"quenvar/brevlin/paks/KX_DedizIvori1/d_Beat.ogg", "Beat", 160 + 20},
        {"quenvar/brevlin/paks/KX_DedizIvori1/Glassbell.mid", "Glassbe\xE2\x80\xA6", 160},
        // A blank before the cut goes with it; a name of several-byte characters is cut between them.
        {"quenvar/brevlin/paks/KX_DedizIvori1/Abcdefg hij.mid", "Abcdefg\xE2\x80\xA6", 160},
        {"quenvar/brevlin/paks/KX_DedizIvori1/Abcdef ghij.mid", "Abcdef\xE2\x80\xA6", 160 + 5},
        {"quenvar/brevlin/paks/KX_DedizIvori1/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.mid",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6", 160},
        {"quenvar/brevlin/paks/KX_DedizIvori1/Exactly8.mid", "Exactly8", 160},
    };
    for (const Case& c : cases)
    {
        app->GetCellInfo(2, 1)->vars.content.Assign(c.path);
        font->draws.clear();
        KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
        app->DrawCell(&ctx, 2, 1);
        ASSERT_EQ(1u, font->draws.size()) << c.path;
        EXPECT_EQ(c.drawn, font->draws[0].text) << c.path;
        EXPECT_EQ(c.x, font->draws[0].x) << c.path;
    }
}

// The text colour is replaced by 0x1A1A1A only when both text and face are light. Light text on a
// dark face and dark text on a light face come back unchanged.
TEST_F(MixerScreen, NamesOnLightFacesAreDrawnDark)
{
    struct Case
    {
        uint32_t text, face, drawn;
    };
    const Case cases[] = {
        {0xE8E8E8, 0x101418, 0xE8E8E8},  // the skin's light text on a dark face
        {0xE8E8E8, 0xFAC05E, 0x1A1A1A},  // amber
        {0xE8E8E8, 0xF79D84, 0x1A1A1A},  // salmon
        {0xE8E8E8, 0x59CD90, 0x1A1A1A},  // light green
        {0x9FE0A0, 0x6CC4A1, 0x1A1A1A},  // the composer cells' text
        {0x202020, 0xFAC05E, 0x202020},  // a dark skin text stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.drawn, ReadableTextColour(c.text, c.face)) << std::hex << c.text << " on " << c.face;
    // A drawn cell: its name in the dark text on the amber track's face.
    auto* font = static_cast<FakeFont*>(app->GetCellFont());
    // The cell is in row 3 because that track's face is the amber one from the table.
    app->GetCellInfo(2, 3)->vars.content.Assign("quenvar/brevlin/paks/KX_DedizIvori1/Bell.mid");
    font->draws.clear();
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    app->DrawCell(&ctx, 2, 3);
    ASSERT_EQ(1u, font->draws.size());
    // The top byte is masked off, so the comparison is on red, green and blue alone.
    EXPECT_EQ(0x1A1A1Au, font->draws[0].colour & 0xFFFFFFu);
}

// With a content cell selected no bars are drawn; with a cell in the level column selected there
// are 12, one per track. The skin can ask for them in both cases.
TEST_F(MixerScreen, LevelBarsShowForALevelCellOrAlwaysTitlesOtherwise)
{
    const uint32_t bar = 0x40A0FF;
    auto bars = [&]() {
        world.surface->Clear();
        KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
        app->Paint(&ctx);
        int n = 0;
        // Nothing marks a bar in the recording, so bars are recognised by their colour together
        // with a height of 8.
        for (const DrawCall& call : world.surface->Calls("fillrect"))
            n += call.colour == bar && call.v[3] == 8;
        return n;
    };
    S().selX = 2, S().selY = 1;
    EXPECT_EQ(0, bars());
    S().selX = 0, S().selY = 3;
    EXPECT_EQ(12, bars());
    // Volume 127 fills the whole bar (the cell width less its offset).
    world.surface->Clear();
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    app->Paint(&ctx);
    bool full = false;
    // The first track's cell starts at y 60 + 60 = 120 and its bar 42 lower, at 162. The bar
    // begins 6 from the left, so at full volume it is 80 - 6 = 74 wide.
    for (const DrawCall& call : world.surface->Calls("fillrect"))
        full |= call.colour == bar && call.v[0] == 6 && call.v[1] == 60 + 60 + 42 && call.v[2] == 80 - 6;
    EXPECT_TRUE(full);
    // A skin that always shows the sliders: bars on a content cell too.
    ForceSkin(WriteSkinCopy("sliders", "alwaysshowslider=\"0\"", "alwaysshowslider=\"1\""));
    app->SetSize(640, 922);
    // Makes sure the altered skin was taken up; otherwise the count below would be made with the
    // old one.
    ASSERT_EQ(1, S().skin->GetSkinValue("volcell", "alwaysshowslider"));
    S().selX = 2, S().selY = 1;
    EXPECT_EQ(12, bars());
}

TEST_F(MixerScreen, WithTheVolumeBarsOffTheTrackTitlesShowInsteadOfTheBars)
{
    const uint32_t bar = 0x40A0FF;
    auto bars = [&]() {
        world.surface->Clear();
        KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
        app->Paint(&ctx);
        int n = 0;
        for (const DrawCall& call : world.surface->Calls("fillrect"))
            n += call.colour == bar && call.v[3] == 8;
        return n;
    };
    // The same selection that gives 12 bars is kept throughout, so the option is the one thing
    // that changes between the two counts.
    S().selX = 0, S().selY = 3;
    ASSERT_EQ(12, bars());
    app->GetOptions().showVolBar = 0;
    EXPECT_EQ(0, bars());
    app->GetOptions().showVolBar = 1;
}

// Each step lays a stronger state over the one before: an active tool blanks the status text, grid
// mode 4 brings its own line, mode 1 shows nothing, and counting in wins although mode 1 is still
// set.
TEST_F(MixerScreen, TheStatusLineTakesTheTextOfHighestPrecedence)
{
    app->SetStatusText("Ready");
    EXPECT_EQ("Ready", app->GetStatusLineText());
    S().tool = 4;
    EXPECT_EQ("", app->GetStatusLineText());
    S().tool = 0;
    S().gridMode = 4;
    EXPECT_EQ("Tap to close", app->GetStatusLineText());
    S().gridMode = 1;
    EXPECT_EQ("", app->GetStatusLineText());
    // Counting in: bars left, at most the count-in bars.
    app->GetMicValues().countdownbarszero = 2;
    S().captureHold = 1;
    // With 1000 to a bar, 1500 left is one and a half bars and is rounded up to 2. 9000 would be
    // 9, but the count stops at the 2 set above. 400 is less than a bar and still counts as 1, so
    // the line does not reach 0 while time is left.
    S().countInBar = 1000;
    S().countInLeft = 1500;
    EXPECT_EQ("Record in 2...", app->GetStatusLineText());
    S().countInLeft = 9000;
    EXPECT_EQ("Record in 2...", app->GetStatusLineText());
    S().countInLeft = 400;
    EXPECT_EQ("Record in 1...", app->GetStatusLineText());
    S().captureHold = 0;
    S().gridMode = 0;
}

// The smaller of the two scales is used and the rest is shared out on both sides.
TEST(MixerScreenGeometry, APictureIsFittedIntoItsAreaKeepingItsShape)
{
    struct Case
    {
        int32_t w, h;
        BrevlinRect area, want;
    };
    // 400 by 300 is halved to 200 by 150; the 50 left over puts it 25 down, at y 45. 100 by 400
    // becomes 50 by 200, 75 in from the left. A small picture is enlarged: 50 by 25 grows four
    // times to 200 by 100. A width of 0 gives an empty rectangle, as there is no shape to keep.
    const Case cases[] = {
        {400, 300, {10, 20, 200, 200}, {10, 45, 200, 150}},
        {200, 200, {10, 20, 200, 200}, {10, 20, 200, 200}},
        {100, 400, {0, 0, 200, 200}, {75, 0, 50, 200}},
        {50, 25, {0, 0, 200, 200}, {0, 50, 200, 100}},
        {0, 300, {0, 0, 200, 200}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const BrevlinRect r = BrevlinFitPicture(c.w, c.h, c.area);
        EXPECT_EQ(c.want.x, r.x) << c.w << "x" << c.h;
        EXPECT_EQ(c.want.y, r.y) << c.w << "x" << c.h;
        EXPECT_EQ(c.want.w, r.w) << c.w << "x" << c.h;
        EXPECT_EQ(c.want.h, r.h) << c.w << "x" << c.h;
    }
}

TEST(MixerScreenGeometry, FrameBarsLieTheGapOutsideTheBlock)
{
    BrevlinRect bars[4];
    // The block runs from (10, 20) to (50, 60), with a gap of 2 and bars 1 thick. The bars come
    // back in the order top, bottom, left, right.
    BrevlinFrameBars(10, 20, 50, 60, 2, 1, bars);
    // The outer edge is 10 - 2 - 1 = 7 across and 17 down. The top and bottom bars are 40 + 2 * 3
    // = 46 wide and include the corners; the side bars start at 18 and are 44 high, so no corner
    // is painted twice.
    const BrevlinRect want[4] = {{7, 17, 46, 1}, {7, 62, 46, 1}, {7, 18, 1, 44}, {52, 18, 1, 44}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(want[i].x, bars[i].x) << i;
        EXPECT_EQ(want[i].y, bars[i].y) << i;
        EXPECT_EQ(want[i].w, bars[i].w) << i;
        EXPECT_EQ(want[i].h, bars[i].h) << i;
    }
}
}  // namespace

TEST_F(MixerScreen, EffectTitlesFollowEveryChangeOfTheirSlot)
{
    // A read mix: the titles show the effects' names, a bypassed slot faded;
    // a cleared mix shows "empty" again.
    const std::string mix = "{\"m\":[{\"g\":[0,90,1,\"D\",2,\"quenvar/brevlin/paks/User_Content/t.brevlin\",7,"
                            "\"<fxm><unit t='delay'/></fxm>\"]},{\"t1\":[6,\"<fxm><unit t='reverb'/></fxm>\",7,1]}]}";
    // The mix is read from the bytes passed in, with their length, so no file of that name is
    // needed. The effect in `t1` appears at title slot 2, because tracks count from 0 in the mix
    // while slot 0 belongs to the mix's own effect.
    ASSERT_TRUE(VosAppBrevlin::OpenMixFileOrBuffer(app, "t.brevlin", reinterpret_cast<const uint8_t*>(mix.data()),
                                                   static_cast<int32_t>(mix.size())));
    KxGadget_Button* main = app->GetEffectTitleButton(0);
    KxGadget_Button* track = app->GetEffectTitleButton(2);
    ASSERT_NE(nullptr, main);
    ASSERT_NE(nullptr, track);
    EXPECT_STREQ("Delay", main->GetLabel(0));
    EXPECT_FALSE(main->IsDimmed());
    EXPECT_STREQ("Reverb", track->GetLabel(0));
    EXPECT_TRUE(track->IsDimmed());
    // Fading is done through the opacity: 0.3 for the bypassed slot.
    EXPECT_FLOAT_EQ(0.3f, track->GetOpacity());
    EXPECT_STREQ("empty", app->GetEffectTitleButton(1)->GetLabel(0));
    // The same buttons are read before and after, so clearing has to change their labels in place.
    // It must also lift the fading, or an empty slot would look bypassed.
    app->ClearMix();
    EXPECT_STREQ("empty", main->GetLabel(0));
    EXPECT_STREQ("empty", track->GetLabel(0));
    EXPECT_FALSE(track->IsDimmed());
}

// Opening the user's content puts the grid into mode 1 with the mix list as the current, visible
// list. EndGridMode has to undo both: the mode goes back to 0 and the list is hidden again.
TEST_F(MixerScreen, OpenShowsTheUsersMixListOverTheGridAndTheGridComesBack)
{
    ASSERT_TRUE(app->OpenUserContent());
    EXPECT_EQ(1, S().gridMode);
    EXPECT_EQ(app->GetMixList(), app->GetCurrentList());
    EXPECT_TRUE(app->IsCurrentListVisible());
    app->EndGridMode();
    EXPECT_EQ(0, S().gridMode);
    EXPECT_FALSE(app->GetMixList()->GetListGadget()->IsVisible());
}
