/*
 * Runs the main menu from a table: a click is matched to a button by name, the row's action runs
 * on the mixer, and the menu closes if the row or the action's result says so. A static pointer
 * names the open menu, and Show closes the previous one before it makes the next. Closing is
 * deferred, so m_closing turns away button presses and further closes until the release. Build
 * takes the volume and play state from the mixer; later changes come from the menu's own handlers.
 */
#include "mixer_dialogs/menu/BrevlinMenuDialog.h"

#include <new>

#include "mixer/app/IBrevlinHelpViewer.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/menu/BrevlinDialogSettings.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/KxSliderOperations.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"

namespace brevlin_menu
{
// What a button does; menu commands run VosAppBrevlin::OnMenuCommand.
enum Action : int32_t
{
    kVisualiser,
    kMixer,
    kNew,
    kCommand,
    kHelp,
    kSettings,
    kPlay,
    kStop,
    kVisualSettings,
};
struct Button
{
    const char* name;
    Action action;
    // Passed unchanged to OnMenuCommand; the other actions do not read it.
    int32_t command;  // for kCommand
    // kVisualiser replaces this with the result of its call.
    bool closes;      // the menu closes after the action
};
// Names are compared with the layout's buttons one by one; a button without a row here falls
// through to KxDialog::OnButton.
const Button kButtons[] = {
    {"visualiserbutton", kVisualiser, 0, false},
    {"mixerbutton", kMixer, 0, true},
    {"newbutton", kNew, 0, false},
    {"openbutton", kCommand, 2, true},
    {"savebutton", kCommand, 3, false},
    {"importbutton", kCommand, 4, false},
    {"exportbutton", kCommand, 5, false},
    {"morebutton", kCommand, 6, false},
    {"helpbutton", kHelp, 0, false},
    {"settingsbutton", kSettings, 0, false},
    {"previewbutton", kCommand, 10, true},
    {"playbutton", kPlay, 0, false},
    {"stopbutton", kStop, 0, false},
    {"reviewbutton", kCommand, 11, false},
    {"vizsettingsbutton", kVisualSettings, 0, true},
};
// Bound but never offered: the exit command and the tidy button, and the
// other tools' entry.
const char* const kMenuHidden[] = {"appsbutton", "appstext", "exitbutton", "exittext", "tidybutton", "tidytext"};
}  // namespace brevlin_menu

BrevlinMenuDialog* BrevlinMenuDialog::s_open = nullptr;

BrevlinMenuDialog::BrevlinMenuDialog(VosAppBrevlin* app)
    : KxDialog(app ? app->GetSurface() : nullptr), m_app(app)
{
    // Set before Build runs, so a menu that fails to build must be released for the destructor to
    // clear it.
    s_open = this;
}

BrevlinMenuDialog::~BrevlinMenuDialog()
{
    PopFromDialogStack();
    // A closed menu can be destroyed after its successor has opened; the test keeps it from wiping
    // the successor's entry.
    if (s_open == this)
        s_open = nullptr;
}

bool BrevlinMenuDialog::Show(VosAppBrevlin* app)
{
    if (!app || !app->GetSurface() || app->IsEngineOnly())
        return false;
    // Must come before the constructor, which overwrites s_open: afterwards the old menu could not
    // be found and the new one would be closed instead.
    CloseGlobal();
    auto* dialog = new (std::nothrow) BrevlinMenuDialog(app);
    if (!dialog)
        return false;
    if (!dialog->Build())
    {
        dialog->Release();
        return false;
    }
    KxDialog::OpenOn(dialog, app);
    dialog->FocusFirst();
    return true;
}

// The argument is ignored: the open menu closes whichever app it belongs to.
void BrevlinMenuDialog::CloseGlobal(VosAppBrevlin*)
{
    if (s_open)
        s_open->CloseMenu();
}

// One way: m_closing is not set back, so the release is asked for once however many callers close
// the menu.
void BrevlinMenuDialog::CloseMenu()
{
    if (m_closing)
        return;
    m_closing = true;
    // Forgotten at once: a new menu may open before this one is released.
    if (s_open == this)
        s_open = nullptr;
    // Deferred because OnButton and OnKey call this while still running on the object.
    KxHideAndReleaseLater(this);
}

bool BrevlinMenuDialog::Build()
{
    using namespace brevlin_menu;
    if (!KxBuildStockDialog(this, m_app, kLayoutPath, nullptr, 0))
        return false;
    m_volume = static_cast<KxGadget_Slider_Base*>(FindSlider("volume"));
    if (m_volume)
    {
        // The same 0 to 127 range that OnSliderChanged clamps to.
        SliderSetPositionRange(m_volume, 0, 127);
        SliderSetPosition(m_volume, m_app->GetMixerState().masterVolume);
    }
    for (const char* name : kMenuHidden)
        HideGadget(name);
    // A dialog that no library registered is not offered.
    const BrevlinDialogOpeners& openers = VosAppBrevlin::GetDialogOpeners();
    if (!openers.newMix)
        DisableGadget("newbutton");
    if (!openers.visualSettings)
        DisableGadget("vizsettingsbutton");
    if (!openers.helpViewer)
        DisableGadget("helpbutton");
    // ShowPlayState tests only for the stop button, so the play button is tested here.
    if (FindButton("playbutton"))
        ShowPlayState(m_app->GetMixerState().playing);
    // The review button's own link would open the page without the mixer.
    if (auto* review = static_cast<KxGadget_Button*>(FindButton("reviewbutton")))
        review->DisableUrl();
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

// Shows one of the two buttons in the other's place. Without a stop button the play button stays
// visible, and OnPlay makes it a toggle.
void BrevlinMenuDialog::ShowPlayState(bool playing)
{
    if (!FindButton("stopbutton"))
        return;
    if (playing)
    {
        ShowGadget("stopbutton");
        HideGadget("playbutton");
    }
    else
    {
        HideGadget("stopbutton");
        ShowGadget("playbutton");
    }
}

// With a stop button in the layout this starts playback even if the mixer is already playing.
// Without one, a press during playback stops it.
void BrevlinMenuDialog::OnPlay()
{
    const bool playing = m_app->GetMixerState().playing;
    if (!FindButton("stopbutton") && playing)
    {
        m_app->StopPlayback(false);
        return;
    }
    m_app->StartPlayback(0, true);
    ShowPlayState(true);
}

void BrevlinMenuDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    using namespace brevlin_menu;
    if (!gadget || m_closing)
        return;
    for (const Button& b : kButtons)
    {
        // A name missing from the layout gives null, which cannot match because gadget is not null
        // here.
        if (gadget != FindButton(b.name))
            continue;
        // Held while the action runs: an action may close the menu.
        AddRef();
        // A copy, since the visualiser action decides at run time whether the menu goes.
        bool closes = b.closes;
        switch (b.action)
        {
        // True from OnVisualiserButton keeps the menu open.
        case kVisualiser: closes = !m_app->OnVisualiserButton(); break;
        case kMixer: break;
        case kNew: m_app->ShowNewMixDialog(); break;
        case kCommand: m_app->OnMenuCommand(b.command); break;
        case kHelp:
            if (IBrevlinHelpViewer* viewer = m_app->OpenHelp())
                viewer->Show();
            break;
        case kSettings: BrevlinDialogSettings::Show(m_app); break;
        case kPlay: OnPlay(); break;
        case kStop:
            m_app->StopPlayback(false);
            ShowPlayState(false);
            break;
        case kVisualSettings:
            if (const BrevlinDialogOpeners& openers = VosAppBrevlin::GetDialogOpeners(); openers.visualSettings)
                openers.visualSettings(m_app);
            break;
        }
        // Harmless when the action has already closed the menu, as CloseMenu then returns at once.
        if (closes)
            CloseMenu();
        // This may drop the last reference, so no member may be used after it.
        Release();
        return;
    }
    KxDialog::OnButton(gadget, parameter);
}

void BrevlinMenuDialog::OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value)
{
    if (gadget && gadget == m_volume)
    {
        // A value of -3 becomes 0 and 200 becomes 127.
        m_app->SetMasterVolume(value < 0 ? 0 : value > 127 ? 127 : value);
        return;
    }
    KxDialog::OnSliderChanged(gadget, parameter, value);
}

bool BrevlinMenuDialog::OnKey(KxKeyEvent* event)
{
    // The key counts as handled even when the menu stays open or is already closing.
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        // As the visualiser button: the menu stays under a chooser.
        if (!m_closing && !m_app->OnVisualiserButton())
            CloseMenu();
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinMenuDialog::UpdateHostMenu()
{
    KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_CANCEL, KX_KEY_SOFTKEY_OK);
}

// Drops the slider pointer so that no later message is compared with a gadget that is gone.
void BrevlinMenuDialog::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    if (gadget == m_volume)
        m_volume = nullptr;
}
