/*
 * Edits how one cell harmonises with the mix, sending each change to the host as it is made. Build
 * fills the controls from a snapshot taken in the constructor; list, button and rule editor events
 * then go straight to the host. The current rules are held apart from the snapshot, so the editor
 * opens on the latest choice while Cancel can still restore the first one. Accept, Cancel and the
 * keys all end in Close, whose m_closing flag makes later events do nothing here.
 */
#include "mixer/celldialog/BrevlinGemvaneDialog.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/KxHostServices.h"
#include "base/KxStr.h"
#include "editor/rules/GemvaneRuleEditorDialog.h"
#include "editor/rules/GemvaneRulePresets.h"
#include "mixer/celldialog/IBrevlinCellComposerHost.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
// These kinds select the preset names, tell the editor which rule to open and come back in its
// reports, so all three uses must agree.
constexpr int32_t kBrevlinGemvaneScaleKind = 7;
constexpr int32_t kBrevlinGemvaneHarmonyKind = 5;
// The root before any match: the note C.
constexpr int32_t kBrevlinGemvaneDefaultRoot = 3;

// Two octaves each, so a root plus twelve stays inside.
const char* const kBrevlinGemvaneSharps[24] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#",
                                               "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
const char* const kBrevlinGemvaneFlats[24] = {"A", "Bb", "B", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab",
                                              "A", "Bb", "B", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab"};

// Returns the first match, and as the tables repeat after twelve names that is 0 to 11: "Db" is in
// no sharp entry but matches flat entry 4. A null, empty or unknown name gives 3.
int32_t BrevlinGemvaneRootPosition(const char* name)
{
    if (!name || !*name) return kBrevlinGemvaneDefaultRoot;
    for (int32_t j = 0; j < 24; ++j)
        if (KxStrICmp(name, kBrevlinGemvaneSharps[j]) == 0 || KxStrICmp(name, kBrevlinGemvaneFlats[j]) == 0) return j;
    return kBrevlinGemvaneDefaultRoot;
}
}  // namespace

BrevlinGemvaneDialog::BrevlinGemvaneDialog(KxWidget* application, IBrevlinCellComposerHost* host,
                                           const BrevlinGemvaneDialogRequest& request)
    : KxDialog(application ? application->GetSurface() : nullptr),
      m_application(application),
      m_host(host),
      m_contentDialog(request.contentDialog),
      m_scaleRule(request.rule.scaleRule),
      m_scaleIndex(request.rule.scaleRuleOn),
      m_harmonyRule(request.rule.harmonyRule),
      m_harmonyIndex(request.rule.harmonyRuleOn)
{
    // The snapshot is not written again after this; Cancel depends on it still holding the opening
    // values.
    m_snapshot.CopyValues(request.rule);
}

BrevlinGemvaneDialog::~BrevlinGemvaneDialog()
{
    PopFromDialogStack();
    // A rule editor still open would report to a dialog that is gone.
    KxHostSurface* surface = GetSurface();
    // The alive test must come before IsClosing: m_ruleDialog is not cleared when the editor goes,
    // so the pointer may be stale and only the surface can tell.
    if (m_ruleDialog && surface && surface->IsWidgetAlive(m_ruleDialog) && !m_ruleDialog->IsClosing())
        m_ruleDialog->Accept();
}

BrevlinGemvaneDialog* BrevlinGemvaneDialog::Show(KxWidget* application, IBrevlinCellComposerHost* host,
                                                 const BrevlinGemvaneDialogRequest& request)
{
    // The host is required here because the event handlers call it without a null check.
    if (!application || !application->GetSurface() || !host) return nullptr;
    auto* dialog = new (std::nothrow) BrevlinGemvaneDialog(application, host, request);
    if (!dialog) return nullptr;
    if (!dialog->Build())
    {
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, application);
    return dialog;
}

// The item index equals the semitone offset. For "Bb" the position is 1, so item 0 reads "Bb (no
// offset)", item 1 "B (+1 semitones)" and item 12, from entry 13, "A# (+12 semitones)". Item 0
// keeps the name as given, while the others always use sharps.
void BrevlinGemvaneDialog::RootItems(const char* rootName, KxString items[13])
{
    char line[64];
    std::snprintf(line, sizeof line, "%s (no offset)", rootName ? rootName : "");
    items[0].Assign(line);
    const int32_t j = BrevlinGemvaneRootPosition(rootName);
    for (int32_t k = 1; k <= 12; ++k)
    {
        std::snprintf(line, sizeof line, "%s (+%d semitones)", kBrevlinGemvaneSharps[j + k], static_cast<int>(k));
        items[k].Assign(line);
    }
}

bool BrevlinGemvaneDialog::Build()
{
    if (!KxBuildStockDialog(this, m_application, kLayoutPath, nullptr, 0)) return false;
    m_ok = FindButton("okbutton");
    m_cancel = FindButton("cancelbutton");
    m_harmonyButton = FindButton("harmonyruleeditorbutton");
    m_scaleButton = FindButton("scaleruleeditorbutton");
    m_withOthers = static_cast<KxGadget_Toggle*>(FindCheckbox("harmonizemewithotherscheck"));
    m_withMe = static_cast<KxGadget_Toggle*>(FindCheckbox("othercellsharmonizewithmecheck"));
    m_pitchList = static_cast<KxGadget_List*>(FindList("pitchoffsetlist"));
    m_rootList = static_cast<KxGadget_List*>(FindList("rootlist"));
    m_harmonyText = FindText("harmonyrulevalue");
    m_scaleText = FindText("scalerulevalue");
    // Only the two lists are essential, as the code below uses them unchecked; any other gadget
    // may be absent from the layout.
    if (!m_pitchList || !m_rootList) return false;
    HideGadget("patternbutton");
    HideGadget("patterntext");

    if (m_withOthers) m_withOthers->SetChecked(m_snapshot.harmonizeWithOthers);
    if (m_withMe) m_withMe->SetChecked(m_snapshot.othersHarmonizeWithMe);
    ShowRuleNames();

    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(m_snapshot.pitchOffset));
    m_pitchList->BeginUpdate();
    // Gives 48 rows: -24 is row 0, 0 is row 24 and 23 is row 47. The row is not the offset, so
    // both the search below and OnListNotify work with the item's text.
    for (int32_t offset = kLowestPitchOffset; offset <= kHighestPitchOffset; ++offset)
    {
        char item[16];
        std::snprintf(item, sizeof item, "%d", static_cast<int>(offset));
        m_pitchList->AddItem(item, KxGadget_List::kAppend);
    }
    m_pitchList->EndUpdate();
    // An offset outside -24 to 23 has no row of its own; when nothing is found the list shows no
    // selection, and the cell's value stays as it is.
    const int32_t pitchItem = m_pitchList->FindItem(number, -1, false);
    if (pitchItem >= 0)
        m_pitchList->SetSelectedIndex(pitchItem);
    else
        m_pitchList->ClearSelection();

    KxString roots[13];
    RootItems(m_host->GetMixRootName(), roots);
    m_rootList->BeginUpdate();
    for (const KxString& item : roots) m_rootList->AddItem(item.GetText(), KxGadget_List::kAppend);
    m_rootList->EndUpdate();
    // Unlike the pitch list, the root is stored as the row itself, so a value outside the list is
    // left unselected.
    if (m_snapshot.root >= 0 && m_snapshot.root < m_rootList->GetCount()) m_rootList->SetSelectedIndex(m_snapshot.root);

    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

void BrevlinGemvaneDialog::ShowRuleNames()
{
    if (m_scaleText) m_scaleText->SetText(GemvaneRulePresetName(kBrevlinGemvaneScaleKind, m_scaleIndex));
    if (m_harmonyText) m_harmonyText->SetText(GemvaneRulePresetName(kBrevlinGemvaneHarmonyKind, m_harmonyIndex));
}

// The pitch is read from the row's text ("-5" becomes -5), the root from the row's index (row 7 is
// seven semitones up). A missing text or a negative index sends nothing.
void BrevlinGemvaneDialog::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    if (code != KX_NOTIFY_LIST_CHOSEN || !gadget || m_closing) return;
    if (gadget == m_pitchList)
    {
        const char* text = m_pitchList->GetSelectedText();
        if (text) m_host->SetCellPitchOffset(static_cast<int32_t>(std::strtol(text, nullptr, 10)));
    }
    else if (gadget == m_rootList)
    {
        const int32_t index = m_rootList->GetSelectedIndex();
        if (index >= 0) m_host->SetCellRoot(index);
    }
}

void BrevlinGemvaneDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    // This test also keeps a null gadget from matching a member that OnGadgetGone has cleared.
    if (!gadget || m_closing)
    {
        KxDialog::OnButton(gadget, parameter);
        return;
    }
    if (gadget == m_ok)
        Accept();
    else if (gadget == m_cancel)
        Cancel();
    else if (gadget == m_withOthers)
        m_host->SetCellHarmonizeWithOthers(m_withOthers->IsChecked());
    else if (gadget == m_withMe)
        m_host->SetCellOthersHarmonizeWithMe(m_withMe->IsChecked());
    else if (gadget == m_harmonyButton)
        EditRule(kBrevlinGemvaneHarmonyKind);
    else if (gadget == m_scaleButton)
        EditRule(kBrevlinGemvaneScaleKind);
    else
        KxDialog::OnButton(gadget, parameter);
}

GemvaneRuleEditorDialog* BrevlinGemvaneDialog::EditRule(int32_t kind)
{
    RuleEditRequest request;
    request.kind = kind;
    const bool scale = kind == kBrevlinGemvaneScaleKind;
    // Takes the current rule rather than the snapshot, so a second visit starts from the last
    // choice. A kind other than 7 is treated as harmony here.
    request.index = scale ? m_scaleIndex : m_harmonyIndex;
    request.text = scale ? m_scaleRule : m_harmonyRule;
    request.observer = this;
    m_ruleDialog = GemvaneRuleEditorDialog::Show(m_application, request);
    return m_ruleDialog;
}

// Stores the rule first, because ShowRuleNames reads the stored indices, then passes it to the
// host. An unknown kind returns before either step.
void BrevlinGemvaneDialog::OnRuleEditorParameterChanged(int32_t kind, const KxString& text, int32_t index)
{
    if (m_closing) return;
    if (kind == kBrevlinGemvaneScaleKind)
    {
        m_scaleRule = text;
        m_scaleIndex = index;
    }
    else if (kind == kBrevlinGemvaneHarmonyKind)
    {
        m_harmonyRule = text;
        m_harmonyIndex = index;
    }
    else
    {
        return;
    }
    ShowRuleNames();
    m_host->SetSelectedCellRule(kind, text.GetText(), index);
}

bool BrevlinGemvaneDialog::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_OK ||
                  event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Accept();
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinGemvaneDialog::UpdateHostMenu()
{
    KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_OK, KX_KEY_SOFTKEY_OK);
}

// Clears the cached pointers so that ShowRuleNames and the event handlers do not use a gadget that
// has gone.
void BrevlinGemvaneDialog::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    if (gadget == m_ok) m_ok = nullptr;
    if (gadget == m_cancel) m_cancel = nullptr;
    if (gadget == m_withOthers) m_withOthers = nullptr;
    if (gadget == m_withMe) m_withMe = nullptr;
    if (gadget == m_pitchList) m_pitchList = nullptr;
    if (gadget == m_rootList) m_rootList = nullptr;
    if (gadget == m_harmonyButton) m_harmonyButton = nullptr;
    if (gadget == m_harmonyText) m_harmonyText = nullptr;
    if (gadget == m_scaleButton) m_scaleButton = nullptr;
    if (gadget == m_scaleText) m_scaleText = nullptr;
}

void BrevlinGemvaneDialog::Accept()
{
    if (m_closing) return;
    // Nothing is left to save at this point, as the host already has each change. The title is
    // refreshed before Close, and after Cancel has put the old values back, so it is asked for
    // with the final values in place.
    if (m_contentDialog) m_contentDialog->UpdateCellTitle();
    Close();
}

void BrevlinGemvaneDialog::Cancel()
{
    if (m_closing) return;
    // Sends the opening values whether or not they changed. The rules go directly to the host, so
    // the dialog's own copies and labels keep the later choice while it closes. m_closing must
    // still be false here, or Accept would return without closing.
    m_host->SetCellHarmonizeWithOthers(m_snapshot.harmonizeWithOthers);
    m_host->SetCellOthersHarmonizeWithMe(m_snapshot.othersHarmonizeWithMe);
    m_host->SetCellPitchOffset(m_snapshot.pitchOffset);
    m_host->SetCellRoot(m_snapshot.root);
    m_host->SetSelectedCellRule(kBrevlinGemvaneScaleKind, m_snapshot.scaleRule.GetText(), m_snapshot.scaleRuleOn);
    m_host->SetSelectedCellRule(kBrevlinGemvaneHarmonyKind, m_snapshot.harmonyRule.GetText(),
                                m_snapshot.harmonyRuleOn);
    Accept();
}

void BrevlinGemvaneDialog::Close()
{
    if (m_closing) return;
    // Set before the host is told, so a call back into Accept, Cancel or Close returns at once;
    // reports from a rule editor still open are dropped from here on.
    m_closing = true;
    // Told at the close, not when the dialog is released: that may come with
    // the application's own teardown, when the host is half gone.
    if (m_host) m_host->OnCellDialogClosed();
    KxHideAndReleaseLater(this);
}
