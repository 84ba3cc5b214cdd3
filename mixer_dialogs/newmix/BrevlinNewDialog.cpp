/*
 * Shows the mixer's paks as rows with check marks and turns the user's choice into kit flags, a
 * chosen pak and an action code. Filling the list also records each row's folder name, and that
 * record is the way back from a row to its pak. Marks live in the rows until they are stored, so
 * they must be stored before a filter change refills the list and before the dialog hides. Every
 * ending goes through one commit step, which writes the results first and calls the mixer last.
 */
#include "mixer_dialogs/newmix/BrevlinNewDialog.h"

#include <cstring>
#include <new>

#include "base/KxHostServices.h"
#include "mixer/app/BrevlinSettingsRecords.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/content/BrevlinPak.h"
#include "mixer_dialogs/newmix/BrevlinNewSettingsDialog.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
// One new-mix dialog at a time, with the application it opened on.
BrevlinNewDialog* s_openNewDialog = nullptr;

// A dimmed check mark counts as checked too, both for the at-least-one test and when marks are
// stored.
bool IsCheckedState(int32_t state)
{
    return state == KxGadget_List::kChecked || state == KxGadget_List::kCheckedDimmed;
}

// Compares exact bytes, so case matters, and answers the first match. Null means the folder is no
// longer in the list; callers must allow for it.
BrevlinPak* FindPakByFolder(BrevlinPakList& paks, const KxString& folder)
{
    for (int32_t i = 0; i < paks.Count(); ++i)
        if (std::strcmp(paks.At(i)->folderName.GetText(), folder.GetText()) == 0)
            return paks.At(i);
    return nullptr;
}
}  // namespace

// Only the pointers are kept. The settings record is edited in place, so a filter change stays
// even when the dialog is dismissed.
BrevlinNewDialog::BrevlinNewDialog(VosAppBrevlin* app, BrevlinNewRandomizeValues* settings, BrevlinPak** pendingPak)
    : KxDialog(app ? app->GetSurface() : nullptr), m_app(app), m_settings(settings), m_pendingPak(pendingPak)
{
}

BrevlinNewDialog::~BrevlinNewDialog()
{
    if (s_openNewDialog == this) s_openNewDialog = nullptr;
    PopFromDialogStack();
}

BrevlinNewDialog* BrevlinNewDialog::GetOpen(const VosAppBrevlin* app)
{
    return s_openNewDialog && s_openNewDialog->m_app == app ? s_openNewDialog : nullptr;
}

BrevlinNewDialog* BrevlinNewDialog::Show(VosAppBrevlin* app, BrevlinNewRandomizeValues* settings,
                                         BrevlinPak** pendingPak)
{
    if (!app || !app->GetSurface() || !settings || !pendingPak) return nullptr;
    // An open dialog keeps the settings and the slot it was created with; those passed in this
    // call are not used.
    if (BrevlinNewDialog* open = GetOpen(app)) return open;
    auto* dialog = new (std::nothrow) BrevlinNewDialog(app, settings, pendingPak);
    if (!dialog) return nullptr;
    if (!dialog->Build())
    {
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, app);
    s_openNewDialog = dialog;
    return dialog;
}

bool BrevlinNewDialog::OpenHook(VosAppBrevlin* app, BrevlinNewRandomizeValues* settings, BrevlinPak** pendingPak)
{
    return Show(app, settings, pendingPak) != nullptr;
}

bool BrevlinNewDialog::Build()
{
    if (!KxBuildStockDialog(this, m_app, kLayoutPath, nullptr, 0)) return false;
    m_ok = FindButton("okbutton");
    m_cancel = FindButton("cancelbutton");
    m_list = static_cast<KxGadget_List*>(FindList("newpaklist"));
    m_empty = FindButton("emptybutton");
    m_random = FindButton("randombutton");
    m_template = FindButton("templatebutton");
    m_settingsButton = FindButton("settingsbutton");
    m_defaults = FindButton("usedefaultpakselection");
    m_genBox = static_cast<KxGadget_Toggle*>(FindCheckbox("showgenpaks"));
    m_loopBox = static_cast<KxGadget_Toggle*>(FindCheckbox("showlooppaks"));
    m_filterBox = static_cast<KxGadget_Toggle*>(FindCheckbox("usecontentfilter"));
    // Checked before the fill and before the dialog joins the stack, so a layout without the list
    // fails with no pak flags touched by this code.
    if (!m_list) return false;
    if (m_filterBox) m_filterBox->SetChecked(m_settings->ucf != 0);
    if (m_genBox) m_genBox->SetChecked(m_settings->showgenpaks != 0);
    if (m_loopBox) m_loopBox->SetChecked(m_settings->showlooppaks != 0);
    FillPakList();
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

// Rows and folder names grow together: a name is pushed only after its row was added, so listed[i]
// belongs to row i. With paks P, Q and S where Q is hidden, the rows are 0 for P and 1 for S, and
// the answer is {P, S}.
std::vector<KxString> BrevlinNewDialog::FillPakList(BrevlinPakList& paks, const BrevlinNewRandomizeValues& settings,
                                                    const char* lastSelected, KxGadget_List* list)
{
    BrevlinComputeListedFlags(paks, settings.showgenpaks != 0, settings.showlooppaks != 0);
    std::vector<KxString> listed;
    // The listed flags are already computed by now, so a caller without a list still gets the
    // filtering and an empty answer.
    if (!list) return listed;
    list->BeginUpdate();
    list->Clear();
    // Row 0 stands when no name matches. If several rows share the remembered display name, the
    // last of them wins.
    int32_t remembered = 0;
    for (int32_t i = 0; i < paks.Count(); ++i)
    {
        const BrevlinPak* pak = paks.At(i);
        if (pak->hidden || !pak->listedFlag) continue;
        const int32_t row = list->AddItem(pak->displayName.GetText(), KxGadget_List::kAppend);
        // A refused row ends the fill, which keeps rows and names aligned.
        if (row < 0) break;
        list->SetCheckState(row, pak->kitFlag ? KxGadget_List::kChecked : KxGadget_List::kUnchecked);
        listed.push_back(pak->folderName);
        if (lastSelected && std::strcmp(pak->displayName.GetText(), lastSelected) == 0) remembered = row;
    }
    list->EndUpdate();
    if (list->GetCount() > 0) list->SetSelectedIndex(remembered);
    list->Repaint();
    return listed;
}

void BrevlinNewDialog::FillPakList()
{
    m_listed = FillPakList(m_app->GetPakList(), *m_settings, m_app->GetOptions().lastSelected.GetText(), m_list);
}

// Looks at the rows only: a pak whose kit flag is set but which the filters leave out does not
// count.
bool BrevlinNewDialog::AnyChecked() const
{
    for (int32_t i = 0; m_list && i < m_list->GetCount(); ++i)
        if (IsCheckedState(m_list->GetCheckState(i))) return true;
    return false;
}

bool BrevlinNewDialog::CheckOnePakChecked()
{
    if (AnyChecked()) return true;
    KxDialog_Alert::ShowMessage(this, kNoPakHeading, kNoPakMessage);
    return false;
}

void BrevlinNewDialog::StoreLastSelected()
{
    // With no selected row the name remembered earlier stays. The row text is the display name,
    // which is what FillPakList compares with.
    const char* text = m_list ? m_list->GetSelectedText() : nullptr;
    if (text) m_app->GetOptions().lastSelected.Assign(text);
}

void BrevlinNewDialog::ChooseWithPak(int32_t action)
{
    // After the alert the dialog stays open and nothing has been stored, so the user can check a
    // pak and press again.
    if (m_closing || !CheckOnePakChecked()) return;
    StoreLastSelected();
    Commit(action);
}

void BrevlinNewDialog::PressEmpty()
{
    if (m_closing) return;
    // An empty mix needs only the chosen pak: no alert without a checked one.
    if (AnyChecked()) StoreLastSelected();
    Commit(kActionEmpty);
}

// Sets the flag of every pak, including those the filters leave out. The marks in the rows are
// deliberately not stored: doing so after the loop would put the old choice back over the
// defaults.
void BrevlinNewDialog::PressDefaultPaks()
{
    BrevlinPakList& paks = m_app->GetPakList();
    for (int32_t i = 0; i < paks.Count(); ++i)
        paks.At(i)->kitFlag = IsDefaultNewMixPak(paks.At(i)->folderName.GetText()) ? 1 : 0;
    FillPakList();
}

void BrevlinNewDialog::SetFilter(KxGadget_Toggle* box, bool on)
{
    if (!box || m_closing) return;
    box->SetChecked(on);
    if (box == m_genBox) m_settings->showgenpaks = on ? 1 : 0;
    if (box == m_loopBox) m_settings->showlooppaks = on ? 1 : 0;
    // Marks made before the list changes would be lost with its rows.
    StoreMarks();
    FillPakList();
}

// Only listed paks are written; one that is filtered out keeps the flag it had. The selected row's
// pak is answered, or null when no row is selected or its folder has gone.
BrevlinPak* BrevlinNewDialog::StoreMarks()
{
    BrevlinPakList& paks = m_app->GetPakList();
    const int32_t selected = m_list ? m_list->GetSelectedIndex() : -1;
    BrevlinPak* chosen = nullptr;
    const int32_t rows = m_list ? m_list->GetCount() : 0;
    // Bounded by both counts, so neither a row without a name nor a name without a row is read.
    // With m_list gone, rows is 0 and no flag changes.
    for (size_t i = 0; i < m_listed.size() && static_cast<int32_t>(i) < rows; ++i)
    {
        BrevlinPak* pak = FindPakByFolder(paks, m_listed[i]);
        if (!pak) continue;
        const int32_t row = static_cast<int32_t>(i);
        pak->kitFlag = IsCheckedState(m_list->GetCheckState(row)) ? 1 : 0;
        if (row == selected) chosen = pak;
    }
    return chosen;
}

void BrevlinNewDialog::Commit(int32_t action)
{
    if (m_closing) return;
    // Set first, so a second press or key that arrives during the close cannot commit twice.
    m_closing = true;
    if (s_openNewDialog == this) s_openNewDialog = nullptr;
    *m_pendingPak = StoreMarks();
    // Taken into a local so the final call does not read a member after the release has been
    // requested.
    VosAppBrevlin* app = m_app;
    KxHideAndReleaseLater(this);
    // Comes last, when flags, chosen pak and open-dialog slot are settled; the mixer can open a
    // new dialog from here without being given this one.
    app->OnNewMixDialogResult(action);
}

bool BrevlinNewDialog::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Dismiss();
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinNewDialog::UpdateHostMenu()
{
    KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_CANCEL, KX_KEY_SOFTKEY_OK);
}

// OK dismisses just as Cancel does; only the random, template and empty buttons start a mix. The
// content filter box just records its state, since the list is filled from the other two filters.
void BrevlinNewDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    if (!gadget || m_closing)
    {
        KxDialog::OnButton(gadget, parameter);
        return;
    }
    if (gadget == m_random)
        PressRandom();
    else if (gadget == m_template)
        PressTemplate();
    else if (gadget == m_empty)
        PressEmpty();
    else if (gadget == m_ok || gadget == m_cancel)
        Dismiss();
    else if (gadget == m_settingsButton)
        BrevlinNewSettingsDialog::Show(this, m_settings);
    else if (gadget == m_genBox || gadget == m_loopBox)
        SetFilter(static_cast<KxGadget_Toggle*>(gadget), static_cast<KxGadget_Toggle*>(gadget)->IsChecked());
    else if (gadget == m_filterBox)
        m_settings->ucf = m_filterBox->IsChecked() ? 1 : 0;
    else if (gadget == m_defaults)
        PressDefaultPaks();
    else
        KxDialog::OnButton(gadget, parameter);
}

void BrevlinNewDialog::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    for (KxGadget** slot : {&m_ok, &m_cancel, &m_empty, &m_random, &m_template, &m_settingsButton, &m_defaults})
        if (gadget == *slot) *slot = nullptr;
    // Without the list, AnyChecked answers false and StoreMarks answers null, so a late commit is
    // still possible.
    if (gadget == m_list) m_list = nullptr;
    if (gadget == m_genBox) m_genBox = nullptr;
    if (gadget == m_loopBox) m_loopBox = nullptr;
    if (gadget == m_filterBox) m_filterBox = nullptr;
}
