#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

// Sends an answer on a connection's socket and cuts a peer that takes too
// little of it: at least kShareChunkBytes must reach the peer within each
// deadline. What counts is what the peer acknowledged (the bytes written
// less those still queued in the kernel), so a send buffer the kernel grows
// for a peer that reads nothing never passes for progress. One per
// connection, on its thread; the deadline runs over the whole answer.
class ShareSender
{
public:
    ShareSender(int socket, int deadlineMs);

    // Sends first and then second (either may be empty) in as few calls as
    // the socket takes. False when not all of it went: the peer took too
    // little in time, or the connection failed or was shut.
    bool Send(const char* first, size_t firstSize, const char* second = nullptr, size_t secondSize = 0);

    // Bytes the kernel has taken from us, and of those the bytes the peer
    // acknowledged.
    uint64_t Written() const { return m_written; }
    uint64_t Taken() const;

private:
    using Clock = std::chrono::steady_clock;
    // Moves the deadline on when the peer took another chunk since the last move.
    void NoteProgress();

    int m_socket;
    std::chrono::milliseconds m_deadlineSpan;
    Clock::time_point m_deadline;
    uint64_t m_written = 0;
    uint64_t m_takenAtDeadline = 0;
};
