#pragma once
// The answers to the recording dialogs' alerts. Each is made with new for one
// alert, acts on the pressed button and deletes itself (BrevlinAlertAnswer).
// The recording dialogs (mixer_dialogs) implement the small interfaces below;
// tests stand in.
// Message thread.
#include <cstdint>

#include "mixer/app/BrevlinAlertAnswer.h"

class KxWidget;

// What the alerts need of the mixdown dialog.
class IBrevlinMixdownDialog
{
public:
    virtual ~IBrevlinMixdownDialog() = default;
    // The offline mixdown: renders when ok.
    virtual void RenderMixdown(bool ok) = 0;
    // The live mixdown's mode chosen in the dialog.
    virtual int32_t GetMixdownMode() const = 0;
    // A listed recording was deleted: list the folder again, keep the selection.
    virtual void OnRecordingDeleted(const char* path) = 0;
    // The live recording started on OK: the dialog stops its preview and closes.
    virtual void OnLiveRecordingStarted() {}
};

// What the alerts need of the microphone recording dialog.
class IBrevlinMicRecordDialog
{
public:
    virtual ~IBrevlinMicRecordDialog() = default;
    virtual void CloseDialog() = 0;
    virtual void OnRecordingDeleted(const char* path) = 0;
};

// The alerts' texts.
struct BrevlinRecordingAlertTexts
{
    static constexpr const char* kReadyTitle = "Ready to Mixdown";
    static constexpr const char* kReadyText = "Press OK to start the Mixdown.";
    static constexpr const char* kLiveTitle = "Make Live Recording?";
    static constexpr const char* kLiveText =
        "Live recordings might glitch when using complex content. If this happens, either make a Mixdown "
        "recording, or reduce Sample Rate and/or Channels through the Settings button.";
    static constexpr const char* kStopNowTitle = "Closing the dialog now will stop the recording";
    static constexpr const char* kStopNowText = "Do you want to stop your recording early?";
    // Catalogue messages of the delete question.
    static constexpr int32_t kUnlinkTitleMessage = 512;
    static constexpr int32_t kUnlinkTextMessage = 513;
};

// Passes the pressed button to the dialog's offline mixdown.
class IKxAlertResult_ReadyToMixdown : public BrevlinDialogAlertAnswer<IBrevlinMixdownDialog>
{
public:
    explicit IKxAlertResult_ReadyToMixdown(IBrevlinMixdownDialog* dialog) : BrevlinDialogAlertAnswer(nullptr, dialog) {}

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

// OK starts the live mixdown with the dialog's mode.
class IKxAlertResult_MixdownLiveRecord : public BrevlinDialogAlertAnswer<IBrevlinMixdownDialog>
{
public:
    using BrevlinDialogAlertAnswer::BrevlinDialogAlertAnswer;

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

// OK deletes the recording at the path (the text); the dialog then lists its
// folder again; a failure shows "File not deleted". Both dialogs' lists.
template <class Dialog>
class BrevlinRecordingUnlinkAnswer : public BrevlinDialogAlertAnswer<Dialog>
{
public:
    BrevlinRecordingUnlinkAnswer(VosAppBrevlin* app, Dialog* dialog, const char* path)
        : BrevlinDialogAlertAnswer<Dialog>(app, dialog, path)
    {
    }
    const char* GetPath() const { return this->m_text.GetText(); }

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};
// Both made in BrevlinRecordingAlerts.cpp, where the action is.
extern template class BrevlinRecordingUnlinkAnswer<IBrevlinMixdownDialog>;
extern template class BrevlinRecordingUnlinkAnswer<IBrevlinMicRecordDialog>;

class IKxAlertResult_MixdownRecordUnlink : public BrevlinRecordingUnlinkAnswer<IBrevlinMixdownDialog>
{
public:
    using BrevlinRecordingUnlinkAnswer::BrevlinRecordingUnlinkAnswer;
};

// OK stops the recording (by the user) and the preview and closes the dialog.
class IKxAlertResult_MicRecordStopNow : public BrevlinDialogAlertAnswer<IBrevlinMicRecordDialog>
{
public:
    using BrevlinDialogAlertAnswer::BrevlinDialogAlertAnswer;

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

class IKxAlertResult_MicRecordUnlink : public BrevlinRecordingUnlinkAnswer<IBrevlinMicRecordDialog>
{
public:
    using BrevlinRecordingUnlinkAnswer::BrevlinRecordingUnlinkAnswer;
};
