/*
 * Fills a bound list from three row vectors. ScanFolder reads a folder's entries into m_scan and
 * filters them into m_main, while Fill and FillFromStrings write m_main directly. Push then sorts
 * m_main if asked and sends the pinned rows followed by the main rows to the view. GetItem counts
 * in that same order, so after a fill a view index leads back to its row text. Without a view the
 * rows are still kept, but the count and the selection come from the view and answer 0 and -1.
 */
#include "toolkit/media/ListList.h"

#include <algorithm>
#include <cstring>

#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxStr.h"
#include "base/KxString.h"
#include "toolkit/core/KxToolkitLimits.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListListGadgetView.h"
#include "toolkit/media/ListListView.h"

namespace
{

constexpr int32_t kAtEnd = 0x7FFFFFFF;

bool IsOverLong(size_t bytes) { return bytes > static_cast<size_t>(kKxMaxListRowText); }

// folder + "/" + name, without doubling a separator the folder ends with.
std::string Join(const std::string& folder, const char* name)
{
    // "music" and "music/" both give "music/a.mid", and an empty folder gives "/a.mid". The result
    // holds a '/' in each case, which ScanFolder needs to split off the file name.
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

ListList::ListList(int32_t mode, const char* playlistPath, KxWidget* owner, const char* label1, const char* label2,
                   const char* label3)
    : m_mode(mode), m_playlistPath(playlistPath ? playlistPath : ""), m_owner(owner)
{
    m_labels[0] = label1 ? label1 : "";
    m_labels[1] = label2 ? label2 : "";
    m_labels[2] = label3 ? label3 : "";
    if (m_mode == kModePlaylist && !m_playlistPath.empty()) ReadPlaylist();
}

ListList::~ListList()
{
    if (m_mode == kModePlaylist) WritePlaylist();
}

void ListList::SetListView(IListListView* view)
{
    // Passing the model's own gadget view back keeps it; another view or null destroys it, and
    // with it the reference on the gadget. Binding pushes no rows; the next fill does.
    if (m_gadgetView && view != m_gadgetView.get()) m_gadgetView.reset();
    m_view = view;
}

void ListList::SetListGadget(KxGadget_List* list)
{
    m_view = nullptr;
    // The new view takes its reference before reset destroys the old one, so binding the gadget
    // that is already bound does not drop its count in between.
    m_gadgetView.reset(list ? new ListListGadgetView(list) : nullptr);
    m_view = m_gadgetView.get();
}

KxGadget_List* ListList::GetListGadget() const { return m_gadgetView ? m_gadgetView->GetList() : nullptr; }

int32_t ListList::CreateGadget(KxHostSurface* surface, const KxGadgetParams_List* params, int32_t x, int32_t y,
                               int32_t width, int32_t height)
{
    if (!surface || !params) return -998;
    KxGadgetParams_List record = *params;
    record.x = x, record.y = y, record.width = width, record.height = height;
    KxGadget_List* list = KxGadget_List::Create(surface, &record);
    if (!list) return -998;
    SetListGadget(list);  // the model's own reference
    list->SetBounds(x, y, width, height);
    // A parent took over the creation reference; without one it was ours.
    if (!list->GetRealParent()) list->Release();
    return 0;
}

void ListList::AttachListAndHide(KxWidget* widget)
{
    KxGadget_List* list = GetListGadget();
    if (!list || !widget) return;
    // The old parent's reference moves with the gadget; a parentless gadget
    // gets one for its new parent.
    if (KxWidget* parent = list->GetRealParent())
        parent->RemoveChild(list);
    else
        list->AddRef();
    widget->AddChild(list, 0);
    list->Hide();
}

KxFileSystem* ListList::GetFileSystem() const { return m_owner ? m_owner->GetFileSystem() : nullptr; }

KxContext* ListList::GetContext() const { return m_owner ? m_owner->GetContext() : nullptr; }

// ---------------------------------------------------------------------------
// Rows

bool ListList::FindSame(const std::vector<ListListRow>& rows, const char* text, int32_t length) const
{
    if (m_mode != kModeUnique || length == 0) return false;
    for (const ListListRow& row : rows)
        if (length > 0 ? KxStrNICmp(row.text.c_str(), text, length) == 0 : KxStrICmp(row.text.c_str(), text) == 0)
            return true;
    return false;
}

int32_t ListList::AddMainRow(const char* text, int32_t position, int32_t length)
{
    if (!text) return -999;
    if (m_mode == kModeUnique && length != 0)
    {
        // An equal row ends the call here: its index is returned, position is ignored and the row
        // limit does not matter. With length 3, "popcorn" finds an existing "Pop".
        for (size_t i = 0; i < m_main.size(); ++i)
        {
            const char* row = m_main[i].text.c_str();
            if (length > 0 ? KxStrNICmp(row, text, length) == 0 : KxStrICmp(row, text) == 0)
                return static_cast<int32_t>(i);
        }
    }
    // length can only shorten: 10 on "abc" still copies 3 bytes. The text must end in a null even
    // when length is given, as strlen reads it whole.
    const size_t whole = std::strlen(text);
    const size_t bytes = length > 0 ? std::min(whole, static_cast<size_t>(length)) : whole;
    if (IsOverLong(bytes) || m_main.size() >= static_cast<size_t>(kKxMaxListRows)) return -999;
    ListListRow row;
    row.context = m_compareContext;
    if (length == -2)
    {
        row.display.assign(text, bytes);
        row.hasDisplay = true;
    }
    else
    {
        row.text.assign(text, bytes);
    }
    // Like the plain lists: -1 goes first, p after row p, past the end last.
    const size_t at = position < 0 ? 0 : std::min(m_main.size(), static_cast<size_t>(position) + 1);
    // With three rows, position -1 gives index 0, position 0 gives 1 and kAtEnd gives 3. Only the
    // model changes here; the view gets the row at the next Push.
    m_main.insert(m_main.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    return static_cast<int32_t>(at);
}

void ListList::AddPinnedRow(const char* text)
{
    if (!text || IsOverLong(std::strlen(text)) || FindSame(m_pinned, text, -1)) return;
    if (m_pinned.size() >= static_cast<size_t>(kKxMaxListRows)) return;
    ListListRow row;
    row.context = m_compareContext;
    row.text = text;
    m_pinned.push_back(std::move(row));
}

void ListList::AddScanRow(const std::string& text)
{
    if (IsOverLong(text.size()) || FindSame(m_scan, text.c_str(), -1)) return;
    if (m_scan.size() >= static_cast<size_t>(kKxMaxListRows)) return;
    ListListRow row;
    row.context = m_compareContext;
    row.text = text;
    m_scan.push_back(std::move(row));
}

// ---------------------------------------------------------------------------
// Filling

int32_t ListList::ScanFolder(const char* folder, FileFilter filter, void* filterContext, const char* const* pinned,
                             int32_t flags, FolderFilter folderFilter)
{
    const std::string target = folder ? folder : m_folder;
    if (IsOverLong(target.size())) return -999;
    // For the folder already listed, without kScanRescan, m_scan is kept and only filtered again.
    // The folder filter and kScanNoFolders act while the directory is read, so a change of either
    // needs kScanRescan; the file filter and kScanStripExtension are applied afresh each time.
    const bool rescan = !folder || (flags & kScanRescan) || KxStrICmp(folder, m_folder.c_str()) != 0;

    m_lastFilter = filter;
    // GoUp hands this pointer to the filters again, so what it points to has to outlive later GoUp
    // calls, not just this scan. The pinned names are copied and need not.
    m_lastFilterContext = filterContext;
    m_lastPinned.clear();
    for (const char* const* p = pinned; p && *p; ++p) m_lastPinned.push_back(*p);
    m_lastFlags = flags;
    m_lastFolderFilter = folderFilter;

    KX_DIR* dir = nullptr;
    if (rescan && !(flags & kScanEmpty))
        if (KxFileSystem* fs = GetFileSystem()) dir = fs->OpenDir(target.c_str());

    // The selection is read before the view is cleared, and the folders are compared before
    // m_folder changes; both old values decide what is selected at the end.
    const int32_t selected = GetSelectedIndex();
    m_pinned.clear();
    m_main.clear();
    if (m_view) m_view->Clear();
    if (rescan || (flags & kScanEmpty)) m_scan.clear();
    const bool keepSelection = !m_folder.empty() && KxStrICmp(target.c_str(), m_folder.c_str()) == 0;

    m_folder = target;
    for (const std::string& name : m_lastPinned) AddPinnedRow(name.c_str());
    if (!(flags & kScanNoUp)) AddMainRow("(..)", -1, -1);

    if (dir)
    {
        while (KxDirEntry* entry = dir->NextEntry())
        {
            if (entry->isFolder)
            {
                // Skips "." and ".." along with every other folder whose name starts with a dot;
                // files starting with a dot are kept.
                if (entry->name[0] == '.' || (flags & kScanNoFolders)) continue;
                if (folderFilter && folderFilter(Join(m_folder, entry->name).c_str(), filterContext) == 0) continue;
                AddScanRow(std::string("(") + entry->name + ")");
            }
            else
            {
                AddScanRow(Join(m_folder, entry->name));
            }
        }
        dir->Release();
    }

    if (!(flags & kScanEmpty))
    {
        for (const ListListRow& row : m_scan)
        {
            if (row.text[0] == '(')
            {
                AddMainRow(row.text.c_str(), kAtEnd, -1);
                continue;
            }
            const size_t slash = row.text.rfind('/');
            if (slash == std::string::npos) continue;
            const std::string name = row.text.substr(slash + 1);
            // The filter runs before the extension is cut, so it can judge by it: for
            // "music/song.mid" it gets "song.mid" or, with kScanFilterGetsPath, the whole text.
            const char* asked = (flags & kScanFilterGetsPath) ? row.text.c_str() : name.c_str();
            if (filter && filter(asked, filterContext) == 0) continue;
            // A copy is cut, so m_scan keeps the extension for the next filtering. In
            // "music/song.mid" the slash is at 5 and the dot at 10, which leaves "music/song". In
            // the unique mode "song.mid" and "song.ogg" then become one row.
            std::string text = row.text;
            if (flags & kScanStripExtension)
            {
                // Only a dot in the file name: "my.music/song" keeps its folder.
                const size_t dot = text.rfind('.');
                if (dot != std::string::npos && dot > slash) text.resize(dot);
            }
            AddMainRow(text.c_str(), kAtEnd, -1);
        }
    }
    Push(true);

    ApplyDecoration();
    // The selection is restored by index, not by name, and Select clamps it: row 7 of a list that
    // shrank to 5 rows becomes row 4.
    if (keepSelection && selected >= 0)
        Select(selected, false);
    else
        SelectFirstFile();
    RepaintList();
    return 0;
}

void ListList::Fill(const char* const* names, Enumerator enumerator, void* context, bool sort)
{
    m_scan.clear();
    m_pinned.clear();
    m_main.clear();
    for (const char* const* p = names; p && *p; ++p) AddMainRow(*p, kAtEnd, -1);
    if (enumerator)
    {
        std::string text;
        // The bound counts calls, not rows: a positive answer, which skips a text, uses up a turn
        // too, and an enumerator that never answers negative still ends.
        for (int32_t n = 0; n < kKxMaxListRows; ++n)
        {
            text.clear();
            const int32_t r = enumerator(text, context);
            if (r < 0) break;
            if (r == 0) AddMainRow(text.c_str(), kAtEnd, -1);
        }
    }
    Push(sort);
    ApplyDecoration();
    Select(0, false);
}

void ListList::FillFromStrings(const char* const* pinned, const KxStringArray& strings, bool sort)
{
    m_scan.clear();
    m_pinned.clear();
    m_main.clear();
    for (const char* const* p = pinned; p && *p; ++p) AddPinnedRow(*p);
    KxStringArray& items = const_cast<KxStringArray&>(strings);  // Get never changes an in-range array
    for (int32_t i = 0; i < items.GetCount(); ++i) AddMainRow(items.Get(i).GetText(), kAtEnd, -1);
    Push(sort);
    ApplyDecoration();
    Select(0, false);
}

void ListList::ClearAll()
{
    // m_scan and m_folder stay, so ScanFolder for the same folder can rebuild the rows without
    // reading the directory.
    m_main.clear();
    m_pinned.clear();
    if (m_view) m_view->Clear();
}

std::string ListList::DisplayText(const ListListRow& row) const
{
    const std::string& text = row.text;
    switch (m_mode)
    {
    case kModeUnique:
    {
        // The folder that holds the row: "x/A/pak.xml" shows "A".
        const size_t last = text.rfind('/');
        if (last == std::string::npos) return text;
        // For "x/A/pak.xml" last is 3 and before is 1, so one character from index 2 is taken. A
        // slash at 0 is handled apart, because last - 1 would wrap round and rfind would search
        // the whole text; "/pak.xml" shows an empty text.
        const size_t before = last == 0 ? std::string::npos : text.rfind('/', last - 1);
        return text.substr(before == std::string::npos ? 0 : before + 1,
                           last - (before == std::string::npos ? 0 : before + 1));
    }
    case kModeDisplay: return row.hasDisplay ? row.display : text;
    case kModeWhole: return text;
    default:
    {
        const size_t last = text.rfind('/');
        return last == std::string::npos ? text : text.substr(last + 1);
    }
    }
}

void ListList::Push(bool sort)
{
    // Only the main rows are sorted; pinned rows keep the order they were given in. Main rows that
    // compare equal keep the order they had before.
    if (sort)
    {
        // A stable merge sort: a comparison that calls unlike rows equal (a
        // failed stat) cannot make it run off the list.
        const Compare compare = m_compare;
        std::stable_sort(m_main.begin(), m_main.end(),
                         [compare](const ListListRow& a, const ListListRow& b) { return compare(&a, &b) < 0; });
    }
    if (!m_view) return;
    m_view->Clear();
    for (const ListListRow& row : m_pinned) m_view->AddItem(row.text.c_str());
    for (const ListListRow& row : m_main) m_view->AddItem(DisplayText(row).c_str());
}

void ListList::ApplyDecoration()
{
    if (!m_view || !m_decorate) return;
    const int32_t count = m_view->GetCount();
    for (int32_t i = 0; i < count; ++i) m_decorate(m_view, i, m_decorateContext);
}

// ---------------------------------------------------------------------------
// Reading

const char* ListList::GetItem(int32_t index) const
{
    if (index < 0) return nullptr;
    const size_t i = static_cast<size_t>(index);
    // With 2 pinned rows, index 3 is m_main[1]. The pointer belongs to the row's string and is
    // good only until the rows change.
    if (i < m_pinned.size()) return m_pinned[i].text.c_str();
    if (i - m_pinned.size() < m_main.size()) return m_main[i - m_pinned.size()].text.c_str();
    return nullptr;
}

int32_t ListList::GetCount() const { return m_view ? m_view->GetCount() : 0; }

int32_t ListList::GetSelectedIndex() const { return m_view ? m_view->GetSelectedIndex() : -1; }

const char* ListList::GetSelectedItem() const { return GetItem(GetSelectedIndex()); }

bool ListList::GetSelectedPath(KxFile& out) const
{
    const char* item = GetSelectedItem();
    if (!item) return false;
    // File rows from a scan hold a '/' and are used as they are, without the extension if
    // kScanStripExtension cut it. A folder row such as "(jazz)" is appended with its parentheses;
    // EnterItem is what resolves it.
    if (std::strchr(item, '/'))
    {
        out.SetPath(item);
    }
    else
    {
        out.SetPath(m_folder.c_str());
        out.AppendComponent(item);
    }
    return true;
}

bool ListList::EnterItem(const char* text, std::string& out) const
{
    if (!text) text = GetSelectedItem();
    if (!text || text[0] != '(') return false;
    std::string result;
    if (std::strcmp(text, "(..)") == 0)
    {
        // "music/sub" -> "music", "/music" -> "", "music" -> "/".
        const size_t last = m_folder.rfind('/');
        result = last == std::string::npos ? std::string("/") : m_folder.substr(0, last);
    }
    else
    {
        std::string name(text + 1);
        // The last ')' is the row's own, so "(live (2001))" gives "live (2001)".
        const size_t close = name.rfind(')');
        if (close != std::string::npos) name.resize(close);
        result = m_folder;
        if (result.empty() || result.back() != '/') result += '/';
        result += name;
    }
    if (IsOverLong(result.size())) return false;
    out = result;
    return true;
}

bool ListList::GoUp()
{
    // This follows whichever folder row is selected, so "(jazz)" leads down and "(..)" leads up.
    if (GetSelectedIndex() < 0)
    {
        Select(0, false);
        return false;
    }
    std::string target;
    if (!EnterItem(nullptr, target))
    {
        // A file row: nothing to enter; the way up is offered instead.
        SelectByName("(..)", true);
        return false;
    }
    // A copy: ScanFolder rewrites the record the names come from.
    const std::vector<std::string> names = m_lastPinned;
    std::vector<const char*> pinned;
    for (const std::string& name : names) pinned.push_back(name.c_str());
    pinned.push_back(nullptr);
    return ScanFolder(target.c_str(), m_lastFilter, m_lastFilterContext, pinned.data(), m_lastFlags | kScanRescan,
                      m_lastFolderFilter) == 0;
}

// ---------------------------------------------------------------------------
// Selecting and showing

void ListList::Select(int32_t index, bool fromEnd)
{
    const int32_t count = GetCount();
    if (count <= 0) return;
    // GetCount answers 0 without a view, so m_view is set from here on. With 5 rows, index -3
    // becomes 0 and 9 becomes 4.
    index = std::max(0, std::min(index, count - 1));
    // From the end: the list scrolls up to the row rather than down.
    if (fromEnd) m_view->SetSelectedIndex(count - 1);
    m_view->SetSelectedIndex(index);
}

int32_t ListList::SelectByName(const char* text, bool fromEnd)
{
    if (!text) return -1;
    // Compares the row texts, not what the list shows: "music/a.mid" finds its row where "a.mid"
    // does not. The first match wins, and its index is returned even with no view to select in.
    for (int32_t i = 0; const char* item = GetItem(i); ++i)
        if (KxStrICmp(item, text) == 0)
        {
            Select(i, fromEnd);
            return i;
        }
    return -1;
}

void ListList::SelectFirstFile()
{
    // With 2 pinned rows and the main rows "(..)", "(jazz)" and "music/a.mid", folders ends at 2
    // and row 4 is selected. Counting stops at the first row that is not a folder row, so the
    // result depends on the sort order.
    size_t folders = 0;
    while (folders < m_main.size() && m_main[folders].text[0] == '(') ++folders;
    // Counted past the pinned rows, which stand above the main rows.
    Select(folders == m_main.size() ? 0 : static_cast<int32_t>(m_pinned.size() + folders), false);
}

void ListList::Refresh()
{
    m_refreshRequested = true;
    if (m_view) m_view->Refresh();
}

void ListList::RepaintList()
{
    if (m_view) m_view->Repaint();
}

void ListList::SuspendListRepaint()
{
    if (m_view) m_view->SuspendRepaint();
}

void ListList::ResumeListRepaint()
{
    if (m_view) m_view->ResumeRepaint();
}

void ListList::ShowAndFocus()
{
    if (m_view) m_view->ShowAndFocus();
}

void ListList::Hide()
{
    if (m_view) m_view->Hide();
}

void ListList::SetSortByDate(bool byDate)
{
    // CompareByDate reaches the file system through the context, so the model passes itself;
    // CompareByName needs none. Rows already shown keep their order until the next sorted fill.
    if (byDate)
        SetItemCallback(&ListList::CompareByDate, this);
    else
        SetItemCallback(&ListList::CompareByName, nullptr);
}

void ListList::SetItemCallback(Compare compare, void* context)
{
    m_compare = compare ? compare : &ListList::CompareByName;
    m_compareContext = context;
    // Every row the comparison may meet carries its context.
    for (auto* rows : {&m_pinned, &m_main, &m_scan})
        for (ListListRow& row : *rows) row.context = context;
}

void ListList::SetDecorateCallback(Decorate decorate, void* context)
{
    m_decorate = decorate;
    m_decorateContext = context;
}

int32_t ListList::CompareByName(const ListListRow* a, const ListListRow* b)
{
    // Orders by the whole row text: "a/z.mid" goes before "b/a.mid" although the list may show
    // only "z.mid" and "a.mid".
    return KxStrICmp(a->text.c_str(), b->text.c_str());
}

int32_t ListList::CompareByDate(const ListListRow* a, const ListListRow* b)
{
    // The model that made the rows: its own file system and documents folder.
    const ListList* model = static_cast<const ListList*>(a->context ? a->context : b->context);
    KxFileSystem* fs = model ? model->GetFileSystem() : nullptr;
    if (!fs) return 0;
    KxStatRecord sa, sb;
    const KxFile pa = KxFile::InDocuments(model->GetContext(), a->text.c_str(), true);
    const KxFile pb = KxFile::InDocuments(model->GetContext(), b->text.c_str(), true);
    // One failed Stat makes the pair equal, so the sort leaves their order alone. Each comparison
    // makes up to two Stat calls, which adds up in a long list.
    if (fs->Stat(pa.GetText(), &sa) != 0 || fs->Stat(pb.GetText(), &sb) != 0) return 0;
    // Newer first; compared, not subtracted, so far-apart times cannot wrap.
    return sb.modified > sa.modified ? 1 : (sb.modified < sa.modified ? -1 : 0);
}

bool IsMediaFileExtension(const char* extension)
{
    static const char* const kExtensions[] = {".mid", ".midi", ".sylbrin", ".mod", ".kar", ".rtttl", ".imy",
                                              ".mfi", ".gemvane", ".ogg", ".wav", ".au", ".xmf", ".mxmf"};
    if (!extension) return false;
    for (const char* e : kExtensions)
        if (KxStrICmp(extension, e) == 0) return true;
    return false;
}
