// File-kind sniffing and the share-text tests over any bytes (no handlers are
// registered, so recognised kinds end at the handler step).
#include <cstdint>
#include <vector>

#include "sound/modules/VosMomSniff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const int32_t n = static_cast<int32_t>(bytes.size());
    const uint8_t* p = n ? bytes.data() : nullptr;
    VosMomMetaAnalyse record;
    VosMomAnalyseFile(&record, n, p, nullptr, nullptr);
    int32_t flag = 0;
    IsGemvaneText(p, n, &flag);
    IsSylbrinShareText(p, n, &flag);
    IsModFile(n, p);
    IsRtttlText(n, p);
    IsIMelodyText(n, p);
    return 0;
}
