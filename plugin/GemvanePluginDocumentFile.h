#pragma once
// What a file a saved state names is, found at the cost of seeing it, before
// a restore reads it whole and parses it: a missing path, a folder, a pipe, a
// device, a file this process may not read, an empty file, one larger than a
// document may be, or one whose bytes are of no stored form of a document
// (VosMomDocumentSniff: its first bytes, or a text up to its first NUL) costs
// a look-up, an open and a read of its first bytes. Only a regular file is
// opened (a pipe never is: a writer waiting on it stays waiting), without
// blocking. Any thread.
#include <cstddef>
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

// Why the file at `path` cannot hold a document of at most `maxBytes` (one of
// the texts above, or what the system said), or empty when it may: only a
// load tells then.
std::string GemvanePluginWhyNotADocument(const std::string& path, size_t maxBytes);
