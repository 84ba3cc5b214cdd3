#pragma once
// KxDialog_MruDialog: the recent-files dialog, a stock dialog opened with the
// file dialog's request record (KxFileDialogRequest) over a recent-files list
// (MruList). It lists the entries; choosing one whose file is there ends the
// dialog with that path, choosing one whose file is gone drops it from the
// list and the dialog stays; Browse opens the file dialog (or, with a browse
// code in the request, ends with that code); Clear asks, then empties the list
// and writes its file. The dialog closes before it reports, and only result 1
// (a path) reaches the request's receiver. Opened on an empty list it shows a
// notice and puts the focus on Browse.
// JUCE message thread.
#include <cstdint>
#include <string>

#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/dialogs/KxDialog_FileDialog.h"

class KxGadget_List;
class MruList;

class KxDialog_MruDialog : public KxDialog, public IFileDialogResult
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/mrudialog/gui.xml";
    // The message the dialog posts to itself when it opens on an empty list.
    static constexpr int32_t kEmptyNoticeMessage = 0x7FFF86E7;
    enum : int32_t
    {
        kCancelled = 0,
        kOk = 1,
    };

    // Builds and opens the dialog on parent over the list (which must outlive
    // it); null when it could not be built or there is no list.
    static KxDialog_MruDialog* Show(KxWidget* parent, const KxFileDialogRequest& request, MruList* list);

    ~KxDialog_MruDialog() override;

    const char* GetName() const override { return "KxDialog_MruDialog"; }
    // Escape and the Cancel soft key end with 0; the notice message shows the notice.
    bool OnKey(KxKeyEvent* event) override;
    // "Cancel" with the Cancel code on the left, an unlabelled OK key on the right.
    void UpdateHostMenu() override;
    // The file dialog opened by Browse chose a path: it ends this dialog with 1.
    void OnFileDialogResult(int32_t id, const char* path) override;

    // ---- Actions (the layout's handlers call these; tests may too)
    // The list's selected entry: a path whose file is found ends with 1; a
    // gone one is dropped from list and gadget (the file is not written).
    void Choose();
    void Browse();
    // Asks "Clear the file list?"; Ok clears.
    void AskClear();
    // Empties list and gadget and writes the list's file.
    void ClearList();
    // Closes the dialog, then tells the receiver when the result is 1.
    void NotifyResult(int32_t result);

    KxGadget_List* GetFileList() const { return m_files; }
    const KxFileDialogRequest& GetRequest() const { return m_request; }
    int32_t GetResult() const { return m_result; }
    bool IsFinished() const { return m_finished; }

private:
    explicit KxDialog_MruDialog(KxHostSurface* surface) : KxDialog(surface) {}
    bool Init(KxWidget* parent, const KxFileDialogRequest& request, MruList* list);
    void ShowEmptyNotice();
    static void OnCancelButton(KxGadget* gadget, void* user);
    static void OnOkButton(KxGadget* gadget, void* user);
    static void OnBrowseButton(KxGadget* gadget, void* user);
    static void OnClearButton(KxGadget* gadget, void* user);
    static void OnFileList(KxGadget* gadget, void* user);

    MruList* m_list = nullptr;
    KxGadget_List* m_files = nullptr;
    KxFileDialogRequest m_request;
    IFileDialogResult* m_receiver = nullptr;  // the caller's
    int32_t m_requestId = 0;
    int32_t m_result = kCancelled;
    bool m_finished = false;
};

// The one-shot answer to the Clear question: Ok clears the dialog's list.
// It lives only while its alert is up, and the alert is shown on the dialog,
// so the dialog outlives it.
class IKxAlertResult_MruErase : public KxAlertResult_OneShot
{
public:
    explicit IKxAlertResult_MruErase(KxDialog_MruDialog* dialog) : m_dialog(dialog) {}

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    KxDialog_MruDialog* m_dialog;
};
