// The mixer's help viewer through a recording maker: what the viewer is made
// with, the page paths it is given and in which order, the help button with
// and without a maker, the condition list's bound and the pak licence page
// of a hostile pak name. Also the start screen's buttons: hidden until the
// splash ends, and the press that ends it does nothing else.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/IBrevlinHelpViewer.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "tests/mixer/MixerTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace
{
void HelpNoSleep(int32_t) {}

// What the maker and the viewers saw, in order.
struct HelpRecord
{
    int made = 0;
    int shown = 0;
    int deleted = 0;
    BrevlinHelpViewerRequest request;
    std::vector<std::pair<std::string, std::string>> pages;  // ("licence" | "software", path)
    bool makeNone = false;
};
HelpRecord* g_help = nullptr;

class RecordingHelpViewer : public IBrevlinHelpViewer
{
public:
    ~RecordingHelpViewer() override { ++g_help->deleted; }
    void SetLicencePage(const char* path) override { g_help->pages.emplace_back("licence", path); }
    void SetSoftwareLicencePage(const char* path) override { g_help->pages.emplace_back("software", path); }
    // A shown viewer belongs to itself; this one closes at once.
    void Show() override
    {
        ++g_help->shown;
        delete this;
    }
};

IBrevlinHelpViewer* MakeRecordingViewer(VosAppBrevlin*, const BrevlinHelpViewerRequest& request)
{
    ++g_help->made;
    g_help->request = request;
    return g_help->makeNone ? nullptr : new RecordingHelpViewer();
}

class HelpViewerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        g_help = &record;
        VosAppBrevlin::SetSleepHook(&HelpNoSleep);
        VosAppBrevlin::SetDialogOpeners(BrevlinDialogOpeners());
        app = new VosAppBrevlin(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
    }
    void TearDown() override
    {
        delete app;
        VosAppBrevlin::SetDialogOpeners(BrevlinDialogOpeners());
        VosAppBrevlin::SetSleepHook(nullptr);
        g_help = nullptr;
    }
    void RegisterMaker()
    {
        BrevlinDialogOpeners openers;
        openers.helpViewer = &MakeRecordingViewer;
        VosAppBrevlin::SetDialogOpeners(openers);
    }
    // A pak of that folder name made current.
    void MakePakCurrent(const std::string& folderName)
    {
        auto pak = std::make_unique<BrevlinPak>();
        pak->folderName.Assign(folderName.c_str());
        pak->folderPath.Assign(("quenvar/brevlin/paks/" + folderName).c_str());
        pak->displayName.Assign(folderName.c_str());
        app->GetPakList().Append(std::move(pak));
        ASSERT_TRUE(app->SelectPak(folderName.c_str(), 2, false));
        ASSERT_EQ(folderName, app->GetCurrentPak().folderName.GetText());
    }
    void EndStartScreen()
    {
        if (app->IsSplashShown())
            app->EndSplash();
    }

    HelpRecord record;
    MixerWorld world;
    VosAppBrevlin* app = nullptr;
};

TEST_F(HelpViewerTest, TheViewerIsMadeWithTheMixersCatalogueConditionsSkinValuesFontsAndVersion)
{
    RegisterMaker();
    IBrevlinHelpViewer* viewer = app->OpenHelp();
    ASSERT_NE(nullptr, viewer);
    EXPECT_EQ(1, record.made);
    const BrevlinHelpViewerRequest& r = record.request;
    EXPECT_NE(nullptr, r.context);
    EXPECT_EQ(app->GetMixerState().strings, r.strings);
    ASSERT_NE(nullptr, r.strings);
    EXPECT_STREQ("bv_help_%s", r.keyFormat);
    // The built-in skin's tags are those start-up adds (the host-menu switch).
    EXPECT_EQ(";hostmenu", app->GetMixerState().skin->GetHelp().tags);
    EXPECT_STREQ("plat_desktop_windows;plat_desktop;hostmenu", r.conditions.GetText());
    // The built-in skin's help element: vx 40, vy 60, fc 0xff, hrc 0x202020.
    EXPECT_EQ(40, r.skinHelp.vx);
    EXPECT_EQ(60, r.skinHelp.vy);
    EXPECT_EQ(0xff, r.skinHelp.fc);
    EXPECT_EQ(0x202020, r.skinHelp.hrc);
    EXPECT_NE(nullptr, r.helpFont);
    EXPECT_NE(nullptr, r.listFont);
    EXPECT_STREQ(app->GetVersionText(), r.version.GetText());
    EXPECT_EQ(0, record.shown);  // the caller shows it
    delete viewer;
}

TEST_F(HelpViewerTest, TheLicencePageIsThePaksTextThenTheOverviewAndTheSoftwarePageTheHelpFile)
{
    RegisterMaker();
    MakePakCurrent("KX_Help_Test");
    delete app->OpenHelp();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"licence", "quenvar/brevlin/paks/KX_Help_Test/license.txt"},
        {"licence", "quenvar/brevlin/help/lpaks.txt"},
        {"software", "quenvar/brevlin/help/lbrevlin.txt"},
    };
    EXPECT_EQ(expected, record.pages);
}

TEST_F(HelpViewerTest, AHostileOrOverlongPakNameGivesNoPakLicencePage)
{
    RegisterMaker();
    const std::string longName(kBrevlinMaxHelpPagePathBytes, 'k');
    for (const std::string& name : {std::string("../../etc"), std::string("a\\..\\b"), std::string("x/y"), longName})
    {
        SCOPED_TRACE(name.substr(0, 20));
        record.pages.clear();
        MakePakCurrent(name);
        RecordingHelpViewer viewer;
        app->ShowPakLicenceText(&viewer);
        EXPECT_TRUE(record.pages.empty());
    }
    app->ShowPakLicenceText(nullptr);  // nothing without a viewer
}

TEST_F(HelpViewerTest, TheConditionListKeepsWholeSkinTagsWithinItsBound)
{
    const std::string platform = "plat_desktop_windows;plat_desktop";
    const std::string big(kBrevlinMaxHelpConditionBytes, 't');
    const std::string fill(kBrevlinMaxHelpConditionBytes - platform.size() - 1, 'f');
    const struct
    {
        std::string tags;
        std::string expected;
    } cases[] = {
        {"", platform},
        {"touchable", platform + ";touchable"},
        {";a;;b;", platform + ";a;b"},
        {big + ";small", platform + ";small"},  // a tag over the bound is left out whole
        {fill + ";x", platform + ";" + fill},   // exactly at the bound, nothing more fits
    };
    for (const auto& c : cases)
    {
        const std::string list = BrevlinHelpConditions(c.tags);
        EXPECT_EQ(c.expected, list) << c.tags.substr(0, 20);
        EXPECT_LE(list.size(), static_cast<size_t>(kBrevlinMaxHelpConditionBytes));
    }
}

TEST_F(HelpViewerTest, TheHelpButtonShowsTheViewerAndWithoutAMakerDoesNothing)
{
    EndStartScreen();
    KxGadget_Button* help = app->GetTopButton(VosAppBrevlin::kHelpButton);
    ASSERT_NE(nullptr, help);
    BrevlinMixerState& s = app->GetMixerState();
    const int32_t selX = s.selX, selY = s.selY;

    // No maker: no viewer, the grid as it was.
    EXPECT_EQ(nullptr, app->OpenHelp());
    app->OnGadgetPressed(help);
    EXPECT_EQ(0, record.made);
    EXPECT_EQ(0, s.gridMode);
    EXPECT_EQ(selX, s.selX);
    EXPECT_EQ(selY, s.selY);
    EXPECT_TRUE(app->GetTopButton(VosAppBrevlin::kMenuButton)->IsVisible());

    // A maker that makes none: nothing either.
    RegisterMaker();
    record.makeNone = true;
    app->OnGadgetPressed(help);
    EXPECT_EQ(1, record.made);
    EXPECT_EQ(0, record.shown);
    EXPECT_TRUE(record.pages.empty());

    // A viewer: made, given its pages, shown once (it then owns itself).
    record.makeNone = false;
    app->OnGadgetPressed(help);
    EXPECT_EQ(2, record.made);
    EXPECT_EQ(1, record.shown);
    EXPECT_EQ(1, record.deleted);
    EXPECT_EQ(3u, record.pages.size());
    EXPECT_EQ(0, s.gridMode);
}

TEST_F(HelpViewerTest, TheStartScreenHidesTheButtonsUntilAPressEndsItAndThePressDoesNothingElse)
{
    ASSERT_TRUE(app->IsSplashShown());
    std::vector<KxGadget_Button*> buttons;
    for (int32_t which : {VosAppBrevlin::kMenuButton, VosAppBrevlin::kVisualSettingsButton,
                          VosAppBrevlin::kVisualiserButton, VosAppBrevlin::kHelpButton})
        buttons.push_back(app->GetTopButton(which));
    buttons.push_back(app->GetEffectTitleButton(1));
    buttons.push_back(app->GetCellButton(2));
    for (KxGadget_Button* button : buttons)
    {
        ASSERT_NE(nullptr, button);
        EXPECT_FALSE(button->IsVisible());
    }
    // A press on an empty content cell only ends the start screen.
    BrevlinMixerState& s = app->GetMixerState();
    const int32_t selX = s.selX, selY = s.selY;
    const mm_cellinfo* cell = app->GetCellInfo(3, 1);
    ASSERT_NE(nullptr, cell);
    KxMouseEvent press;
    press.kind = KxMouseEvent::kDown;
    press.x = press.localX = cell->x + cell->w / 2;
    press.y = press.localY = cell->y + cell->h / 2;
    EXPECT_TRUE(app->OnMouseDown(&press));
    EXPECT_FALSE(app->IsSplashShown());
    EXPECT_EQ(selX, s.selX);
    EXPECT_EQ(selY, s.selY);
    for (KxGadget_Button* button : buttons)
        EXPECT_TRUE(button->IsVisible());
    EXPECT_FALSE(app->GetTopButton(VosAppBrevlin::kListCancelButton)->IsVisible());
}
}  // namespace
