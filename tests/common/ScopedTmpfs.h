#pragma once
// A small tmpfs mounted at a folder for the length of a test, to stand for a
// full disk or (remounted read-only) a read-only folder. The mount is made in
// a mount namespace of the calling thread's own (changes stay private to the
// test, and go with the process even when it dies), so it needs the right to
// mount; IsMounted() says whether it was granted.
#include <sched.h>
#include <sys/mount.h>

#include <string>

class ScopedTmpfs
{
public:
    ScopedTmpfs(const std::string& folder, size_t bytes) : m_folder(folder)
    {
        if (!OwnNamespace()) return;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        m_mounted = mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~ScopedTmpfs()
    {
        if (m_mounted) umount2(m_folder.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool IsMounted() const { return m_mounted; }
    // From now on nothing can be written under the folder (EROFS).
    bool MakeReadOnly()
    {
        return m_mounted &&
               mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    // Once per process: this thread's own mount namespace, not shared back.
    static bool OwnNamespace()
    {
        static const bool own = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return own;
    }

    std::string m_folder;
    bool m_mounted = false;
};
