// The cell effects dialog on a real JUCE host with the built-in layout: only
// the button that changes the effect's state shows, each button runs its
// action once and closes, Escape closes without one, the soft keys, its look.
#include "mixer/celldialog/BrevlinFxDialog.h"

#include <string>
#include <vector>

#include "base/KxDialogHooks.h"
#include "tests/toolkit/dialogs/StockDialogTestSupport.h"
#include "toolkit/gadgets/KxGadget.h"

namespace brevlin_fx_dialog_test
{
using namespace stockdialogs;

namespace
{
std::vector<int32_t> g_fxDialogActions;
void FxDialogRecordAction(void*, int32_t action) { g_fxDialogActions.push_back(action); }

class BrevlinFxDialogTest : public StockDialogTest
{
protected:
    BrevlinFxDialogTest() { g_fxDialogActions.clear(); }
    BrevlinFxDialog* Open(bool enabled, const char* title = "Reverb")
    {
        BrevlinFxDialog* d = BrevlinFxDialog::Show(root, &FxDialogRecordAction, nullptr, title, enabled);
        surface->ProcessEvents();
        return d;
    }
    bool Shown(BrevlinFxDialog* d, const char* name)
    {
        KxWidget* w = d->FindGadget(name);
        return w && w->IsVisible();
    }
    void Gone(BrevlinFxDialog* d)
    {
        juce::Thread::sleep(30);
        surface->ProcessEvents();
        EXPECT_FALSE(Alive(d));
    }
};

TEST_F(BrevlinFxDialogTest, OnlyTheButtonThatChangesTheStateShows)
{
    for (const bool enabled : {true, false})
    {
        BrevlinFxDialog* d = Open(enabled);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(!enabled, Shown(d, "enablebutton"));
        EXPECT_EQ(!enabled, Shown(d, "enabletext"));
        EXPECT_EQ(enabled, Shown(d, "disablebutton"));
        EXPECT_EQ(enabled, Shown(d, "disabletext"));
        EXPECT_STREQ("Reverb", d->FindText("titletext")->GetText());
        EXPECT_EQ((SoftKeys{"", KX_KEY_SOFTKEY_CANCEL, "", KX_KEY_SOFTKEY_OK}), sound.keys);
        Key(KX_KEY_ESCAPE);
        Gone(d);
    }
    EXPECT_TRUE(g_fxDialogActions.empty()) << "Escape runs nothing";
}

TEST_F(BrevlinFxDialogTest, EachButtonRunsItsActionOnceAndCloses)
{
    struct Case
    {
        const char* button;
        bool enabled;
        int32_t action;
    };
    const Case cases[] = {{"clearbutton", true, 1},   {"editfxbutton", true, 2}, {"editnetworkbutton", true, 3},
                          {"disablebutton", true, 4}, {"enablebutton", false, 4}, {"presetbutton", true, 5},
                          {"cancelbutton", true, -1}};
    for (const Case& c : cases)
    {
        g_fxDialogActions.clear();
        BrevlinFxDialog* d = Open(c.enabled);
        ASSERT_NE(nullptr, d);
        KxWidget* button = d->FindButton(c.button);
        ASSERT_NE(nullptr, button) << c.button;
        Click(button);
        EXPECT_EQ(c.action, d->GetPendingAction()) << c.button;
        const std::vector<int32_t> once = c.action == -1 ? std::vector<int32_t>{} : std::vector<int32_t>{c.action};
        EXPECT_EQ(once, g_fxDialogActions) << c.button;
        Gone(d);
    }
}

TEST_F(BrevlinFxDialogTest, TheCancelSoftKeyClosesWithoutAnAction)
{
    BrevlinFxDialog* d = Open(true);
    ASSERT_NE(nullptr, d);
    Key(KX_KEY_SOFTKEY_CANCEL);
    Gone(d);
    EXPECT_TRUE(g_fxDialogActions.empty());
}

TEST_F(BrevlinFxDialogTest, Looks)
{
    BrevlinFxDialog* d = Open(true, "Light ambience");
    ASSERT_NE(nullptr, d);
    const juce::Image image = Snapshot("brevlin_fx_dialog.png");
    // The panel's one colour down the left edge, not the white root.
    const juce::Colour panel = image.getPixelAt(20, 700);
    EXPECT_NE(juce::Colours::white, panel);
    EXPECT_GT(CountNear(image, {10, 600, 40, 200}, panel, 4), 7500);
    // The title's white ink on the dark bar.
    EXPECT_GT(CountNear(image, {430, 20, 190, 50}, juce::Colours::white, 40), 100);
    // The disable button's white stop square and its dark "FX Disable" caption.
    EXPECT_EQ(juce::Colours::white, image.getPixelAt(320, 710));
    EXPECT_GT(CountNear(image, {195, 795, 250, 50}, juce::Colour(0xff333333), 60), 50);
    // The four action buttons' icons: orange pencil, dark pencil, orange folder and minus.
    EXPECT_GT(CountNear(image, {56, 150, 250, 200}, juce::Colour(0xffe07020), 40), 300);
    EXPECT_GT(CountNear(image, {334, 150, 250, 200}, juce::Colour(0xff333a40), 40), 300);
    EXPECT_GT(CountNear(image, {334, 390, 250, 200}, juce::Colour(0xffe07020), 40), 1000);
    Key(KX_KEY_ESCAPE);
    Gone(d);
}
}  // namespace
}  // namespace brevlin_fx_dialog_test
