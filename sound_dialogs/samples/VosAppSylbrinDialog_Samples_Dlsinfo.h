#pragma once
// VosAppSylbrinDialog_Samples_Dlsinfo: the DLS information panel
// ("quenvar/sylbrin/samples/dlsinfo"): browses a DLS file's banks, the
// programs of a bank, the regions of an instrument and a region's key and
// velocity ranges. It changes nothing; bytes that are no DLS collection give
// empty lists. The samples panel opens and releases it. User-interface thread.
#include <cstdint>

#include "sound_dialogs/samples/VosDlsInfoWalk.h"
#include "sound_dialogs/samples/VosSampleSubpanel.h"

class KxGadget;
struct KxLayoutCallback;

class VosAppSylbrinDialog_Samples_Dlsinfo : public VosSampleSubpanel
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/samples/dlsinfo/gui.xml";

    explicit VosAppSylbrinDialog_Samples_Dlsinfo(KxHostSurface* surface) : VosSampleSubpanel(surface) {}
    // Leaves the dialog stack; the walk frees the description and the module.
    ~VosAppSylbrinDialog_Samples_Dlsinfo() override;
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_Samples_Dlsinfo"; }
    // openRecord: a VosSampleSubpanelOpenParams with the DLS bytes as subject.
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;

    void FillInstruments();
    void FillRegions();
    void ShowRegion();
    const VosDlsInfoWalk& GetWalk() const { return m_walk; }

private:
    static const KxLayoutCallback* Handlers();
    // The chosen bank (drum bit included); false when none is chosen.
    bool ChosenBank(int32_t* bank) const;
    const DlsInstrumentInfo* ChosenInstrument() const;
    static void OnBankList(KxGadget* gadget, void* user);
    static void OnInstrumentList(KxGadget* gadget, void* user);
    static void OnRegionList(KxGadget* gadget, void* user);
    static void OnDrumBox(KxGadget* gadget, void* user);

    VosDlsInfoWalk m_walk;
    KxGadget* m_banks = nullptr;
    KxGadget* m_drum = nullptr;
    KxGadget* m_instruments = nullptr;
    KxGadget* m_regions = nullptr;
    KxGadget* m_keyMin = nullptr;
    KxGadget* m_keyMax = nullptr;
    KxGadget* m_velMin = nullptr;
    KxGadget* m_velMax = nullptr;
};
