// The mixer's input on its built screen (640 x 920 skin: row 0 buttons,
// tracks in rows 1-12 with level, mute/solo, four content cells, rule and FX
// columns, row 13 the lock row) driven by pointer events, keys and gadget
// presses on the test clock: the long press, the level slider by channel
// count, the selection's wrap, the clipboard, the magic areas, activation by
// kind, clearing and the video page through the platform launcher.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "platform/KxTickHook.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/MixerTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace
{
uint32_t g_inputNow = 0;
uint32_t InputTestClock()
{
    return g_inputNow;
}
void InputNoSleep(int32_t) {}

int g_contentDialogs = 0;
bool InputFakeContentDialog(VosAppBrevlin*, const BrevlinCellContentRequest&)
{
    ++g_contentDialogs;
    return true;
}
int g_fxDialogs = 0;
bool InputFakeFxDialog(VosAppBrevlin*, const char*, bool)
{
    ++g_fxDialogs;
    return true;
}
int g_mixSettings = 0;
bool InputFakeMixSettings(VosAppBrevlin*)
{
    ++g_mixSettings;
    return true;
}
int g_mainMenus = 0;
bool InputFakeMainMenu(VosAppBrevlin*)
{
    ++g_mainMenus;
    return true;
}

// The mixer with its level slider counted (the pop-up needs the skin's
// knob pictures, which this world has not).
class SliderCountingMixer : public VosAppBrevlin
{
public:
    using VosAppBrevlin::VosAppBrevlin;
    void OpenTrackLevelSlider() override { ++sliders; }
    int sliders = 0;
};

const char kInputLoop[] = "quenvar/brevlin/paks/KX_DedizIvori1/Ivory steps.mid";
const char kInputFx[] = "<fxm><unit t=\"c/Delay\"/></fxm>";

class MixerInputTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Close to the wrap of the 32-bit clock, so that the long press crosses it.
        g_inputNow = 0xFFFFFE00u;
        KxSetTickCountSource(&InputTestClock);
        VosAppBrevlin::SetSleepHook(&InputNoSleep);
        BrevlinDialogOpeners openers;
        openers.cellContent = &InputFakeContentDialog;
        openers.cellFx = &InputFakeFxDialog;
        openers.mixSettings = &InputFakeMixSettings;
        openers.mainMenu = &InputFakeMainMenu;
        VosAppBrevlin::SetDialogOpeners(openers);
        g_contentDialogs = g_fxDialogs = g_mixSettings = g_mainMenus = 0;
        app = new SliderCountingMixer(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
        // The surface's root, as in a window: gadgets reach the living mixer.
        world.surface->SetRoot(app, 640, 920);
        app->EndSplash();
    }
    void TearDown() override
    {
        world.surface->SetRoot(nullptr, 0, 0);
        delete app;
        VosAppBrevlin::SetDialogOpeners(BrevlinDialogOpeners());
        VosAppBrevlin::SetSleepHook(nullptr);
        KxSetTickCountSource(nullptr);
    }
    BrevlinMixerState& S() { return app->GetMixerState(); }
    void Press(int32_t column, int32_t row, bool modifier = false)
    {
        const mm_cellinfo* cell = app->GetCellInfo(column, row);
        ASSERT_NE(nullptr, cell);
        PressAt(cell->x + cell->w / 2, cell->y + cell->h / 2, modifier);
    }
    void PressAt(int32_t x, int32_t y, bool modifier = false)
    {
        KxMouseEvent event;
        event.kind = KxMouseEvent::kDown;
        event.x = event.localX = x;
        event.y = event.localY = y;
        event.isPopupClick = modifier ? 1 : 0;
        EXPECT_TRUE(app->OnMouseDown(&event));
    }
    void Release()
    {
        KxMouseEvent event;
        event.kind = KxMouseEvent::kUp;
        app->OnMouseUp(&event);
    }
    // Ticks 20 ms apart for ms.
    void Wait(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 20)
        {
            g_inputNow += 20;
            app->Tick();
        }
    }
    bool Key(int32_t code) { return PressKey(app, code); }
    size_t Sliders() const { return static_cast<size_t>(static_cast<SliderCountingMixer*>(app)->sliders); }

    MixerWorld world;
    VosAppBrevlin* app = nullptr;
};
}  // namespace

TEST_F(MixerInputTest, ATapOpensTheContentDialogAndAHoldTogglesTheCell)
{
    ASSERT_EQ(2, app->SetCellContentByName(2, 1, kInputLoop));
    // A quick tap: the dialog on release, the queue unchanged.
    Press(2, 1);
    EXPECT_TRUE(app->IsLongPressArmed());
    Wait(200);
    EXPECT_EQ(0, g_contentDialogs);
    Release();
    EXPECT_EQ(1, g_contentDialogs);
    EXPECT_EQ(-1, S().queuedCell[0].load());
    // A 500 ms hold toggles the cell; the release then does nothing.
    Press(2, 1);
    Wait(480);
    EXPECT_EQ(-1, S().queuedCell[0].load());
    Wait(40);
    EXPECT_EQ(0, S().queuedCell[0].load());
    EXPECT_FALSE(app->IsLongPressArmed());
    Release();
    EXPECT_EQ(1, g_contentDialogs);
    EXPECT_EQ(0, S().queuedCell[0].load());
    // With the modifier flag the dialog opens at once; so does an active tool's press apply it.
    Press(2, 1, true);
    EXPECT_FALSE(app->IsLongPressArmed());
    EXPECT_EQ(2, g_contentDialogs);
    // The next press disarms an armed one.
    Press(2, 1);
    Press(1, 1);
    EXPECT_FALSE(app->IsLongPressArmed());
}

// A busy program may handle a press and its release long after they
// happened: their own times tell a tap from a hold, and the mixer's tick
// leaves the decision to a release already waiting in the queue.
TEST_F(MixerInputTest, ATapAndAHoldAreToldByTheTimesOfTheirEventsHoweverLateTheyAreHandled)
{
    ASSERT_EQ(2, app->SetCellContentByName(2, 1, kInputLoop));
    const mm_cellinfo* cell = app->GetCellInfo(2, 1);
    ASSERT_NE(nullptr, cell);
    auto post = [&](int32_t kind, uint32_t time) {
        auto* event = new KxMouseEvent();
        event->kind = kind;
        event->x = cell->x + cell->w / 2;
        event->y = cell->y + cell->h / 2;
        event->time = time;
        world.surface->PostEvent(event);
    };
    // A 100 ms tap whose release waits in the queue while 800 ms of ticks run.
    const uint32_t tap = g_inputNow;
    post(KxMouseEvent::kDown, tap);
    world.surface->ProcessEvents();
    ASSERT_TRUE(app->IsLongPressArmed());
    post(KxMouseEvent::kUp, tap + 100);
    Wait(800);
    EXPECT_EQ(-1, S().queuedCell[0].load()) << "no hold while the release waits";
    world.surface->ProcessEvents();
    EXPECT_EQ(1, g_contentDialogs);
    EXPECT_EQ(-1, S().queuedCell[0].load());
    // A 600 ms hold handled in one go, press and release, with no tick between.
    const uint32_t hold = g_inputNow;
    post(KxMouseEvent::kDown, hold);
    post(KxMouseEvent::kUp, hold + 600);
    g_inputNow += 600;
    world.surface->ProcessEvents();
    EXPECT_EQ(1, g_contentDialogs);
    EXPECT_EQ(0, S().queuedCell[0].load());
    EXPECT_FALSE(app->IsLongPressArmed());
}

TEST_F(MixerInputTest, TheLevelSliderOpensAtOnceInMonoAndOnReleaseOrHoldInStereo)
{
    struct Case
    {
        int32_t channels;
        uint32_t holdMs;
        size_t atPress, beforeRelease;  // sliders opened
    };
    const Case cases[] = {{1, 100, 1, 1}, {2, 100, 0, 0}, {2, 520, 0, 1}};
    for (const Case& c : cases)
    {
        S().outputChannels = c.channels;
        const size_t before = Sliders();
        Press(0, 3);
        EXPECT_EQ(before + c.atPress, Sliders()) << c.channels << " " << c.holdMs;
        Wait(c.holdMs);
        EXPECT_EQ(before + c.beforeRelease, Sliders()) << c.channels << " " << c.holdMs;
        Release();
        EXPECT_EQ(before + 1, Sliders()) << c.channels << " " << c.holdMs;
    }
}

TEST_F(MixerInputTest, ArrowsWrapAtTheGridsEdges)
{
    const int32_t columns = S().skin->GetVisibleColumns();
    const int32_t rows = S().skin->GetRowCount();
    struct Case
    {
        int32_t column, row, key;
        int32_t toColumn, toRow;
    };
    const Case cases[] = {
        {0, 1, KX_KEY_LEFT, columns - 1, 1}, {columns - 1, 1, KX_KEY_RIGHT, 0, 1}, {3, 0, KX_KEY_UP, 3, rows - 1},
        {3, rows - 1, KX_KEY_DOWN, 3, 0},    {3, 0, '2', 3, rows - 1},             {2, 5, '6', 3, 5},
        {2, 5, KX_KEY_PAGEDOWN, 2, 6},
    };
    for (const Case& c : cases)
    {
        S().selX = c.column;
        S().selY = c.row;
        EXPECT_TRUE(Key(c.key));
        EXPECT_EQ(c.toColumn, S().selX) << c.column << "," << c.row << " key " << c.key;
        EXPECT_EQ(c.toRow, S().selY) << c.column << "," << c.row << " key " << c.key;
    }
    // A step of rows ends the level-bar mode.
    S().levelMode = 1;
    Key(KX_KEY_DOWN);
    EXPECT_EQ(0, S().levelMode);
}

TEST_F(MixerInputTest, PasteTakesAnEffectIntoTheMainEffectButNoContentIntoAnEffect)
{
    const int32_t fx = S().skin->GetFxColumn();
    app->GetCellInfo(fx, 3)->vars.content.Assign(kInputFx);
    app->SetCellContentByName(2, 1, kInputLoop);
    auto copyFrom = [&](int32_t column, int32_t row) {
        app->SelectCell(column, row);
        EXPECT_TRUE(Key(0x7FFF84F7));
    };
    auto pasteTo = [&](int32_t column, int32_t row) {
        app->SelectCell(column, row);
        EXPECT_TRUE(Key(0x7FFF84FD));
        return std::string(app->GetCellInfo(column, row)->vars.content.GetText());
    };
    // A track's effect onto the mix's effect cell (kinds 17 and 11).
    copyFrom(fx, 3);
    EXPECT_STREQ(kInputFx, app->GetClipboardPath().GetText());
    EXPECT_EQ(kInputFx, pasteTo(fx, 0));
    // Content onto an effect cell: refused; onto another content cell: taken.
    copyFrom(2, 1);
    EXPECT_EQ("", pasteTo(fx, 5));
    EXPECT_EQ(kInputFx, pasteTo(fx, 0));
    EXPECT_EQ(kInputLoop, pasteTo(3, 4));
    // A path that leaves the content folders never reaches a cell.
    app->GetCellInfo(4, 2)->vars.content.Assign("quenvar/../../etc/passwd");
    copyFrom(4, 2);
    EXPECT_EQ("", pasteTo(5, 2));
    // The forget command empties the clipboard.
    copyFrom(2, 1);
    EXPECT_TRUE(Key(0x7FFF84F8));
    EXPECT_TRUE(app->GetClipboardPath().IsEmpty());
}

TEST_F(MixerInputTest, MagicAreasAnswerTheirLeftHalfInTheGrid)
{
    // The skin's areas: (0, 0, 60, 60) 'm' and (580, 0, 60, 60) 'h'.
    struct Case
    {
        int32_t x, tool;
        int32_t result, key, toolAfter;
    };
    const Case cases[] = {
        {10, 0, 1, 'm', 0}, {29, 0, 1, 'm', 0}, {30, 0, 0, 0, 0}, {59, 4, 0, 0, 4},
        {10, 4, 0, 0, 0},   {590, 0, 1, 'h', 0}, {620, 5, 0, 0, 5}, {300, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        S().tool = c.tool;
        int32_t key = 0;
        EXPECT_EQ(c.result, app->HitTest(nullptr, c.x, 20, &key, nullptr, nullptr)) << c.x << " tool " << c.tool;
        EXPECT_EQ(c.key, key) << c.x;
        EXPECT_EQ(c.toolAfter, S().tool) << c.x;
    }
    // In a list the right half is a key too.
    S().tool = 0;
    S().gridMode = 3;
    int32_t key = 0;
    EXPECT_EQ(1, app->HitTest(nullptr, 50, 20, &key, nullptr, nullptr));
    EXPECT_EQ('m', key);
}

TEST_F(MixerInputTest, ButtonCellsActOnTheirKind)
{
    // Index of the fifteen button cells: 0-6 row 0, 7-14 columns 0-7 of row 13.
    struct Case
    {
        int32_t button;
        const char* what;
        bool (*check)(BrevlinMixerState&);
    };
    const Case cases[] = {
        {0, "pan mode", [](BrevlinMixerState& s) { return s.panMode; }},
        {1, "mute mode", [](BrevlinMixerState& s) { return s.muteSoloMode == 2; }},
        {2, "playing", [](BrevlinMixerState& s) { return s.playing; }},
        {4, "mix settings", [](BrevlinMixerState&) { return g_mixSettings == 1; }},
        {8, "store", [](BrevlinMixerState& s) { return s.muteSoloStoredFlag; }},
        {10, "lock", [](BrevlinMixerState& s) { return s.lockedColumn == 1; }},
        {14, "tools list", [](BrevlinMixerState& s) { return s.gridMode == 3; }},
    };
    S().muteSoloMode = 3;
    S().lockedColumn = -1;
    for (const Case& c : cases)
    {
        KxGadget_Button* button = app->GetCellButton(c.button);
        ASSERT_NE(nullptr, button) << c.what;
        app->OnButton(button, 0);
        EXPECT_TRUE(c.check(S())) << c.what;
    }
    // A list's cancel button closes it and gives the grid back.
    app->OnButton(app->GetTopButton(VosAppBrevlin::kListCancelButton), 0);
    EXPECT_EQ(0, S().gridMode);
    // The stop button stops.
    app->OnButton(app->GetCellButton(2), 0);
    EXPECT_FALSE(S().playing);
    // An effect title selects its slot's cell and opens its dialog.
    app->GetCellInfo(S().skin->GetFxColumn(), S().skin->GetFirstTrackCellY() + 2)->vars.content.Assign(kInputFx);
    app->OnButton(app->GetEffectTitleButton(3), 0);
    EXPECT_EQ(S().skin->GetFxColumn(), S().selX);
    EXPECT_EQ(S().skin->GetFirstTrackCellY() + 2, S().selY);
    EXPECT_EQ(1, g_fxDialogs);
}

TEST_F(MixerInputTest, KeysFollowTheGridMode)
{
    // Star: the main menu in the grid, the cancel action in a list.
    EXPECT_TRUE(Key('*'));
    EXPECT_EQ(1, g_mainMenus);
    app->OnToolsButton();
    ASSERT_EQ(3, S().gridMode);
    EXPECT_TRUE(Key(KX_KEY_ESCAPE));
    EXPECT_EQ(0, S().gridMode);
    EXPECT_EQ(1, g_mainMenus);
    // 'T' switches the trigger tool; Return in the tools list chooses.
    EXPECT_TRUE(Key('t'));
    EXPECT_EQ(4, S().tool);
    EXPECT_TRUE(Key('T'));
    EXPECT_EQ(0, S().tool);
    app->OnToolsButton();
    EXPECT_TRUE(Key(KX_KEY_SELECT));
    EXPECT_EQ(0, S().gridMode);
    EXPECT_EQ(1, S().tool);  // the first entry: copy and paste
    app->CancelTool();
    // Space plays and stops; '5' on a content cell toggles it, Return opens its dialog.
    EXPECT_TRUE(Key(' '));
    EXPECT_TRUE(S().playing);
    EXPECT_TRUE(Key(' '));
    EXPECT_FALSE(S().playing);
    app->SetCellContentByName(2, 2, kInputLoop);
    app->SelectCell(2, 2);
    EXPECT_TRUE(Key('5'));
    EXPECT_EQ(0, S().queuedCell[1].load());
    EXPECT_TRUE(Key(KX_KEY_SELECT));
    EXPECT_EQ(1, g_contentDialogs);
    // Delete clears the cell and takes it off its track's queue.
    EXPECT_TRUE(Key(KX_KEY_DELETE));
    EXPECT_TRUE(app->GetCellInfo(2, 2)->vars.content.IsEmpty());
    EXPECT_EQ(-1, S().queuedCell[1].load());
    // The mixer's transport event.
    KxKeyEvent start;
    start.code = 0x7FFF86F4;
    start.parameter = 1;
    start.target = app;
    EXPECT_TRUE(app->OnKey(&start));
    EXPECT_TRUE(S().playing);
}

TEST_F(MixerInputTest, ClearingACellByItsKind)
{
    const int32_t first = S().skin->GetFirstTrackCellY();
    // Volume back to 86 and centre pan; a muted or solo track audible again.
    app->SetTrackVolume(2, 20);
    S().pan[2] = 3;
    EXPECT_TRUE(app->ClearCell(0, first + 2, 0));
    EXPECT_EQ(86, S().volume[2]);
    EXPECT_EQ(64, S().pan[2].load());
    S().muteSoloMode = 3;
    app->SetTrackMuteSolo(4, 2);
    EXPECT_TRUE(app->ClearCell(1, first + 4, 0));
    EXPECT_EQ(0, S().muteSolo[4].load());
    // Content in its cell mode; another queued cell of the track plays on.
    app->SetCellContentByName(2, first + 5, kInputLoop);
    app->SetCellContentByName(3, first + 5, kInputLoop);
    S().queuedCell[5] = 1;
    EXPECT_TRUE(app->ClearCell(2, first + 5, 1));
    EXPECT_TRUE(app->GetCellInfo(2, first + 5)->vars.content.IsEmpty());
    EXPECT_EQ(1, app->GetCellInfo(2, first + 5)->vars.cellMode);
    EXPECT_EQ(1, S().queuedCell[5].load());
    // Effect cells; buttons are no cells to clear; nothing in the tools list.
    const int32_t fx = S().skin->GetFxColumn();
    app->GetCellInfo(fx, first)->vars.content.Assign(kInputFx);
    EXPECT_TRUE(app->ClearCell(fx, first, 0));
    EXPECT_TRUE(app->GetCellInfo(fx, first)->vars.content.IsEmpty());
    EXPECT_FALSE(app->ClearCell(2, 0, 0));
    S().gridMode = 3;
    app->SetCellContentByName(2, first, kInputLoop);
    EXPECT_FALSE(app->ClearCell(2, first, 0));
    EXPECT_FALSE(app->GetCellInfo(2, first)->vars.content.IsEmpty());
    // Everything: loops, queue and track settings, without a question.
    S().gridMode = 0;
    S().queuedCell[0] = 0;
    app->SetTrackVolume(0, 5);
    app->ClearEverything();
    EXPECT_TRUE(app->GetCellInfo(2, first)->vars.content.IsEmpty());
    EXPECT_EQ(-1, S().queuedCell[0].load());
    EXPECT_EQ(86, S().volume[0]);
}

TEST_F(MixerInputTest, AHelpTextShowsForAWhileAfterASelection)
{
    static int kinds = 0;
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.helpText = [](VosAppBrevlin*, KxGraphicsContext*, int32_t kind, int32_t, int32_t, int32_t, int32_t) {
        kinds = kinds * 100 + kind;
    };
    VosAppBrevlin::SetDialogOpeners(openers);
    auto paint = [&]() {
        KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
        app->Paint(&ctx);
    };
    paint();
    EXPECT_EQ(0, kinds);
    app->SelectCell(2, 3);
    paint();
    EXPECT_EQ(15, kinds);
    g_inputNow += 3000;
    paint();
    EXPECT_EQ(15, kinds);
    // In a list the selected cell's help stays.
    S().gridMode = 4;
    paint();
    EXPECT_EQ(1515, kinds);
}

TEST_F(MixerInputTest, TheVideoButtonOpensItsPageThroughTheLauncher)
{
    // A stand-in launcher that records its arguments.
    TempFolder bin;
    const std::string record = bin / "args";
    const std::string launcher =
        bin.Write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + ".tmp'\n/bin/mv '" +
                                  record + ".tmp' '" + record + "'\n");
    chmod(launcher.c_str(), 0755);
    ScopedEnv env;
    env.Set("PATH", bin.Path().c_str());
    S().gridMode = 0;
    app->SelectCell(0, 13);
    ASSERT_EQ(28, app->GetSelectedCellKind());
    EXPECT_EQ(0, app->ActivateSelectedCell());
    for (int i = 0; i < 500 && access(record.c_str(), F_OK) != 0; ++i)
        usleep(10000);
    EXPECT_EQ("http://brevlin.org/video\n", ReadWhole(record));
}

TEST_F(MixerInputTest, KeysReachTheMixerFromTheOpenListAndPastItsButtons)
{
    // The buttons never take the keyboard from the grid.
    for (int32_t i = 0; i < 15; ++i)
        if (KxGadget_Button* button = app->GetCellButton(i))
            EXPECT_FALSE(button->AcceptsFocus()) << i;
    EXPECT_FALSE(app->GetEffectTitleButton(0)->AcceptsFocus());
    EXPECT_FALSE(app->GetTopButton(VosAppBrevlin::kMenuButton)->AcceptsFocus());
    // The tools list has the focus; Escape, which it does not use, cancels it.
    app->OnToolsButton();
    ASSERT_EQ(3, S().gridMode);
    KxWidget* list = app->GetMenuList()->GetListGadget();
    ASSERT_EQ(list, world.surface->GetFocus());
    KxKeyEvent escape;
    escape.code = KX_KEY_ESCAPE;
    escape.target = list;
    EXPECT_TRUE(list->OnKey(&escape));
    EXPECT_EQ(0, S().gridMode);
    // Return in the list chooses once: the copy tool, list closed.
    app->OnToolsButton();
    KxKeyEvent choose;
    choose.code = KX_KEY_SELECT;
    choose.target = list;
    EXPECT_TRUE(list->OnKey(&choose));
    EXPECT_EQ(0, S().gridMode);
    EXPECT_EQ(1, S().tool);
    EXPECT_EQ(1, app->GetCopyStep());
}

TEST_F(MixerInputTest, AnEffectCellsTapOpensItsDialogAndAHoldItsEditorOrThePresets)
{
    static int editors = 0;
    editors = 0;
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.fxSlotEditor = [](IBrevlinFxSlotHost*, KxWidget*, int32_t, int32_t, KxBase**,
                              KxString*) -> IBrevlinFxSlotEditor* {
        ++editors;
        return nullptr;
    };
    VosAppBrevlin::SetDialogOpeners(openers);
    const int32_t fx = S().skin->GetFxColumn();
    const int32_t first = S().skin->GetFirstTrackCellY();
    app->GetCellInfo(fx, first + 1)->vars.content.Assign(kInputFx);
    // A tap: the cell's effect dialog.
    Press(fx, first + 1);
    Wait(100);
    Release();
    EXPECT_EQ(1, g_fxDialogs);
    EXPECT_EQ(0, editors);
    // A hold on a filled cell: its slot editor, and the release adds nothing.
    Press(fx, first + 1);
    Wait(520);
    EXPECT_EQ(1, editors);
    Release();
    EXPECT_EQ(1, g_fxDialogs);
    EXPECT_EQ(1, editors);
    // A hold on an empty cell: the preset list.
    Press(fx, first + 4);
    Wait(520);
    EXPECT_EQ(2, S().gridMode);
    EXPECT_EQ(1, editors);
    Release();
    // With a tool on, a press applies it at once: the clear tool clears.
    app->EndGridMode();
    S().tool = 5;
    Press(fx, first + 1);
    EXPECT_FALSE(app->IsLongPressArmed());
    EXPECT_TRUE(app->GetCellInfo(fx, first + 1)->vars.content.IsEmpty());
    EXPECT_EQ(1, g_fxDialogs);
}

namespace
{
// A dialog over the mixer that keeps the keys it is given.
class KeyKeepingDialog : public KxWidget
{
public:
    using KxWidget::KxWidget;
    bool OnKey(KxKeyEvent* event) override
    {
        codes.push_back(event->code);
        return true;
    }
    std::vector<int32_t> codes;
};
}  // namespace

TEST_F(MixerInputTest, KeysGoToTheDialogOnTopOfTheStackWhereverTheFocusLies)
{
    auto* dialog = new KeyKeepingDialog(world.surface.get());
    ASSERT_TRUE(dialog->Construct());
    KxWidget* field = KxWidget::Create(world.surface.get());
    dialog->AddChild(field, 0);
    app->AddChild(dialog, 99);
    world.sound->PushDialog(dialog);
    auto escape = [&] {
        auto* event = new KxKeyEvent();
        event->code = KX_KEY_ESCAPE;
        world.surface->DispatchEvent(event);
    };
    struct Case
    {
        const char* name;
        KxWidget* focus;
    };
    // A focus the mixer took back, none, or the open list's.
    app->OnToolsButton();
    const Case cases[] = {{"the mixer", app}, {"nothing", nullptr}, {"the list", app->GetMenuList()->GetListGadget()}};
    for (const Case& c : cases)
    {
        world.surface->SetFocus(c.focus);
        const size_t before = dialog->codes.size();
        escape();
        EXPECT_EQ(before + 1, dialog->codes.size()) << c.name;
        EXPECT_EQ(0, g_mainMenus) << c.name;
        EXPECT_EQ(3, S().gridMode) << c.name << ": the list under the dialog stays";
    }
    // A widget of the top dialog keeps its own keys.
    field->SetAcceptsFocus(true);
    world.surface->SetFocus(field);
    escape();
    EXPECT_EQ(3u, dialog->codes.size());
    // A hidden dialog takes none; off the stack, the mixer has its keys again.
    dialog->Hide();
    world.surface->SetFocus(app);
    escape();
    EXPECT_EQ(3u, dialog->codes.size());
    EXPECT_EQ(0, S().gridMode) << "Escape closed the list";
    dialog->Show();
    world.sound->PopDialog(dialog);
    escape();
    EXPECT_EQ(3u, dialog->codes.size());
    EXPECT_EQ(1, g_mainMenus);
    app->RemoveChild(dialog);
    dialog->Release();
}

TEST_F(MixerInputTest, EscapeInAFullWindowVisualiserOnlyStopsIt)
{
    world.adaptor->drawableBitmaps = true;  // the visualiser's trails
    app->GetVisualSettings().visualiser.Assign("Black");
    app->StartVisualiser(nullptr);
    ASSERT_TRUE(app->IsVisualiserRunning());
    world.surface->SetFocus(app);
    auto* event = new KxKeyEvent();
    event->code = KX_KEY_ESCAPE;
    world.surface->DispatchEvent(event);
    EXPECT_FALSE(app->IsVisualiserRunning());
    EXPECT_EQ(nullptr, app->GetVisualiser());
    EXPECT_EQ(0, g_mainMenus) << "no menu behind it";
    EXPECT_TRUE(S().playing) << "the mix plays on";
    EXPECT_TRUE(Key(KX_KEY_ESCAPE));
    EXPECT_EQ(1, g_mainMenus) << "then the grid's Escape again";
}
