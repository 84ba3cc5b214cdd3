#pragma once
// The part the two recording settings dialogs share: built from a layout on
// the calling dialog, "folderbutton" hidden, the record filled in and read
// back on closing. "okbutton", Escape and both soft keys all apply and close
// (there is no way out without applying); the soft keys carry Cancel on the
// left and OK on the right, unlabelled. "recordtotext" keeps a preface
// without extension: Return or a keyboard replacement cuts it at its first
// "." and stores it at once. Message thread.
#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogResults.h"

class VosAppBrevlin;
class KxGadget_List;

class BrevlinRecordingSettingsDialog : public KxDialog, public IFileDialogResult
{
public:
    BrevlinRecordingSettingsDialog(VosAppBrevlin* app, KxWidget* parent);
    ~BrevlinRecordingSettingsDialog() override;

    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnTextChanged(KxWidget* gadget, uint64_t parameter, int32_t code, const char* text) override;
    // A chosen folder becomes the record's folder (no file dialog is opened here).
    void OnFileDialogResult(int32_t id, const char* path) override;

    // Reads the controls back into the record and closes; once.
    void ApplyAndClose();
    bool IsClosing() const { return m_closing; }

protected:
    // Builds from the layout and fills; false leaves the record untouched.
    bool BuildFrom(const char* layoutPath);
    // Builds a new dialog (null: out of memory) from the layout and opens it
    // centred on its parent; one that does not build is released. False when
    // nothing is shown.
    static bool BuildAndOpen(BrevlinRecordingSettingsDialog* dialog, const char* layoutPath);
    virtual void Fill() = 0;
    virtual void Apply() = 0;
    // The record's preface and folder fields.
    virtual char* NameField(size_t* size) = 0;
    virtual char* FolderField(size_t* size) = 0;
    // A record's text field and its size, for NameField and FolderField.
    template <size_t N>
    static char* Field(char (&field)[N], size_t* size)
    {
        *size = N;
        return field;
    }
    // A button other than "okbutton" (the microphone dialog's "inputfxbutton").
    virtual void OnOtherButton(KxWidget*) {}

    // Fills a list and selects the item equal to select (none matching: the first).
    void FillList(const char* name, const std::vector<std::string>& items, const std::string& select);
    // The selected text of a list; null without one or without a selection.
    const char* SelectedText(const char* name) const;
    void SetChecked(const char* name, bool on);
    bool IsChecked(const char* name) const;
    // The recordings folder into the record and onto the disk.
    void ResetFolder();

    VosAppBrevlin* m_app;
    KxWidget* m_parent;
    bool m_closing = false;
};
