/*
 * Reads a DLS collection once in Open and answers the later queries from the description kept
 * there, scanning the instrument array afresh each time. BankNames and ProgramNames build the
 * lists, FindInstrument turns a bank and program into a record, and RegionCount and Region take
 * that record to its slice of the shared region array. Until Open has succeeded, the queries give
 * empty lists, zero or null.
 */
#include "sound_dialogs/samples/VosDlsInfoWalk.h"

#include <set>

#include "base/KxMemory.h"
#include "sound_dialogs/samples/VosSamplesPatchNames.h"
#include "synth/dls/VosMomDls.h"

namespace dlsinfowalk
{
// Folds ASCII A to Z alone, as the key for spotting duplicates; the lists keep the spelling met
// first.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}
}  // namespace dlsinfowalk

VosDlsInfoWalk::~VosDlsInfoWalk()
{
    if (m_info) KxFree(m_info);
    if (m_module) m_module->Release();
}

bool VosDlsInfoWalk::Open(const void* bytes, int32_t size, VosContext* context)
{
    // One attempt per walk once a module exists: it is kept until the destructor even when the
    // description is refused.
    if (!bytes || size <= 0 || m_module) return false;
    VosMomDlsOptions options{};
    options.size = sizeof options;
    options.context = context;
    m_module = CreateDlsModule(bytes, size, &options);
    if (!m_module) return false;
    // One integer carries either an address or a failure code, so -999 and 0 are sorted out before
    // the cast.
    const intptr_t described = m_module->GetDescription(0);
    if (described == -999 || described == 0) return false;
    m_info = reinterpret_cast<DlsCollectionInfo*>(described);
    // A null array or negative count becomes zero items, so the later loops and range checks need
    // to look at the count alone.
    if (!m_info->instruments || m_info->instrumentCount < 0) m_info->instrumentCount = 0;
    if (!m_info->regions || m_info->regionCount < 0) m_info->regionCount = 0;
    return true;
}

std::vector<std::string> VosDlsInfoWalk::BankNames() const
{
    std::vector<std::string> out;
    if (!m_info) return out;
    std::set<std::string> seen;
    for (int32_t i = 0; i < m_info->instrumentCount; ++i)
    {
        std::string text = NameOfBank(m_info->instruments[i].bank);
        if (seen.insert(dlsinfowalk::Lower(text)).second) out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::string> VosDlsInfoWalk::ProgramNames(int32_t bank) const
{
    std::vector<std::string> out;
    if (!m_info) return out;
    std::set<std::string> seen;
    for (int32_t i = 0; i < m_info->instrumentCount; ++i)
    {
        if (m_info->instruments[i].bank != bank) continue;
        std::string name = NameOfPatch(m_info->instruments[i].program, false);
        if (seen.insert(dlsinfowalk::Lower(name)).second) out.push_back(std::move(name));
    }
    return out;
}

const DlsInstrumentInfo* VosDlsInfoWalk::FindInstrument(int32_t bank, int32_t program) const
{
    if (!m_info) return nullptr;
    for (int32_t i = 0; i < m_info->instrumentCount; ++i)
        if (m_info->instruments[i].bank == bank && m_info->instruments[i].program == program)
            return &m_info->instruments[i];
    return nullptr;
}

int32_t VosDlsInfoWalk::RegionCount(const DlsInstrumentInfo* instrument) const
{
    if (!m_info || !instrument) return 0;
    // The sum is taken in 64 bits: first 2147483647 with count 1 gives 2147483648 and is refused,
    // where 32 bits would overflow.
    const int64_t first = instrument->firstRegion;
    const int64_t count = instrument->regionCount;
    if (first < 0 || count < 0 || first + count > m_info->regionCount) return 0;
    return static_cast<int32_t>(count);
}

const DlsRegionInfo* VosDlsInfoWalk::Region(const DlsInstrumentInfo* instrument, int32_t n) const
{
    // RegionCount gives 0 for a null instrument or a range outside the array, so any index that
    // passes here can be read.
    if (n < 0 || n >= RegionCount(instrument)) return nullptr;
    return &m_info->regions[instrument->firstRegion + n];
}
