// Request paths of the file-sharing server on arbitrary bytes: a decoded
// path never climbs or carries a backslash or NUL, takes control bytes only
// as escapes (":" is a name byte), escapes are decoded exactly once, links
// encode back to the same path, and what the
// resolver accepts on a real tree (with a link out and a loop) lies inside
// the shared root and is of a listed kind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sharing/MyHttpServer.h"
#include "sharing/SharePath.h"

namespace
{
std::string g_treeFolder;

void RemoveTree()
{
    std::error_code ec;
    std::filesystem::remove_all(g_treeFolder, ec);
}

struct Tree
{
    std::string root;
    std::string realRoot;
    MyHttpServer* server = nullptr;
    Tree()
    {
        char pattern[] = "/tmp/gemvane_share_fuzz_XXXXXX";
        std::string tmp = mkdtemp(pattern);
        g_treeFolder = tmp;
        std::atexit(RemoveTree);
        root = tmp + "/quenvar";
        std::filesystem::create_directories(root + "/brevlin/ui");
        std::filesystem::create_directories(tmp + "/outside");
        std::ofstream(root + "/brevlin/a.wav") << "a";
        std::ofstream(root + "/brevlin/ui/b.wav") << "b";
        std::ofstream(root + "/brevlin/c.txt") << "c";
        std::ofstream(tmp + "/outside/d.wav") << "d";
        std::filesystem::create_symlink(tmp + "/outside", root + "/brevlin/out");
        std::filesystem::create_symlink("..", root + "/brevlin/loop");
        realRoot = std::filesystem::canonical(root).string();
        MyHttpServerOptions options;
        options.root = root;
        server = new MyHttpServer(nullptr, options);
    }
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Tree* tree = new Tree();
    std::string target(reinterpret_cast<const char*>(data), size);
    std::string relative;
    if (!ShareDecodeRequestPath(target, relative)) return 0;
    if (!relative.empty() && (relative.front() == '/' || relative.back() == '/')) abort();
    size_t start = 0;
    while (!relative.empty())
    {
        size_t slash = relative.find('/', start);
        std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") abort();
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (char c : relative)
        if (c == '\0' || c == '\\') abort();
    // A control byte is accepted only as an escape.
    for (char c : target.substr(0, target.find('?')))
    {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) abort();
    }
    // Decoded once: every "%" of the result came from a "%25".
    if (Count(relative, "%") != Count(target.substr(0, target.find('?')), "%25")) abort();
    std::string back;
    if (!ShareDecodeRequestPath("/" + ShareEncodeLink(relative), back) || back != relative) abort();

    std::string real;
    bool isFolder = false;
    if (tree->server->ResolveRequest(relative, real, isFolder))
    {
        if (real != tree->realRoot && real.compare(0, tree->realRoot.size() + 1, tree->realRoot + "/") != 0) abort();
        if (!isFolder && !ShareIsServableName(relative)) abort();
    }
    return 0;
}
