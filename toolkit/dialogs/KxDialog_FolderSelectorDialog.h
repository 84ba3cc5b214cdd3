#pragma once
#include <cstdint>
#include <string>

#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxGadget_List;

// The stock folder chooser ("quenvar/gadgets/folderselectordialog/gui.xml"):
// a list of the sub-folders of one folder of the virtual file system, with
// "/" first for the folder itself. OK, the OK soft key and a chosen row
// report the selected folder's path to the listener once the dialog has
// left the screen; Cancel, Escape and the Cancel soft key report nothing,
// nor does OK without a selected row. Only real folders are listed: a disk
// entry that is a symbolic link is left out, so the list never leads out of
// the folder. JUCE message thread.
class KxDialog_FolderSelectorDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/folderselectordialog/gui.xml";

    // Builds and opens the chooser on parent (the surface's root when null)
    // over folder ("" the top of the file system). Null when it cannot be
    // built; then nothing is reported.
    static KxDialog_FolderSelectorDialog* Show(IFileDialogResult* listener, int32_t id, KxHostSurface* surface,
                                               KxWidget* parent, const char* folder);
    // Leaves the dialog stack.
    ~KxDialog_FolderSelectorDialog() override;

    const char* GetName() const override { return "KxDialog_FolderSelectorDialog"; }
    // Escape and the Cancel soft key cancel, the OK soft key accepts; other
    // keys go to the dialog.
    bool OnKey(KxKeyEvent* event) override;
    // "OK" with the OK code on the left, "Cancel" with the Cancel code on the right.
    void UpdateHostMenu() override;

    // result 1: the selected row's folder is reported (when there is one); 0: nothing.
    void Finish(int32_t result);
    // The path a row stands for: the folder itself for "/", else folder/name.
    std::string PathOfRow(const char* label) const;
    KxGadget_List* GetList() const { return m_list; }
    const std::string& GetFolder() const { return m_folder; }

private:
    KxDialog_FolderSelectorDialog(KxHostSurface* surface, IFileDialogResult* listener, int32_t id);
    bool Prepare(KxWidget* parent, const char* folder);
    void Fill();
    static void OnOkButton(KxGadget* gadget, void* user);
    static void OnCancelButton(KxGadget* gadget, void* user);
    static void OnListNotification(KxGadget* gadget, void* user);

    IFileDialogResult* m_listener;
    int32_t m_id;
    std::string m_folder;
    KxGadget_List* m_list = nullptr;
    bool m_finished = false;
};
