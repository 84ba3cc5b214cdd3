#pragma once
#include <string>

#include "base/KxString.h"
#include "sharing/KxBonjourApi.h"

// The service-discovery library, bound at run time from one fixed place of
// the installation (<prefix>/lib/quenvar/brevlin/libkxbonjour.so, the
// prefix found from the running program; the build tree is laid out alike).
// All four entry points or none; init after binding, deinit when deleted;
// the library is never unloaded. Message thread, except ReportWebserver and
// GetServerIpAddress, which the server thread and the status query call.
class KxBonjour_Dll
{
public:
    KxBonjour_Dll() = default;
    ~KxBonjour_Dll();
    KxBonjour_Dll(const KxBonjour_Dll&) = delete;
    KxBonjour_Dll& operator=(const KxBonjour_Dll&) = delete;

    // Binds the library at its installed place (or the test path): true once
    // all four entry points are found and init was called.
    bool Load();

    // What the library answers; false (and "") when not loaded.
    bool ReportWebserver(const char* serviceName, const char* domain, int port, const char* path);
    KxString GetServerIpAddress();

    // <prefix>/lib/quenvar/brevlin/libkxbonjour.so of the running program.
    static std::string InstalledPath();
    // Tests only: load from this absolute path instead; null restores.
    static void SetPathForTests(const char* path);

private:
    void* m_module = nullptr;
    KxBonjourInitFn m_init = nullptr;
    KxBonjourDeinitFn m_deinit = nullptr;
    KxBonjourReportFn m_report = nullptr;
    KxBonjourAddressFn m_address = nullptr;
};
