// Resource path resolution on arbitrary text: "<user>" paths must resolve
// inside the user folder or be refused, nothing resolves longer than the
// limit, and the as-is flag leaves other paths alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/KxContext.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxToolkitLimits.h"

namespace
{
// A skin with fixed sizes and a fixed folder, enough for skin paths to be resolved with no real
// skin data.
class FuzzSkin : public KxSkin
{
public:
    explicit FuzzSkin(KxGuiAdaptor* a) : KxSkin(a, "fuzz") { SetFolder("quenvar/brevlin/skins/320x480"); }
    int32_t GetValue(int32_t) override { return 0; }
    int32_t GetScreenWidth() override { return 320; }
    int32_t GetScreenHeight() override { return 480; }
    int32_t GetGenericWidth() override { return -1; }
    int32_t GetGenericHeight() override { return -1; }
};

struct Setup
{
    KxContext context{"Gemvane", false};
    // One adaptor for each separator style, so the same text is resolved under both "/" and "\\"
    // rules.
    KxGuiAdaptor slash, backslash;
    FuzzSkin* skin;
    Setup()
    {
        slash.Init(&context, "/home/u/Documents", "/");
        backslash.Init(&context, "C:\\Users\\u\\Documents", "\\");
        // Only the slash adaptor gets a skin; the other one meets skin paths without one.
        skin = new FuzzSkin(&slash);
        skin->Register();
    }
};

void Check(const KxGuiAdaptor& a, const std::string& path)
{
    const std::string& user = a.GetUserFolder();
    for (bool asIs : {false, true})
    {
        std::string out;
        // A refusal is a valid outcome for any path, so only paths that did resolve are checked
        // further.
        if (!a.ResolvePath(path.c_str(), out, asIs)) continue;
        if (out.size() > static_cast<size_t>(kKxMaxResourcePath)) abort();
        // Six characters are compared, without a separator, so a text such as "<user>x" is held to
        // the user folder rules too.
        if (path.compare(0, 6, "<user>") == 0)
        {
            if (out.compare(0, user.size(), user) != 0) abort();
            // What follows the user folder. The folder text has to end in its separator, or the
            // first part below would be empty: "/home/u/Documents/" with "/home/u/Documents/a/b"
            // leaves "a/b".
            const std::string rest = out.substr(user.size());
            if (rest.empty() || rest.find(':') != std::string::npos) abort();
            if (rest.find(a.GetForeignSeparator()) != std::string::npos) abort();
            size_t start = 0;
            for (;;)
            {
                const size_t sep = rest.find(a.GetNativeSeparator(), start);
                const std::string part = rest.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
                // A "." or ".." part aborts even where the path as a whole would still end up
                // inside the folder.
                if (part.empty() || part == "." || part == "..") abort();
                if (sep == std::string::npos) break;
                start = sep + 1;
            }
        }
        else if (asIs && path.compare(0, 7, "[skin]/") != 0 && path.compare(0, 7, "<skin>/") != 0 && out != path)
        {
            // With the as-is flag, a path outside the user and skin prefixes has to come out
            // unchanged.
            abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup* setup = new Setup();
    std::string path(reinterpret_cast<const char*>(data), size);
    path = path.c_str();  // paths are NUL-terminated texts
    Check(setup->slash, path);
    Check(setup->backslash, path);
    // Adding the prefixes here makes every input reach the user and skin branches, which random
    // bytes would seldom spell out.
    for (const char* prefix : {"<user>/", "[skin]/"}) Check(setup->slash, prefix + path);
    // Every attempt of the image loader is a resolved or generic-skin path;
    // the base adaptor loads nothing.
    if (setup->slash.LoadSkinImage(path.c_str(), false)) abort();
    return 0;
}
