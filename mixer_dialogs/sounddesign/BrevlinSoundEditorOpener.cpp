/*
 * Turns the mixer's host and callback records into the parameters and model a sound panel is
 * created with, and routes the panel's OK and Cancel back to the mixer. BrevlinOpenSoundEditor
 * fills the static slot of the requested kind and passes its address as user data. The two
 * handlers get that slot back and call the callbacks copied into it. Opening the same kind again
 * overwrites its slot.
 */
#include "mixer_dialogs/sounddesign/BrevlinSoundEditorOpener.h"

#include "base/KxMemory.h"
#include "mixer/app/VosAppBrevlin.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/fx/VosFxDialog.h"

namespace
{
// Per editor kind (1..3): what the open panel points at.
struct SoundEditorSlot
{
    SampleEditorSettings settings;
    BrevlinEditorCallbacks callbacks;
};
// Indexed by the kind itself, without an offset, so four elements are needed for kinds 1 to 3.
SoundEditorSlot g_soundEditorSlots[4];

void OnSoundEditorOk(void* user, VosFxDialog* dialog, void*)
{
    auto* slot = static_cast<SoundEditorSlot*>(user);
    auto* panel = reinterpret_cast<VosAppSylbrinDialog*>(dialog);
    // The text has to be disposed of here: it goes to the accept callback when there is one, and
    // is freed otherwise.
    char* text = panel ? panel->GetText() : nullptr;
    if (slot && slot->callbacks.accept)
        slot->callbacks.accept(slot->callbacks.app, text);
    else
        KxFree(text);
}

void OnSoundEditorCancel(void* user, VosFxDialog*, void*)
{
    auto* slot = static_cast<SoundEditorSlot*>(user);
    if (slot && slot->callbacks.cancel) slot->callbacks.cancel(slot->callbacks.app);
}
}  // namespace

intptr_t BrevlinOpenSoundEditor(VosAppBrevlin* app, const char* panelPath, BrevlinDialogHostRecord* host, int32_t kind,
                                const BrevlinEditorCallbacks* callbacks)
{
    // The size test refuses a callback record of another layout before any of it is copied.
    if (!app || !panelPath || !host || !callbacks || kind < kBrevlinFxmsEditor || kind > kBrevlinDocumentEditor ||
        callbacks->size != BrevlinEditorCallbacks::kSize)
        return kVosFxDialogFailed;
    SoundEditorSlot& slot = g_soundEditorSlots[kind];
    slot.callbacks = *callbacks;
    const BrevlinEditTarget& target = host->target;
    VosFxDialogOpenParams open;
    open.parent = app;
    open.soundContext = callbacks->vos;
    open.userData = &slot;
    open.onOk = &OnSoundEditorOk;
    open.onCancel = &OnSoundEditorCancel;
    void* model = nullptr;
    if (kind == kBrevlinDocumentEditor)
    {
        // This model lies inside the caller's host record, not in the slot, so no settings are
        // prepared for it.
        model = &host->target.documentHost;
    }
    else
    {
        // Starts from defaults so that nothing from the previous panel of this kind remains. The
        // arrays count from 0 while kinds count from 1: kind 2 reads texts[1] and lengths[1].
        slot.settings = SampleEditorSettings();
        slot.settings.soundContext = target.context;
        slot.settings.text = target.texts[kind - 1];
        slot.settings.textLength = target.lengths[kind - 1];
        slot.settings.streamNode = static_cast<VosAppLibMidistream*>(target.player);
        slot.settings.format.size = sizeof(VosFxFormat);
        slot.settings.format.sampleRate = target.rate;
        slot.settings.format.channels = target.channels;
        slot.settings.fxmOpen = target.fxmOpen;
        model = &slot.settings;
    }
    return CreateSylbrinDialog(panelPath, app, model, &open);
}
