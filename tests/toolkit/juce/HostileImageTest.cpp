// A skin image replaced in the documents folder by a pipe, a link to
// /dev/zero or a 2 GB file: refused at once, unread, and no image made.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/KxContext.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/juce/KxImage_Juce.h"

namespace
{
TEST(HostileSkinImage, PipesDevicesAndHugeFilesAreRefusedAtOnce)
{
    constexpr const char* kImage = "quenvar/brevlin/skins/Mine/back.png";
    for (const PipeWatch::Hostile kind : PipeWatch::kAllHostile)
    {
        // Each kind gets a fresh folder and environment, so no file is left over from the kind
        // before.
        TempFolder home;
        ScopedEnv env;
        env.Set("HOME", home.Path().c_str());
        env.Set("XDG_DOCUMENTS_DIR", home.MakeFolder("Documents").c_str());
        home.MakeFolder("Documents/quenvar/brevlin/skins/Mine");
        // This is the place where the adaptor, given Documents as its folder, looks for the
        // relative kImage.
        const std::string file = home / "Documents" + "/" + kImage;
        ASSERT_TRUE(PipeWatch::Make(kind, file));
        KxContext context("Brevlin", false);
        FakeAdaptor* adaptor = new FakeAdaptor();
        adaptor->Init(&context, (home / "Documents").c_str(), "/");
        // It starts as true, so the check below passes only if LoadFile really ran and returned
        // false.
        bool loaded = true;
        // Only the pipe is handed over to be watched; for the device and the huge file the list is
        // empty, and time and memory growth are the evidence.
        const PipeWatch::Result result = PipeWatch::Run(
            kind == PipeWatch::Hostile::kPipe ? std::vector<std::string>{file} : std::vector<std::string>{}, [&] {
                auto* image = new KxImage_Juce();
                image->Init(adaptor);
                loaded = image->LoadFile(adaptor, kImage);
                image->Release();
            });
        const std::string label = std::string("a skin image as ") + PipeWatch::Name(kind);
        EXPECT_FALSE(loaded) << label;
        EXPECT_EQ(0, result.waitedOn) << label;
        EXPECT_LT(result.seconds, 2.0) << label;
        // Reading the 2 GB file into memory would go far beyond this limit.
        EXPECT_LT(result.peakGrowthMb, 200) << label;
        std::printf("[ hostile ] %-50s %.3f s, peak +%ld MB\n", label.c_str(), result.seconds, result.peakGrowthMb);
        adaptor->Release();
    }
}
}  // namespace
