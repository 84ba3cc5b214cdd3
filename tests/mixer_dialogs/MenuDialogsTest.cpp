// The main menu, the settings and the quick-help dialogs over a whole mixer
// (built-in layouts, no display): formats offered and applied, the full-names
// option, the menu's Escape, volume and new-mix ends, the help page through
// the mixer's own opener, and a mixer that goes with every dialog open.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mixer/app/IBrevlinHelpViewer.h"
#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"
#include "mixer_dialogs/help/BrevlinDialogHelp.h"
#include "mixer_dialogs/menu/BrevlinDialogSettings.h"
#include "mixer_dialogs/menu/BrevlinMenuDialog.h"
#include "synth/VosSynthSetUp.h"
#include "toolkit/media/ListList.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/gadgets/KxSliderOperations.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace menu_dialogs_test
{
// The fake adaptor decodes only its own image texts: the slider's knobs,
// which a slider cannot go without, come from one such file.
class KnobAdaptor : public FakeAdaptor
{
public:
    // Any path with "knob" in it is replaced by the one prepared file; all others go to the base
    // class as they are.
    KxImage* LoadImageFile(const char* path) override
    {
        return FakeAdaptor::LoadImageFile(std::strstr(path, "knob") ? knob.c_str() : path);
    }
    // Must name an existing image text before a layout with a slider is loaded, so DialogWorld
    // fills it in before it initialises the adaptor.
    std::string knob;
};

// A mixer world (as MixerWorld) on that adaptor.
class DialogWorld
{
public:
    DialogWorld()
    {
        // The variables are set before either context is built, so whatever looks up the home,
        // documents or config folder finds the temporary one and not the user's own.
        m_env.Set("HOME", home.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", home.MakeFolder("Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", home.MakeFolder("config").c_str());
        m_env.Set("GEMVANE_AUDIO", "offline");
        m_env.Set("GEMVANE_AUDIO_CAPTURE", nullptr);
        // LC_ALL and LC_MESSAGES take precedence over LANG, so both are set to null for the LANG
        // value below to count. The tests compare English texts.
        m_env.Set("LC_ALL", nullptr);
        m_env.Set("LC_MESSAGES", nullptr);
        m_env.Set("LANG", "en_GB.UTF-8");
        context = std::make_unique<KxContext>("Brevlin", false);
        sound = std::make_unique<VosContext>();
        sound->Init(context.get());
        adaptor = new KnobAdaptor();
        adaptor->knob = home / "knob.txt";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before anything loads it.
        std::ofstream(adaptor->knob) << "4 4";
        adaptor->Init(context.get(), (home / "Documents").c_str(), "/");
        surface = std::make_unique<RecordingSurface>(640, 920);
        surface->Init(adaptor);
    }
    // The order matters: the surface was initialised with the adaptor and goes before it, and the
    // context, which both the sound and the adaptor were given, goes last. Without the explicit
    // resets the adaptor would be released while the surface still existed.
    ~DialogWorld()
    {
        surface.reset();
        sound.reset();
        adaptor->Release();
        context.reset();
    }

    // Declared first and so destroyed last, after every other member.
    TempFolder home;
    std::unique_ptr<KxContext> context;
    std::unique_ptr<VosContext> sound;
    // Not owned by a smart pointer: the destructor gives it back with Release.
    KnobAdaptor* adaptor = nullptr;
    std::unique_ptr<RecordingSurface> surface;

private:
    // The destructor's body has already taken down the surface, the sound, the adaptor and the
    // context when this member is destroyed, so they live entirely under these settings.
    ScopedEnv m_env;
};

class MenuDialogsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        VosSynthSetUp();
        KxToolkitSetUp(world.context.get(), nullptr);
        BrevlinMixerDialogsSetUp();
        // The hook belongs to the class and not to one mixer, so it would outlast this test if
        // TearDown did not set it back to null.
        VosAppBrevlin::SetSleepHook([](int32_t) {});
        app = new VosAppBrevlin(world.surface.get());
        // A failure here leaves SetUp at once, but GoogleTest still runs TearDown, which deletes
        // the mixer.
        ASSERT_TRUE(app->Init(world.sound.get()));
        // In the tree, so that posted and timed events reach the mixer and its dialogs.
        world.surface->SetRoot(app, 640, 920);
    }
    // The mixer leaves the surface before it is deleted, so the surface is not left with a pointer
    // to a dead root. A test may have deleted the mixer itself, provided it set app to null.
    void TearDown() override
    {
        world.surface->SetRoot(nullptr, 0, 0);
        delete app;
        VosAppBrevlin::SetSleepHook(nullptr);
    }
    BrevlinMixerState& S() { return app->GetMixerState(); }
    // Runs what is queued, timed events included (the surface's clock moved on a second).
    void RunQueued()
    {
        world.surface->AdvanceTick(1000);
        world.surface->ProcessEvents();
    }
    std::vector<std::string> Items(KxGadget_List* list)
    {
        std::vector<std::string> items;
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            items.emplace_back(list->GetItemText(i));
        return items;
    }
    // Looks only at the mixer's direct children, and a hidden dialog counts as not found. The cast
    // is unchecked, so the type must be the one that belongs to the name.
    template <class Dialog>
    Dialog* Find(const char* name)
    {
        for (KxWidget* child : app->GetChildren())
            if (std::strcmp(child->GetName(), name) == 0 && child->IsVisible())
                return static_cast<Dialog*>(child);
        return nullptr;
    }

    // Outlives the mixer: it is built before SetUp runs and destroyed after TearDown.
    DialogWorld world;
    VosAppBrevlin* app = nullptr;
};

TEST_F(MenuDialogsTest, ASmallDeviceIsOfferedOnlyTheFormatsItCanPlay)
{
    S().deviceRate = 22050;
    S().deviceChannels = 1;
    S().outputRate = 44100;
    S().outputChannels = 2;
    BrevlinDialogSettings* dialog = BrevlinDialogSettings::Show(app);
    ASSERT_NE(nullptr, dialog);
    KxGadget_List* list = dialog->GetFormatList();
    EXPECT_EQ((std::vector<std::string>{"22050 Hz mono", "16000 Hz mono"}), Items(list));
    EXPECT_EQ(-1, list->GetSelectedIndex()) << "the current format is not offered";
    EXPECT_EQ(44100, S().outputRate) << "nothing changes until a format is chosen";
    EXPECT_FALSE(dialog->FindGadget("networkaudiocheckbox")->IsVisible());
    EXPECT_FALSE(dialog->FindGadget("cancelbutton")->IsVisible());

    // Index 1 is "16000 Hz mono". The notification is sent by hand after the selection, since the
    // handler is to apply the selected row.
    list->SetSelectedIndex(1);
    dialog->OnListNotify(list, 0, 32050);
    EXPECT_EQ(16000, S().outputRate);
    EXPECT_EQ(1, S().outputChannels);
    // The same choice again still rebuilds the path.
    S().outputRate = 8000;
    // The rate was just moved to 8000 behind the dialog's back. If a repeated choice were skipped,
    // it would still be 8000 here.
    dialog->OnListNotify(list, 0, 32050);
    EXPECT_EQ(16000, S().outputRate);
}

TEST_F(MenuDialogsTest, TheCurrentFormatIsSelectedAndFullNamesFollowTheBox)
{
    S().deviceRate = 48000;
    S().deviceChannels = 2;
    S().outputRate = 32000;
    S().outputChannels = 1;
    // Set before the dialog is shown, because the box is expected to be ticked on opening without
    // being touched.
    app->GetOptions().fullName = 1;
    BrevlinDialogSettings* dialog = BrevlinDialogSettings::Show(app);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(8, dialog->GetFormatList()->GetCount());
    EXPECT_STREQ("32000 Hz mono", dialog->GetFormatList()->GetSelectedText());
    KxGadget_Toggle* box = dialog->GetFullNamesBox();
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->IsChecked());
    std::vector<int32_t> seen;
    // The option starts at 1, so three toggles give 0, 1, 0. Reading it after each one shows that
    // the change is applied at once.
    for (int i = 0; i < 3; ++i)
    {
        box->Toggle();
        seen.push_back(app->GetOptions().fullName);
    }
    EXPECT_EQ((std::vector<int32_t>{0, 1, 0}), seen);
    // OnKey takes a pointer, and the event is static so that it still exists after the lambda has
    // returned.
    dialog->OnKey([] {
        static KxKeyEvent escape;
        escape.code = KX_KEY_ESCAPE;
        return &escape;
    }());
    RunQueued();
    EXPECT_EQ(nullptr, Find<BrevlinDialogSettings>("BrevlinDialogSettings"));
}

TEST_F(MenuDialogsTest, EscapeShowsAKnownVisualiserOrLeavesTheMenuUnderTheChooser)
{
    // "Vortex" is a name the mixer knows and "Nowhere" is not; that difference alone decides what
    // Escape does below.
    app->GetVisualSettings().visualiser.Assign("Vortex");
    ASSERT_TRUE(app->GetDialogOpeners().mainMenu(app));
    ASSERT_NE(nullptr, BrevlinMenuDialog::GetOpen());
    KxKeyEvent escape;
    escape.code = KX_KEY_ESCAPE;
    BrevlinMenuDialog::GetOpen()->OnKey(&escape);
    EXPECT_EQ(nullptr, BrevlinMenuDialog::GetOpen());
    EXPECT_TRUE(S().playing) << "the visualiser starts the mix";
    // Back to a stopped mix with the queue empty, so that the check for no playback in the second
    // half means something.
    app->StopPlayback(true);
    RunQueued();

    app->GetVisualSettings().visualiser.Assign("Nowhere");
    ASSERT_TRUE(app->GetDialogOpeners().mainMenu(app));
    BrevlinMenuDialog* menu = BrevlinMenuDialog::GetOpen();
    menu->OnKey(&escape);
    EXPECT_EQ(menu, BrevlinMenuDialog::GetOpen()) << "the chooser opens over the menu";
    EXPECT_FALSE(menu->IsClosing());
    EXPECT_FALSE(S().playing);

    // The Cancel soft key acts as Escape.
    app->GetVisualSettings().visualiser.Assign("Vortex");
    KxKeyEvent cancel;
    cancel.code = KX_KEY_SOFTKEY_CANCEL;
    // The key goes straight to the menu, which is still open from the step before. The visualiser
    // is a known one again, so this time the menu closes and the mix starts.
    menu->OnKey(&cancel);
    EXPECT_EQ(nullptr, BrevlinMenuDialog::GetOpen());
    EXPECT_TRUE(S().playing);
}

TEST_F(MenuDialogsTest, TheVolumeReachesTheMixerExactlyAndPlayAndStopSwap)
{
    app->SetMasterVolume(64);
    ASSERT_TRUE(BrevlinMenuDialog::Show(app));
    BrevlinMenuDialog* menu = BrevlinMenuDialog::GetOpen();
    auto* volume = static_cast<KxGadget_Slider_Base*>(menu->FindSlider("volume"));
    ASSERT_NE(nullptr, volume);
    EXPECT_EQ(64, SliderGetPosition(volume));
    // The two ends of the range, where a rounding or scaling error between slider and mixer would
    // show.
    for (int32_t value : {0, 127})
    {
        menu->OnSliderChanged(volume, 0, value);
        EXPECT_EQ(value, S().masterVolume);
    }
    for (const char* hidden : {"appsbutton", "appstext", "exitbutton", "exittext", "tidybutton", "tidytext"})
        EXPECT_FALSE(menu->FindGadget(hidden)->IsVisible()) << hidden;
    EXPECT_TRUE(menu->FindGadget("playbutton")->IsVisible());
    EXPECT_FALSE(menu->FindGadget("stopbutton")->IsVisible());
    ASSERT_NE(nullptr, menu->FindButton("playbutton"));
    menu->OnButton(menu->FindButton("playbutton"), 0);
    EXPECT_TRUE(S().playing);
    // The buttons swap within the OnButton call itself; no queued events are run in between.
    EXPECT_TRUE(menu->FindGadget("stopbutton")->IsVisible());
    menu->OnButton(menu->FindButton("stopbutton"), 0);
    EXPECT_FALSE(S().playing);
    EXPECT_TRUE(menu->FindGadget("playbutton")->IsVisible());
    menu->OnButton(menu->FindButton("mixerbutton"), 0);
    EXPECT_EQ(nullptr, BrevlinMenuDialog::GetOpen());
}

TEST_F(MenuDialogsTest, ButtonsWithoutTheirDialogAreDisabled)
{
    // The openers are shared by all mixers, so the test keeps a copy and puts it back at the end.
    const BrevlinDialogOpeners saved = VosAppBrevlin::GetDialogOpeners();
    for (const bool registered : {false, true})
    {
        // Each pass starts from the saved set, so only the two openers under test differ. The help
        // button must stay enabled in both passes.
        BrevlinDialogOpeners openers = saved;
        // "+" makes each lambda a function pointer, the type both compilers give "? :" with nullptr.
        openers.newMix = registered ? +[](VosAppBrevlin*, BrevlinNewRandomizeValues*, BrevlinPak**) { return true; }
                                    : nullptr;
        openers.visualSettings = registered ? +[](VosAppBrevlin*) { return true; } : nullptr;
        VosAppBrevlin::SetDialogOpeners(openers);
        ASSERT_TRUE(BrevlinMenuDialog::Show(app));
        BrevlinMenuDialog* menu = BrevlinMenuDialog::GetOpen();
        for (const char* name : {"newbutton", "vizsettingsbutton"})
            EXPECT_EQ(registered, menu->FindButton(name)->IsEnabled()) << name;
        EXPECT_TRUE(menu->FindButton("helpbutton")->IsEnabled());
        // Closes this pass's menu and runs the queue, so the next pass opens a new menu that sees
        // the other openers.
        BrevlinMenuDialog::CloseGlobal();
        RunQueued();
    }
    VosAppBrevlin::SetDialogOpeners(saved);
}

TEST_F(MenuDialogsTest, ANewEmptyOrRandomMixClosesTheMenuAndPlaysAMixFromATemplateDoesNot)
{
    ASSERT_GT(app->GetPakList().Count(), 0);
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    const BrevlinDialogOpeners saved = openers;
    // Shows no dialog: it hands over the first pak and reports success, and the test then supplies
    // the result itself through OnNewMixDialogResult. That is why the pak list must not be empty.
    openers.newMix = [](VosAppBrevlin* a, BrevlinNewRandomizeValues*, BrevlinPak** pending) {
        *pending = a->GetPakList().At(0);
        return true;
    };
    VosAppBrevlin::SetDialogOpeners(openers);
    for (int32_t result : {1, 2, 3})
    {
        // Results 1 and 2 leave the mix playing, so without this stop the next pass would begin
        // with playback already on.
        app->StopPlayback(true);
        ASSERT_TRUE(BrevlinMenuDialog::Show(app));
        BrevlinMenuDialog* menu = BrevlinMenuDialog::GetOpen();
        menu->OnButton(menu->FindButton("newbutton"), 0);
        app->OnNewMixDialogResult(result);
        // Results 1 and 2 take effect only when the queued event runs. Result 3 is held only to
        // its final state: menu closed, nothing playing.
        if (result != 3)
        {
            EXPECT_EQ(menu, BrevlinMenuDialog::GetOpen()) << result << ": nothing before the event";
            EXPECT_FALSE(S().playing) << result;
        }
        RunQueued();
        EXPECT_EQ(nullptr, BrevlinMenuDialog::GetOpen()) << result;
        EXPECT_EQ(result != 3, S().playing) << result;
        app->EndGridMode();
    }
    VosAppBrevlin::SetDialogOpeners(saved);
}

TEST_F(MenuDialogsTest, QuickHelpShowsTheMixerPageAndFollowsItsLinks)
{
    // Set before the help is opened, as the page's conditions come from these two: no touch screen
    // gives "nottouchable", a keyboard gives "keyboard".
    S().touchScreen = false;
    S().keyboard = true;
    IBrevlinHelpViewer* pending = app->OpenHelp();
    ASSERT_NE(nullptr, pending);
    pending->Show();
    auto* help = Find<BrevlinDialogHelp>("BrevlinDialogHelp");
    ASSERT_NE(nullptr, help);
    EXPECT_EQ(help->GetViewer(), BrevlinDialogHelp::GetOpenViewer());
    EXPECT_EQ("nottouchable;keyboard", help->GetViewer()->GetExtraConditions());
    EXPECT_EQ("mode_mixer", help->GetViewer()->GetModeWord());
    EXPECT_STREQ("Brevlin Help", help->FindText("titletext")->GetText());
    EXPECT_FALSE(help->FindGadget("messagetext")->IsVisible());
    ListList* model = help->GetListModel();
    ASSERT_GT(model->GetCount(), 3);
    EXPECT_STREQ("<b>Brevlin mixer", model->GetItem(0));
    int32_t grid = -1;
    // GetItem answers null past the last row, which ends the loop. The index stays -1 if the link
    // is missing, and the assertion below stops the test before it is used.
    for (int32_t i = 0; model->GetItem(i); ++i)
        if (std::strcmp(model->GetItem(i), "<a href=\"help:grid\">The grid") == 0)
            grid = i;
    ASSERT_GE(grid, 0);
    model->Select(grid, false);
    help->OnListNotify(model->GetListGadget(), 0, 32050);
    // The same model now holds the linked page, so its heading has replaced "<b>Brevlin mixer" in
    // row 0.
    EXPECT_STREQ("<b>The grid", model->GetItem(0));
    help->CloseDialog();
    RunQueued();
    EXPECT_EQ(nullptr, BrevlinDialogHelp::GetOpenViewer());
}

// The mixer goes with the menu, the settings and the help open: every
// process-wide reference is cleared (the sanitizer build checks the rest).
TEST_F(MenuDialogsTest, AMixerThatGoesWithItsDialogsOpenLeavesNothingBehind)
{
    ASSERT_TRUE(BrevlinMenuDialog::Show(app));
    ASSERT_NE(nullptr, BrevlinDialogSettings::Show(app));
    IBrevlinHelpViewer* pending = app->OpenHelp();
    ASSERT_NE(nullptr, pending);
    pending->Show();
    ASSERT_NE(nullptr, BrevlinDialogHelp::GetOpenViewer());
    world.surface->SetRoot(nullptr, 0, 0);
    delete app;
    // Keeps TearDown from deleting the mixer a second time; deleting null does nothing.
    app = nullptr;
    EXPECT_EQ(nullptr, BrevlinMenuDialog::GetOpen());
    EXPECT_EQ(nullptr, BrevlinDialogHelp::GetOpenViewer());
    // Runs what is still queued after the mixer has gone, so an event left behind for a deleted
    // dialog would be reached here, where the sanitizer can see it.
    world.surface->ProcessEvents();
}
}  // namespace menu_dialogs_test

namespace menu_dialogs_test
{
// The hint line's, the settings' and the menu's texts as the mixer reads them.
TEST_F(MenuDialogsTest, TheHintAndFormatTextsAreInTheCatalogue)
{
    // Written with two no-break spaces each side; the catalogue reads them as spaces.
    const std::string nbsp = "  ";
    // Number 49 is the same format that the hint tests feed in by hand, so a change in the
    // catalogue shows up here and not there.
    const std::pair<int32_t, std::string> texts[] = {
        {49, "%0d:%02d %dk"},   {50, "Making Recording"}, {51, "Saving Recording"},  {52, "Saving Mix"},
        {59, "Track Options"},  {61, "Select FX"},        {70, "Delete Mix"},        {71, "Choose Mix"},
        {79, "Select Tool"},    {101, nbsp + "Empty" + nbsp}, {107, nbsp + "Clear Cell" + nbsp},
        {108, nbsp + "Skip Cell" + nbsp}, {109, nbsp + "Silent Cell" + nbsp}, {122, nbsp + "Global FX" + nbsp},
        {126, nbsp + "Track FX" + nbsp},  {111, "Stop"}, {112, "Play"}, {120, "Equaliser"},
        {133, "Soloed"},        {146, "Volume"},          {147, "Pak Tempo/Root"},   {379, "mono"},
        {380, "stereo"},        {419, "%d Hz %s"},        {1123, "Track Pan"},       {1305, "Track Volumes"},
    };
    for (const auto& [number, text] : texts)
        EXPECT_EQ(text, app->GetMessageText(number)) << number;
}
}  // namespace menu_dialogs_test

namespace menu_dialogs_test
{
// Global because the launcher is a plain function pointer and cannot carry a list of its own. Each
// address is copied into a string.
std::vector<std::string> g_urls;
void RecordUrl(KxContext*, const char* address) { g_urls.push_back(address); }

// "Please Rate!" hands command 11 to the mixer (its own link is off); the
// link buttons open their https pages themselves.
TEST_F(MenuDialogsTest, TheReviewButtonGoesThroughTheMixerAndTheLinksOpenTheirPages)
{
    g_urls.clear();
    // The mixer and the buttons have separate launchers. Both record into one list, so it shows
    // every opened page in order, whichever way it came.
    VosAppBrevlin::SetLaunchers(&RecordUrl, nullptr);
    KxGadget_Button::SetUrlLauncher(&RecordUrl);
    ASSERT_TRUE(BrevlinMenuDialog::Show(app));
    BrevlinMenuDialog* menu = BrevlinMenuDialog::GetOpen();
    menu->FindButton("reviewbutton")->Press();
    // Exactly one address: a second would mean that the button had opened its own link as well.
    // The assertion also guards the access to g_urls[0].
    ASSERT_EQ(1u, g_urls.size());
    EXPECT_EQ(app->GetMessageText(1334), g_urls[0]);
    for (const char* link : {"forumlink", "toolslink", "infobutton"})
        menu->FindButton(link)->Press();
    EXPECT_EQ((std::vector<std::string>{app->GetMessageText(1334), "https://brevlin.org/forum/support",
                                        "https://brevlin.org/tools", "https://brevlin.org/about"}),
              g_urls);
    EXPECT_EQ(menu, BrevlinMenuDialog::GetOpen()) << "the menu stays";
    // Both launchers are set on the classes, so they are cleared here to keep later tests from
    // recording into the list.
    KxGadget_Button::SetUrlLauncher(nullptr);
    VosAppBrevlin::SetLaunchers(nullptr, nullptr);
}
}  // namespace menu_dialogs_test
