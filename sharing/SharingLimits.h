#pragma once
#include <cstdint>

// What one request to the file-sharing server may cost. Every bound is well
// above a real user's maker folder; hostile requests and trees meet them first.

// Connections served at once; more wait to be accepted.
constexpr int kShareMaxConnections = 64;
// Bytes of a request body (the server takes no uploads).
constexpr unsigned long kShareMaxRequestBody = 4096;
// Bytes of a request path before decoding (query included).
constexpr size_t kShareMaxRequestPath = 4096;
// Bytes of a decoded path below the shared root.
constexpr size_t kShareMaxRelativePath = 1024;
// Folder levels one listing descends below the folder it lists.
constexpr int kShareMaxListDepth = 32;
// Folder entries one listing pass looks at; the rest are left out.
constexpr int32_t kShareMaxListEntries = 100000;
// Bytes of one index page; entries past it are left out.
constexpr size_t kShareMaxIndexBytes = 8u * 1024u * 1024u;
// Bytes a download reads and sends at a time (the close is checked between).
constexpr size_t kShareChunkBytes = 64u * 1024u;
// Milliseconds a connection may take to send its whole request; a silent
// one is shut so it cannot hold a connection slot.
constexpr int kShareRequestDeadlineMs = 10000;
// Milliseconds the server waits for a client to close after an answer.
constexpr unsigned long kShareGracefulCloseMs = 100;
