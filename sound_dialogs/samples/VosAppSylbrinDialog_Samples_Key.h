#pragma once
// VosAppSylbrinDialog_Samples_Key: the mapping panel of one sample region
// ("quenvar/sylbrin/samples/key"): root pitch, key and velocity ranges,
// start and end frames and the loop. It edits a copy of the region's
// settings, keeps the ranges consistent (a maximum never below its minimum,
// the end never before the start, the loop inside the sample) and reports
// the whole copy after every change; Cancel reports the opening settings
// again. The samples panel opens and releases it. User-interface thread.
#include <cstdint>

#include "sound_dialogs/samples/VosSampleSubpanel.h"
#include "synth/dls/DlsNoteRecords.h"

class KxGadget;
struct KxLayoutCallback;

class VosAppSylbrinDialog_Samples_Key : public VosSampleSubpanel
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/samples/key/gui.xml";

    explicit VosAppSylbrinDialog_Samples_Key(KxHostSurface* surface) : VosSampleSubpanel(surface) {}
    ~VosAppSylbrinDialog_Samples_Key() override;
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_Samples_Key"; }
    // openRecord: a VosSampleSubpanelOpenParams whose subject is the
    // KxSampleRegionEntry. False without one or when the layout cannot be built.
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;

    // Puts the opening values back and reports them before Cancel.
    void CancelAction() override;
    // Reads the controls, applies the consistency pushes, writes the labels
    // and, when reporting, calls onChange with the values.
    void Recompute(bool report);

    const DlsRegionInfo& GetValues() const { return m_values; }
    int32_t GetSampleLength() const { return m_sampleLength; }

private:
    struct Gadgets
    {
        KxGadget* pitch = nullptr;
        KxGadget* keyMin = nullptr;
        KxGadget* keyMax = nullptr;
        KxGadget* velMin = nullptr;
        KxGadget* velMax = nullptr;
        KxGadget* start = nullptr;
        KxGadget* end = nullptr;
        KxGadget* loop = nullptr;
        KxGadget* forward = nullptr;
        KxGadget* release = nullptr;
        KxGadget* loopStart = nullptr;
        KxGadget* loopLength = nullptr;
        KxGadget* pitchLabel = nullptr;
        KxGadget* keyMinLabel = nullptr;
        KxGadget* keyMaxLabel = nullptr;
        KxGadget* velMinLabel = nullptr;
        KxGadget* velMaxLabel = nullptr;
        KxGadget* startLabel = nullptr;
        KxGadget* endLabel = nullptr;
        KxGadget* loopStartLabel = nullptr;
        KxGadget* loopLengthLabel = nullptr;
    };
    static const KxLayoutCallback* Handlers();
    void ShowValues();
    static void OnControl(KxGadget* gadget, void* user);
    static void OnForward(KxGadget* gadget, void* user);
    static void OnRelease(KxGadget* gadget, void* user);

    Gadgets m_g;
    DlsRegionInfo m_values{};
    DlsRegionInfo m_openingValues{};
    int32_t m_sampleLength = 0;
};
