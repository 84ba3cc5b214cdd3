// The visualiser settings dialog on a whole mixer (the default mix) with a
// fake clipboard, web launcher, mail check and mixdown opener: import and
// export, the lists and the preview in the panel, each button's short and
// long press, the boxes and radios writing current and default settings,
// save as defaults, "cancelbutton" restoring, covering children, the
// preview tick on the timed queue, and a quit with the dialog open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mixer/app/BrevlinDialogOpeners.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "mixer_dialogs/visual/BrevlinVisualSettingsDialog.h"
#include "tests/mixer_dialogs/MixDialogsTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/gadgets/edit/KxGadget_TextArea.h"

namespace visual_settings_dialog_test
{
using namespace mixdialogs;
using D = BrevlinVisualSettingsDialog;

// The hooks below are plain function pointers, so what they see has to go to one global object.
// SetUp replaces it, and the tests that loop over cases replace it again in each round so that
// their counts start from zero.
struct Record
{
    std::string clipboard;
    std::vector<std::string> urls;
    bool mail = true;
    int mixdowns = 0;
    int menus = 0;
    int closedMenus = 0;
    int mails = 0;
    uint32_t tick = 1000;
};
Record g;

// Mimics a system clipboard read. The size leaves out the closing zero although the copy includes
// it: "abc" gives size 3 in a block of 4 bytes. An empty clipboard gives size 0 and null. The
// block comes from malloc and no pointer to it is kept here, so it belongs to the caller.
char* ReadClip(int32_t* size)
{
    *size = static_cast<int32_t>(g.clipboard.size());
    if (g.clipboard.empty()) return nullptr;
    char* copy = static_cast<char*>(std::malloc(g.clipboard.size() + 1));
    std::memcpy(copy, g.clipboard.c_str(), g.clipboard.size() + 1);
    return copy;
}
// The comma stores the text first and then returns 0.
int WriteClip(const char* text) { return g.clipboard = text, 0; }
bool Mail() { return g.mail; }
void Mixdown(VosAppBrevlin*) { ++g.mixdowns; }
void Url(KxContext*, const char* address) { g.urls.emplace_back(address); }
// Only the call is counted. The result is true, so the mixer sees the mail as sent.
bool FakeMail(const char*, const char*) { return ++g.mails, true; }
bool Menu(VosAppBrevlin*) { return ++g.menus, true; }
void CloseMenu(VosAppBrevlin*) { ++g.closedMenus; }
uint32_t Tick(void*) { return g.tick; }

// The count is in units, not bytes: 140 times the two-byte "\xC3\xA9" makes 140 characters in 280
// bytes.
std::string Repeat(const char* unit, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += unit;
    return s;
}

class VisualSettingsDialogTest : public MixDialogsTest
{
protected:
    void SetUp() override
    {
        MixDialogsTest::SetUp();
        // The record is global and would otherwise carry clipboard text and counts over from the
        // test before.
        g = Record();
        D::SetClipboard(&ReadClip, &WriteClip);
        D::SetMailCheck(&Mail);
        D::SetMixdownOpener(&Mixdown);
        VosAppBrevlin::SetLaunchers(&Url, &FakeMail);
        VosAppBrevlin::SetMailAvailable(true);
        // The current openers are kept and then copied, so only the two main menu entries change
        // and the other dialogs still open for real.
        saved = VosAppBrevlin::GetDialogOpeners();
        BrevlinDialogOpeners openers = saved;
        openers.mainMenu = &Menu;
        openers.closeMainMenu = &CloseMenu;
        VosAppBrevlin::SetDialogOpeners(openers);
    }
    void TearDown() override
    {
        // The mixer stops first, while the hooks are still in place, so a dialog left open by a
        // test closes against them and not against half-removed ones.
        Stop();
        VosAppBrevlin::SetDialogOpeners(saved);
        // These setters are static. Without the reset the hooks would stay set for whatever test
        // runs next in the same process.
        VosAppBrevlin::SetLaunchers(nullptr, nullptr);
        D::SetClipboard(nullptr, nullptr);
        D::SetMailCheck(nullptr);
        D::SetMixdownOpener(nullptr);
    }
    D* Open()
    {
        // The result can be null, which is why the tests assert on it before they use the dialog.
        D* d = D::Show(app);
        Pump();
        return d;
    }
    // Selects the row and then hands the dialog the list's notification directly, so the handler
    // has run when this returns and a test can check the result without a Pump.
    void Choose(D* d, KxGadget_List* list, const char* text)
    {
        list->SetSelectedIndex(list->FindItem(text, -1, false));
        d->OnListNotify(list, 0, KX_NOTIFY_LIST_CHOSEN);
    }
    // The cast gives null both for a missing name and for a gadget of another type, so one null
    // check in the test covers both.
    static KxGadget_Button* Button(D* d, const char* name) { return dynamic_cast<KxGadget_Button*>(d->Find(name)); }
    static KxGadget_Toggle* Box(D* d, const char* name) { return dynamic_cast<KxGadget_Toggle*>(d->Find(name)); }
    // A press held until the long press fires (its timed message delivered now).
    static void LongPress(KxGadget_Button* button)
    {
        KxMouseEvent down;
        down.kind = KxMouseEvent::kDown;
        button->OnMouseDown(&down);
        Key(button, KX_MSG_TICK);
    }
    // Tells three states apart with one value: the dialog's panel while the preview runs, the app
    // once the visualiser fills the window, and null when there is none.
    KxWidget* VisualiserParent() const
    {
        KxVisualiser* v = app->GetVisualiser();
        return v ? v->GetRealParent() : nullptr;
    }
    // A reference into the running app, so tests can write through it as well as read. It goes
    // through app at each call and must not be kept across a Stop.
    BrevlinVisualSettings& Current() { return app->GetVisualSettings(); }
    BrevlinVisualSettings& Defaults() { return app->GetNewMixVisualDefaults(); }
    // 0 is the mode with the tap autoplay box ticked, 9 the one with it cleared.
    int32_t TapMode() { return app->GetMixerState().playMode[VosAppBrevlin::kTapTrack].load(); }
    // Ends the alert on top as its first button (true) or Escape does.
    void Answer(bool first)
    {
        // A failing ASSERT leaves only this helper. The test goes on after it.
        ASSERT_EQ("KxDialog_Alert", TopName());
        Key(Top(), first ? KX_KEY_SOFTKEY_OK : KX_KEY_ESCAPE);
        Pump();
    }

    BrevlinDialogOpeners saved;
};

// The rows run in order on one dialog and build on each other. A refused import leaves the area
// alone, so "a link" still expects the words of the row before it, and "nothing" expects the
// secure link.
TEST_F(VisualSettingsDialogTest, ImportAndExportThroughTheClipboard)
{
    D* d = Open();
    ASSERT_NE(nullptr, d) << "layout missing?";
    // The limit counts characters. 140 of the two-byte ones take 280 bytes, so a cut made by bytes
    // would keep only 70 and fail the second row.
    const std::string a140 = Repeat("a", 140), e140 = Repeat("\xC3\xA9", 140);
    const struct
    {
        const char* name;
        std::string clip;
        std::string words;        // the area afterwards
        const char* dialogAlert;  // the dialog's own alert, or null
        bool areaCut;             // the area's shortening alert
    } cases[] = {
        {"141 characters", Repeat("a", 141), a140, nullptr, true},
        {"141 two-byte characters", Repeat("\xC3\xA9", 141), e140, nullptr, true},
        {"a link", "http://x", e140, "Data in clipboard is a URL", false},
        {"a secure link", "https://x", "https://x", nullptr, false},
        {"nothing", "", "https://x", "Nothing to import", false},
        {"100 KB", Repeat("b", 100 << 10), Repeat("b", 140), nullptr, true},
    };
    for (const auto& c : cases)
    {
        g.clipboard = c.clip;
        // The dialog's count runs on through all rows, so each row compares with the value just
        // before its import. The area's shortening alert is not part of it: the 141 character row
        // expects no change although an alert comes up.
        const int32_t alerts = d->GetAlertCount();
        d->OnButton(d->Find("importbutton"), 0);
        EXPECT_EQ(c.words, d->GetTextArea()->GetText()) << c.name;
        EXPECT_EQ(alerts + (c.dialogAlert ? 1 : 0), d->GetAlertCount()) << c.name;
        if (c.dialogAlert) EXPECT_STREQ(c.dialogAlert, d->GetLastAlert().GetText()) << c.name;
        // Looked at only where a cut is expected, since the area's last alert may still be the one
        // of an earlier row.
        if (c.areaCut) EXPECT_EQ("Text shortened to 140 characters", d->GetTextArea()->GetLastAlert()) << c.name;
        Pump();
        EXPECT_EQ(c.dialogAlert || c.areaCut ? "KxDialog_Alert" : "BrevlinVisualSettingsDialog", TopName()) << c.name;
        // Only one alert is ended. Had the import raised two, the second would now be on top and
        // the next check would fail.
        if (c.dialogAlert || c.areaCut) Answer(false);
        EXPECT_EQ("BrevlinVisualSettingsDialog", TopName()) << c.name << ": one alert, the dialog stays";
    }

    d->GetTextArea()->SetText("river light harbour");
    // Emptied first, so the words found afterwards can only come from the export.
    g.clipboard.clear();
    d->OnButton(d->Find("exportbutton"), 0);
    EXPECT_EQ("river light harbour", g.clipboard);
    EXPECT_STREQ("Exported!", d->GetLastAlert().GetText());
    Answer(true);
    d->OnButton(d->Find("clearbutton"), 0);
    EXPECT_STREQ("", d->GetTextArea()->GetText());
    d->OnButton(d->Find("exportbutton"), 0);
    EXPECT_STREQ("Nothing to export", d->GetLastAlert().GetText());
    // An export with no words leaves the clipboard as the last good export left it.
    EXPECT_EQ("river light harbour", g.clipboard);
    Answer(true);
}

// The import already cuts the words and tells the user. The close then finds 140 characters and
// has no reason to raise the alert again.
TEST_F(VisualSettingsDialogTest, AnImportCutOnceIsStoredWithoutASecondAlert)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    g.clipboard = Repeat("w", 141);
    d->OnButton(d->Find("importbutton"), 0);
    Answer(true);
    EXPECT_TRUE(Key(d, KX_KEY_ESCAPE));
    Pump();
    EXPECT_EQ(Repeat("w", 140), Current().custom.GetText());
    EXPECT_NE("Text shortened to 140 characters", std::string(app->GetLastAlertHeading().GetText()));
    // The app on top shows both that the dialog has gone and that no alert was left over it.
    EXPECT_EQ(app, Top());
}

TEST_F(VisualSettingsDialogTest, ACloseCutsALongerPoolThatReachedTheArea)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    // A pool stored uncut (as by the area's record text) is cut at the close.
    d->GetTextArea()->SetMaxLength(0);
    // 150 characters in 300 bytes, all kept by the area now. The close should keep 140 characters,
    // or 280 bytes, and so never split a two-byte character.
    d->GetTextArea()->SetText(Repeat("\xC3\xA9", 150).c_str());
    d->CloseWithAction(D::kBackToMixer);
    EXPECT_EQ(Repeat("\xC3\xA9", 140), Current().custom.GetText());
    // This alert belongs to the app and not to the dialog, as the dialog is already closing when
    // the cut is found.
    EXPECT_STREQ("Text shortened to 140 characters", app->GetLastAlertHeading().GetText());
    Pump();
}

TEST_F(VisualSettingsDialogTest, ListsChooseAndRestartThePreviewInThePanel)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(6, d->GetVisualiserList()->GetCount());
    EXPECT_EQ(2, d->GetShapeList()->GetCount());
    EXPECT_EQ(d->GetPanel(), VisualiserParent()) << "the preview runs in the panel";
    EXPECT_STREQ(app->GetMixName().GetText(), d->Find("titletext")->GetText());
    EXPECT_FALSE(d->Find("savethisvisualiserinmixcheckbox")->IsVisible());
    EXPECT_FALSE(d->FindGadget("Display Mode for Messages", true)->IsVisible());
    EXPECT_TRUE(app->GetMixerState().playing) << "the preview starts playback";

    // Choosing "None" takes the running visualiser away at once, and the choice goes to the mix
    // and to the defaults for new mixes alike.
    Choose(d, d->GetVisualiserList(), "None");
    EXPECT_EQ(nullptr, app->GetVisualiser());
    EXPECT_STREQ("None", Current().visualiser.GetText());
    EXPECT_STREQ("None", Defaults().visualiser.GetText());
    // Playback is stopped by hand here, so that the next choice has to start it again. The swapped
    // play and stop buttons show that it did.
    d->OnButton(d->Find("stopbutton"), 0);
    EXPECT_FALSE(app->GetMixerState().playing);
    EXPECT_TRUE(d->Find("playbutton")->IsVisible());
    Choose(d, d->GetVisualiserList(), "Vortex");
    EXPECT_EQ(d->GetPanel(), VisualiserParent());
    EXPECT_STREQ("KxVisualiser_Vortex", app->GetVisualiser()->GetName());
    EXPECT_TRUE(d->Find("stopbutton")->IsVisible());
    EXPECT_FALSE(d->Find("playbutton")->IsVisible());
    Choose(d, d->GetShapeList(), "None");
    EXPECT_STREQ("None", Current().particles.GetText());
    EXPECT_STREQ("None", Defaults().particles.GetText());

    EXPECT_TRUE(Key(d, KX_KEY_ESCAPE));
    // Checked before the Pump. The closing dialog still exists here but may be gone after it, so d
    // is not used again until it is reopened.
    EXPECT_TRUE(d->IsClosing());
    EXPECT_EQ(app, VisualiserParent()) << "Escape shows the chosen visualiser full window";
    EXPECT_STREQ("KxVisualiser_Vortex", app->GetVisualiser()->GetName());
    Pump();

    // A stored name that the list does not offer. The list falls back to "None" and no preview
    // runs, but opening the dialog must not overwrite the stored name.
    Current().visualiser.Assign("Spiral");
    d = Open();
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("None", d->GetVisualiserList()->GetSelectedText());
    EXPECT_STREQ("Spiral", Current().visualiser.GetText());
    EXPECT_EQ(nullptr, app->GetVisualiser());
}

// Each row opens the dialog anew, presses one button short or long, and checks every possible
// effect, so a button that also does another button's work fails too.
TEST_F(VisualSettingsDialogTest, ButtonsLeadOnToTheMixersScreens)
{
    const struct
    {
        const char* button;
        bool longPress;
        bool closes;
        const char* what;
    } cases[] = {
        {"visbutton", false, true, "full visualiser"},  {"visbutton", true, true, "menu"},
        {"mixerbutton", false, true, "nothing"},        {"openbutton", false, true, "user mixes"},
        {"openbutton", true, false, "page"},            {"savebutton", false, true, "save entry"},
        {"savebutton", true, true, "mixdown"},
    };
    for (const auto& c : cases)
    {
        g = Record();
        // The "openbutton" row switches this on, and it would otherwise still be set in the rows
        // that expect it off.
        app->GetMixerState().contentList = false;
        D* d = Open();
        ASSERT_NE(nullptr, d) << c.button;
        KxGadget_Button* button = Button(d, c.button);
        ASSERT_NE(nullptr, button) << c.button;
        if (c.longPress)
            LongPress(button);
        else
            button->PerformClick();
        // The checks on d come before the Pump, since a closing dialog may not outlive it.
        EXPECT_EQ(c.closes, d->IsClosing()) << c.button << c.longPress;
        const std::string what = c.what;
        if (what == "full visualiser") EXPECT_EQ(app, VisualiserParent());
        // The "page" row keeps the dialog and therefore its preview. Every other way out, apart
        // from the full visualiser, must leave no visualiser running.
        if (what != "full visualiser" && what != "page") EXPECT_EQ(nullptr, app->GetVisualiser()) << c.button;
        EXPECT_EQ(what == "menu" ? 1 : 0, g.menus) << c.button << c.longPress;
        EXPECT_EQ(what == "user mixes", app->GetMixerState().contentList) << c.button;
        EXPECT_EQ(what == "mixdown" ? 1 : 0, g.mixdowns) << c.button;
        // Comparing whole lists checks the address in the "page" row and, in the others, that no
        // page was opened at all.
        EXPECT_EQ(what == "page" ? std::vector<std::string>{D::kSharedMixesPage} : std::vector<std::string>{}, g.urls);
        Pump();
        if (what == "save entry") EXPECT_EQ("KxDialog_EditTextDialog", TopName());
        if (what == "page") EXPECT_EQ("BrevlinVisualSettingsDialog", TopName());
        // Back to the grid for the next case.
        while (Top() && Top() != app && TopName() != "BrevlinVisualSettingsDialog" && Key(Top(), KX_KEY_ESCAPE)) Pump();
        if (D* open = D::GetOpen()) open->CloseWithAction(D::kBackToMixer);
        // The full visualiser row leaves one running in the app, which would otherwise be there
        // when the next row starts.
        app->StopVisualiser();
        Pump();
    }
}

// Both answers are tried on one dialog. The menu count of 1 is read only at the end, so it also
// shows that the round answered with No opened no menu.
TEST_F(VisualSettingsDialogTest, TheMixerButtonsLongPressMakesANewRandomMix)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    LongPress(Button(d, "mixerbutton"));
    Pump();
    EXPECT_STREQ("New mix?", app->GetLastAlertHeading().GetText());
    EXPECT_FALSE(d->IsClosing());
    Answer(false);
    EXPECT_EQ(d, D::GetOpen()) << "No keeps the dialog";
    LongPress(Button(d, "mixerbutton"));
    Pump();
    Answer(true);
    // The open dialog is asked for through the class, because d may no longer exist after a Yes.
    EXPECT_EQ(nullptr, D::GetOpen()) << "Yes closes the dialog";
    EXPECT_EQ(1, g.menus) << "its close opens the menu";
    EXPECT_EQ(1, g.closedMenus) << "which the answer closes";
    EXPECT_EQ(app, VisualiserParent()) << "the new mix shows the visualiser";
}

TEST_F(VisualSettingsDialogTest, ThePostButtonSharesByMailOnlyWhenMailIsThere)
{
    for (bool mail : {true, false})
    {
        g = Record();
        // Set before the dialog opens, so the mail check gives the same answer whenever the dialog
        // asks for it.
        g.mail = mail;
        D* d = Open();
        ASSERT_NE(nullptr, d);
        KxGadget_Button* post = Button(d, "postbutton");
        ASSERT_NE(nullptr, post);
        LongPress(post);
        EXPECT_EQ(mail ? 1 : 0, g.mails) << "a long press shares by mail (mode 2)";
        if (!mail)
        {
            // Without mail the press is a short one: the short message (mode 0).
            post->PerformClick();
            EXPECT_EQ(0, g.mails);
            EXPECT_NE(std::string::npos, std::string(app->GetLastAlertHeading().GetText()).find("copied to clipboard"));
        }
        EXPECT_FALSE(d->IsClosing());
        // However many alerts the sharing has brought up, the loop below answers them all, so that
        // the close meets the dialog on top.
        Pump();
        while (TopName() == "KxDialog_Alert") Answer(true);
        d->CloseWithAction(D::kBackToMixer);
        Pump();
    }
}

TEST_F(VisualSettingsDialogTest, BoxesAndRadiosWriteCurrentAndDefault)
{
    // Written before the dialog opens, as its boxes take their state from the settings then. All
    // start ticked, and index 1 at 0 selects the words radio.
    for (int i = 0; i < 7; ++i) Current().values[i] = Defaults().values[i] = 1;
    Current().values[1] = Defaults().values[1] = 0;
    D* d = Open();
    ASSERT_NE(nullptr, d);
    const struct
    {
        const char* box;
        // Index 1 is left out of the table because two radios share it. They are tested below.
        int32_t index;
    } boxes[] = {{"brevlinwordswithyourwordscheckbox", 0}, {"showlyriccheckbox", 2},
                 {"generatewordswhenshowingmessagecheckbox", 3}, {"randomisemessage", 4},
                 {"musicevents", 5}, {"tapevents", 6}};
    for (const auto& b : boxes)
    {
        KxGadget_Toggle* box = Box(d, b.box);
        ASSERT_NE(nullptr, box) << b.box;
        EXPECT_TRUE(box->IsChecked()) << b.box;
        box->Toggle();
        EXPECT_EQ(0, Current().values[b.index]) << b.box;
        EXPECT_EQ(0, Defaults().values[b.index]) << b.box;
        box->Toggle();
        EXPECT_EQ(1, Current().values[b.index]) << b.box;
    }
    // The two radios are one setting: 1 for the message, 0 for the words. Turning one on has to
    // clear the other by itself.
    KxGadget_Toggle* message = Box(d, "messageradio");
    KxGadget_Toggle* words = Box(d, "wordsradio");
    ASSERT_TRUE(message && words);
    EXPECT_TRUE(words->IsChecked());
    message->Toggle();
    EXPECT_EQ(1, Current().values[1]);
    EXPECT_EQ(1, Defaults().values[1]);
    EXPECT_FALSE(words->IsChecked());
    words->Toggle();
    EXPECT_EQ(0, Current().values[1]);
    EXPECT_EQ(0, Defaults().values[1]);
    EXPECT_FALSE(message->IsChecked());

    KxGadget_Toggle* tap = Box(d, "tapautoplaycheckbox");
    ASSERT_NE(nullptr, tap);
    EXPECT_TRUE(tap->IsVisible()) << "the default mix has a tap track";
    EXPECT_EQ(TapMode() == 0, tap->IsChecked());
    // Starts from a cleared box whatever mode the mix came with. The first toggle then ticks it
    // and gives 0, the second clears it and gives 9.
    tap->SetChecked(false);
    tap->Toggle();
    EXPECT_EQ(0, TapMode());
    tap->Toggle();
    EXPECT_EQ(9, TapMode());
}

// The refused round comes first. Defaults are reset in each round, so the names "Vortex" and
// "Rain" in it are those of a fresh settings object.
TEST_F(VisualSettingsDialogTest, SaveAsDefaultsCopiesOnOkOnly)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    for (bool ok : {false, true})
    {
        Current().visualiser.Assign("Wave");
        Current().particles.Assign("None");
        // Gives 0, 1, 0, 1, 0, 1, 0, so a copy that shifts the values by one place or skips some
        // of them shows up.
        for (int i = 0; i < 7; ++i) Current().values[i] = i % 2;
        Defaults() = BrevlinVisualSettings();
        d->OnButton(d->Find("saveasdefaultsbutton"), 0);
        Pump();
        Answer(ok);
        EXPECT_STREQ(ok ? "Wave" : "Vortex", Defaults().visualiser.GetText());
        EXPECT_STREQ(ok ? "None" : "Rain", Defaults().particles.GetText());
        for (int i = 0; i < 7; ++i) EXPECT_EQ(ok ? i % 2 : BrevlinVisualSettings().values[i], Defaults().values[i]) << i;
        EXPECT_EQ("BrevlinVisualSettingsDialog", TopName());
    }
}

TEST_F(VisualSettingsDialogTest, CancelRestoresTheSnapshotButKeepsDefaults)
{
    // These values are the ones to come back, so they must be in place before the dialog opens and
    // takes its snapshot.
    Current().visualiser.Assign("Wave");
    Current().particles.Assign("Rain");
    for (int i = 0; i < 7; ++i) Current().values[i] = 1;
    Current().values[1] = 0;
    Current().custom.Assign("kept words");
    // Mode 0 ticks the box, so the toggle further down moves to 9 and there is a change to undo.
    app->GetMixerState().playMode[VosAppBrevlin::kTapTrack].store(0);
    D* d = Open();
    ASSERT_NE(nullptr, d);
    Choose(d, d->GetVisualiserList(), "Shades");
    Choose(d, d->GetShapeList(), "None");
    Box(d, "musicevents")->Toggle();
    Box(d, "messageradio")->Toggle();
    Box(d, "tapautoplaycheckbox")->Toggle();
    d->GetTextArea()->SetText("other words");
    EXPECT_EQ(9, TapMode());
    d->OnButton(d->Find("cancelbutton"), 0);
    EXPECT_TRUE(d->IsClosing());
    EXPECT_STREQ("Wave", Current().visualiser.GetText());
    EXPECT_STREQ("Rain", Current().particles.GetText());
    EXPECT_EQ(1, Current().values[5]);
    EXPECT_EQ(0, Current().values[1]);
    EXPECT_EQ(0, TapMode());
    EXPECT_STREQ("kept words", Current().custom.GetText());
    // The gadgets wrote the defaults at the moment of each choice, and cancelling undoes only the
    // mix's own settings. So the defaults still hold the choices made in between.
    EXPECT_STREQ("Shades", Defaults().visualiser.GetText());
    EXPECT_STREQ("None", Defaults().particles.GetText());
    EXPECT_EQ(0, Defaults().values[5]);
    EXPECT_EQ(1, Defaults().values[1]);
    EXPECT_EQ(app, VisualiserParent());
    // "Wave" runs under the plain base name, unlike "Vortex", whose name has a suffix.
    EXPECT_STREQ("KxVisualiser", app->GetVisualiser()->GetName()) << "Wave";
    Pump();
}

TEST_F(VisualSettingsDialogTest, AFullSizeChildPausesThePreview)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(d->GetPanel(), VisualiserParent());
    KxWidget* focus = surface->GetFocus();
    KxWidget* small = KxWidget::Create(surface);
    // One pixel short of the dialog's width is not covering. The second child has exactly the
    // dialog's size, which is enough.
    small->SetSize(d->GetWidth() - 1, d->GetHeight());
    d->AddChild(small, 0);
    EXPECT_EQ(d->GetPanel(), VisualiserParent()) << "a smaller child changes nothing";
    d->RemoveChild(small);
    // The dialog lets go of the child first. Then the reference that the test got from Create is
    // dropped.
    small->Release();
    KxWidget* cover = KxWidget::Create(surface);
    cover->SetSize(d->GetWidth(), d->GetHeight());
    d->AddChild(cover, 0);
    EXPECT_EQ(1, d->GetCoveringCount());
    // The preview is removed while covered and built again once the covering count is back to 0.
    EXPECT_EQ(nullptr, app->GetVisualiser());
    EXPECT_EQ(focus, surface->GetFocus()) << "the focus stays";
    d->RemoveChild(cover);
    cover->Release();
    EXPECT_EQ(0, d->GetCoveringCount());
    EXPECT_EQ(d->GetPanel(), VisualiserParent());
    EXPECT_TRUE(d->Find("stopbutton")->IsVisible());
}

TEST_F(VisualSettingsDialogTest, TheTickRepostsOnlyWhileAVisualiserRuns)
{
    // Set before the dialog opens, so that its first tick is already timed by the test's clock.
    surface->SetTickSource(&Tick, nullptr);
    D* d = Open();
    ASSERT_NE(nullptr, d);
    uint64_t due = 0;
    ASSERT_EQ(1, surface->CountTimedMessages(d, D::kTickMessage, &due));
    // With the clock at 1000 the tick is due at 1050. Moving on by 51 to 1051 just passes that,
    // and the next one is due at 1101.
    EXPECT_EQ(g.tick + 50u, due);
    g.tick += 51;
    surface->ProcessEvents();
    ASSERT_EQ(1, surface->CountTimedMessages(d, D::kTickMessage, &due)) << "re-posted, once";
    EXPECT_EQ(g.tick + 50u, due);
    // The tick already queued is not withdrawn by this check. It comes due at 1101, is delivered
    // at 1102, and must then not be posted again.
    Choose(d, d->GetVisualiserList(), "None");
    g.tick += 51;
    surface->ProcessEvents();
    EXPECT_EQ(0, surface->CountTimedMessages(d, D::kTickMessage)) << "no visualiser, no tick";
    Choose(d, d->GetVisualiserList(), "Wave");
    // Exactly one, so a restarted preview brings the tick back without doubling it.
    EXPECT_EQ(1, surface->CountTimedMessages(d, D::kTickMessage));
    // A closed dialog gets no tick.
    d->CloseWithAction(D::kBackToMixer);
    g.tick += 51;
    surface->ProcessEvents();
    EXPECT_EQ(0, surface->CountTimedMessages(d, D::kTickMessage));
    // The clock goes back before the fixture ends, so the rest of the run no longer depends on a
    // time that stands still.
    surface->SetTickSource(nullptr, nullptr);
}

TEST_F(VisualSettingsDialogTest, AQuitWithTheDialogOpenStoresTheWords)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    d->GetTextArea()->SetText("words at quit");
    Stop();
    // After Stop the dialog has gone with the mixer, so d must not be touched any more.
    EXPECT_EQ(nullptr, D::GetOpen());
    // The words reached the mix before the mixer wrote its autosave.
    const juce::Array<juce::File> saved =
        juce::File(juce::String(home.Path())).findChildFiles(juce::File::findFiles, true, "*.autosave");
    ASSERT_EQ(1, saved.size());
    // The bytes are taken into memory before Start, so nothing the new mixer does with its
    // autosave file can change what is checked.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(saved[0].loadFileAsData(bytes));
    Start();
    ASSERT_NE(nullptr, app);
    ASSERT_TRUE(VosAppBrevlin::OpenMixFileOrBuffer(app, "autosave.brevlin", static_cast<const uint8_t*>(bytes.getData()),
                                                   static_cast<int32_t>(bytes.getSize())));
    EXPECT_STREQ("words at quit", Current().custom.GetText());
}
}  // namespace visual_settings_dialog_test
