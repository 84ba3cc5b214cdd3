#pragma once
// VosAppSylbrinDialog: the base of the sound-design panels (effects,
// voice networks, monitor, SP-MIDI, samples, DLS information, articulation,
// key ranges, composer file) and of the effect-network editor. Panels are
// created by CreateSylbrinDialog, open through Open and report to their
// opener through the callbacks of their own open record; they never close
// themselves. User-interface (JUCE message) thread only.
#include <cstdint>

#include "toolkit/dialogs/KxDialog.h"

class KxWidget;

class VosAppSylbrinDialog : public KxDialog
{
public:
    explicit VosAppSylbrinDialog(KxHostSurface* surface) : KxDialog(surface) {}
    ~VosAppSylbrinDialog() override = default;

    const char* GetName() const override { return "VosAppSylbrinDialog"; }

    // Copies the caller's open record (no more than the panel's own record),
    // loads the layout, finds the gadgets, reads its text, pushes itself on
    // the dialog stack and sets the soft keys. The default answers false: a
    // panel that does not override it cannot be opened.
    virtual bool Open(KxWidget* parent, void* model, const void* openRecord);
    // KxDialog::Build with the parent and the filled record.
    virtual bool LoadLayout(KxWidget* parent, KxDialogBuildParams* params);
    // The edited text as a new NUL-terminated buffer (free with KxFree), or
    // null (the default).
    virtual char* GetText();
    // Hands an audio format record (its second 32-bit field is the rate) to
    // a child dialog. The default does nothing. 0.
    virtual int32_t SetFormat(const void* format);
    // 0; no panel uses it.
    virtual int32_t Notify(int32_t code, int64_t value);
    // Nothing by default (the MIDI monitor clears its display).
    virtual void Reset();
    // Nothing by default (the MIDI monitor shows one event).
    virtual void ShowEvent(const void* event);
};
