#pragma once
// What a file on disk was when a document read or wrote it: its device,
// inode, size and modification time. A save through KxSafeFile makes a new
// inode, so another writer's save (a second tab of the same file, another
// program) always shows as a different stamp. Any thread.
#include <cstdint>
#include <string>

class KxFileStamp
{
public:
    // The stamp of the regular file at `path` (a link is followed); unknown
    // when there is none or it cannot be looked at.
    static KxFileStamp Of(const std::string& path);

    bool IsKnown() const { return m_known; }
    bool operator==(const KxFileStamp& other) const;
    bool operator!=(const KxFileStamp& other) const { return !(*this == other); }

private:
    bool m_known = false;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    int64_t m_size = 0;
    int64_t m_modifiedNs = 0;
};

// 0 when `path` is a regular file this process may open for reading, else the
// reason as an errno value (ENOENT, EACCES, EISDIR for anything not a regular
// file). Opens without blocking and reads nothing; any thread.
int KxProbeReadableFile(const std::string& path);

// 0 when this process may make files in the folder at `path`, else the reason
// as an errno value (EROFS, EACCES, ENOENT, ...). Any thread.
int KxProbeWritableFolder(const std::string& path);
