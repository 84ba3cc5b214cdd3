/*
 * Runs a settings dialog from layout to closing, while the derived class supplies the record
 * through Fill, Apply, NameField and FolderField. BuildAndOpen builds, fills and shows the dialog;
 * the ways out handled here meet in ApplyAndClose, which reads the controls back once. The list
 * and checkbox helpers tolerate a layout that lacks the named control. Text and folder results go
 * straight into the record's fields, without waiting for Apply.
 */
#include "mixer_dialogs/recording/BrevlinRecordingSettingsDialog.h"

#include "base/KxContext.h"
#include "base/KxHostServices.h"
#include "base/KxSystem.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/recording/BrevlinRecordingSettingsLists.h"
#include "sound/VosContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

BrevlinRecordingSettingsDialog::BrevlinRecordingSettingsDialog(VosAppBrevlin* app, KxWidget* parent)
    : KxDialog(parent ? parent->GetSurface() : nullptr), m_app(app), m_parent(parent)
{
}

BrevlinRecordingSettingsDialog::~BrevlinRecordingSettingsDialog() { PopFromDialogStack(); }

bool BrevlinRecordingSettingsDialog::BuildFrom(const char* layoutPath)
{
    // This has to fail before Fill runs, because Fill may already change the record, for instance
    // through ResetFolder.
    if (!m_app || !m_parent || !KxBuildStockDialog(this, m_parent, layoutPath, nullptr, 0)) return false;
    HideGadget("folderbutton");
    Fill();
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

bool BrevlinRecordingSettingsDialog::BuildAndOpen(BrevlinRecordingSettingsDialog* dialog, const char* layoutPath)
{
    if (!dialog) return false;
    if (!dialog->BuildFrom(layoutPath))
    {
        dialog->Release();
        return false;
    }
    KxDialog::OpenCentred(dialog, dialog->m_parent);
    return true;
}

void BrevlinRecordingSettingsDialog::ResetFolder()
{
    size_t size = 0;
    char* folder = FolderField(&size);
    // The field is overwritten whatever it held, so a folder chosen earlier does not survive a
    // call.
    BrevlinCopyField(folder, size, kBrevlinRecordingsFolder);
    // The engine's context is preferred; without an engine the dialog's own context locates the
    // documents folder.
    KxContext* app = m_app->GetMixerState().vos ? m_app->GetMixerState().vos->GetAppContext() : GetContext();
    KxCreateFolder(app, KxMakeDocumentsPath(app, kBrevlinRecordingsFolder).GetText());
}

void BrevlinRecordingSettingsDialog::FillList(const char* name, const std::vector<std::string>& items,
                                              const std::string& select)
{
    auto* list = static_cast<KxGadget_List*>(FindList(name));
    if (!list) return;
    list->Clear();
    // Row 0 stands when no item equals the wanted text. Among equal items the last one wins.
    int32_t chosen = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        list->AddItem(items[i].c_str(), -1);
        if (items[i] == select) chosen = static_cast<int32_t>(i);
    }
    // An empty list gets no selection, so SelectedText then returns null.
    if (!items.empty()) list->SetSelectedIndex(chosen);
}

const char* BrevlinRecordingSettingsDialog::SelectedText(const char* name) const
{
    auto* list = static_cast<KxGadget_List*>(FindList(name));
    // Null tells Apply that there is nothing to read, which it can take as a reason to keep the
    // record's value.
    return list && list->GetSelectedIndex() >= 0 ? list->GetSelectedText() : nullptr;
}

void BrevlinRecordingSettingsDialog::SetChecked(const char* name, bool on)
{
    if (auto* box = static_cast<KxGadget_Toggle*>(FindCheckbox(name))) box->SetChecked(on);
}

bool BrevlinRecordingSettingsDialog::IsChecked(const char* name) const
{
    auto* box = static_cast<KxGadget_Toggle*>(FindCheckbox(name));
    // A checkbox missing from the layout reads as unchecked.
    return box && box->IsChecked();
}

void BrevlinRecordingSettingsDialog::ApplyAndClose()
{
    if (m_closing) return;
    m_closing = true;
    // The controls are read while the dialog still stands, before it is hidden and queued for
    // release.
    Apply();
    PopFromDialogStack();
    KxHideAndReleaseLater(this);
}

bool BrevlinRecordingSettingsDialog::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_OK ||
                  event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        // The key counts as handled even when the dialog is already closing, where ApplyAndClose
        // does nothing.
        ApplyAndClose();
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinRecordingSettingsDialog::UpdateHostMenu()
{
    KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_CANCEL, KX_KEY_SOFTKEY_OK);
}

void BrevlinRecordingSettingsDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    // Presses that arrive between closing and the release are dropped. The null test also keeps a
    // null gadget from matching a missing "okbutton".
    if (m_closing || !gadget) return;
    if (gadget == FindButton("okbutton"))
        ApplyAndClose();
    else if (gadget->GetKind() == KX_KIND_BUTTON)
        OnOtherButton(gadget);
    else
        KxDialog::OnButton(gadget, parameter);
}

void BrevlinRecordingSettingsDialog::OnTextChanged(KxWidget* gadget, uint64_t parameter, int32_t code,
                                                   const char* text)
{
    KxGadget* edit = FindEditText("recordtotext");
    if (gadget && gadget == edit && (code == KX_NOTIFY_TEXT_RETURN || code == KX_NOTIFY_TEXT_REPLACED))
    {
        // "take.one.wav" becomes "take". Other notices, such as those of ordinary typing, go to
        // the base class and leave the record alone until Apply.
        const std::string preface = BrevlinPrefaceOf(text);
        size_t size = 0;
        char* name = NameField(&size);
        BrevlinCopyField(name, size, preface.c_str());
        // Shows the stored text rather than the typed one, so a preface too long for the field
        // appears cut.
        edit->SetText(name);
        return;
    }
    KxDialog::OnTextChanged(gadget, parameter, code, text);
}

void BrevlinRecordingSettingsDialog::OnFileDialogResult(int32_t, const char* path)
{
    size_t size = 0;
    char* folder = FolderField(&size);
    // A null path keeps the present folder.
    if (path) BrevlinCopyField(folder, size, path);
}
