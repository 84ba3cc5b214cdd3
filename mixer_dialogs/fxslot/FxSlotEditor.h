#pragma once
// FxSlotEditor: edits the effect of one FX slot (the mix's or a track's FX
// cell) or an effect text a caller passes (the microphone input effect). It
// has no window: it opens the parameter dialog of the network's first unit
// that has one, or the effect-network editor, keeps the slot's text and the
// live effect in step while the user edits, stores the edited network text
// on OK and the text it opened with on Cancel, then ends itself through the
// host. Message thread; the live effect changes under the sound lock.
#include <cstdint>
#include <string>

#include "base/KxString.h"
#include "mixer/app/BrevlinFxNetworkScan.h"
#include "mixer/app/BrevlinFxSlots.h"
#include "sound_dialogs/fxm/VosFxmEditorTypes.h"

class VosAppSylbrinDialog;
class VosFxDialog;

class FxSlotEditor : public ISylbrinFxmEdit, public ISylbrinFxmOpen, public IBrevlinFxSlotEditor
{
public:
    // Opens the dialog; GetResult tells whether one is open. With
    // explicitText the column and row are ignored (slot 0, no grid cell).
    FxSlotEditor(IBrevlinFxSlotHost* host, KxWidget* parent, int32_t column, int32_t row, KxBase** explicitHolder,
                 KxString* explicitText);
    // Closes a dialog still open (released later).
    ~FxSlotEditor() override;
    FxSlotEditor(const FxSlotEditor&) = delete;
    FxSlotEditor& operator=(const FxSlotEditor&) = delete;

    int32_t GetResult() const override { return m_result; }
    VosFxDialog* GetUnitDialog() const { return m_unitDialog; }
    VosAppSylbrinDialog* GetNetworkEditor() const { return m_networkEditor; }
    int32_t GetSlot() const { return m_slot; }
    const BrevlinFxUnitSpan& GetUnitSpan() const { return m_span; }
    // The network text with the unit dialog's current parameters (only
    // while a unit dialog is open; else the network text as read).
    std::string BuildNetworkText() const;

    // The dialogs' completion: OK stores the edited text, Cancel the text
    // the editor opened with; both end the editor (it may be deleted).
    void OnOk();
    void OnCancel();

    // ---- ISylbrinFxmEdit
    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm* editor, int32_t unitNumber, const char* nonDefault,
                             const char* all) override;
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm* editor, const char* text, int32_t length) override;
    intptr_t OpenUnitDialog(VosAppSylbrinDialog_Fxm* editor, const char* layoutPath,
                            const VosFxDialogOpenParams* params) override;
    int32_t OnControllerScale(VosAppSylbrinDialog_Fxm* editor, const VosFxmControllerInfo* info) override;
    int32_t OnInputGain(VosAppSylbrinDialog_Fxm* editor, const VosFxmInputInfo* info) override;
    const char* GetFilePath(VosAppSylbrinDialog_Fxm* editor) override;
    int32_t OnFile(VosAppSylbrinDialog_Fxm*, const char*) override { return 0; }
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t) override { return 0; }

    // ---- ISylbrinFxmOpen: a preset saved by the network editor. Only an
    // ".fxm" path inside "quenvar/brevlin/fx" and mode "wb"/"w"; written to
    // the documents folder through a temporary file that replaces the target
    // when the stream is released. Null otherwise.
    KxStream* OpenStream(VosAppSylbrinDialog_Fxm* editor, const char* path, const char* mode) override;
    KxStream* OpenFile(const char* path, const char* mode);

private:
    static void OnUnitChange(void* self, VosFxDialog* dialog, void* callerValue, const char* nonDefault,
                             const char* all);
    static void OnUnitOk(void* self, VosFxDialog* dialog, void* callerValue);
    static void OnUnitCancel(void* self, VosFxDialog* dialog, void* callerValue);
    static void OnNetworkOk(void* self, VosAppSylbrinDialog_Fxm* editor, void* callerValue);
    static void OnNetworkCancel(void* self, VosAppSylbrinDialog_Fxm* editor, void* callerValue);

    void StoreText(const char* text, int32_t length);
    void WriteBack();
    void RebuildEffect(const char* text, int32_t length);
    KxBase* LiveEffect() const;
    void CloseEditors();
    void Finish();

    IBrevlinFxSlotHost* m_host;
    KxWidget* m_parent;
    KxBase** m_explicitHolder = nullptr;
    KxString* m_explicitText = nullptr;
    int32_t m_column = 0;
    int32_t m_row = 0;
    int32_t m_slot = 0;
    bool m_forCell = false;
    VosFxDialog* m_unitDialog = nullptr;
    VosAppSylbrinDialog* m_networkEditor = nullptr;
    int32_t m_result = 0;
    std::string m_savedText;
    std::string m_networkText;
    BrevlinFxUnitSpan m_span;
    std::string m_unitParameters;
    bool m_finishing = false;
};
