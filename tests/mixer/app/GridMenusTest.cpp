// The grid's menus in a full mixer: each clear-menu entry and what it asks
// or arms (asking changes nothing), and the top buttons a list over the grid
// hides and its end shows again.
#include <gtest/gtest.h>

#include <string>

#include "mixer/app/VosAppBrevlin.h"
#include "tests/mixer/app/CommandsTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/media/ListList.h"

using namespace commands_test;

namespace
{
void GridMenusNoSleep(int32_t) {}

// A full mixer (its screen's lists and buttons) in place of the engine-only one.
class GridMenusTest : public CommandsTest
{
public:
    void SetUp() override
    {
        CommandsTest::SetUp();
        VosAppBrevlin::SetSleepHook(&GridMenusNoSleep);
        delete app;
        app = new VosAppBrevlin(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
        S().softKeysInUse = true;
    }
    void TearDown() override
    {
        CommandsTest::TearDown();
        VosAppBrevlin::SetSleepHook(nullptr);
    }
    bool Visible(int32_t which)
    {
        KxGadget_Button* button = app->GetTopButton(which);
        return button && button->IsVisible();
    }
    void Fill()
    {
        app->SetCellContentByName(X(0), Y(1), "quenvar/brevlin/paks/KX_RarAre1_DMaj/d_96-Soft kit-s.wav");
        app->SetTrackVolume(1, 120);
    }
};
}  // namespace

TEST_F(GridMenusTest, EachClearEntryAsksItsQuestionOrArmsTheClearTool)
{
    struct Case
    {
        int32_t entry;
        const char* heading;
        const char* message;
        int32_t tool;
    };
    const Case cases[] = {
        {0, "", "", 5},
        {1, "Clear All Loops?", "Do you really want to clear all loops?", 0},
        {2, "Clear All Track & Cell Settings?", "Are you sure you want to clear ALL Track & Cell settings (e.g. mute/solo, fx/global fx, vol/pan, cell "
         "repeats, rules etc.)?", 0},
        {3, "Clear EVERYTHING", "Do you really want to clear EVERYTHING?", 0},
    };
    for (const Case& c : cases)
    {
        Fill();
        ForgetAlert();
        app->CancelTool();
        ASSERT_EQ(0, app->OnClearButton());
        ASSERT_EQ(4, S().gridMode);
        app->GetMenuList()->Select(c.entry, false);
        EXPECT_EQ(2, app->ChooseClearItem()) << c.entry;
        EXPECT_EQ(c.heading, Heading()) << c.entry;
        EXPECT_EQ(c.message, Message()) << c.entry;
        EXPECT_EQ(c.tool, S().tool) << c.entry;
        EXPECT_TRUE(Cell(1, 0).content.IsNotEmpty()) << c.entry << ": asking clears nothing";
        EXPECT_EQ(120, S().volume[1]) << c.entry;
        app->EndGridModeFully();
    }
}

TEST_F(GridMenusTest, AListOverTheGridHidesTheTopButtonsAndShowsCancel)
{
    const int32_t hidden[] = {VosAppBrevlin::kMenuButton, VosAppBrevlin::kVisualSettingsButton,
                              VosAppBrevlin::kVisualiserButton, VosAppBrevlin::kHelpButton};
    app->EndSplash();
    for (int32_t mode : {3, 4})
    {
        if (mode == 3)
            app->OpenToolsList();
        else
            app->OnClearButton();
        ASSERT_EQ(mode, S().gridMode);
        EXPECT_TRUE(Visible(VosAppBrevlin::kListCancelButton)) << mode;
        for (int32_t which : hidden)
            EXPECT_FALSE(Visible(which)) << mode << " " << which;
        app->EndGridModeFully();
        EXPECT_FALSE(Visible(VosAppBrevlin::kListCancelButton)) << mode;
        for (int32_t which : hidden)
            EXPECT_TRUE(Visible(which)) << mode << " " << which;
    }
}
