#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxGadget_List;
struct KxListPaintInfo;

enum : uint32_t
{
    KX_FILEDIALOG_SAVE = 1,
    KX_FILEDIALOG_CHECK = 2,         // the chosen path must exist ...
    KX_FILEDIALOG_MUST_BE_FOLDER = 4,  // ... and be a folder (without this: must not be one)
};

// Keeps a file when it answers not 0: (context, path, name, 1).
typedef int32_t (*KxFileDialogFilterFn)(void* context, const char* path, const char* name, int32_t reserved);

// Longest folder, name or composed path the dialog accepts; a longer one is
// refused, never cut.
constexpr size_t kKxMaxFileDialogPath = 1024;

// The caller's request; the dialog keeps a copy and fills folder, name and path.
struct KxFileDialogRequest
{
    uint32_t size = sizeof(KxFileDialogRequest);
    uint32_t flags = 0;       // KX_FILEDIALOG_*
    std::string types;        // "*.mid;*.kar"
    std::string folder;
    std::string name;
    std::string path;         // out: the full path
    int32_t noFavouritesFirst = 0;  // not 0: never open on the favourite folders
    std::string extraFavourite;
    KxFileDialogFilterFn filter = nullptr;
    void* filterContext = nullptr;
    // The recent files' paths (the recent-files list's entries, in order);
    // each parent folder becomes a favourite.
    const std::vector<std::string>* recentFiles = nullptr;
    int32_t requestId = 0;
    IFileDialogResult* receiver = nullptr;
    // The recent-files dialog only: not 0, its Browse ends it with this code
    // instead of opening the file dialog.
    int32_t browseCode = 0;
};

// The toolkit's open and save dialog ("quenvar/gadgets/filedialog/gui.xml")
// over the merged view of the disk and the mounted archives: a folder's
// subfolders and the files its types admit, fields for the folder, name and
// types, going up, refreshing and a list of favourite folders. A confirmed
// (and, when asked, checked) path goes to the IFileDialogResult once the
// dialog has left the screen; it is released a moment later.
// JUCE message thread.
class KxDialog_FileDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/filedialog/gui.xml";
    enum : int32_t
    {
        kOk = 1,
        kCancelled = 0,
        kCheckFailed = -1,
    };

    // Builds and opens the dialog on parent; null when it could not be built
    // (or a request text is longer than kKxMaxFileDialogPath).
    static KxDialog_FileDialog* Show(KxWidget* parent, const KxFileDialogRequest& request);

    ~KxDialog_FileDialog() override;

    const char* GetName() const override { return "KxDialog_FileDialog"; }
    void SetSize(int32_t width, int32_t height) override;
    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    void OnTextChanged(KxWidget* gadget, uint64_t parameter, int32_t code, const char* text) override;

    // The folder field's folder, listed again.
    void ListFolder();
    void GoUp();
    void ShowFavourites();
    void ShowFileView();
    void Ok();
    void CancelDialog();

    // Whether a file name passes a types text (see the .cpp for the rules).
    static bool TypeMatches(const char* types, const char* name);
    // The folder one up: "music/sub" → "music/", "/music" → "/", "music/" stays;
    // false when there is no '/'.
    static bool ParentFolder(const std::string& folder, std::string& parent);

    const KxFileDialogRequest& GetResult() const { return m_request; }
    int32_t GetResultCode() const { return m_resultCode; }
    bool IsFinished() const { return m_finished; }
    KxGadget_List* GetFileList() const { return m_files; }
    KxGadget_List* GetFavouritesList() const { return m_favourites; }
    KxGadget* GetFolderField() const { return m_folderEdit; }
    KxGadget* GetNameField() const { return m_nameEdit; }
    KxGadget* GetTypesField() const { return m_typeEdit; }
    bool FavouritesShown() const;

private:
    explicit KxDialog_FileDialog(KxHostSurface* surface) : KxDialog(surface) {}
    bool Init(KxWidget* parent, const KxFileDialogRequest& request);
    void FillFavourites();
    void ChooseFavourite();
    void FocusAsBuilt();
    void OnFileChosen();
    void Finish(int32_t code);
    bool IsSaveMode() const { return (m_request.flags & KX_FILEDIALOG_SAVE) != 0; }
    static std::string FieldText(KxGadget* field);
    static void OnOkButton(KxGadget* gadget, void* user);
    static void OnCancelButton(KxGadget* gadget, void* user);
    static void OnFileList(KxGadget* gadget, void* user);
    static void OnFolderList(KxGadget* gadget, void* user);
    static void OnHomeButton(KxGadget* gadget, void* user);
    static void OnUpButton(KxGadget* gadget, void* user);
    static void OnRefreshButton(KxGadget* gadget, void* user);

    bool m_built = false;
    KxGadget* m_title = nullptr;
    KxGadget* m_ok = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget_List* m_files = nullptr;
    KxGadget* m_folderEdit = nullptr;
    KxGadget* m_nameEdit = nullptr;
    KxGadget* m_typeEdit = nullptr;
    KxGadget_List* m_favourites = nullptr;
    KxGadget* m_home = nullptr;
    KxGadget* m_up = nullptr;
    KxGadget* m_refresh = nullptr;
    int32_t m_resultCode = kOk;
    KxFileDialogRequest m_request;
    std::string m_initialFolder;
    std::string m_extraFavourite;
    std::string m_documents;
    bool m_favouritesOpened = false;
    bool m_finished = false;
};
