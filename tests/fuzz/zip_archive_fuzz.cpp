// Mounts arbitrary bytes as a ZIP archive and walks everything the file
// system offers over it: listing, status, lookups and whole-entry reads.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxZipFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool kNoDisk = [] {
        // Keep the documents layer of the lookups away from real files.
        setenv("XDG_DOCUMENTS_DIR", "/nonexistent-gemvane-fuzz/docs", 1);
        return true;
    }();
    (void)kNoDisk;
    if (size > (1u << 24)) return 0;

    KxFileSystem fs;
    KxZipFileMount* mount = fs.MountMemoryZip("fuzz", data, static_cast<int32_t>(size));
    if (!mount) return 0;
    KxZipFile& reader = mount->GetReader();
    for (int32_t i = 0; i < reader.GetItemCount() && i < 64; ++i)
    {
        const KxZipItem* item = reader.GetItem(i);
        std::string name = item->GetMatchingName().GetText();
        int32_t n = 0;
        unsigned char* bytes = fs.ReadFile(name.c_str(), &n, false);
        if (bytes && bytes[n] != 0) abort();  // always NUL-terminated
        KxFree(bytes);
        KxStatRecord st;
        fs.Stat(name.c_str(), &st);
        std::string folder = name.substr(0, name.rfind('/') == std::string::npos ? 0 : name.rfind('/'));
        if (KX_DIR* dir = fs.OpenDir(folder.c_str()))
        {
            while (dir->NextEntry()) {}
            dir->Release();
        }
    }
    return 0;
}
