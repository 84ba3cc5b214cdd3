/*
 * Shows a list of paths and ends once with a result code, through NotifyResult. Show makes the
 * dialog and Init fills the list gadget in the order of m_list, so a row index is also an entry
 * index; Choose and ClearList change both sides together to keep it so. Layout handlers and key
 * codes lead into the same few actions. Whatever ends the dialog sets m_finished, and most actions
 * test it first, because the object is released later and can still get calls.
 */
#include "sound_dialogs/mru/KxDialog_MruDialog.h"

#include <new>

#include "base/KxFileSystem.h"
#include "base/KxHostServices.h"
#include "sound/MruList.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

KxDialog_MruDialog* KxDialog_MruDialog::Show(KxWidget* parent, const KxFileDialogRequest& request, MruList* list)
{
    // The actions work on the caller's list through a bare pointer, so a missing list is refused
    // before a dialog is made.
    if (!list) return nullptr;
    return KxOpenStockDialog<KxDialog_MruDialog>(
        parent, [](KxHostSurface* surface) { return new (std::nothrow) KxDialog_MruDialog(surface); },
        [&](KxDialog_MruDialog* dialog) { return dialog->Init(parent, request, list); });
}

bool KxDialog_MruDialog::Init(KxWidget* parent, const KxFileDialogRequest& request, MruList* list)
{
    static const KxLayoutCallback kCallbacks[] = {
        {"cancelbutton", &KxDialog_MruDialog::OnCancelButton},
        {"okbutton", &KxDialog_MruDialog::OnOkButton},
        {"browsebutton", &KxDialog_MruDialog::OnBrowseButton},
        {"clearbutton", &KxDialog_MruDialog::OnClearButton},
        {"filelist", &KxDialog_MruDialog::OnFileList},
        {nullptr, nullptr},
    };
    m_list = list;
    m_request = request;
    // The copy is a whole record of our type, so its size is set to match whatever the caller
    // wrote there.
    m_request.size = sizeof(KxFileDialogRequest);
    m_receiver = request.receiver;
    m_requestId = request.requestId;
    if (!KxBuildStockDialog(this, parent, kLayoutPath, kCallbacks)) return false;
    m_files = static_cast<KxGadget_List*>(FindList("filelist"));
    // The list gadget is required, while a layout without the title text still opens.
    if (!m_files) return false;
    if (KxGadget* title = FindText("titletext")) title->SetText(GetMessage("1"));
    // Long paths keep their file names in view.
    m_files->SetShowTextEnd(true);
    m_files->BeginUpdate();
    for (const std::string& entry : m_list->GetEntries()) m_files->AddItem(entry.c_str(), -1);
    m_files->EndUpdate();
    PushOnDialogStack();
    UpdateHostMenu();
    // Posted and not called, so the notice arrives through OnKey and no alert is opened from
    // inside Init.
    if (m_list->GetCount() == 0) PostMessage(kEmptyNoticeMessage, 0);
    return true;
}

KxDialog_MruDialog::~KxDialog_MruDialog() = default;

bool KxDialog_MruDialog::OnKey(KxKeyEvent* event)
{
    // Posted messages come in here as key codes too, which is why the empty notice is a case
    // beside the real keys.
    switch (event->code)
    {
    case KX_KEY_ESCAPE:
    case KX_KEY_SOFTKEY_CANCEL: NotifyResult(kCancelled); return true;
    case kEmptyNoticeMessage: ShowEmptyNotice(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void KxDialog_MruDialog::UpdateHostMenu()
{
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    if (!sound) return;
    KxSoftKeys keys;
    keys.left = "Cancel";
    keys.leftShort = "Cancel";
    keys.leftCode = KX_KEY_SOFTKEY_CANCEL;
    keys.rightCode = KX_KEY_SOFTKEY_OK;  // no label: not shown
    sound->SetSoftKeys(this, keys);
}

void KxDialog_MruDialog::ShowEmptyNotice()
{
    // The dialog may have ended between the posting of the message and its arrival.
    if (m_finished) return;
    if (KxGadget* browse = FindButton("browsebutton")) FocusGadget(browse);
    KxDialog_Alert::ShowMessage(this, "No recently used files.", "Press the Open button to browse for a file to open!");
}

// The id is not needed, as Browse is the one place that makes this dialog a receiver. The path
// must be stored before NotifyResult, which reports m_request.path.
void KxDialog_MruDialog::OnFileDialogResult(int32_t, const char* path)
{
    if (m_finished) return;
    m_request.path = path ? path : "";
    NotifyResult(kOk);
}

void KxDialog_MruDialog::Choose()
{
    if (m_finished || !m_files || !m_list) return;
    const int32_t index = m_files->GetSelectedIndex();
    // A negative index means that no row is selected; the upper test guards the list if it has
    // fewer entries than the gadget has rows.
    if (index < 0 || index >= m_list->GetCount()) return;
    const std::string path = m_list->GetEntry(index);
    KxFileSystem* files = GetFileSystem();
    KxStatRecord record;
    // Any nonzero Stat result counts as gone, and so does having no file system.
    if (!files || files->Stat(path.c_str(), &record) != 0)
    {
        // Gone: dropped in memory only, without a message.
        m_list->Remove(index);
        // The same index goes from both sides, so with rows 0, 1 and 2 and row 1 dropped, the
        // former row 2 is number 1 in the list and in the gadget.
        m_files->DeleteItem(index);
        return;
    }
    m_request.path = path;
    NotifyResult(kOk);
}

void KxDialog_MruDialog::Browse()
{
    if (m_finished) return;
    if (m_request.browseCode != 0)
    {
        NotifyResult(m_request.browseCode);
        return;
    }
    // Only the copy names this dialog as receiver; the caller's stays in m_receiver for the final
    // report.
    KxFileDialogRequest request = m_request;
    request.receiver = this;
    request.browseCode = 0;
    // The recent-files dialog stays below until the file dialog reports.
    KxDialog_FileDialog::Show(this, request);
}

void KxDialog_MruDialog::AskClear()
{
    if (m_finished) return;
    IKxAlertResult_MruErase* question = new (std::nothrow) IKxAlertResult_MruErase(this);
    if (!question) return;
    if (!KxDialog_Alert::ShowOkCancel(this, question, 0, "Clear the file list?",
                                      "Do you really want to clear the file list?"))
        delete question;
}

void KxDialog_MruDialog::ClearList()
{
    if (!m_list) return;
    m_list->Clear();
    if (m_files) m_files->Clear();
    // Written last, so that the file receives the emptied list.
    m_list->Save();
}

void KxDialog_MruDialog::NotifyResult(int32_t result)
{
    if (m_finished) return;
    // Set before anything else, so a second ending, even one made from the receiver's callback,
    // returns at once.
    m_finished = true;
    m_result = result;
    // Path, receiver and id are copied to locals before the release is requested, so the report
    // below reads no member of a dialog that is on its way out.
    const std::string path = m_request.path;
    IFileDialogResult* receiver = m_receiver;
    const int32_t id = m_requestId;
    KxHideAndReleaseLater(this);
    if (result == kOk && receiver) receiver->OnFileDialogResult(id, path.c_str());
}

void KxDialog_MruDialog::OnCancelButton(KxGadget*, void* user)
{
    // The cast from void* adjusts nothing, and the class has two bases, so user must have been
    // stored as a KxDialog_MruDialog pointer.
    if (auto* dialog = static_cast<KxDialog_MruDialog*>(user)) dialog->NotifyResult(kCancelled);
}

void KxDialog_MruDialog::OnOkButton(KxGadget*, void* user)
{
    if (auto* dialog = static_cast<KxDialog_MruDialog*>(user)) dialog->NotifyResult(kOk);
}

void KxDialog_MruDialog::OnBrowseButton(KxGadget*, void* user)
{
    if (auto* dialog = static_cast<KxDialog_MruDialog*>(user)) dialog->Browse();
}

void KxDialog_MruDialog::OnClearButton(KxGadget*, void* user)
{
    if (auto* dialog = static_cast<KxDialog_MruDialog*>(user)) dialog->AskClear();
}

void KxDialog_MruDialog::OnFileList(KxGadget* gadget, void* user)
{
    auto* dialog = static_cast<KxDialog_MruDialog*>(user);
    auto* list = static_cast<KxGadget_List*>(gadget);
    // The cast pointer is only compared until it proves to be m_files.
    if (!dialog || list != dialog->m_files) return;
    if (list->GetLastNotification() == KX_NOTIFY_LIST_CHOSEN) dialog->Choose();
}

void IKxAlertResult_MruErase::OnAnswer(int32_t, bool firstButton)
{
    if (firstButton && m_dialog) m_dialog->ClearList();
}
