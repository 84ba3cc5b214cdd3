#pragma once
// The sample part of a synth document: DLS wavetables (DLS members of the
// synth file with their bank assignments) and sample wavetables (instruments
// of the document's own, built into custom DLS banks), the bank modules they
// use, and the engine commands that assign them. The model holds one
// reference on every module it creates and drops it only after the engine's
// assignments are removed. One thread at a time (user interface, or the
// thread opening the synth file); allocates.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/KxString.h"
#include "synth/dls/DlsNoteRecords.h"
#include "synth/documents/VosSoftSynthSink.h"

class KxContext;
class VosMomDls;
class VosMomFileNodeCollection;

// Alerts of the synth documents go to a dialog (a KxWidget) through this
// hook when one is set (tests read them); otherwise through the dialog hooks
// of base/KxDialogHooks.h, where the toolkit installs its alert dialog at
// set-up (KxInstallDialogHooks). A null dialog shows nothing.
using KxSynthAlertHook = void (*)(void* dialog, const char* heading, const char* message);
void KxSetSynthAlertHook(KxSynthAlertHook hook);
void KxSynthAlert(void* dialog, const char* heading, const char* message);

// DLS wavetable names hold at most 199 bytes.
constexpr int32_t kSynthDlsNameBytes = 200;

struct KxSampleRegionEntry
{
    DlsRegionInfo info;
    // Frames of the decoded sample, filled by the samples panel before it
    // opens the mapping panel; 0 when unknown. Not part of the document.
    int32_t sampleLength = 0;
};

struct KxSampleInstrumentEntry
{
    DlsInstrumentInfo info;
    std::vector<std::unique_ptr<KxSampleRegionEntry>> regions;
};

struct KxSampleWavetableEntry
{
    std::vector<std::unique_ptr<KxSampleInstrumentEntry>> instruments;
};

struct KxDlsWavetableEntry
{
    char name[kSynthDlsNameBytes];
    std::vector<std::unique_ptr<KxBankAssignment>> items;
};

class KxSampleModel
{
public:
    KxSampleModel(KxContext* context, VosMomFileNodeCollection* nodes) : m_context(context), m_nodes(nodes) {}
    virtual ~KxSampleModel();
    KxSampleModel(const KxSampleModel&) = delete;
    KxSampleModel& operator=(const KxSampleModel&) = delete;

    void SetModule(VosSoftSynthSink* module) { m_module = module; }
    void SetAlertParent(void* dialog) { m_alertParent = dialog; }

    // Editing: a new entry goes after the one at position (-1 first, at or
    // past the end last). Removing a position without an entry changes nothing.
    KxSampleWavetableEntry* AddSampleWavetable(int32_t position);
    KxSampleInstrumentEntry* AddInstrument(KxSampleWavetableEntry* table, int32_t position,
                                           const DlsInstrumentInfo* info);
    KxSampleRegionEntry* AddRegion(KxSampleInstrumentEntry* instrument, int32_t position, const DlsRegionInfo* info);
    KxDlsWavetableEntry* AddDlsWavetable(int32_t position);
    KxBankAssignment* AddLoadItem(KxDlsWavetableEntry* table, int32_t position);
    void RemoveSampleWavetable(int32_t position);
    void RemoveInstrument(KxSampleWavetableEntry* table, int32_t position);
    void RemoveRegion(KxSampleInstrumentEntry* instrument, int32_t position);
    void RemoveDlsWavetable(int32_t position);
    void RemoveLoadItem(KxDlsWavetableEntry* table, int32_t position);
    void ClearSampleWavetables() { m_sampleWavetables.clear(); }
    void ClearDlsWavetables() { m_dlsWavetables.clear(); }
    // Both lists emptied; the module slots forgotten and the model's
    // references dropped (unassign the banks first: UnloadAllBanks).
    void Clear();

    int32_t GetSampleWavetableCount() const { return static_cast<int32_t>(m_sampleWavetables.size()); }
    KxSampleWavetableEntry* GetSampleWavetable(int32_t i) const;
    int32_t GetDlsWavetableCount() const { return static_cast<int32_t>(m_dlsWavetables.size()); }
    KxDlsWavetableEntry* GetDlsWavetable(int32_t i) const;

    // Engine side: the module's answer (0 accepted); -1 without a module or bank.
    int32_t LoadAll(int32_t slot);
    int32_t LoadBank(int32_t slot, int32_t frbank, int32_t tobank);
    int32_t LoadPatch(int32_t slot, int32_t frbank, int32_t tobank, int32_t frpatch, int32_t topatch);
    bool UnloadAllBanks();

    bool HasDlsModule(int32_t slot) const;
    VosMomDls* GetDlsModule(int32_t slot) const;
    // Takes over the caller's reference; false (reference kept by the caller)
    // for a slot already filled.
    bool SetDlsModule(int32_t slot, VosMomDls* module);
    int32_t GetCustomModuleCount() const { return static_cast<int32_t>(m_customModules.size()); }
    VosMomDls* GetCustomModule(int32_t ordinal) const;
    // Fills the custom module of one samplewavetable element and assigns it
    // whole; a failed build releases the module and empties its slot.
    int32_t BuildCustomBank(int32_t ordinal, int32_t instrumentCount, int32_t regionCount,
                            const DlsInstrumentInfo* instruments, const DlsRegionInfo* regions);
    // Modules for the DLS nodes and empty ones for the samplewavetable elements.
    void PrepareModules(int32_t dlsCount, int32_t sampleWavetableCount);
    // Adds a sample (.wav, .ogg) or DLS file the user chose; true when added or
    // already there.
    bool AddSampleFile(const char* path);

    // The sample part as document text; 0, or -1 after an alert (nothing
    // usable in out then).
    int32_t WriteSampleText(KxString* out);
    static bool IsSampleText(const char* text);

    VosMomDls* CreateModule(const void* data, int32_t length) const;

private:
    friend class KxSampleSynthModel;
    int32_t SendAssignment(int32_t kind, VosMomDls* bank, int32_t targetBank, int32_t targetProgram,
                           int32_t sourceBank, int32_t sourceProgram);
    void ReleaseModules();

    KxContext* m_context;
    VosMomFileNodeCollection* m_nodes;
    VosSoftSynthSink* m_module = nullptr;
    std::vector<VosMomDls*> m_dlsModules;     // one per DLS node; references held in m_owned
    std::vector<VosMomDls*> m_customModules;  // one per samplewavetable element; references held in m_owned
    std::vector<VosMomDls*> m_owned;          // one reference each
    std::vector<std::unique_ptr<KxSampleWavetableEntry>> m_sampleWavetables;
    std::vector<std::unique_ptr<KxDlsWavetableEntry>> m_dlsWavetables;
    void* m_alertParent = nullptr;
};
