#pragma once
// VosMomMidifileMetaMod: plays a tracker module through the general MIDI
// path. Open turns the module's samples into a custom DLS bank (one
// instrument per sample, program = sample index) built from a file-node
// collection whose members are the samples ("sample_aa", "sample_ab", ...),
// and registers it with the output module; Sequence sends the song as timed MIDI messages to the output
// module. Made by the file-kind sniffer for kind 3 through the creator that
// VosTrackerSetUp registers. Controlling thread; allocates in Open only.
#include <cstdint>
#include <vector>

#include "sound/modules/VosMomMidifileMeta.h"
#include "synth/dls/DlsNoteRecords.h"
#include "synth/tracker/ModModule.h"

class VosMomDls;
class VosMomFileNodeCollection;
class KxContext;

// Record of the bank commands to the output module (VosMom::Command).
struct VosMomBankCommand
{
    int32_t size = 40;
    VosMomDls* bank = nullptr;
    int32_t operation = 0;  // 5 registers the bank, 10 removes it
    int32_t reserved[5] = {};
};
static_assert(sizeof(void*) != 8 || sizeof(VosMomBankCommand) == 40, "the bank command record is 40 bytes");

enum : int32_t
{
    VOSMOM_BANK_REGISTER = 5,
    VOSMOM_BANK_REMOVE = 10,
    VOSMOM_KEY_MOD_CHANNELS = 6,    // the module's channel count, told to the output module
    VOSMOM_KEY_MOD_TRANSPOSE = 20   // the open flags' transpose, told to the output module
};

class VosMomMidifileMetaMod : public VosMomMidifileMeta
{
public:
    VosMomMidifileMetaMod() = default;
    ~VosMomMidifileMetaMod() override;  // Teardown

    bool Open(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record) override;
    int32_t Sequence() override;
    int32_t GetKind() override { return 3; }
    const char* GetName() const override { return "VosMomMidifileMetaMod"; }

    // Parses the module and builds and registers its bank: 0, -999 (refused
    // module, no bank), -998 (memory).
    int32_t BuildBank();
    // Removes the bank from the output module and releases it.
    void Teardown();

    const ModModule& GetModule() const { return m_module; }
    VosMomDls* GetBank() const { return m_bank; }
    // The bank's members, one raw sample each, kept while the bank lives.
    const VosMomFileNodeCollection* GetSampleNodes() const { return m_nodes; }
    int32_t GetTranspose() const { return m_transpose; }

    static VosMomMidifileMeta* Create(KxContext* context);

private:
    static int32_t Send(void* self, uint32_t message, int32_t time);
    // The collection and the instrument and region tables of the bank: 0 or -998.
    int32_t MakeBankTables();
    void ReleaseBankTables();

    VosMom* m_output = nullptr;  // borrowed
    const uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    VosContext* m_sound = nullptr;
    ModModule m_module;
    VosMomDls* m_bank = nullptr;
    VosMomFileNodeCollection* m_nodes = nullptr;  // owned; nodes point into the module bytes
    std::vector<DlsInstrumentInfo> m_instruments;
    std::vector<DlsRegionInfo> m_regions;
    int32_t m_transpose = 0;
};

// Registers the tracker module handler with the sniffer (kind 3). Call once
// in each program's set-up and in test mains; again does no harm.
void VosTrackerSetUp();
