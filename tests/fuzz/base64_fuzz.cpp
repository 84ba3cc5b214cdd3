// Decodes arbitrary text as Base64 (with and without the "%0A" removal) and
// checks that re-encoding the bytes decodes to the same bytes.
#include "base/KxBase64.h"
#include "base/KxMemory.h"
#include "base/KxString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    int32_t n = 0;
    uint8_t* bytes = KxBase64UrlDecode(text, static_cast<int32_t>(size), &n);
    KxString again;
    KxBase64Encode(bytes, n, &again, (size & 1) != 0, (size & 2) != 0);
    int32_t m = 0;
    uint8_t* back = KxBase64UrlDecodeCore(again.GetText(), again.GetLength(), &m);
    if (m != n || (n > 0 && std::memcmp(bytes, back, static_cast<size_t>(n)) != 0))
        std::abort();
    KxFree(back);
    KxFree(bytes);
    KxFree(KxBase64UrlDecodeCore(text, static_cast<int32_t>(size), &n));
    return 0;
}
