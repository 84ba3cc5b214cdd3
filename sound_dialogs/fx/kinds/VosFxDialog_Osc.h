#pragma once
// The oscillator tone generator's dialog: the shared waveform controls, the
// pitch and note flags and ring modulation (1030, 1031, 1297), portamento
// (1026), the pitch offsets (1033..1035) and the generator's amplitude
// envelope (1040..1058), which the envelope dialog edits as a sub-panel
// stacked over this one. No options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fx/VosFxPitchOffsets.h"
#include "sound_dialogs/fx/VosFxWaveControls.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Envelope.h"

class VosFxDialog_Osc : public VosFxDialog
{
public:
    explicit VosFxDialog_Osc(KxHostSurface* surface) : VosFxDialog(surface) {}
    // Closes an open envelope panel first.
    ~VosFxDialog_Osc() override;
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Osc"; }
    // Also the envelope panel's close message, which releases it.
    bool OnKey(KxKeyEvent* event) override;

    // Posted by the envelope panel's OK and Cancel, 50 ms later.
    static constexpr int32_t kCloseEnvelopeKey = 0x7FFF86E9;
    static constexpr int32_t kCloseDelayMs = 50;

    enum Flag
    {
        kUseMidiPitch,
        kUseMidiNote,
        kRingModulate,
        kFlags
    };
    struct State : VosFxDialogState
    {
        VosFxWaveControls wave;
        VosFxPitchOffsets offsets;
        KxGadget* boxes[kFlags] = {};
        KxGadget* portamentoKnob = nullptr;
        KxGadget* portamentoLabel = nullptr;
        KxGadget* envelopeButton = nullptr;
        int32_t flags[kFlags] = {};
        int32_t portamento = 0;
        int32_t envelope[VosFxDialog_Envelope::kValues] = {};  // ids 1040, 1042, ... 1058
        VosFxDialog* envelopePanel = nullptr;
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/tg/osc/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnKnob(KxGadget* gadget, void* state);
    static void OnBox(KxGadget* gadget, void* state);
    static void OnType(KxGadget* gadget, void* state);
    static void OnEnvelope(KxGadget* gadget, void* state);
    // The envelope panel's callbacks (userData: this dialog's state).
    static void OnPanelChange(void* userData, VosFxDialog* panel, void* callerValue, const char* nonDefault,
                              const char* all);
    static void OnPanelClose(void* userData, VosFxDialog* panel, void* callerValue);
    static int32_t ParsePanelPair(void* dialog, int32_t id, const char* valueText);
    void ReleasePanel();
    void ShowEnvelopeButton();

    State m_state;
};
