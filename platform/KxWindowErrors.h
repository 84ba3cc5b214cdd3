#pragma once
// X errors of the framework's own requests while a program that is a guest
// in another's process (the plug-in) calls into its windows. A host may
// destroy the window the plug-in's editor lives in before it closes the
// editor; the framework's teardown then asks the server about a window that
// is gone, and Xlib's default handler (the process's, as the framework
// installs none in a guest) would end the host.
//
// While a KxScopedWindowErrorTrap lives, an error of the framework's display
// connection is dropped (counted) and an error of any other connection (the
// host's own) goes on to the handler that was installed before, so the host
// keeps its errors. At its end the framework's connection is synced: every
// error of a request made inside the scope has arrived by then. The handler
// that was there before is put back, unless another was installed meanwhile
// (that one stays, and ours passes the host's errors on if it chains to it).
// Scopes nest. Message thread; does nothing while the framework has no display.
#include <cstdint>

class KxScopedWindowErrorTrap
{
public:
    KxScopedWindowErrorTrap();
    ~KxScopedWindowErrorTrap();
    KxScopedWindowErrorTrap(const KxScopedWindowErrorTrap&) = delete;
    KxScopedWindowErrorTrap& operator=(const KxScopedWindowErrorTrap&) = delete;

    // Errors of the framework's connection dropped by traps so far in the process.
    static int64_t GetDroppedCount();

private:
    void* m_display = nullptr;  // the framework's display connection, or null
};
