/*
 * Moves the main rows between memory and the file named by m_playlistPath. Reading loads the file
 * in one piece, decodes it and replaces the rows; writing encodes all rows into one text and
 * streams it out. Both answer 0 on success and -999 on failure.
 */
#include "toolkit/media/ListList.h"

#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxWriteStreamToFile.h"
#include "toolkit/core/KxToolkitLimits.h"
#include "toolkit/media/ListListXspf.h"

int32_t ListList::ReadPlaylist()
{
    KxFileSystem* fs = GetFileSystem();
    if (m_playlistPath.empty() || !fs) return -999;
    KxStatRecord record;
    // A failed Stat does not end the read; ReadFile then decides, held to the same size limit.
    if (fs->Stat(m_playlistPath.c_str(), &record) == 0 && record.size > kKxMaxPlaylistBytes) return -999;
    int32_t size = 0;
    unsigned char* data = fs->ReadFile(m_playlistPath.c_str(), &size, true, kKxMaxPlaylistBytes);
    if (!data) return -999;
    if (size <= 0 || size > kKxMaxPlaylistBytes)
    {
        KxFree(data);
        return -999;
    }
    std::vector<std::string> rows;
    ListListReadXspf(reinterpret_cast<const char*>(data), size, kKxMaxListRows, rows);
    KxFree(data);
    // Cleared only once the file has been loaded, so the failures above keep the current rows. A
    // file without usable locations empties the list and still answers 0.
    m_main.clear();
    for (const std::string& row : rows) AddMainRow(row.c_str(), 0x7FFFFFFF, -1);
    return 0;
}

int32_t ListList::WritePlaylist()
{
    if (m_playlistPath.empty()) return -999;
    std::vector<std::string> rows;
    rows.reserve(m_main.size());
    for (const ListListRow& row : m_main) rows.push_back(row.text);
    const std::string text = ListListWriteXspf(rows);
    // A relative name lives under the documents folder, where reading finds it.
    const KxFile target = KxFile::InDocuments(GetContext(), m_playlistPath.c_str(), true);
    // The text outlives the stream, which is released before this method returns.
    KxStream* source = KxCreateMemoryBlockStream(text.data(), static_cast<int32_t>(text.size()));
    if (!source) return -999;
    // Written beside the old file and renamed over it: a failure keeps the old list.
    const int32_t result = KxWriteStreamToFile(GetContext(), source, target.GetText(), 64 * 1024);
    source->Release();
    return result == 0 ? 0 : -999;
}
