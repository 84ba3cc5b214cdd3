// composer/ is one library in folders by concern whose includes point one way:
//   core < document < storedforms;  core < patterns;
//   core, document, patterns < runtime < script.
// Where two folders are bound both ways, they meet in one header: the document reaches the
// runtime only through document/GemvaneRuntimeLink.h, a voice and its patterns share only
// patterns/VoiceHooks.h, and the runtime reaches scripts only through the engine factory of
// runtime/ZnTriggerEngine.h. An include that points the other way fails here, naming it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"core", {}},
    {"document", {"core"}},
    {"storedforms", {"core", "document"}},
    {"patterns", {"core"}},
    {"runtime", {"core", "document", "patterns"}},
    {"script", {"core", "document", "runtime"}},
};

bool IsSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c";
}

} // namespace

TEST(ComposerLayout, IncludesPointOneWay)
{
    const fs::path root = fs::path(GEMVANE_SOURCE_DIR) / "composer";
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    int files = 0;
    std::vector<std::string> wrong;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !IsSource(entry.path()))
            continue;
        const fs::path relative = fs::relative(entry.path(), root);
        const std::string folder = relative.begin()->string();
        if (std::next(relative.begin()) == relative.end()) {
            wrong.push_back(relative.string() + ": source outside the folders");
            continue;
        }
        const auto allowed = kMayInclude.find(folder);
        if (allowed == kMayInclude.end()) {
            wrong.push_back(relative.string() + ": folder not in the layout");
            continue;
        }
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            const std::string target = m[1];
            if (target.rfind("base/", 0) == 0)
                continue;
            if (target.rfind("composer/", 0) != 0) {
                wrong.push_back(relative.string() + " -> " + target + ": outside base/ and composer/");
                continue;
            }
            const std::string rest = target.substr(9);
            const std::string to = rest.substr(0, rest.find('/'));
            if (to != folder && !allowed->second.count(to))
                wrong.push_back(relative.string() + " -> " + target);
        }
    }
    EXPECT_GT(files, 50);
    EXPECT_TRUE(wrong.empty()) << [&] {
        std::string all;
        for (const std::string& w : wrong)
            all += "\n  " + w;
        return all;
    }();
}
