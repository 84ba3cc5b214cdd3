// skin.xml descriptions replaced on disk are outside text: read them through
// the skin with the built-in path and through the scanner directly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "tests/base/ZipTestUtil.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/skin/SkinBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ToolkitFixture* fx = new ToolkitFixture();
    static KxContext* context = fx->context.get();
    // Each input is its own context, so earlier mounts do not shadow it.
    KxContext local("Gemvane", false);
    (void)context;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string zip = WriteZip({{SkinBase::kBuiltInPath, text}, {"other/skin.xml", text}});
    local.GetFileSystem()->MountMemoryZip("fuzz", zip.data(), static_cast<int32_t>(zip.size()));
    RecordingSurface surface(640, 920);
    SkinBase skin(&local, &surface, "fuzz");
    for (const char* path : {"other/skin.xml", "quenvar/brevlin/skins"})
    {
        char* out = nullptr;
        skin.ReadSkinXml(path, &out, "");
        KxFree(out);
        for (int32_t id = 0; id < 30; ++id) skin.GetValue(id);
    }
    return 0;
}
