#pragma once
// The drum synth's dialog: two oscillators and a filtered noise voice, each
// with frequency, modulation and a delay, attack, level, decay and rate
// envelope (1281..1306), the click and note flags (1280, 1290), the filter
// type (1289) and the pitch offsets (1343..1345). Some values open off the
// defaults their texts compare against. The whole parameter text can be
// exported to the clipboard and imported from it. No options.
// User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fx/VosFxPitchOffsets.h"

class VosFxDialog_Dsynth : public VosFxDialog
{
public:
    explicit VosFxDialog_Dsynth(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Dsynth"; }

    static constexpr int32_t kKnobs = 24;  // ids 1281..1306 but 1289 and 1290
    struct State : VosFxDialogState
    {
        KxGadget* typeList = nullptr;
        KxGadget* clickBox = nullptr;
        KxGadget* notesBox = nullptr;
        KxGadget* knobs[kKnobs] = {};
        KxGadget* labels[kKnobs] = {};
        VosFxPitchOffsets offsets;
        int32_t filterType = 0, addClick = 0, useNotes = 0;
        int32_t values[kKnobs] = {};
    };
    const State& Values() const { return m_state; }

    // The alert after an export.
    static constexpr const char* kExportedHeading = "Done!";
    static constexpr const char* kExportedMessage = "Parameter data exported to clipboard.";

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/tg/dsynth/gui.xml"; }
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
    static void OnExport(KxGadget* gadget, void* state);
    static void OnImport(KxGadget* gadget, void* state);
    void SetControls();
    void WriteLabel(int32_t k);

    State m_state;
};
