#pragma once
// A file-size limit for the length of a test (the soft limit goes back up to
// the hard one afterwards), with SIGXFSZ ignored as the program set-up does:
// a write past it fails with EFBIG, as on a full disk.
#include <csignal>
#include <sys/resource.h>

class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &m_oldAction);
        if (bytes == 0) return;
        struct rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        if (m_set) setrlimit(RLIMIT_FSIZE, &m_old);
        sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }

private:
    struct rlimit m_old{};
    struct sigaction m_oldAction{};
    bool m_set = false;
};
