/*
 * Lets the user choose the visualiser, its particle shape, the display switches and the custom
 * words, with a live preview in the dialog's own panel. Choices go straight into the mix's visual
 * settings and the defaults for new mixes, while the words stay in the text area until a closing
 * path stores them. A snapshot taken in the constructor lets Cancel put the mix's settings back. A
 * timed message the dialog posts to itself repaints the preview while a visualiser runs. The
 * closing paths stop the visualiser before Close, because it draws into a panel that goes away
 * with the dialog.
 */
#include "mixer_dialogs/visual/BrevlinVisualSettingsDialog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "base/KxHostServices.h"
#include "base/KxMemory.h"
#include "base/KxUtf8.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "mixer_dialogs/BrevlinMixerDialogsLimits.h"
#include "platform/KxClipboard.h"
#include "platform/KxLaunch.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/gadgets/edit/KxGadget_TextArea.h"

BrevlinVisualSettingsDialog* BrevlinVisualSettingsDialog::s_open = nullptr;

namespace
{
// Play modes of the tap track that the checkbox stands for. A mode other than 0 shows as unticked,
// but the snapshot holds the exact number, so Cancel brings that mode back rather than 9.
constexpr int32_t kTapModeOn = 0;
constexpr int32_t kTapModeOff = 9;
constexpr int32_t kSaveAsDefaultsId = 0;

char* ReadSystemClipboard(int32_t* size) { return KxGetClipboardText(size); }
int WriteSystemClipboard(const char* text) { return KxSetClipboardText(text); }
void OpenMixdownByMenu(VosAppBrevlin* app) { app->OnMenuCommand(10); }

BrevlinVisualSettingsDialog::ClipboardReader s_readClipboard = &ReadSystemClipboard;
BrevlinVisualSettingsDialog::ClipboardWriter s_writeClipboard = &WriteSystemClipboard;
// As the recordings list asks (BrevlinCanMail): the mixer's mail setting.
BrevlinVisualSettingsDialog::MailCheck s_canMail = &VosAppBrevlin::IsMailAvailable;
BrevlinVisualSettingsDialog::MixdownOpener s_openMixdown = &OpenMixdownByMenu;

int32_t TapTrack() { return VosAppBrevlin::kTapTrack; }
}  // namespace

// A null argument puts the system function back, so the pointers can be called without a test.
void BrevlinVisualSettingsDialog::SetClipboard(ClipboardReader reader, ClipboardWriter writer)
{
    s_readClipboard = reader ? reader : &ReadSystemClipboard;
    s_writeClipboard = writer ? writer : &WriteSystemClipboard;
}

void BrevlinVisualSettingsDialog::SetMailCheck(MailCheck check) { s_canMail = check ? check : &VosAppBrevlin::IsMailAvailable; }

void BrevlinVisualSettingsDialog::SetMixdownOpener(MixdownOpener opener)
{
    s_openMixdown = opener ? opener : &OpenMixdownByMenu;
}

BrevlinVisualSettingsDialog::BrevlinVisualSettingsDialog(VosAppBrevlin* app)
    : KxDialog(app ? app->GetSurface() : nullptr), m_app(app)
{
    if (app) TakeSnapshot();
}

BrevlinVisualSettingsDialog::~BrevlinVisualSettingsDialog()
{
    if (s_open == this) s_open = nullptr;
    PopFromDialogStack();
}

// The custom words are left out because edits to them stay in the text area until StoreWords runs,
// which Cancel does not call.
void BrevlinVisualSettingsDialog::TakeSnapshot()
{
    const BrevlinVisualSettings& visual = m_app->GetVisualSettings();
    m_snapshot.visualiser = visual.visualiser;
    m_snapshot.particles = visual.particles;
    std::copy(std::begin(visual.values), std::end(visual.values), m_snapshot.values);
    m_snapshot.tapMode = HasTapTrack() ? m_app->GetMixerState().playMode[TapTrack()].load() : kTapModeOff;
}

// Guards each access to playMode: the array may be absent, and the tap track's index has to lie
// below the track count.
bool BrevlinVisualSettingsDialog::HasTapTrack() const
{
    const BrevlinMixerState& s = m_app->GetMixerState();
    return s.playMode && s.trackCount > TapTrack();
}

BrevlinVisualSettingsDialog* BrevlinVisualSettingsDialog::Show(VosAppBrevlin* app)
{
    if (!app || !app->GetSurface()) return nullptr;
    // A dialog already open for this app is handed back instead of a second one. One that is
    // closing does not count, so a new one can be opened before the old one is released.
    if (s_open && s_open->m_app == app && !s_open->m_closing) return s_open;
    auto* dialog = new (std::nothrow) BrevlinVisualSettingsDialog(app);
    if (!dialog) return nullptr;
    if (!dialog->Build())
    {
        // Build registers the dialog in s_open before anything can fail, so the registration is
        // withdrawn before the release.
        if (s_open == dialog) s_open = nullptr;
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, app);
    // Set only now so that AddChild ignores the gadgets added while the dialog is being built; a
    // full-size one would otherwise count as covering the preview.
    dialog->m_built = true;
    return dialog;
}

void BrevlinVisualSettingsDialog::CloseIfOpen(VosAppBrevlin* app)
{
    if (s_open && s_open->m_app == app && !s_open->m_closing) s_open->CloseWithAction(kOpenMenu);
}

// Closes without any follow-up action. The words are still stored, but the result of StoreWords is
// dropped, so shortened text raises no alert while the app is going down.
void BrevlinVisualSettingsDialog::CloseForTeardown(VosAppBrevlin* app)
{
    BrevlinVisualSettingsDialog* open = s_open;
    if (!open || open->m_app != app || open->m_closing) return;
    app->StopVisualiser();
    open->StoreWords();
    open->Close();
}

bool BrevlinVisualSettingsDialog::Build()
{
    s_open = this;
    if (!KxBuildStockDialog(this, m_app, kLayoutPath, nullptr, 0)) return false;

    for (ValueBox& v : m_boxes) v.box = static_cast<KxGadget_Toggle*>(FindCheckbox(v.name));
    m_messageRadio = static_cast<KxGadget_Toggle*>(FindRadio("messageradio"));
    m_wordsRadio = static_cast<KxGadget_Toggle*>(FindRadio("wordsradio"));
    m_tapBox = static_cast<KxGadget_Toggle*>(FindCheckbox("tapautoplaycheckbox"));
    m_visualiserList = static_cast<KxGadget_List*>(FindList("visualiserlist"));
    m_shapeList = static_cast<KxGadget_List*>(FindList("shapelist"));
    m_words = static_cast<KxGadget_TextArea*>(FindTextArea("lyricwordpooltextarea"));
    m_panel = FindGadget("visualpanel");
    m_title = FindText("titletext");
    m_mixer = FindButton("mixerbutton");
    m_cancel = FindButton("cancelbutton");
    m_open = FindButton("openbutton");
    m_post = FindButton("postbutton");
    m_vis = FindButton("visbutton");
    m_import = FindButton("importbutton");
    m_export = FindButton("exportbutton");
    m_clear = FindButton("clearbutton");
    m_save = FindButton("savebutton");
    m_play = FindButton("playbutton");
    m_stop = FindButton("stopbutton");
    m_defaults = FindButton("saveasdefaultsbutton");
    // These four are used without a null test further on in this method, so the dialog cannot open
    // without them. The other gadgets may be missing from the layout and are tested where they are
    // used.
    if (!m_visualiserList || !m_shapeList || !m_words || !m_panel) return false;

    m_words->SetMaxLength(kMaxWords);
    m_words->SetEditable(true);
    HideGadget("savethisvisualiserinmixcheckbox");
    HideGadgetByText("Display Mode for Messages");

    for (KxGadget* button : {m_open, m_save, m_vis, m_mixer})
        if (auto* b = dynamic_cast<KxGadget_Button*>(button)) b->EnableLongPress();
    // Holding the post button is enabled only when mail is available, since its long press asks
    // for the mail variant of sharing.
    if (auto* b = dynamic_cast<KxGadget_Button*>(m_post)) b->EnableLongPress(s_canMail());

    const BrevlinVisualSettings& visual = m_app->GetVisualSettings();
    KxStringArray names;
    m_app->GetVisualiserNames(names, true);
    m_visualiserList->BeginUpdate();
    for (int32_t i = 0; i < names.GetCount(); ++i) m_visualiserList->AddItem(names.Get(i).GetText(), KxGadget_List::kAppend);
    m_visualiserList->EndUpdate();
    // An unknown stored name shows the first item and stays stored.
    m_visualiserList->SetSelectedIndex(std::max(0, m_visualiserList->FindItem(visual.visualiser.GetText(), -1, false)));
    KxStringArray shapes;
    m_app->GetParticleShapeNames(shapes);
    m_shapeList->BeginUpdate();
    for (int32_t i = 0; i < shapes.GetCount(); ++i) m_shapeList->AddItem(shapes.Get(i).GetText(), KxGadget_List::kAppend);
    m_shapeList->EndUpdate();
    m_shapeList->SetSelectedIndex(std::max(0, m_shapeList->FindItem(visual.particles.GetText(), -1, false)));

    ShowValues();
    m_words->SetText(visual.custom.GetText());
    if (m_title) m_title->SetText(m_app->GetMixName().GetText());

    // The preview is started before EnsureTicking so that the first tick finds a running
    // visualiser; a tick that finds none ends the chain.
    StartPreview();
    if (m_play) ShowPlaying(m_app->GetMixerState().playing);

    PushOnDialogStack();
    UpdateHostMenu();
    EnsureTicking();
    return true;
}

void BrevlinVisualSettingsDialog::ShowValues()
{
    const BrevlinVisualSettings& visual = m_app->GetVisualSettings();
    for (const ValueBox& v : m_boxes)
        if (v.box) v.box->SetChecked(visual.values[v.index] != 0);
    // Entry 1 is shown as a pair of radio buttons and counts as message mode only when it is
    // exactly 1, whereas the checkboxes take any value other than 0 as ticked.
    const bool message = visual.values[1] == 1;
    if (m_messageRadio) m_messageRadio->SetChecked(message);
    if (m_wordsRadio) m_wordsRadio->SetChecked(!message);
    if (m_tapBox)
    {
        // The tick comes from the snapshot, which holds the off mode when there is no tap track,
        // so the state's array need not be read here.
        m_tapBox->SetChecked(m_snapshot.tapMode == kTapModeOn);
        m_tapBox->SetVisible(HasTapTrack());
    }
}

void BrevlinVisualSettingsDialog::StartPreview()
{
    if (m_panel) m_app->StartVisualiser(m_panel);
}

void BrevlinVisualSettingsDialog::ShowPlaying(bool playing)
{
    if (m_stop) m_stop->SetVisible(playing);
    if (m_play) m_play->SetVisible(!playing);
}

void BrevlinVisualSettingsDialog::OnTick()
{
    // Cleared first, because EnsureTicking posts nothing while a message is marked as pending.
    // When no visualiser is running the method returns without posting, and ticking rests until a
    // list choice or the end of a covering child starts it again.
    m_tickPending = false;
    if (m_closing) return;
    KxVisualiser* visualiser = m_app->GetVisualiser();
    if (!m_app->IsVisualiserRunning() || !visualiser) return;
    visualiser->Repaint();
    EnsureTicking();
}

// Keeps at most one tick message under way. Several callers may ask for ticking, and without the
// flag each would start its own chain and the preview would repaint several times per interval.
void BrevlinVisualSettingsDialog::EnsureTicking()
{
    if (m_tickPending || m_closing) return;
    m_tickPending = true;
    PostTimedMessage(kTickMessage, kTickMs);
}

bool BrevlinVisualSettingsDialog::OnKey(KxKeyEvent* event)
{
    if (!event) return KxDialog::OnKey(event);
    if (event->code == kTickMessage)
    {
        OnTick();
        return true;
    }
    if (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_OK || event->code == KX_KEY_SOFTKEY_CANCEL)
    {
        // These keys leave for the full visualiser and keep the changes, unlike the Cancel button,
        // which restores the snapshot. While closing they are still swallowed, so the base class
        // does not act on them.
        if (!m_closing) CloseWithAction(kFullVisualiser);
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinVisualSettingsDialog::UpdateHostMenu()
{
    KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_OK, KX_KEY_SOFTKEY_OK);
}

bool BrevlinVisualSettingsDialog::StoreWords()
{
    if (!m_words) return false;
    std::string text = m_words->GetText() ? m_words->GetText() : "";
    // The limit counts characters, not bytes. With a limit of 140, 140 two-byte letters take 280
    // bytes and stay whole, while 150 of them are cut to the first 140, at 280 bytes, so no letter
    // is split. The result tells the caller whether text was lost.
    const bool cut = KxUtf8CharCount(text.c_str()) > kMaxWords;
    if (cut) text.resize(static_cast<size_t>(KxUtf8ByteCount(text.c_str(), kMaxWords)));
    m_app->GetVisualSettings().custom.Assign(text.c_str());
    return cut;
}

void BrevlinVisualSettingsDialog::Close()
{
    if (m_closing) return;
    // Set before anything else so that a second close, a late tick or a button press during the
    // deferred release does nothing more. Clearing s_open lets Show create a fresh dialog at once.
    m_closing = true;
    if (s_open == this) s_open = nullptr;
    // The microphone dialog's own flag stays: it is that dialog's.
    m_app->GetMixerState().gridMode = 0;
    KxHideAndReleaseLater(this);
}

void BrevlinVisualSettingsDialog::CloseWithAction(int32_t action)
{
    if (m_closing) return;
    // The follow-up actions run after Close has given the dialog up for release, so they work
    // through this copy and not through the member.
    VosAppBrevlin* app = m_app;
    app->StopVisualiser();
    // The words are read before Close, while the text area still belongs to an open dialog. The
    // alert is raised on the app, so it does not depend on this dialog staying open.
    if (StoreWords())
        app->ShowMessageAlert("Text shortened to 140 characters",
                              "Your custom text has been shortened to 140 characters.");
    Close();
    switch (action)
    {
    case kOpenMenu: app->ShowMainMenu(); break;
    case kFullVisualiser: app->StartVisualiser(nullptr); break;
    case kSaveMix: app->SaveMix(); break;
    case kOpenUserMixes: app->OpenUserContent(); break;
    case kMixdown: s_openMixdown(app); break;
    // kBackToMixer has no case of its own: closing the dialog is all it takes.
    default: break;
    }
}

// Restores the mix's settings from the snapshot and returns to the full visualiser. Edited words
// are not stored, so the custom text stays as it was. The tap track is looked up again before its
// mode is written, as the array is reached through the live mixer state.
void BrevlinVisualSettingsDialog::Cancel()
{
    if (m_closing) return;
    BrevlinVisualSettings& visual = m_app->GetVisualSettings();
    visual.visualiser = m_snapshot.visualiser;
    visual.particles = m_snapshot.particles;
    std::copy(std::begin(m_snapshot.values), std::end(m_snapshot.values), visual.values);
    if (HasTapTrack()) m_app->GetMixerState().playMode[TapTrack()].store(m_snapshot.tapMode);
    VosAppBrevlin* app = m_app;
    app->StopVisualiser();
    Close();
    app->StartVisualiser(nullptr);
}

// Writes the mix and the new-mix defaults together, so a switch changed here also applies to mixes
// made later.
void BrevlinVisualSettingsDialog::SetValue(int32_t index, int32_t value)
{
    m_app->GetVisualSettings().values[index] = value;
    m_app->GetNewMixVisualDefaults().values[index] = value;
}

// Sets both radio buttons itself, so the pair agrees with entry 1 whichever of the two was
// pressed.
void BrevlinVisualSettingsDialog::SetMessageMode(bool message)
{
    if (m_messageRadio) m_messageRadio->SetChecked(message);
    if (m_wordsRadio) m_wordsRadio->SetChecked(!message);
    SetValue(1, message ? 1 : 0);
}

void BrevlinVisualSettingsDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    if (!gadget || m_closing) return KxDialog::OnButton(gadget, parameter);
    auto* button = dynamic_cast<KxGadget_Button*>(gadget);
    // Has to come before the comparisons below, because the same buttons also have a short-press
    // action that would otherwise run on a long press.
    if (button && button->WasLongPress()) return OnLongPress(gadget);

    // A box missing from the layout is null and cannot match, as gadget is known not to be null
    // here.
    for (const ValueBox& v : m_boxes)
        if (gadget == v.box) return SetValue(v.index, v.box->IsChecked() ? 1 : 0);
    if (gadget == m_messageRadio) return SetMessageMode(m_messageRadio->IsChecked());
    // The words button means the opposite of message mode: when it is checked, false is passed on
    // and entry 1 becomes 0.
    if (gadget == m_wordsRadio) return SetMessageMode(!m_wordsRadio->IsChecked());
    if (gadget == m_tapBox)
    {
        if (HasTapTrack())
            m_app->GetMixerState().playMode[TapTrack()].store(m_tapBox->IsChecked() ? kTapModeOn : kTapModeOff);
        m_app->Repaint();
        return;
    }
    if (gadget == m_vis) return CloseWithAction(kFullVisualiser);
    if (gadget == m_mixer) return CloseWithAction(kBackToMixer);
    if (gadget == m_open) return CloseWithAction(kOpenUserMixes);
    if (gadget == m_save) return CloseWithAction(kSaveMix);
    if (gadget == m_post) return m_app->ShareMixAsLink(0);
    if (gadget == m_cancel) return Cancel();
    if (gadget == m_import) return Import();
    if (gadget == m_export) return Export();
    if (gadget == m_clear)
    {
        if (m_words) m_words->SetText("");
        return;
    }
    if (gadget == m_play)
    {
        // With a stop button in the layout the two buttons swap places, so play only has to start.
        // Without one, play serves as a toggle and the mixer's playing state decides between
        // stopping and starting.
        if (m_stop)
        {
            StartPreview();
            ShowPlaying(true);
        }
        else if (m_app->GetMixerState().playing)
            m_app->StopPlayback(false);
        else
            StartPreview();
        return;
    }
    if (gadget == m_stop)
    {
        m_app->StopPlayback(false);
        ShowPlaying(false);
        return;
    }
    if (gadget == m_defaults)
    {
        auto* answer = new (std::nothrow) IKxAlertResult_VisSettingsSaveAsDefaults(m_app);
        // When the alert cannot be shown, nothing else will dispose of the answer, so it is
        // deleted here. Once shown, it must be left alone, as it is still needed when the user
        // replies.
        if (answer && !KxDialog_Alert::ShowOkCancel(this, answer, kSaveAsDefaultsId,
                                                    IKxAlertResult_VisSettingsSaveAsDefaults::kTitle,
                                                    IKxAlertResult_VisSettingsSaveAsDefaults::kText))
            delete answer;
        return;
    }
    KxDialog::OnButton(gadget, parameter);
}

// Second actions of buttons that also have a short press. Asking for a new random mix and opening
// the shared mixes page leave the dialog open; the main menu and the mixdown close it first
// through CloseWithAction.
void BrevlinVisualSettingsDialog::OnLongPress(KxWidget* gadget)
{
    if (gadget == m_vis) return CloseWithAction(kOpenMenu);
    if (gadget == m_mixer)
    {
        IKxAlertResult_NewRandomNoDialog::Ask(m_app, true, true);
        return;
    }
    if (gadget == m_open) return m_app->LaunchUrl(kSharedMixesPage);
    if (gadget == m_save) return CloseWithAction(kMixdown);
    // Availability is asked again at the press; without mail the call is the same as a short
    // press.
    if (gadget == m_post) return m_app->ShareMixAsLink(s_canMail() ? 2 : 0);
}

void BrevlinVisualSettingsDialog::ShowMessage(const char* heading, const char* message)
{
    // The count and the last heading are recorded before the alert opens, whether or not it can be
    // shown.
    ++m_alertCount;
    m_lastAlert.Assign(heading);
    KxDialog_Alert::ShowMessage(this, heading, message);
}

void BrevlinVisualSettingsDialog::Import()
{
    int32_t size = 0;
    char* clip = s_readClipboard(&size);
    // Outside text: only its start is taken.
    const size_t bytes = clip && size > 0 ? std::min<size_t>(static_cast<size_t>(size), kBrevlinMaxClipboardImportBytes) : 0;
    std::string text = bytes ? std::string(clip, strnlen(clip, bytes)) : std::string();
    // The clipboard buffer belongs to this method and is freed once copied, ahead of the early
    // returns that follow.
    KxFree(clip);
    if (text.empty())
        return ShowMessage("Nothing to import",
                           "No text found in the clipboard; first use another app to copy text to the clipboard!");
    if (text.compare(0, 5, "http:") == 0)
        return ShowMessage("Data in clipboard is a URL", "The data in the clipboard is a URL; please use another app "
                                                         "to copy suitable text to the clipboard!");
    // A cut may have split a character: the area's limit keeps whole ones.
    m_words->SetText(text.c_str());
}

void BrevlinVisualSettingsDialog::Export()
{
    const char* text = m_words ? m_words->GetText() : nullptr;
    if (!text || !*text) return ShowMessage("Nothing to export", "You have no words to export...");
    // The writer reports success as 0, so any other result is shown as a failure.
    if (s_writeClipboard(text) != 0)
        return ShowMessage(BrevlinAlertTexts::kFailedTitle, "Unable to export your words to the clipboard...!");
    ShowMessage("Exported!", "Your words have been exported to the clipboard!");
}

void BrevlinVisualSettingsDialog::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    if (code != KX_NOTIFY_LIST_CHOSEN || !gadget || m_closing) return;
    BrevlinVisualSettings& visual = m_app->GetVisualSettings();
    BrevlinVisualSettings& defaults = m_app->GetNewMixVisualDefaults();
    if (gadget == m_visualiserList)
    {
        const char* text = m_visualiserList->GetSelectedText();
        // Without a selected text the method returns before changing a setting or restarting the
        // preview.
        if (!text) return;
        visual.visualiser.Assign(text);
        defaults.visualiser.Assign(text);
    }
    else if (gadget == m_shapeList)
    {
        const char* text = m_shapeList->GetSelectedText();
        if (!text) return;
        visual.particles.Assign(text);
        defaults.particles.Assign(text);
    }
    else
    {
        return;
    }
    // Starting again on the same panel makes the preview take up the name just stored, so this has
    // to follow the assignments above.
    StartPreview();
    ShowPlaying(true);
    // "None" ended the ticking: a kind chosen after it starts it again.
    if (m_app->IsVisualiserRunning()) EnsureTicking();
}

// Pauses the preview while a child at least as wide and as high as the dialog hides it. On an 800
// by 600 dialog a child of 800 by 600 counts, while an alert of 400 by 300 leaves the preview
// running. The covering children are remembered, each once, so that RemoveChild knows when the
// last has gone.
void BrevlinVisualSettingsDialog::AddChild(KxWidget* child, int32_t layer)
{
    KxDialog::AddChild(child, layer);
    if (!m_built || m_closing || !child || child->GetWidth() < GetWidth() || child->GetHeight() < GetHeight()) return;
    if (std::find(m_covering.begin(), m_covering.end(), child) != m_covering.end()) return;
    m_covering.push_back(child);
    KxHostSurface* surface = GetSurface();
    // Stopping the visualiser can move the focus, which the new child may already hold. It is
    // handed back only if it really moved and the widget still exists.
    KxWidget* focus = surface ? surface->GetFocus() : nullptr;
    m_app->StopVisualiser();
    if (surface && focus && surface->GetFocus() != focus && surface->IsWidgetAlive(focus)) surface->SetFocus(focus);
}

// Resumes the preview when the last covering child goes. With two of them stacked, removing one
// leaves the list non-empty and nothing restarts. A closing dialog does not restart it either,
// since its panel is about to go.
void BrevlinVisualSettingsDialog::RemoveChild(KxWidget* child)
{
    KxDialog::RemoveChild(child);
    auto at = std::find(m_covering.begin(), m_covering.end(), child);
    if (at == m_covering.end()) return;
    m_covering.erase(at);
    if (!m_covering.empty() || m_closing) return;
    StartPreview();
    ShowPlaying(true);
    if (m_app->IsVisualiserRunning()) EnsureTicking();
}

// Drops every stored pointer to a gadget that is going away, so that the null tests elsewhere skip
// it instead of reaching a dead object. A gadget pointer added to the class has to be cleared here
// too.
void BrevlinVisualSettingsDialog::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    for (ValueBox& v : m_boxes)
        if (gadget == v.box) v.box = nullptr;
    for (KxGadget_Toggle** slot : {&m_messageRadio, &m_wordsRadio, &m_tapBox})
        if (gadget == *slot) *slot = nullptr;
    if (gadget == m_visualiserList) m_visualiserList = nullptr;
    if (gadget == m_shapeList) m_shapeList = nullptr;
    if (gadget == m_words) m_words = nullptr;
    if (gadget == m_panel) m_panel = nullptr;
    for (KxGadget** slot : {&m_title, &m_mixer, &m_cancel, &m_open, &m_post, &m_vis, &m_import, &m_export, &m_clear,
                            &m_save, &m_play, &m_stop, &m_defaults})
        if (gadget == *slot) *slot = nullptr;
}

// Copies the visualiser, the shape and all switches to the new-mix defaults, including values the
// mix already had before the dialog opened. The custom words are not part of it. Any answer but
// the first button changes nothing.
void IKxAlertResult_VisSettingsSaveAsDefaults::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !m_app) return;
    const BrevlinVisualSettings& visual = m_app->GetVisualSettings();
    BrevlinVisualSettings& defaults = m_app->GetNewMixVisualDefaults();
    defaults.visualiser = visual.visualiser;
    defaults.particles = visual.particles;
    std::copy(std::begin(visual.values), std::end(visual.values), defaults.values);
}
