// Feeds arbitrary bytes to the DLS information panel's walk, headless: every
// bank, every program of it, every region of its instrument, and one region
// past the count.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sound_dialogs/samples/VosDlsInfoWalk.h"
#include "sound_dialogs/samples/VosSamplesPatchNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    VosDlsInfoWalk walk;
    if (!walk.Open(data, static_cast<int32_t>(size), nullptr)) return 0;
    int64_t sum = 0;
    for (const std::string& bankName : walk.BankNames())
    {
        const int32_t bank = BankOfName(bankName.c_str());
        for (const std::string& name : walk.ProgramNames(bank))
        {
            const DlsInstrumentInfo* instrument = walk.FindInstrument(bank, ProgramOfPatchName(name.c_str()));
            const int32_t count = walk.RegionCount(instrument);
            for (int32_t n = 0; n <= count; ++n)
                if (const DlsRegionInfo* region = walk.Region(instrument, n))
                    sum += region->keyLow + region->keyHigh + region->velocityLow + region->velocityHigh;
        }
    }
    return sum == -1 ? 1 : 0;
}
