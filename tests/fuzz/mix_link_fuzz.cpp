// Mixes arrive as links, archives, compact texts and older XML from files and
// the clipboard: read any of them into a cleared mix, then the mix's own link
// must read back whatever the input held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "tests/fuzz/MixFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MixFuzzWorld& w = MixFuzzWorld::Get();
    if (!w.ready || size > (1u << 20))
        return 0;
    std::set<std::string> missing;
    w.app->ClearMix();
    w.app->ReadMixData("faked.brevlin", data, static_cast<int32_t>(size), &missing, size % 2 == 0);
    KxStream_ReadWrite_Memory* out = KxCreateMemoryStream(0);
    if (!out)
        return 0;
    if (!w.app->WriteMixArchive("quenvar/brevlin/paks/User_Content/x.brevlin", out, true))
        std::abort();  // writing never fails on a readable mix
    int32_t n = 0;
    char* link = out->CopyContents(&n);
    out->Release();
    w.app->ClearMix();
    const bool again = link && w.app->ReadMixData("x", reinterpret_cast<const uint8_t*>(link), n, &missing, false);
    KxFree(link);
    if (!again)
        std::abort();  // the writer made a link its own reader refuses
    return 0;
}
