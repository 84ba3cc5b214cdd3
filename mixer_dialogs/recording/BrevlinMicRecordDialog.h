#pragma once
// BrevlinMicRecordDialog ("All Recordings"): records from the audio input
// into the recordings folder (into the mixer's target cell when one was
// picked) and manages the recordings through the shared recordings list
// (audio files only, no mail). Idle ("recordbutton" shown, the title as laid
// out) <-> recording ("stopbutton" shown, "Recording..."); when the mixer
// ends the capture at its length the dialog returns to idle by itself.
// Closing while a capture runs asks first. While it exists the mixer's
// microphone-dialog flag is set; its end clears the flag and returns the
// grid to normal. Alert answers it made tell it nothing once it is gone.
// Message thread.
#include <cstdint>
#include <string>

#include "mixer/app/BrevlinRecordingAlerts.h"
#include "mixer_dialogs/recording/BrevlinRecordingDialog.h"

class BrevlinMicRecordValues;
class VosAppBrevlin;

class BrevlinMicRecordDialog : public BrevlinRecordingDialog, public IBrevlinMicRecordDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_micrecord/gui.xml";
    static constexpr const char* kRecordingTitle = "Recording...";
    // The message the dialog posts to itself while recording, to notice a
    // capture the mixer ended.
    static constexpr int32_t kWatchMessage = 0x7FFF8701;
    static constexpr int32_t kWatchMs = 100;

    BrevlinMicRecordDialog(VosAppBrevlin* app, BrevlinMicRecordValues* values);
    ~BrevlinMicRecordDialog() override;

    // Builds and opens the dialog on the application; null when it cannot be built.
    static BrevlinMicRecordDialog* Show(VosAppBrevlin* app, BrevlinMicRecordValues* values);
    // The mixer's hook (BrevlinDialogOpeners::micRecord).
    static bool Open(VosAppBrevlin* app, BrevlinMicRecordValues* values);
    bool Build() override;

    const char* GetName() const override { return "BrevlinMicRecordDialog"; }
    bool OnKey(KxKeyEvent* event) override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;

    // IBrevlinMicRecordDialog: the stop answer closes (after the mixer stopped).
    void CloseDialog() override;
    void OnRecordingDeleted(const char* path) override;

    void Record();
    void Stop();
    // "okbutton", Escape and the soft keys: asks while recording, else closes.
    void AskClose();
    bool IsRecording() const { return m_recording; }

private:
    void ShowIdle();

    BrevlinMicRecordValues* m_values;
    std::string m_title;
    bool m_recording = false;
};
