/*
 * Offers the sub-folders of one folder as a flat list and hands the path of the selected one to a
 * listener. Show creates the dialog, has Prepare build the layout and fill the list, and opens it
 * only when that worked. Buttons, keys and list notifications then end in Finish, which acts once:
 * it takes the path from the selected row through PathOfRow while the list still exists, closes
 * the dialog and reports last. The folder is read once, while the dialog is built, so later
 * changes on disk do not show.
 */
#include "toolkit/dialogs/KxDialog_FolderSelectorDialog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxHostServices.h"
#include "base/KxStr.h"
#include "base/KxString.h"
#include "platform/KxPlatformFiles.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/core/KxToolkitLimits.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

KxDialog_FolderSelectorDialog::KxDialog_FolderSelectorDialog(KxHostSurface* surface, IFileDialogResult* listener,
                                                             int32_t id)
    : KxDialog(surface), m_listener(listener), m_id(id)
{
}

KxDialog_FolderSelectorDialog::~KxDialog_FolderSelectorDialog() { PopFromDialogStack(); }

KxDialog_FolderSelectorDialog* KxDialog_FolderSelectorDialog::Show(IFileDialogResult* listener, int32_t id,
                                                                   KxHostSurface* surface, KxWidget* parent,
                                                                   const char* folder)
{
    if (!surface) return nullptr;
    if (!parent) parent = surface->GetRoot();
    if (!parent) return nullptr;
    // Checked before the dialog is made: one that was never built is not released by Release.
    if (folder && std::strlen(folder) > static_cast<size_t>(kKxMaxListRowText)) return nullptr;
    auto* dialog = new (std::nothrow) KxDialog_FolderSelectorDialog(surface, listener, id);
    if (!dialog) return nullptr;
    if (!dialog->Prepare(parent, folder))
    {
        // Set before the release so that a Finish reached during teardown returns at once: the
        // caller gets null, and the listener must hear nothing.
        dialog->m_finished = true;
        dialog->Release();
        return nullptr;
    }
    OpenOn(dialog, parent);
    return dialog;
}

bool KxDialog_FolderSelectorDialog::Prepare(KxWidget* parent, const char* folder)
{
    static const KxLayoutCallback kCallbacks[] = {
        {"okbutton", &KxDialog_FolderSelectorDialog::OnOkButton},
        {"cancelbutton", &KxDialog_FolderSelectorDialog::OnCancelButton},
        {"filelist", &KxDialog_FolderSelectorDialog::OnListNotification},
        {nullptr, nullptr},
    };
    // Trailing slashes go so that PathOfRow can join with exactly one: "music/sub//" becomes
    // "music/sub". A lone "/" stays, because the loop stops at one character.
    m_folder = folder ? folder : "";
    while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
    if (!KxBuildStockDialog(this, parent, kLayoutPath, kCallbacks, KX_BUILD_SCALE)) return false;
    m_list = static_cast<KxGadget_List*>(FindList("filelist"));
    if (!m_list) return false;
    Fill();
    FocusGadget(m_list);
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

void KxDialog_FolderSelectorDialog::Fill()
{
    // "/" (the folder itself), then its sub-folders in name order.
    std::vector<std::string> names;
    // Without a file system or an opened folder dir is null, the loop is skipped and the list
    // still gets its "/" row.
    KxFileSystem* files = KxFileSystem::ForContext(GetContext());
    KX_DIR* dir = files ? files->OpenDir(m_folder.c_str()) : nullptr;
    const KxString disk = KxFile::InDocuments(GetContext(), m_folder.c_str(), true).GetPath();
    while (const KxDirEntry* entry = dir ? dir->NextEntry() : nullptr)
    {
        if (!entry->isFolder || std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0) continue;
        // The "/" row takes one of the kKxMaxListRows places, so at most kKxMaxListRows - 1 names
        // are kept. The cut comes before sorting, in the order the directory delivers them.
        if (names.size() + 1 >= static_cast<size_t>(kKxMaxListRows)) break;
        // A link on disk could lead anywhere: it is not offered.
        const std::string onDisk = std::string(disk.GetText()) + "/" + entry->name;
        if (KxIsSymbolicLink(onDisk.c_str())) continue;
        names.push_back(entry->name);
    }
    if (dir) dir->Release();
    // std::unique only drops neighbours, so the sort uses the same case-blind comparison: "Music"
    // and "music" end up side by side and leave one row.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return KxStrICmp(a.c_str(), b.c_str()) < 0; });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) { return KxStrICmp(a.c_str(), b.c_str()) == 0; }),
                names.end());
    m_list->BeginUpdate();
    m_list->Clear();
    m_list->AddItem("/", KxGadget_List::kAppend);
    for (const std::string& name : names) m_list->AddItem(name.c_str(), KxGadget_List::kAppend);
    m_list->EndUpdate();
}

// With m_folder "music", the label "/" gives "music" and "live" gives "music/live". With m_folder
// "/" the result is "/live", without a second slash; with an empty m_folder "/" gives "/" and
// "live" stays "live". A null or empty label counts as "/".
std::string KxDialog_FolderSelectorDialog::PathOfRow(const char* label) const
{
    if (!label || std::strcmp(label, "/") == 0 || !*label) return m_folder.empty() ? std::string("/") : m_folder;
    return m_folder.empty() || m_folder == "/" ? m_folder + label : m_folder + "/" + label;
}

void KxDialog_FolderSelectorDialog::Finish(int32_t result)
{
    if (m_finished) return;
    m_finished = true;
    std::string path;
    bool report = false;
    if (result == 1 && m_listener && m_list && m_list->GetSelectedIndex() >= 0)
        if (const char* label = m_list->GetSelectedText())
        {
            path = PathOfRow(label);
            report = true;
        }
    // Copied to locals because the dialog may be gone by the time the lambda runs. The lambda
    // refers to this stack frame, so it has to run before KxCloseThenReport returns. It needs no
    // null check: report is true only with a listener.
    IFileDialogResult* listener = m_listener;
    const int32_t id = m_id;
    KxCloseThenReport(this, [&] {
        if (report) listener->OnFileDialogResult(id, path.c_str());
    });
}

bool KxDialog_FolderSelectorDialog::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Finish(0);
        return true;
    }
    if (event && event->code == KX_KEY_SOFTKEY_OK)
    {
        Finish(1);
        return true;
    }
    return KxDialog::OnKey(event);
}

void KxDialog_FolderSelectorDialog::UpdateHostMenu() { KxSetOkCancelSoftKeys(this); }

void KxDialog_FolderSelectorDialog::OnOkButton(KxGadget*, void* user)
{
    if (user) static_cast<KxDialog_FolderSelectorDialog*>(user)->Finish(1);
}

void KxDialog_FolderSelectorDialog::OnCancelButton(KxGadget*, void* user)
{
    if (user) static_cast<KxDialog_FolderSelectorDialog*>(user)->Finish(0);
}

void KxDialog_FolderSelectorDialog::OnListNotification(KxGadget* gadget, void* user)
{
    // The kind is tested first because the cast below is unchecked. A notification other than a
    // chosen row, such as a moved selection, leaves the dialog open.
    if (!gadget || !user || gadget->GetKind() != KX_KIND_LIST) return;
    if (static_cast<KxGadget_List*>(gadget)->GetLastNotification() == KX_NOTIFY_LIST_CHOSEN)
        static_cast<KxDialog_FolderSelectorDialog*>(user)->Finish(1);
}
