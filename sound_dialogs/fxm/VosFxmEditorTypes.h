#pragma once
// What the effect-network editor (VosAppSylbrinDialog_Fxm) and its owners
// exchange: the open record, the edit interface through which the editor
// reports every change and the open interface through which an owner places
// network files. User-interface (JUCE message) thread only.
#include <cstdint>

#include "sound/ISylbrinFxmOpen.h"
#include "sound_dialogs/fxm/VosFxmEditorModel.h"

class KxStream;
class KxWidget;
class VosAppSylbrinDialog_Fxm;
class VosContext;
struct VosFxDialogOpenParams;

// The owner's edit interface, in this order; the editor uses only the answer
// of OpenUnitDialog. Texts are valid during the call only.
class ISylbrinFxmEdit
{
public:
    virtual ~ISylbrinFxmEdit() = default;
    // A unit's dialog changed its parameters (unit numbers count from 1).
    virtual int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm* editor, int32_t unitNumber, const char* nonDefault,
                                     const char* all) = 0;
    // The network text changed.
    virtual int32_t OnNetworkText(VosAppSylbrinDialog_Fxm* editor, const char* text, int32_t length) = 0;
    // Creates the unit's parameter dialog: the dialog, or null or an error code.
    virtual intptr_t OpenUnitDialog(VosAppSylbrinDialog_Fxm* editor, const char* layoutPath,
                                    const VosFxDialogOpenParams* params) = 0;
    // A controller's scale or an input's gain was moved (no network text follows).
    virtual int32_t OnControllerScale(VosAppSylbrinDialog_Fxm* editor, const VosFxmControllerInfo* info) = 0;
    virtual int32_t OnInputGain(VosAppSylbrinDialog_Fxm* editor, const VosFxmInputInfo* info) = 0;
    // Not called by the editor.
    virtual const char* GetFilePath(VosAppSylbrinDialog_Fxm* editor) = 0;
    // A network file is being read or written.
    virtual int32_t OnFile(VosAppSylbrinDialog_Fxm* editor, const char* path) = 0;
    virtual int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm* editor, int32_t count) = 0;
};


using VosFxmEditorCloseFn = void (*)(void* userData, VosAppSylbrinDialog_Fxm* editor, void* callerValue);

// Flags of VosFxmEditorOpenParams.
enum : uint32_t
{
    kVosFxmEffectNetwork = 1u,  // clear: a synth (voice) network
};

// The opener's record, fields in this order; the editor copies no more than
// its own size of it and zeroes the rest.
struct VosFxmEditorOpenParams
{
    int32_t size = sizeof(VosFxmEditorOpenParams);
    KxWidget* parent = nullptr;
    const char* text = nullptr;  // the network text, may be null
    int32_t textLength = 0;
    const void* format = nullptr;  // the engine's format record: its second field is the rate in Hz
    int32_t fixed = 4;             // every caller sets 4; not read
    VosContext* soundContext = nullptr;
    void* userData = nullptr;
    void* callerValue = nullptr;
    VosFxmEditorCloseFn onOk = nullptr;
    VosFxmEditorCloseFn onCancel = nullptr;
    int32_t voiceCount = 0;  // synth networks: below 1 means 4
    uint32_t flags = 0;
    ISylbrinFxmEdit* edit = nullptr;
    ISylbrinFxmOpen* open = nullptr;
};
