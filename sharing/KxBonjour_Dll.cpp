/*
 * Binds a shared library's four entry points at run time and forwards calls to them. Load chooses
 * the path and resolves the symbols into locals, storing them only when none is missing, so the
 * members are either all null or all set. The other methods rely on that and test just the
 * pointers they use.
 */
#include "sharing/KxBonjour_Dll.h"

#include <cstdio>
#include <mutex>

#include "platform/KxSharedLibrary.h"

namespace
{
std::mutex g_pathMutex;
std::string g_testPath;
}  // namespace

KxBonjour_Dll::~KxBonjour_Dll()
{
    // Both stay null unless Load succeeded, so deinit never runs without an earlier init.
    if (m_init && m_deinit) m_deinit();
    // The module handle is forgotten, never closed: the library may keep
    // threads of its own (the mDNS client) alive past deinit.
    m_module = nullptr;
}

std::string KxBonjour_Dll::InstalledPath()
{
    std::string prefix = KxPlatformInstallPrefix();
    if (prefix.empty()) return {};
    // Prefixes "/opt/x" and "/opt/x/" both give "/opt/x/lib/...".
    if (prefix.back() != '/') prefix += '/';
    return prefix + "lib/quenvar/brevlin/libkxbonjour.so";
}

void KxBonjour_Dll::SetPathForTests(const char* path)
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    // Assigning null to a std::string is undefined; the empty text makes Load fall back to
    // InstalledPath.
    g_testPath = path ? path : "";
}

bool KxBonjour_Dll::Load()
{
    std::string path;
    {
        // Copied under the lock, which is released before the library is loaded and its init runs.
        std::lock_guard<std::mutex> lock(g_pathMutex);
        path = g_testPath;
    }
    if (path.empty()) path = InstalledPath();
    if (path.empty()) return false;
    std::string error;
    void* module = KxPlatformLoadTrustedLibrary(path.c_str(), error);
    if (!module) return false;
    auto init = reinterpret_cast<KxBonjourInitFn>(KxPlatformLibrarySymbol(module, "kxlibbonjour_init"));
    auto deinit = reinterpret_cast<KxBonjourDeinitFn>(KxPlatformLibrarySymbol(module, "kxlibbonjour_deinit"));
    auto report = reinterpret_cast<KxBonjourReportFn>(KxPlatformLibrarySymbol(module, "kxlibbonjour_ReportWebserver"));
    auto address =
        reinterpret_cast<KxBonjourAddressFn>(KxPlatformLibrarySymbol(module, "kxlibbonjour_GetServerIpAddress"));
    if (!init || !deinit || !report || !address)
    {
        std::fprintf(stderr, "file sharing: %s lacks an entry point\n", path.c_str());
        return false;
    }
    m_module = module;
    m_init = init;
    m_deinit = deinit;
    m_report = report;
    m_address = address;
    m_init();
    return true;
}

bool KxBonjour_Dll::ReportWebserver(const char* serviceName, const char* domain, int port, const char* path)
{
    return m_report ? m_report(serviceName, domain, port, path) : false;
}

KxString KxBonjour_Dll::GetServerIpAddress()
{
    if (!m_address) return KxString();
    const char* text = m_address();
    // A null answer becomes an empty text, as when nothing is loaded.
    return KxString(text ? text : "");
}
