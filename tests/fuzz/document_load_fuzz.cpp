// Builds a composer document from arbitrary bytes: the loader picks the form (share
// text, ZIP, compact JSON, XML, tab text) and must answer 0 or -1 without crashing.
// A document that loads is written again in both forms.
#include "base/KxMemory.h"
#include "base/KxString.h"
#include "composer/document/Gemvane_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    // The loader's callers always pass NUL-terminated bytes.
    std::vector<char> bytes(data, data + size);
    bytes.push_back(0);
    Gemvane_File doc(nullptr, bytes.data(), static_cast<int32_t>(size));
    int32_t result = doc.GetLoadResult();
    if (result != 0 && result != -1)
        std::abort();
    if (result == 0) {
        int32_t n = 0;
        KxFree(doc.WriteCompactJsonToBuffer(&n));
        KxString share;
        doc.GetShareTextString(&share);
    }
    return 0;
}
