#pragma once
#include <cstddef>
#include <cstdint>

// What one request to the file-sharing server may cost. Every bound is well
// above a real user's maker folder and browser; hostile requests and trees
// meet them first.

// Connections served at once. When all are held, a newcomer whose address
// holds at least two fewer than the busiest address takes that address's
// newest connection (which is cut); otherwise it is answered 503 at once.
// So a peer that arrives is served however many others hold slow downloads.
constexpr int kShareMaxConnections = 128;
// Connection threads past the bound above: they only take a place from the
// busiest address or answer 503, so a newcomer is never left unaccepted.
constexpr int kShareSpareConnections = 16;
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
// Blocks of an index page this big or bigger are mapped from the system and
// given back whole when freed, never kept in a thread's heap.
constexpr size_t kSharePageMapBytes = 64u * 1024u;
// Milliseconds a built index page is served before it is built again (at
// once when the listed folder itself changed).
constexpr int kShareIndexMaxAgeMs = 2000;
// Bytes a download reads and sends at a time (the close is checked between).
constexpr size_t kShareChunkBytes = 64u * 1024u;
// Milliseconds a connection may take to send its whole request; a silent
// one is shut so it cannot hold a connection slot.
constexpr int kShareRequestDeadlineMs = 10000;
// Milliseconds a peer may take to receive the next kShareChunkBytes of an
// answer (what it acknowledged, not what the kernel buffered for it); a peer
// that takes less in that time loses its connection.
constexpr int kShareSendDeadlineMs = 20000;
// Milliseconds between looks at what a peer that blocks the sending took.
constexpr int kShareSendProgressCheckMs = 250;
// Milliseconds the server waits for a client to close after an answer.
constexpr unsigned long kShareGracefulCloseMs = 100;
