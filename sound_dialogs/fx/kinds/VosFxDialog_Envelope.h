#pragma once
// The control envelope's dialog: seven stage times in ms (1040..1052, even
// ids, 0..10000 on their sliders) and three levels in percent (1054..1058,
// -100..100), all plain integers; no wet or dry. The oscillator opens the
// same dialog as its envelope panel. No options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Envelope : public VosFxDialog
{
public:
    explicit VosFxDialog_Envelope(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Envelope"; }

    static constexpr int32_t kValues = 10;
    struct State : VosFxDialogState
    {
        KxGadget* sliders[kValues] = {};
        KxGadget* labels[kValues] = {};
        int32_t values[kValues] = {};  // ids 1040, 1042, ... 1058 in order
    };
    const State& Values() const { return m_state; }

    // The ten values as the oscillator keeps them for its envelope panel:
    // their defaults, the index of an id (-1 for any other, the odd ids
    // included) and their "%d=%d;" pairs in id order.
    static void SetDefaultValues(int32_t* values);
    static int32_t IndexOfId(int32_t id);
    static void WriteValues(VosFxTextWriter& writer, const int32_t* values);
    static constexpr const char* kPath = "quenvar/sylbrin/p/c/envelope/gui2";

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/c/envelope/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnSlider(KxGadget* gadget, void* state);
    void WriteLabel(int32_t i);

    State m_state;
};
