#pragma once
// The part the two recording dialogs share: the mixer, the recordings list
// bound to "recordingslist" (a chosen row, the rename result), alert answers
// that tell nothing once the dialog is gone, unlabelled OK on both soft keys,
// and a close that stops a preview, once. Message thread.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "mixer/app/BrevlinAlertAnswer.h"
#include "mixer_dialogs/recording/BrevlinRecordingsList.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogResults.h"

class VosAppBrevlin;

class BrevlinRecordingDialog : public KxDialog, public IEditTextDialogResult
{
public:
    explicit BrevlinRecordingDialog(VosAppBrevlin* app);
    // Answers of alerts still open tell nobody from now on.
    ~BrevlinRecordingDialog() override;

    virtual bool Build() = 0;
    void UpdateHostMenu() override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    void OnEditTextResult(bool accepted, int32_t id, const char* text) override;
    BrevlinRecordingsList* GetRecordings() const { return m_list.get(); }

protected:
    // Builds a new dialog (null: out of memory) and opens it centred on the
    // mixer; one that does not build is released. False when nothing is shown.
    static bool BuildAndOpen(BrevlinRecordingDialog* dialog);
    // Builds the layout on the mixer, the clipboard button and text hidden.
    bool BuildLayout(const char* layoutPath);
    // Makes and binds the list with filter.
    void MakeList(BrevlinRecordingsList::Filter filter);
    // The end of building: startButton shown, "stopbutton" hidden, on the
    // dialog stack with its soft keys.
    void ShowReady(const char* startButton);
    // Stops a preview and closes; once.
    void Close();
    template <class Answer>
    Answer* Watched(Answer* answer)
    {
        if (answer) answer->WatchDialog(m_life);
        return answer;
    }

    VosAppBrevlin* m_app;
    std::unique_ptr<BrevlinRecordingsList> m_list;
    BrevlinDialogLife m_life;
    bool m_closing = false;
};
