#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IListListView;
class KxGadget_List;
class KxHostSurface;
class ListListGadgetView;
struct KxGadgetParams_List;
class KxFile;
class KxFileSystem;
class KxContext;
class KxStringArray;
class KxWidget;

// One row of a media list: the row text (a path, a "(folder)" row or a plain
// name), an optional separate display text (mode 5) and the comparison context
// it was made with.
struct ListListRow
{
    void* context = nullptr;
    std::string text;
    std::string display;
    bool hasDisplay = false;
};

// The model behind the list gadgets that browse content: a folder of the
// virtual file system with "(name)" rows for its subfolders and a "(..)" row,
// pinned rows above them, or a playlist kept in an XSPF file (mode 3). It
// keeps the rows, filters and sorts them, chooses each row's display text and
// pushes the display texts into the bound list (IListListView). It takes no
// input and draws nothing; its owner reacts to the list's notifications.
//
// Row and folder texts are bounded by kKxMaxListRowText (toolkit/core/
// KxToolkitLimits.h): a longer name is refused, never cut.
//
// ListList.cpp: rows, scanning, display and selection.
// ListList_Playlist.cpp: the playlist file (toolkit/media/ListListXspf.h).
//
// User-interface thread only.
class ListList
{
public:
    enum : int32_t
    {
        kModeUnique = 2,    // unique rows, shown by the folder that holds them
        kModePlaylist = 3,  // rows kept in the playlist file
        kModeDisplay = 5,   // rows with a separate display text
        kModeWhole = 6,     // rows shown with their whole text
        // Other values (0, 4): rows shown with the text after their last '/'.
    };

    // ScanFolder flags.
    enum : int32_t
    {
        kScanRescan = 1,
        kScanEmpty = 2,        // list no folder: only pinned rows and "(..)"
        kScanNoUp = 4,         // no "(..)" row
        kScanNoFolders = 8,
        kScanStripExtension = 0x20,
        kScanFilterGetsPath = 0x40,
    };

    // Not 0 to keep the file (its name, or its path with kScanFilterGetsPath).
    using FileFilter = int32_t (*)(const char* text, void* context);
    // Not 0 to list the folder (its whole path).
    using FolderFilter = int32_t (*)(const char* path, void* context);
    // Order of two rows; negative when a goes first.
    using Compare = int32_t (*)(const ListListRow* a, const ListListRow* b);
    // Puts the next text into out and answers 0 to add it; negative to stop.
    using Enumerator = int32_t (*)(std::string& out, void* context);
    // Called for every row of the list after each refill.
    using Decorate = void (*)(IListListView* view, int32_t row, void* context);

    // The owner widget's file system is the one browsed. In the playlist mode
    // with a path, the playlist is read into the main rows.
    ListList(int32_t mode, const char* playlistPath, KxWidget* owner, const char* label1, const char* label2,
             const char* label3);
    // In the playlist mode, writes the main rows back to the playlist file.
    virtual ~ListList();
    ListList(const ListList&) = delete;
    ListList& operator=(const ListList&) = delete;

    // Binds the list the rows are pushed into (not owned; null unbinds).
    void SetListView(IListListView* view);
    IListListView* GetListView() const { return m_view; }
    // Creates a list gadget from the record at x, y, width, height and binds
    // it: 0, or -998 when it cannot be made (nothing bound then).
    int32_t CreateGadget(KxHostSurface* surface, const KxGadgetParams_List* params, int32_t x, int32_t y,
                         int32_t width, int32_t height);
    // Binds an existing list gadget (the model holds a reference while bound).
    void SetListGadget(KxGadget_List* list);
    // The bound list gadget, or null.
    KxGadget_List* GetListGadget() const;
    // The list gadget becomes the widget's child on layer 0, hidden.
    void AttachListAndHide(KxWidget* widget);
    // The owner widget's file system; null without one.
    KxFileSystem* GetFileSystem() const;
    KxContext* GetContext() const;

    // ---- Filling
    // Lists a folder (null: the current one, rescanned). pinned: a null-ended
    // array of names shown first, or null. 0; -999 when the folder text is
    // longer than the row limit (nothing changes then).
    int32_t ScanFolder(const char* folder, FileFilter filter, void* filterContext, const char* const* pinned,
                       int32_t flags, FolderFilter folderFilter);
    // Empties every row list, adds the names (null-ended, may be null) and then
    // each text the enumerator gives (at most kKxMaxListRows) as main rows,
    // pushes them (sorted when sort is set) and selects row 0.
    void Fill(const char* const* names, Enumerator enumerator, void* context, bool sort);
    // The names as pinned rows and every string of the array as a main row.
    void FillFromStrings(const char* const* pinned, const KxStringArray& strings, bool sort);
    // Empties the main and pinned rows and the list.
    void ClearAll();
    // Adds a main row at position (-1 the front, past the end the end). length
    // > 0 copies that many bytes, -2 makes the text the display text of a row
    // with an empty row text, any other length copies the whole text. In the
    // unique mode an equal row (the first length characters, or the whole
    // text for a negative length, case ignored) is used instead. The row's
    // index among the main rows, or -999 for a refused (over-long) text.
    int32_t AddMainRow(const char* text, int32_t position, int32_t length);

    // ---- Reading
    const std::string& GetFolder() const { return m_folder; }
    // Pinned rows first, then main rows; null past the end.
    const char* GetItem(int32_t index) const;
    int32_t GetMainCount() const { return static_cast<int32_t>(m_main.size()); }
    int32_t GetPinnedCount() const { return static_cast<int32_t>(m_pinned.size()); }
    // From the bound list: 0 and -1 without one.
    int32_t GetCount() const;
    int32_t GetSelectedIndex() const;
    const char* GetSelectedItem() const;
    // The selected row as a path: its text when it holds a '/', else the
    // current folder with the text appended. False when nothing is selected.
    bool GetSelectedPath(KxFile& out) const;
    // The folder a folder row leads to ("(..)" or "(name)"), without changing
    // the model; null text: the selected row. False without a row text, for a
    // row that is not a folder row, and when the result would be over-long.
    bool EnterItem(const char* text, std::string& out) const;
    // Shows the folder the selected row leads to, listed with the filters and
    // flags of the last scan, and answers true; with no row selected, selects
    // row 0 and answers false.
    bool GoUp();

    // ---- Selecting and showing
    void Select(int32_t index, bool fromEnd);
    int32_t SelectByName(const char* text, bool fromEnd);
    // The first row after the pinned rows and the leading folder rows; row 0
    // when every main row is a folder row.
    void SelectFirstFile();
    void Refresh();
    bool IsRefreshRequested() const { return m_refreshRequested; }
    void ClearRefreshRequest() { m_refreshRequested = false; }
    void RepaintList();
    void SuspendListRepaint();
    void ResumeListRepaint();
    void ShowAndFocus();
    void Hide();
    // Newest files first (by modification time, through the file system) or,
    // false, the name order.
    void SetSortByDate(bool byDate);
    // Another comparison; the context goes into the pinned rows and every new row.
    void SetItemCallback(Compare compare, void* context);
    void SetDecorateCallback(Decorate decorate, void* context);

    // The three label texts the owner gave (the model does not use them).
    const std::string& GetLabel(int32_t n) const { return m_labels[n < 0 || n > 2 ? 0 : n]; }
    int32_t GetMode() const { return m_mode; }
    const std::string& GetPlaylistPath() const { return m_playlistPath; }

    // The playlist file: read into the main rows (0; -999 without a path,
    // for a missing, empty, over-large or unreadable file) or written from
    // them (0; -999 without a path or when it cannot be written).
    int32_t ReadPlaylist();
    int32_t WritePlaylist();

    // The two stock comparisons.
    static int32_t CompareByName(const ListListRow* a, const ListListRow* b);
    static int32_t CompareByDate(const ListListRow* a, const ListListRow* b);  // context: the model

private:
    bool FindSame(const std::vector<ListListRow>& rows, const char* text, int32_t length) const;
    void AddPinnedRow(const char* text);
    void AddScanRow(const std::string& text);
    // Sorts the main rows when asked, then pushes every row's display text.
    void Push(bool sort);
    std::string DisplayText(const ListListRow& row) const;
    void ApplyDecoration();

    int32_t m_mode;
    std::string m_playlistPath;
    std::string m_folder;
    Compare m_compare = &ListList::CompareByName;
    void* m_compareContext = nullptr;
    bool m_refreshRequested = false;
    KxWidget* m_owner;
    std::string m_labels[3];
    std::vector<ListListRow> m_pinned;
    std::vector<ListListRow> m_main;
    std::vector<ListListRow> m_scan;
    IListListView* m_view = nullptr;
    std::unique_ptr<ListListGadgetView> m_gadgetView;  // when bound to a list gadget
    Decorate m_decorate = nullptr;
    void* m_decorateContext = nullptr;

    // The last scan's settings, so that GoUp lists a folder the same way.
    FileFilter m_lastFilter = nullptr;
    void* m_lastFilterContext = nullptr;
    std::vector<std::string> m_lastPinned;
    int32_t m_lastFlags = 0;
    FolderFilter m_lastFolderFilter = nullptr;
};

// True for the extensions (with their dot) of the media the mixer plays:
// ".mid", ".midi", ".sylbrin", ".mod", ".kar", ".rtttl", ".imy", ".mfi",
// ".gemvane", ".ogg", ".wav", ".au", ".xmf", ".mxmf", case ignored.
bool IsMediaFileExtension(const char* extension);
