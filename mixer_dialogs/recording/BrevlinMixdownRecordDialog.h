#pragma once
// BrevlinMixdownRecordDialog ("All Recordings"): records the mix to a file,
// live (the mix plays and the mixer captures it; the dialog closes) or as an
// offline mixdown (RenderMixdown: the engine renders block after block on
// this thread, without an audio device, exactly the mixdown's bars), and
// manages the recordings folder through the shared recordings list. "MIDI
// Rec" and "Audio Rec" choose the record's kind. The record is the mixer's,
// edited in place; every setting a mixdown changes is restored after it.
// Closing ("okbutton", Escape, either soft key, both OK and unlabelled)
// stops a preview. Alert answers it made tell it nothing once it is gone.
// Message thread.
#include <cstdint>

#include "mixer/app/BrevlinRecordingAlerts.h"
#include "mixer_dialogs/recording/BrevlinRecordingDialog.h"

class BrevlinMixdownRecordValues;
class VosAppBrevlin;

class BrevlinMixdownRecordDialog : public BrevlinRecordingDialog, public IBrevlinMixdownDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_mixdownrecord/gui.xml";
    static constexpr const char* kStopTitle = "Mixdown stop!";
    static constexpr const char* kStopText = "This feature is coming soon!";

    BrevlinMixdownRecordDialog(VosAppBrevlin* app, BrevlinMixdownRecordValues* values);
    ~BrevlinMixdownRecordDialog() override;

    // Builds and opens the dialog on the application; null (nothing shown)
    // when it cannot be built.
    static BrevlinMixdownRecordDialog* Show(VosAppBrevlin* app, BrevlinMixdownRecordValues* values);
    // The mixer's hook (BrevlinDialogOpeners::mixdownRecord).
    static bool Open(VosAppBrevlin* app, BrevlinMixdownRecordValues* values);
    bool Build() override;

    const char* GetName() const override { return "BrevlinMixdownRecordDialog"; }
    bool OnKey(KxKeyEvent* event) override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;

    // IBrevlinMixdownDialog.
    void RenderMixdown(bool ok) override;
    int32_t GetMixdownMode() const override;
    void OnRecordingDeleted(const char* path) override;
    void OnLiveRecordingStarted() override;

    // Stops a preview and closes; once.
    using BrevlinRecordingDialog::Close;

private:
    void SetRecordKind(bool midi);
    void AskLiveRecording();
    void AskMixdown();
    // Steps 2-12 of the offline mixdown.
    void RenderOffline();

    BrevlinMixdownRecordValues* m_values;
};
