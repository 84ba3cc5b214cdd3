/*
 * Puts a row of three buttons on the page that open a popup menu, a file dialog and a folder
 * selector. All three report to one shared receiver, which prints the choice. The file dialog and
 * the folder selector answer through the same method, so their request numbers must differ.
 */
#include "tools/gadget_gallery/GalleryMenus.h"

#include <cstdio>

#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialog_FileDialog.h"
#include "toolkit/dialogs/KxDialog_FolderSelectorDialog.h"
#include "toolkit/dialogs/KxDialog_PopupMenu.h"
#include "tools/gadget_gallery/GalleryButtons.h"

namespace
{
class PrintResults : public IPopupMenu, public IFileDialogResult
{
public:
    void OnPopupMenuResult(int32_t code, int32_t index, int32_t value, const char* text, int32_t) override
    {
        std::printf("popup menu: code %d, row %d, value %d \"%s\"\n", code, index, value, text);
    }
    void OnFileDialogResult(int32_t id, const char* path) override
    {
        // Any number other than kFolderRequest is printed as the file dialog's, so a further
        // request kind needs its own test here.
        std::printf("%s: %s\n", id == kFolderRequest ? "folder selector" : "file dialog", path);
    }
    static constexpr int32_t kFolderRequest = 3;
};
// Handed to the dialogs by address, so it has static storage rather than living in a callback that
// returns.
PrintResults g_results;

// Menu 0 with a submenu 5 (value -5) and a hidden item.
const KxPopupMenuItem kMenu[] = {
    {0, 1, "Play", 0, 0, nullptr},
    {0, -5, "Tempo  >", 0, 0, nullptr},
    {0, 3, "Never shown", 0, KX_POPUP_ITEM_HIDDEN, nullptr},
    {0, 4, "Stop", 0, 0, nullptr},
    {5, 60, "Slow", 0, 0, nullptr},
    {5, 90, "Medium", 0, KX_POPUP_ITEM_SELECT, nullptr},
    {5, 140, "Fast", 0, 0, nullptr},
    {-1, 0, nullptr, 0, 0, nullptr},
};

void OpenMenu(KxGadget* button, void*)
{
    KxPopupMenuRequest r;
    // No count goes with the items: the entry that starts with -1 closes the table and must stay
    // last.
    r.items = kMenu;
    r.flags = KX_POPUP_DIGITS;
    r.requestId = 1;
    r.receiver = &g_results;
    KxDialog_PopupMenu::Show(GalleryPageOf(button), r);
}

void OpenFiles(KxGadget* button, void*)
{
    KxFileDialogRequest r;
    r.types = "*.mid;*.kar;*.gmv";
    r.noFavouritesFirst = 1;
    // Has to stay different from kFolderRequest, which is 3.
    r.requestId = 2;
    r.receiver = &g_results;
    r.folder = "/";
    KxDialog_FileDialog::Show(GalleryPageOf(button), r);
}
void OpenFolders(KxGadget* button, void*)
{
    KxWidget* page = GalleryPageOf(button);
    // The surface is read from the page, so nothing opens when the button has none.
    if (page) KxDialog_FolderSelectorDialog::Show(&g_results, PrintResults::kFolderRequest, page->GetSurface(), page, "quenvar");
}
}  // namespace

void AddMenuDialogGalleryRow(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight,
                             std::vector<const char*>& rows)
{
    AddGalleryButtonRow(page, top, step, rowHeight, rows, "Menus, files",
                        {{"Popup menu", 180, 160, &OpenMenu},
                         {"File dialog", 350, 160, &OpenFiles},
                         {"Folders", 520, 110, &OpenFolders}});
}
