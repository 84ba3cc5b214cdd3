#pragma once
// The answers to the recording dialogs' alerts. Each is made with new for one
// alert, acts on the pressed button and deletes itself (KxAlertResult_OneShot).
// The dialogs (later) implement the small interfaces below; tests stand in.
// Message thread.
#include <cstdint>

#include "base/KxString.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxWidget;
class VosAppBrevlin;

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
class IKxAlertResult_ReadyToMixdown : public KxAlertResult_OneShot
{
public:
    explicit IKxAlertResult_ReadyToMixdown(IBrevlinMixdownDialog* dialog) : m_dialog(dialog) {}

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    IBrevlinMixdownDialog* m_dialog;
};

// OK starts the live mixdown with the dialog's mode.
class IKxAlertResult_MixdownLiveRecord : public KxAlertResult_OneShot
{
public:
    IKxAlertResult_MixdownLiveRecord(VosAppBrevlin* app, IBrevlinMixdownDialog* dialog) : m_app(app), m_dialog(dialog) {}

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    VosAppBrevlin* m_app;
    IBrevlinMixdownDialog* m_dialog;
};

// OK deletes the recording it keeps the path of; the dialog then lists its
// folder again; a failure shows "File not deleted".
class IKxAlertResult_MixdownRecordUnlink : public KxAlertResult_OneShot
{
public:
    IKxAlertResult_MixdownRecordUnlink(VosAppBrevlin* app, IBrevlinMixdownDialog* dialog, const char* path)
        : m_app(app), m_dialog(dialog), m_path(path ? path : "")
    {
    }
    const char* GetPath() const { return m_path.GetText(); }

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    VosAppBrevlin* m_app;
    IBrevlinMixdownDialog* m_dialog;
    KxString m_path;
};

// OK stops the recording (by the user) and the preview and closes the dialog.
class IKxAlertResult_MicRecordStopNow : public KxAlertResult_OneShot
{
public:
    IKxAlertResult_MicRecordStopNow(VosAppBrevlin* app, IBrevlinMicRecordDialog* dialog) : m_app(app), m_dialog(dialog) {}

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    VosAppBrevlin* m_app;
    IBrevlinMicRecordDialog* m_dialog;
};

// As the mixdown dialog's, for the microphone dialog's list.
class IKxAlertResult_MicRecordUnlink : public KxAlertResult_OneShot
{
public:
    IKxAlertResult_MicRecordUnlink(VosAppBrevlin* app, IBrevlinMicRecordDialog* dialog, const char* path)
        : m_app(app), m_dialog(dialog), m_path(path ? path : "")
    {
    }
    const char* GetPath() const { return m_path.GetText(); }

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    VosAppBrevlin* m_app;
    IBrevlinMicRecordDialog* m_dialog;
    KxString m_path;
};
