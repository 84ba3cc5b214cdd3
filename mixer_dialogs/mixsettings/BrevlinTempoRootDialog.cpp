/*
 * Keeps two copies of the mix's settings, one frozen at construction and one that follows the
 * user. List choices, box presses and rule editor reports update the current copy and go to the
 * application straight away, so accepting has nothing left to write, while cancelling sends the
 * frozen copy back. A file-wide pointer records the open dialog, so a repeated Show on the same
 * application finds it. A closing flag keeps the handlers from changing the mix once the dialog
 * has begun to go.
 */
#include "mixer_dialogs/mixsettings/BrevlinTempoRootDialog.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "editor/rules/GemvaneRuleEditorDialog.h"
#include "editor/rules/GemvaneRulePresets.h"
#include "mixer/app/VosAppBrevlin.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

// A sharp and the flat of the same pitch are separate rows, because a root is looked up and stored
// by its spelling: a mix in Bb belongs to row 3, not to A# in row 2. The 17 names are 7 naturals,
// 5 sharps and 5 flats; a larger kRootCount would leave null names for Build to add.
const char* const BrevlinTempoRootDialog::kRootNames[kRootCount] = {
    "Ab", "A", "A#", "Bb", "B", "C", "C#", "Db", "D", "D#", "Eb", "E", "F", "F#", "Gb", "G", "G#"};

namespace
{
// Not an owner. There is one slot whatever the application, which is why GetOpen compares the
// application as well.
BrevlinTempoRootDialog* s_openTempoRootDialog = nullptr;
}  // namespace

BrevlinTempoRootDialog::BrevlinTempoRootDialog(VosAppBrevlin* app)
    : KxDialog(app ? app->GetSurface() : nullptr), m_app(app)
{
    // Without an application both copies keep their defaults. ReadSettings uses m_app unchecked,
    // so this return must stay ahead of it.
    if (!app) return;
    ReadSettings(m_opening);
    ReadSettings(m_current);
}

BrevlinTempoRootDialog::~BrevlinTempoRootDialog()
{
    // The slot may already be empty after Close, or hold a dialog opened on another application,
    // so only this dialog's own entry is cleared.
    if (s_openTempoRootDialog == this) s_openTempoRootDialog = nullptr;
    PopFromDialogStack();
    // The rule editor has this object as its observer, so it is closed while the members that take
    // its reports still exist.
    CloseRuleDialog();
}

void BrevlinTempoRootDialog::ReadSettings(Settings& settings) const
{
    settings.tempo = m_app->GetMixerState().tempo.GetBpm();
    settings.root.Assign(m_app->GetMixRootName());
    settings.globalHarmony = m_app->GetGlobalHarmony();
    settings.strict = m_app->GetStrict();
    m_app->GetMixRule(VosAppBrevlin::kScaleRule, &settings.scaleRule, &settings.scaleValue);
    m_app->GetMixRule(VosAppBrevlin::kHarmonyRule, &settings.harmonyRule, &settings.harmonyValue);
}

BrevlinTempoRootDialog* BrevlinTempoRootDialog::GetOpen(const VosAppBrevlin* app)
{
    return s_openTempoRootDialog && s_openTempoRootDialog->m_app == app ? s_openTempoRootDialog : nullptr;
}

BrevlinTempoRootDialog* BrevlinTempoRootDialog::Show(VosAppBrevlin* app)
{
    if (!app || !app->GetSurface()) return nullptr;
    if (BrevlinTempoRootDialog* open = GetOpen(app)) return open;
    auto* dialog = new (std::nothrow) BrevlinTempoRootDialog(app);
    if (!dialog) return nullptr;
    // The dialog is opened and recorded only after Build succeeds, so GetOpen cannot answer one
    // that lacks its lists.
    if (!dialog->Build())
    {
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, app);
    s_openTempoRootDialog = dialog;
    return dialog;
}

bool BrevlinTempoRootDialog::Build()
{
    if (!KxBuildStockDialog(this, m_app, kLayoutPath, nullptr, 0)) return false;
    m_ok = FindButton("okbutton");
    m_cancel = FindButton("cancelbutton");
    m_tempoList = static_cast<KxGadget_List*>(FindList("tempolist"));
    m_rootList = static_cast<KxGadget_List*>(FindList("rootlist"));
    m_globalBox = static_cast<KxGadget_Toggle*>(FindCheckbox("globalharmonycheckbox"));
    m_strictBox = static_cast<KxGadget_Toggle*>(FindCheckbox("strictcheckbox"));
    m_harmonyButton = FindButton("harmonyruleeditorbutton");
    m_harmonyText = FindText("harmonyrulevalue");
    m_scaleButton = FindButton("scaleruleeditorbutton");
    m_scaleText = FindText("scalerulevalue");
    // The two lists are the only gadgets the dialog insists on; the boxes and value texts are
    // tested for null where they are filled.
    if (!m_tempoList || !m_rootList) return false;

    if (m_globalBox) m_globalBox->SetChecked(m_current.globalHarmony);
    if (m_strictBox) m_strictBox->SetChecked(m_current.strict);
    ShowRuleNames();

    m_tempoList->BeginUpdate();
    // Both ends are included, giving 215 rows with tempo t in row t - 35: 120 is added as row 85.
    for (int32_t bpm = kLowestListedTempo; bpm <= kHighestListedTempo; ++bpm)
    {
        char item[16];
        std::snprintf(item, sizeof item, "%d", static_cast<int>(bpm));
        m_tempoList->AddItem(item, KxGadget_List::kAppend);
    }
    char tempo[16];
    std::snprintf(tempo, sizeof tempo, "%d", static_cast<int>(m_current.tempo));
    // The row is looked up before the mix's own tempo is added. A tempo of 260 is not found, so it
    // is appended after 249 and tempoRow stays negative, which leaves the list without a
    // selection.
    const int32_t tempoRow = m_tempoList->FindItem(tempo, -1, false);
    if (tempoRow < 0) m_tempoList->AddItem(tempo, KxGadget_List::kAppend);
    m_tempoList->EndUpdate();
    if (tempoRow >= 0)
        m_tempoList->SetSelectedIndex(tempoRow);
    else
        m_tempoList->ClearSelection();

    m_rootList->BeginUpdate();
    for (const char* name : kRootNames) m_rootList->AddItem(name, KxGadget_List::kAppend);
    m_rootList->EndUpdate();
    const int32_t rootRow = m_rootList->FindItem(m_current.root.GetText(), -1, false);
    if (rootRow >= 0)
        m_rootList->SetSelectedIndex(rootRow);
    else
        m_rootList->ClearSelection();

    // Reached only when the build succeeds, while the destructor leaves the stack in either case.
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

// The name shown comes from the rule's value alone; the rule's text is not used here.
void BrevlinTempoRootDialog::ShowRuleNames()
{
    if (m_scaleText)
        m_scaleText->SetText(GemvaneRulePresetName(VosAppBrevlin::kScaleRule, m_current.scaleValue));
    if (m_harmonyText)
        m_harmonyText->SetText(GemvaneRulePresetName(VosAppBrevlin::kHarmonyRule, m_current.harmonyValue));
}

void BrevlinTempoRootDialog::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    // Only a chosen row counts. The closing test keeps a late notification from overwriting what
    // Cancel has just restored.
    if (code != KX_NOTIFY_LIST_CHOSEN || !gadget || m_closing) return;
    if (gadget == m_tempoList)
    {
        const char* text = m_tempoList->GetSelectedText();
        if (!text) return;
        m_current.tempo = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    }
    else if (gadget == m_rootList)
    {
        const char* text = m_rootList->GetSelectedText();
        if (!text) return;
        m_current.root.Assign(text);
    }
    else
    {
        return;
    }
    // Tempo and root travel in one call, so the half the user did not touch is sent from
    // m_current. Choosing 128 in a mix rooted on A sends 128 and "A".
    m_app->SetMixTempoAndRoot(m_current.tempo, m_current.root.GetText());
}

void BrevlinTempoRootDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    if (!gadget || m_closing)
        KxDialog::OnButton(gadget, parameter);
    else if (gadget == m_ok)
        Accept();
    else if (gadget == m_cancel)
        Cancel();
    else if (gadget == m_globalBox)
    {
        m_current.globalHarmony = m_globalBox->IsChecked();
        m_app->SetGlobalHarmony(m_current.globalHarmony);
    }
    else if (gadget == m_strictBox)
    {
        m_current.strict = m_strictBox->IsChecked();
        m_app->SetStrict(m_current.strict);
    }
    else if (gadget == m_harmonyButton)
        EditRule(VosAppBrevlin::kHarmonyRule);
    else if (gadget == m_scaleButton)
        EditRule(VosAppBrevlin::kScaleRule);
    else
        KxDialog::OnButton(gadget, parameter);
}

GemvaneRuleEditorDialog* BrevlinTempoRootDialog::EditRule(int32_t kind)
{
    if (m_closing) return nullptr;
    // One rule editor at a time reports here.
    CloseRuleDialog();
    // The request is filled after the previous editor has closed, so a report made during that
    // close is already in m_current and the new editor starts from it.
    RuleEditRequest request;
    request.kind = kind;
    // Any kind other than the scale rule gets the harmony rule's index and text.
    const bool scale = kind == VosAppBrevlin::kScaleRule;
    request.index = scale ? m_current.scaleValue : m_current.harmonyValue;
    request.text = scale ? m_current.scaleRule : m_current.harmonyRule;
    request.observer = this;
    // Kept so that the editor can be closed later; CloseRuleDialog accepts null here.
    m_ruleDialog = GemvaneRuleEditorDialog::Show(m_app, request);
    return m_ruleDialog;
}

void BrevlinTempoRootDialog::OnRuleEditorParameterChanged(int32_t kind, const KxString& text, int32_t value)
{
    if (m_closing) return;
    if (kind == VosAppBrevlin::kScaleRule)
    {
        m_current.scaleRule = text;
        m_current.scaleValue = value;
    }
    else if (kind == VosAppBrevlin::kHarmonyRule)
    {
        m_current.harmonyRule = text;
        m_current.harmonyValue = value;
    }
    else
    {
        // A report of any other kind leaves the current settings, the texts and the mix unchanged.
        return;
    }
    ShowRuleNames();
    m_app->SetMixRule(kind, text.GetText(), value);
}

bool BrevlinTempoRootDialog::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Cancel();
        return true;
    }
    if (event && event->code == KX_KEY_SOFTKEY_OK)
    {
        Accept();
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinTempoRootDialog::UpdateHostMenu() { KxSetOkCancelSoftKeys(this); }

// Nothing is written here because each change reached the mix when it was made.
void BrevlinTempoRootDialog::Accept() { Close(); }

void BrevlinTempoRootDialog::Cancel()
{
    if (m_closing) return;
    // The rule editor first: its own Cancel would report over the restore.
    CloseRuleDialog();
    m_app->SetMixTempoAndRoot(m_opening.tempo, m_opening.root.GetText());
    m_app->SetGlobalHarmony(m_opening.globalHarmony);
    m_app->SetStrict(m_opening.strict);
    m_app->SetMixRule(VosAppBrevlin::kScaleRule, m_opening.scaleRule.GetText(), m_opening.scaleValue);
    m_app->SetMixRule(VosAppBrevlin::kHarmonyRule, m_opening.harmonyRule.GetText(), m_opening.harmonyValue);
    // Keeps GetCurrent in step with the restored mix until the dialog is released.
    m_current = m_opening;
    Close();
}

// Accepts the editor if it still exists. The member is cleared first, so a call that comes back
// here during Accept finds nothing to close. The pointer may be stale, so the surface must confirm
// the widget is alive before IsClosing is called on it; the order of the tests matters.
void BrevlinTempoRootDialog::CloseRuleDialog()
{
    GemvaneRuleEditorDialog* rules = m_ruleDialog;
    m_ruleDialog = nullptr;
    KxHostSurface* surface = GetSurface();
    if (rules && surface && surface->IsWidgetAlive(rules) && !rules->IsClosing()) rules->Accept();
}

void BrevlinTempoRootDialog::Close()
{
    if (m_closing) return;
    // Runs before m_closing is set, because OnRuleEditorParameterChanged drops reports once the
    // flag is up and the editor's last one would be lost. After Cancel this does nothing, as the
    // editor is already closed.
    CloseRuleDialog();
    m_closing = true;
    if (s_openTempoRootDialog == this) s_openTempoRootDialog = nullptr;
    KxHideAndReleaseLater(this);
}

// Forgets a gadget that is going away, so no handler uses it afterwards. The loop covers the plain
// KxGadget pointers; the lists and toggles need their own lines because a pointer to a derived
// pointer does not convert to KxGadget**.
void BrevlinTempoRootDialog::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    for (KxGadget** slot : {&m_ok, &m_cancel, &m_harmonyButton, &m_harmonyText, &m_scaleButton, &m_scaleText})
        if (gadget == *slot) *slot = nullptr;
    if (gadget == m_tempoList) m_tempoList = nullptr;
    if (gadget == m_rootList) m_rootList = nullptr;
    if (gadget == m_globalBox) m_globalBox = nullptr;
    if (gadget == m_strictBox) m_strictBox = nullptr;
}
