/*
 * Lets the user browse folders and pick or name a file, then passes the full path to the request's
 * receiver. The folder, name and type fields hold the working state: ListFolder reads them to fill
 * the file list, and navigation writes the folder field before listing again. A second view offers
 * favourite folders in place of the file view, and its visibility decides what OK does. Finish
 * turns the fields into a path, checks it if asked, hides the dialog and reports success only. The
 * dialog lives on for a while after that, so the handlers test m_finished.
 */
#include "toolkit/dialogs/KxDialog_FileDialog.h"

#include <algorithm>
#include <new>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxHostServices.h"
#include "base/KxSystem.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/core/KxToolkitLimits.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
// OnFileList and OnFolderList act on this notification and ignore the others.
constexpr int32_t kChosenNotification = 32050;
// In the name field only this code counts, and it acts like OK.
constexpr int32_t kEditReturn = 32052;
constexpr int32_t kFavouritesBottomMetric = 26;

// Only A to Z are folded, whatever the locale. Bytes above 127 stay as they are, so UTF-8 names
// are compared byte by byte outside ASCII.
int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// ASCII case ignored.
int CompareCaseless(const std::string& a, const std::string& b)
{
    // The common length is compared first, and on a tie the shorter text comes first: "Kick" sorts
    // before "kick2".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const int d = Lower(static_cast<unsigned char>(a[i])) - Lower(static_cast<unsigned char>(b[i]));
        if (d) return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool StartsWithCaseless(const std::string& text, const std::string& prefix)
{
    // The length test ensures that the cut piece is exactly as long as the prefix, so 0 means a
    // true match.
    return text.size() >= prefix.size() && CompareCaseless(text.substr(0, prefix.size()), prefix) == 0;
}

// The masked bits hold the file type, as in a POSIX mode; the permission bits must not take part
// in the comparison.
bool IsFolderRecord(const KxStatRecord& record) { return (record.mode & 0xF000) == KX_STAT_FOLDER; }

bool FileDialogIsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
}  // namespace

KxDialog_FileDialog* KxDialog_FileDialog::Show(KxWidget* parent, const KxFileDialogRequest& request)
{
    // An over-long text is refused rather than cut into another path.
    for (const std::string* text : {&request.types, &request.folder, &request.name, &request.extraFavourite})
        if (text->size() > kKxMaxFileDialogPath) return nullptr;
    return KxOpenStockDialog<KxDialog_FileDialog>(
        parent, [](KxHostSurface* surface) { return new (std::nothrow) KxDialog_FileDialog(surface); },
        [&](KxDialog_FileDialog* dialog) { return dialog->Init(parent, request); });
}

bool KxDialog_FileDialog::Init(KxWidget* parent, const KxFileDialogRequest& request)
{
    // The parent is used at once, so it must not be null.
    KxContext* context = parent->GetContext();
    m_documents = KxGetDocumentsFolder(context).GetText();
    m_favouritesOpened = false;
    m_resultCode = kOk;

    static const KxLayoutCallback kCallbacks[] = {
        {"okbutton", &KxDialog_FileDialog::OnOkButton},
        {"cancelbutton", &KxDialog_FileDialog::OnCancelButton},
        {"filelist", &KxDialog_FileDialog::OnFileList},
        {"folderlist", &KxDialog_FileDialog::OnFolderList},
        {"homebutton", &KxDialog_FileDialog::OnHomeButton},
        {"folderupbutton", &KxDialog_FileDialog::OnUpButton},
        {"refreshbutton", &KxDialog_FileDialog::OnRefreshButton},
        {nullptr, nullptr},
    };
    if (!KxBuildStockDialog(this, parent, kLayoutPath, kCallbacks)) return false;

    KxFileSystem* fs = GetFileSystem();
    // The request is const, so the folder and name are corrected in a copy before it becomes
    // m_request.
    KxFileDialogRequest copy = request;
    KxStatRecord record;
    // A folder that is not an existing folder is replaced by its parent, so "/songs/a.mid" starts
    // in "/songs". The parent itself is not tested. Without a file system the parent is taken as
    // well.
    if (!copy.folder.empty() && !(fs && fs->Stat(copy.folder.c_str(), &record) == 0 && IsFolderRecord(record)))
        copy.folder = KxFile(context, copy.folder.c_str()).GetParent().GetText();
    if (!copy.name.empty())
    {
        // The name field keeps just the last part. For "/songs/a.mid" that is "a.mid", and if the
        // file exists "/songs" overrides the requested folder; if it does not, the path part is
        // dropped.
        const KxFile written(context, copy.name.c_str());
        copy.name = written.GetFileName().GetText();
        // A full path in the name field: its folder becomes the folder.
        if (fs && fs->Stat(written.GetText(), &record) == 0 && !IsFolderRecord(record))
            copy.folder = written.GetParent().GetText();
    }
    m_request = copy;
    m_request.size = sizeof(KxFileDialogRequest);

    m_title = FindText("titletext");
    m_ok = FindButton("okbutton");
    m_cancel = FindButton("cancelbutton");
    m_files = static_cast<KxGadget_List*>(FindList("filelist"));
    m_folderEdit = FindEditText("filefolderedittext");
    m_nameEdit = FindEditText("filenameedittext");
    m_typeEdit = FindEditText("filetypeedittext");
    m_favourites = static_cast<KxGadget_List*>(FindList("folderlist"));
    m_home = FindButton("homebutton");
    m_up = FindButton("folderupbutton");
    m_refresh = FindButton("refreshbutton");
    // These four are used without further checks in places, so the dialog is refused without them.
    // The title, the favourites and the remaining buttons are optional.
    if (!m_files || !m_folderEdit || !m_nameEdit || !m_typeEdit) return false;
    if (m_title) m_title->SetText("");

    m_files->SetOption(KxGadget_List::kSetPassEnds, 1);
    // Stretches the list to end 10 units above the folder field: with the list at y 40 and the
    // field at y 300 it becomes 250 high. A result of zero or less leaves the layout's height.
    const int32_t fileListHeight = m_folderEdit->GetPosition().y - m_files->GetPosition().y - 10;
    if (fileListHeight > 0) m_files->SetSize(m_files->GetWidth(), fileListHeight);
    if (m_favourites)
    {
        KxSkin* skin = context ? context->GetSkin() : nullptr;
        // The favourites reach down to the dialog's bottom less the skin's margin, or to the very
        // bottom without a skin.
        const int32_t bottom = skin ? skin->GetValue(kFavouritesBottomMetric) : 0;
        const int32_t height = GetHeight() - m_favourites->GetPosition().y - bottom;
        if (height > 0) m_favourites->SetSize(m_favourites->GetWidth(), height);
    }

    // Kept apart because the favourites are refilled each time they are shown and should still
    // offer the starting folder after the user has moved on.
    m_initialFolder = m_request.folder;
    m_extraFavourite = m_request.extraFavourite;
    m_folderEdit->SetText(m_request.folder.c_str());
    m_nameEdit->SetText(m_request.name.c_str());
    m_typeEdit->SetText(m_request.types.c_str());
    // From here on SetSize may switch views; earlier calls could come before the gadget pointers
    // were set.
    m_built = true;
    FocusAsBuilt();
    ListFolder();

    if (m_favourites)
    {
        m_favourites->SetShowTextEnd(true);
        FillFavourites();
        // The rows show whole: here a folder's path starts with its "/".
        m_favourites->Hide();
    }
    // Favourites come first only when opening a file, with a real choice to offer and no objection
    // from the caller. m_favouritesOpened stays false here, so cancelling from this first view
    // closes the dialog instead of going on to the files.
    if (m_request.noFavouritesFirst == 0 && m_favourites && m_favourites->GetCount() > 1 && !IsSaveMode())
        ShowFavourites();

    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

KxDialog_FileDialog::~KxDialog_FileDialog() { PopFromDialogStack(); }

std::string KxDialog_FileDialog::FieldText(KxGadget* field)
{
    // A missing field or a null text reads as empty, so callers need not check.
    const char* text = field ? field->GetText() : nullptr;
    return text ? text : "";
}

void KxDialog_FileDialog::UpdateHostMenu() { KxSetOkCancelSoftKeys(this); }

void KxDialog_FileDialog::SetSize(int32_t width, int32_t height)
{
    KxDialog::SetSize(width, height);
    // The favourites view is left on a resize, and m_built keeps this from happening while Init is
    // still at work.
    if (m_built && FavouritesShown()) ShowFileView();
}

bool KxDialog_FileDialog::FavouritesShown() const { return m_favourites && m_favourites->IsVisible(); }

bool KxDialog_FileDialog::TypeMatches(const char* types, const char* name)
{
    if (!types || !name) return true;
    const std::string n = name;
    // The last dot decides: "a.tar.gz" has the extension ".gz". A name without a dot passes every
    // type list, and a type list without a dot admits every name.
    const size_t dot = n.rfind('.');
    if (dot == std::string::npos) return true;
    const std::string extension = n.substr(dot);
    const std::string t = types;
    if (t.find('.') == std::string::npos) return true;
    // Every '.' starts a pattern running to the next ';' or the end. One that
    // a ';' follows admits extensions beginning with it (".mid" admits
    // ".midi"); the last one must equal the extension.
    for (size_t at = t.find('.'); at != std::string::npos; at = t.find('.', at + 1))
    {
        // In ".mid;.wav" the first pattern runs from 0 to the semicolon at 4 and is matched as a
        // prefix; the second starts at 5, has no semicolon after it and must match whole, so
        // ".wave" fails.
        const size_t end = t.find(';', at);
        const std::string pattern = t.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pattern == ".*") return true;
        if (end != std::string::npos ? StartsWithCaseless(extension, pattern) : CompareCaseless(extension, pattern) == 0)
            return true;
    }
    return false;
}

bool KxDialog_FileDialog::ParentFolder(const std::string& folder, std::string& parent)
{
    // Without a slash there is no parent, and the output is left untouched.
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return false;
    if (slash == 0)
    {
        parent = "/";
        return true;
    }
    // "/a/b" gives "/a". A result without any slash is a bare drive or root name and gets one
    // back: "C:/x" is cut to "C:" and becomes "C:/".
    parent = folder.substr(0, slash);
    if (parent.find('/') == std::string::npos) parent += '/';
    return true;
}

void KxDialog_FileDialog::ListFolder()
{
    if (!m_files || !m_folderEdit) return;
    const std::string folder = FieldText(m_folderEdit);
    // With no usable folder the rows already shown are left alone.
    if (folder.empty() || folder.size() > kKxMaxFileDialogPath) return;
    const std::string types = FieldText(m_typeEdit);

    std::vector<std::string> rows;
    // The row for going up is there except at the root. Parentheses mark a folder row, and
    // OnFileChosen relies on that mark.
    if (folder != "/") rows.push_back("(..)");
    m_files->BeginUpdate();
    m_files->Clear();
    KxFileSystem* fs = GetFileSystem();
    KX_DIR* dir = fs ? fs->OpenDir(folder.c_str()) : nullptr;
    if (!dir)
    {
        // Even if the folder cannot be opened, the user keeps the row that leads out of it. This
        // exit needs its own EndUpdate to match BeginUpdate.
        for (const std::string& row : rows) m_files->AddItem(row.c_str(), KxGadget_List::kAppend);
        m_files->EndUpdate();
        return;
    }
    while (const KxDirEntry* entry = dir->NextEntry())
    {
        // The cap counts the "(..)" row as well.
        if (static_cast<int32_t>(rows.size()) >= kKxMaxListRows) break;
        const std::string name = entry->name;
        KxStatRecord record;
        std::string path = folder + "/" + name;
        if (fs->Stat(path.c_str(), &record) != 0)
        {
            // Second try for a folder that already ends in a slash, where the first form holds
            // two: "/songs/" gives "/songs//a.mid", then "/songs/a.mid". An entry that cannot be
            // read either way is skipped.
            path = folder + name;
            if (fs->Stat(path.c_str(), &record) != 0) continue;
        }
        if (IsFolderRecord(record))
        {
            if (name == "." || name == "..") continue;
            const std::string row = "(" + name + ")";
            // Insertion sort within the folder rows, stopping at the first file row. With "(..)",
            // "(Bass)" and "kick.wav" present, "(Drums)" goes in at index 2. Files keep the order
            // in which the directory delivers them.
            size_t at = 0;
            while (at < rows.size() && rows[at][0] == '(' && CompareCaseless(rows[at], row) < 0) ++at;
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), row);
        }
        else
        {
            if (!TypeMatches(types.c_str(), name.c_str())) continue;
            // The caller's filter sees only files that passed the type test; a return of 0 drops
            // the file.
            if (m_request.filter && m_request.filter(m_request.filterContext, path.c_str(), name.c_str(), 1) == 0)
                continue;
            rows.push_back(name);
        }
    }
    dir->Release();
    // The list is filled only now because folder rows may have been inserted ahead of files found
    // earlier.
    for (const std::string& row : rows) m_files->AddItem(row.c_str(), KxGadget_List::kAppend);

    const std::string name = FieldText(m_nameEdit);
    bool selected = false;
    if (!name.empty())
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (CompareCaseless(rows[i], name) == 0)
            {
                m_files->SetSelectedIndex(static_cast<int32_t>(i));
                selected = true;
                break;
            }
        // When opening, a name that is not in this folder is cleared, or Finish would join it to
        // the wrong folder. When saving it stays, since it may name a new file.
        if (!selected && !IsSaveMode()) m_nameEdit->SetText("");
    }
    if (!selected && m_files->GetCount() > 0) m_files->SetSelectedIndex(0);
    m_files->EndUpdate();
    m_files->Repaint();
}

void KxDialog_FileDialog::GoUp()
{
    std::string parent;
    if (!ParentFolder(FieldText(m_folderEdit), parent)) return;
    m_folderEdit->SetText(parent.c_str());
    ListFolder();
}

void KxDialog_FileDialog::FillFavourites()
{
    if (!m_favourites) return;
    std::vector<std::string> folders;
    // Drops empty, over-long and repeated paths. The first occurrence keeps its place, so recent
    // folders lead. Unlike elsewhere, case matters in this comparison.
    auto add = [&folders](const std::string& text) {
        if (text.empty() || text.size() > kKxMaxFileDialogPath) return;
        for (const std::string& f : folders)
            if (f == text) return;
        folders.push_back(text);
    };
    KxContext* context = GetContext();
    if (m_request.recentFiles)
        for (const std::string& path : *m_request.recentFiles)
        {
            // The limit applies to the recent files alone; the fixed entries after the loop are
            // still added.
            if (static_cast<int32_t>(folders.size()) >= kKxMaxListRows) break;
            add(KxFile(context, path.c_str()).GetParent().GetText());
        }
    add(m_initialFolder);
    add(m_extraFavourite);
    add(m_documents);
    add(GetMessage("17"));
    m_favourites->BeginUpdate();
    m_favourites->Clear();
    for (const std::string& f : folders) m_favourites->AddItem(f.c_str(), KxGadget_List::kAppend);
    if (m_favourites->GetCount() > 0) m_favourites->SetSelectedIndex(0);
    m_favourites->EndUpdate();
}

void KxDialog_FileDialog::ShowFavourites()
{
    if (!m_favourites) return;
    FillFavourites();
    // A single entry offers no choice, so the file view stays.
    if (m_favourites->GetCount() <= 1) return;
    m_favourites->Show();
    // The cast gives the braced list a single element type, which the loop needs to deduce it.
    for (KxGadget* g : {static_cast<KxGadget*>(m_files), m_folderEdit, m_nameEdit, m_typeEdit, m_home, m_up, m_refresh})
        if (g) g->Hide();
    m_favourites->SetOption(KxGadget_List::kSetPassEnds, 1);
    FocusGadget(m_favourites);
}

void KxDialog_FileDialog::ShowFileView()
{
    // Must name the same gadgets that ShowFavourites hides, or one of them would stay hidden.
    for (KxGadget* g : {static_cast<KxGadget*>(m_files), m_folderEdit, m_nameEdit, m_typeEdit, m_home, m_up, m_refresh})
        if (g) g->Show();
    if (m_favourites) m_favourites->Hide();
    FocusAsBuilt();
}

void KxDialog_FileDialog::FocusAsBuilt()
{
    // Saving starts with typing a name, opening with picking a row.
    FocusGadget(IsSaveMode() ? m_nameEdit : static_cast<KxGadget*>(m_files));
}

void KxDialog_FileDialog::ChooseFavourite()
{
    const char* text = m_favourites ? m_favourites->GetSelectedText() : nullptr;
    // A favourite equal to the current folder, ignoring case, does not cause a new listing.
    if (text && CompareCaseless(text, FieldText(m_folderEdit)) != 0)
    {
        m_folderEdit->SetText(text);
        ListFolder();
    }
    ShowFileView();
}

void KxDialog_FileDialog::OnFileChosen()
{
    const char* chosen = m_files->GetSelectedText();
    if (!chosen) return;
    // Copied because listing another folder clears the rows.
    const std::string row = chosen;
    if (row == "(..)")
    {
        GoUp();
        return;
    }
    if (row[0] == '(')
    {
        // For "(Drums)" the last parenthesis is at 6, so five characters from index 1 give
        // "Drums". Searching from the end keeps parentheses that belong to the name.
        const size_t close = row.rfind(')');
        const std::string name = row.substr(1, close == std::string::npos || close < 1 ? std::string::npos : close - 1);
        std::string folder = FieldText(m_folderEdit);
        if (!folder.empty() && folder.back() != '/') folder += '/';
        folder += name;
        // An over-long path is ignored and the current folder stays listed.
        if (folder.size() > kKxMaxFileDialogPath) return;
        m_folderEdit->SetText(folder.c_str());
        ListFolder();
        return;
    }
    // Choosing a file is the same as typing its name and pressing OK.
    m_nameEdit->SetText(row.c_str());
    Ok();
}

void KxDialog_FileDialog::Ok()
{
    if (m_finished) return;
    // While the favourites are showing, OK takes the selected folder and returns to the files; it
    // ends the dialog only from the file view.
    if (FavouritesShown())
    {
        m_favouritesOpened = false;
        ChooseFavourite();
        return;
    }
    Finish(kOk);
}

void KxDialog_FileDialog::CancelDialog()
{
    if (m_finished) return;
    // Set only by the home button, so cancel steps back from favourites the user opened and
    // otherwise ends the dialog.
    if (m_favouritesOpened)
    {
        m_favouritesOpened = false;
        ShowFileView();
        return;
    }
    Finish(kCancelled);
}

void KxDialog_FileDialog::Finish(int32_t code)
{
    if (m_finished) return;
    m_finished = true;
    m_resultCode = code;

    std::string folder = FieldText(m_folderEdit);
    if (folder.empty()) folder = m_documents;
    std::string name = FieldText(m_nameEdit);
    // Without a typed name the selected row is used, unless it is a folder row.
    if (name.empty())
    {
        const char* row = m_files ? m_files->GetSelectedText() : nullptr;
        if (row && row[0] != '(') name = row;
    }
    size_t first = 0;
    while (first < name.size() && FileDialogIsSpace(name[first])) ++first;
    name.erase(0, first);
    m_request.folder = folder;
    m_request.name = name;
    // Only the path loses trailing blanks: " a.mid " is stored as the name "a.mid " but ends the
    // path as "a.mid".
    std::string trimmed = name;
    while (!trimmed.empty() && FileDialogIsSpace(trimmed.back())) trimmed.pop_back();

    if (m_resultCode == kOk)
    {
        std::string path = folder;
        if (path.empty() || path.back() != '/') path += '/';
        path += trimmed;
        if (path.size() > kKxMaxFileDialogPath)
            m_resultCode = kCheckFailed;  // refused, never cut
        else
        {
            m_request.path = path;
            // With the check flag the path must exist and be of the wanted kind, a folder or not a
            // folder. Without it a path to a new file passes.
            if (m_request.flags & KX_FILEDIALOG_CHECK)
            {
                KxFileSystem* fs = GetFileSystem();
                KxStatRecord record;
                if (!fs || fs->Stat(path.c_str(), &record) != 0)
                    m_resultCode = kCheckFailed;
                else if ((m_request.flags & KX_FILEDIALOG_MUST_BE_FOLDER) ? !IsFolderRecord(record)
                                                                           : IsFolderRecord(record))
                    m_resultCode = kCheckFailed;
            }
        }
    }

    // Hiding comes first, so the dialog is off screen when the receiver runs. The release is
    // deferred, which is why m_request can still be read below.
    KxHideAndReleaseLater(this);

    // Cancelling and a failed check report nothing; they show only in m_resultCode. The path
    // belongs to the dialog, so a receiver that needs it later must copy it.
    if (m_resultCode == kOk && m_request.receiver)
        m_request.receiver->OnFileDialogResult(m_request.requestId, m_request.path.c_str());
}

bool KxDialog_FileDialog::OnKey(KxKeyEvent* event)
{
    // Between Finish and the deferred release keys are swallowed, not passed on.
    if (m_finished) return true;
    switch (event->code)
    {
    case KX_KEY_ESCAPE:
    case KX_KEY_SOFTKEY_CANCEL: CancelDialog(); return true;
    case KX_KEY_SOFTKEY_OK: Ok(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void KxDialog_FileDialog::OnTextChanged(KxWidget* gadget, uint64_t, int32_t code, const char*)
{
    if (m_finished || !gadget) return;
    // A change to the folder or type field lists again at once, whatever the code.
    if (gadget == m_folderEdit || gadget == m_typeEdit)
        ListFolder();
    else if (gadget == m_nameEdit && code == kEditReturn)
        Ok();
}

void KxDialog_FileDialog::OnOkButton(KxGadget*, void* user)
{
    if (user) static_cast<KxDialog_FileDialog*>(user)->Ok();
}

void KxDialog_FileDialog::OnCancelButton(KxGadget*, void* user)
{
    if (user) static_cast<KxDialog_FileDialog*>(user)->CancelDialog();
}

void KxDialog_FileDialog::OnFileList(KxGadget* gadget, void* user)
{
    auto* dialog = static_cast<KxDialog_FileDialog*>(user);
    auto* list = static_cast<KxGadget_List*>(gadget);
    // Compares pointers before anything is called on the list, and ignores events arriving after
    // Finish.
    if (!dialog || dialog->m_finished || list != dialog->m_files) return;
    if (list->GetLastNotification() == kChosenNotification) dialog->OnFileChosen();
}

void KxDialog_FileDialog::OnFolderList(KxGadget* gadget, void* user)
{
    auto* dialog = static_cast<KxDialog_FileDialog*>(user);
    auto* list = static_cast<KxGadget_List*>(gadget);
    if (!dialog || dialog->m_finished || list != dialog->m_favourites) return;
    if (list->GetLastNotification() == kChosenNotification) dialog->ChooseFavourite();
}

void KxDialog_FileDialog::OnHomeButton(KxGadget*, void* user)
{
    auto* dialog = static_cast<KxDialog_FileDialog*>(user);
    if (!dialog || dialog->m_finished) return;
    // Marks this view as opened by the user, which makes CancelDialog return to the files.
    dialog->m_favouritesOpened = true;
    dialog->ShowFavourites();
}

void KxDialog_FileDialog::OnUpButton(KxGadget*, void* user)
{
    auto* dialog = static_cast<KxDialog_FileDialog*>(user);
    if (dialog && !dialog->m_finished) dialog->GoUp();
}

void KxDialog_FileDialog::OnRefreshButton(KxGadget*, void* user)
{
    auto* dialog = static_cast<KxDialog_FileDialog*>(user);
    if (dialog && !dialog->m_finished) dialog->ListFolder();
}
