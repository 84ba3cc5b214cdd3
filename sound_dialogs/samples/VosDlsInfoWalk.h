#pragma once
// What the DLS information panel browses, without a window: a private DLS
// module over a file's bytes and its collection description, walked as
// banks, the programs of a bank and the regions of an instrument. The bytes
// come from outside: an instrument's regions are used only when its first
// region and count lie inside the region array. User-interface thread;
// allocates.
#include <cstdint>
#include <string>
#include <vector>

#include "synth/dls/DlsNoteRecords.h"

class VosContext;
class VosMomDls;

class VosDlsInfoWalk
{
public:
    VosDlsInfoWalk() = default;
    // Frees the description and releases the module.
    ~VosDlsInfoWalk();
    VosDlsInfoWalk(const VosDlsInfoWalk&) = delete;
    VosDlsInfoWalk& operator=(const VosDlsInfoWalk&) = delete;

    // Reads the bytes (which must outlive the walk); false when they are no
    // DLS collection or have no description: every list is empty then.
    bool Open(const void* bytes, int32_t size, VosContext* context);
    bool IsOpen() const { return m_info != nullptr; }

    // The distinct bank texts (NameOfBank) in the collection's order.
    std::vector<std::string> BankNames() const;
    // The distinct melodic names (NameOfPatch) of the programs on that bank,
    // drum bit included, in the collection's order.
    std::vector<std::string> ProgramNames(int32_t bank) const;
    // The first instrument with exactly that bank and program, or null.
    const DlsInstrumentInfo* FindInstrument(int32_t bank, int32_t program) const;
    // Its regions: 0 when its first region and count do not fit the array.
    int32_t RegionCount(const DlsInstrumentInfo* instrument) const;
    // Region n (0-based) of the instrument, or null outside its count.
    const DlsRegionInfo* Region(const DlsInstrumentInfo* instrument, int32_t n) const;

private:
    VosMomDls* m_module = nullptr;
    DlsCollectionInfo* m_info = nullptr;
};
