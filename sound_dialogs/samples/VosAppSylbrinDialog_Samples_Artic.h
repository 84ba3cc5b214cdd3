#pragma once
// VosAppSylbrinDialog_Samples_Artic: the articulation panel of a sample
// instrument or region ("quenvar/sylbrin/samples/artic"): the amplitude
// envelope and the vibrato and modulation LFOs, fourteen sliders. A value may
// be absent (-201 in the record, shown at position -1). It edits a copy and
// reports the whole copy after every change; Cancel reports the opening copy
// again. The samples panel opens and releases it. User-interface thread.
#include <cstdint>

#include "sound_dialogs/samples/VosSampleSubpanel.h"
#include "synth/fx/VosFxUnit.h"

class KxGadget;
struct KxLayoutCallback;

class VosAppSylbrinDialog_Samples_Artic : public VosSampleSubpanel
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/samples/artic/gui.xml";
    static constexpr int32_t kSliderCount = 14;
    // An absent value in the record.
    static constexpr int32_t kAbsent = -201;

    explicit VosAppSylbrinDialog_Samples_Artic(KxHostSurface* surface) : VosSampleSubpanel(surface) {}
    ~VosAppSylbrinDialog_Samples_Artic() override;
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_Samples_Artic"; }
    // openRecord: a VosSampleSubpanelOpenParams whose subject is a
    // DlsNoteArticulationInfo. False without one or when the layout cannot be built.
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;

    // Puts the opening values back and reports them before Cancel.
    void CancelAction() override;
    void Recompute(bool report);
    const DlsNoteArticulationInfo& GetValues() const { return m_values; }

private:
    static const KxLayoutCallback* Handlers();
    void ShowValues();
    static void OnSlider(KxGadget* gadget, void* user);

    KxGadget* m_sliders[kSliderCount] = {};
    KxGadget* m_labels[kSliderCount] = {};
    DlsNoteArticulationInfo m_values;
    DlsNoteArticulationInfo m_openingValues;
};
