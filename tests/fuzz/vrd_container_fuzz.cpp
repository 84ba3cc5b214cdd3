// The multi-file container reader over any bytes (bare container, ZIP or share
// text); what reads is written again and must read back with the same members.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/modules/VosMomVrd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    static KxContext* context = new KxContext("Gemvane", false);
    std::vector<uint8_t> bytes(data, data + size);
    VosMomVrdMembers members;
    if (VosMomVrdRead(&members, bytes.data(), static_cast<int32_t>(bytes.size()), context) != 0)
        return 0;
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    KxString error;
    if (!VosMomVrdWrite(stream, members, &error, 1, nullptr))
        std::abort();
    int32_t written = 0;
    char* copy = stream->CopyContents(&written);
    stream->Release();
    VosMomVrdMembers again;
    if (VosMomVrdRead(&again, reinterpret_cast<uint8_t*>(copy), written, context) != 0 ||
        again.Count() != members.Count())
        std::abort();
    KxFree(copy);
    return 0;
}
