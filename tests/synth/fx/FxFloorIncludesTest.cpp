// synth/fx/ is the floor of the synthesizer: the unit interface, the factory
// and the fixed-point helpers that every unit folder builds on. It reaches
// none of the folders above it; registering every unit is the job of the
// set-up at the synthesizer's top (synth/VosFxSetUp.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

TEST(SynthLayout, TheFxFloorIncludesNoFolderAboveIt)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(GEMVANE_SOURCE_DIR) / "synth" / "fx";
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    int files = 0;
    std::vector<std::string> wrong;
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
    {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
        {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1];
            if (target.rfind("synth/", 0) == 0 && target.rfind("synth/fx/", 0) != 0)
                wrong.push_back(entry.path().filename().string() + " -> " + target);
        }
    }
    EXPECT_GT(files, 3);
    std::string all;
    for (const std::string& w : wrong) all += "\n  " + w;
    EXPECT_TRUE(wrong.empty()) << all;
}
