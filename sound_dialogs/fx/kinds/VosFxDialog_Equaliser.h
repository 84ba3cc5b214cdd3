#pragma once
// The graphic equaliser's dialog: on switch (1024), band mode (1028: ten or
// five bands), base frequency (1026, kHz, 5 places) from which ten
// octave-spaced band centres follow, pre-amplifier (1027) and ten band gains
// (1050..1059, dB, 3 places); 24 presets, a lock that moves all bands
// together and an optional reset button. Option 1 is the engine's sample
// rate (a band above half of it shows "---"). OK always closes.
// User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Equaliser : public VosFxDialog
{
public:
    explicit VosFxDialog_Equaliser(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Equaliser"; }
    // Option 1: a sample rate above 0 rewrites the band texts (0); a rate of
    // 0 or below is refused (-999) and nothing changes; other options -996.
    int32_t SetOption(int32_t option, int64_t value) override;

    static constexpr int32_t kBands = 10;
    static constexpr int32_t kPresetCount = 24;
    struct Band
    {
        KxGadget* slider = nullptr;
        KxGadget* label = nullptr;
        KxGadget* freq = nullptr;
        int32_t gain = 0;      // 8.24 dB
        int64_t centre = 0;    // 16.16 Hz, -1 when the band is off
        int32_t lockRef = 0;   // slider steps from 0 dB when the lock was set
    };
    struct State : VosFxDialogState
    {
        KxGadget* ok = nullptr;
        KxGadget* onBox = nullptr;
        KxGadget* lockBox = nullptr;
        KxGadget* fiveBand = nullptr;
        KxGadget* tenBand = nullptr;
        KxGadget* baseSlider = nullptr;
        KxGadget* baseLabel = nullptr;
        KxGadget* preampSlider = nullptr;
        KxGadget* preampLabel = nullptr;
        KxGadget* presetList = nullptr;
        Band bands[kBands];
        int32_t sampleRate = 22050;
        int32_t on = 1;
        int32_t lock = 0;
        int32_t bandMode = 1;   // 1: ten bands, 2: five
        int32_t baseHz = 0;     // 16.16
        int32_t baseKHz = 0;    // 8.24
        int32_t preamp = 0;     // 8.24 dB
    };
    const State& Values() const { return m_state; }

    // Preset i's name (null past the last) and band gains in whole dB.
    static const char* PresetName(int32_t i);
    static const int8_t* PresetGains(int32_t i);
    // The band-frequency text of a 16.16 centre at a sample rate.
    static void FrequencyText(char* out, int32_t outSize, int64_t centre, int32_t sampleRate);

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/equaliser/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnReset(KxGadget* gadget, void* state);
    static void OnPreset(KxGadget* gadget, void* state);
    static void OnEnable(KxGadget* gadget, void* state);
    static void OnLock(KxGadget* gadget, void* state);
    static void OnFiveBands(KxGadget* gadget, void* state);
    static void OnTenBands(KxGadget* gadget, void* state);
    static void OnBase(KxGadget* gadget, void* state);
    static void OnPreamp(KxGadget* gadget, void* state);
    static void OnBand(KxGadget* gadget, void* state);

    // The centres of the active bands from the base (others -1) and their texts.
    void UpdateCentres();
    void ShowBand(int32_t i);
    void SetBandSteps(int32_t i, int32_t steps);
    void ApplyBandVisibility();
    void SetBaseKnob();
    void SetPreampKnob();

    State m_state;
};
