#pragma once
#include <cstddef>
#include <cstdint>

// What one request to the file-sharing server may cost. Every bound is well
// above a real user's maker folder and browser; hostile requests and trees
// meet them first.

// Connections served at once; more wait to be accepted.
constexpr int kShareMaxConnections = 128;
// Connections one peer address may hold at once; more are answered 503 at
// once, so one peer cannot take every slot from the others (half stay free).
constexpr int kShareMaxConnectionsPerPeer = 64;
// Bytes of a request's line and headers together; more are answered 431.
constexpr size_t kShareMaxHeadBytes = 16u * 1024u;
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
// Milliseconds a built index page is served before it is built again (at
// once when the listed folder itself changed).
constexpr int kShareIndexMaxAgeMs = 2000;
// Bytes a download reads and sends at a time (the close is checked between).
constexpr size_t kShareChunkBytes = 64u * 1024u;
// Milliseconds a connection may take to send its whole request; a silent
// one is shut so it cannot hold a connection slot.
constexpr int kShareRequestDeadlineMs = 10000;
// Milliseconds one chunk of an answer may take to leave; a peer that reads
// nothing for that long loses its connection.
constexpr int kShareSendDeadlineMs = 20000;
// Milliseconds the server waits for a client to close after an answer.
constexpr unsigned long kShareGracefulCloseMs = 100;
