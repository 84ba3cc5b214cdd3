#pragma once
// What a file a saved state names is, found at the cost of seeing it, before
// a restore loads it: a missing path, a folder, a pipe, a device, a file this
// process may not read, an empty file, one larger than a document may be, or
// one whose bytes are of no stored form of a document (VosMomDocumentSniff:
// its first bytes, or a text up to its first NUL) costs a look-up, an open
// and a read of its first bytes. A compact JSON text is read only as far as
// it reads as the document reader's grammar (Gemvane_JsonTextCheck): one that
// breaks off, or is cut by a NUL, is told damaged at that byte, never read on.
// Only a regular file is opened (a pipe never is: a writer waiting on it stays
// waiting), without blocking. Any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Why a file is not opened, as the user reads it after the path.
constexpr const char* kGemvanePluginFileMissing = "not found";
constexpr const char* kGemvanePluginFileDanglingLink = "not found: a link to a file that is not there";
constexpr const char* kGemvanePluginFileFolder = "a folder, not a document file";
constexpr const char* kGemvanePluginFilePipe = "a pipe, not a document file";
constexpr const char* kGemvanePluginFileDevice = "a device, not a document file";
constexpr const char* kGemvanePluginFileSocket = "a socket, not a document file";
constexpr const char* kGemvanePluginFileUnreadable = "not readable: permission denied";
constexpr const char* kGemvanePluginFileEmpty = "an empty file, not a document";
constexpr const char* kGemvanePluginFileTooLarge = "larger than a document the plug-in reads";
constexpr const char* kGemvanePluginFileNoForm = "not a document: its bytes are of no form a document is stored in";
constexpr const char* kGemvanePluginFileDamaged = "it starts as a document does but could not be read as one";

// A file's bytes as a look read them, in memory kept from one file to the
// next (a restore reads many): a file that fails costs no fresh memory.
class GemvanePluginFileBytes
{
public:
    const uint8_t* Data() const { return m_data.get(); }
    size_t Size() const { return m_size; }
    // Room for `bytes`, what it held dropped; null when memory runs out.
    uint8_t* Reserve(size_t bytes);
    void SetSize(size_t bytes) { m_size = bytes <= m_capacity ? bytes : m_capacity; }
    void Clear() { m_size = 0; }
    // Gives the memory back.
    void Release();

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// Why the file at `path` cannot hold a document of at most `maxBytes` (one of
// the texts above, or what the system said), or empty when it may: only a
// load tells then. With `bytes`, a file that may hold a document is read
// whole into them (the look and the load read it once); otherwise they are
// left empty.
std::string GemvanePluginWhyNotADocument(const std::string& path, size_t maxBytes,
                                         GemvanePluginFileBytes* bytes = nullptr);
