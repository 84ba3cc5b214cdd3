/*
 * Writes up to two buffers to a socket and gives up when the peer acknowledges too little in time.
 * Send writes until the socket is full, then has NoteProgress judge the peer through Taken before
 * it waits for room. The counters and the deadline carry over between calls, so an answer sent in
 * chunks is timed as one.
 */
#include "sharing/ShareSender.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

#include "sharing/SharingLimits.h"

ShareSender::ShareSender(int socket, int deadlineMs)
    : m_socket(socket), m_deadlineSpan(deadlineMs), m_deadline(Clock::now() + m_deadlineSpan)
{
}

uint64_t ShareSender::Taken() const
{
    int queued = 0;
    // Bytes written and not yet acknowledged by the peer; without the
    // figure, what the kernel took counts.
    if (ioctl(m_socket, TIOCOUTQ, &queued) != 0 || queued < 0) return m_written;
    // With 300 bytes written and 100 queued, 200 were taken. The minimum keeps the unsigned result
    // from wrapping if the queue figure is larger.
    return m_written - std::min<uint64_t>(m_written, static_cast<uint64_t>(queued));
}

void ShareSender::NoteProgress()
{
    const uint64_t taken = Taken();
    // A peer with nothing outstanding is not slow, even if it took less than a chunk since the
    // last move.
    if (taken == m_written || taken >= m_takenAtDeadline + kShareChunkBytes)
    {
        m_takenAtDeadline = taken;
        m_deadline = Clock::now() + m_deadlineSpan;
    }
}

bool ShareSender::Send(const char* first, size_t firstSize, const char* second, size_t secondSize)
{
    while (firstSize + secondSize > 0)
    {
        iovec parts[2];
        int count = 0;
        if (firstSize > 0) parts[count++] = iovec{const_cast<char*>(first), firstSize};
        if (secondSize > 0) parts[count++] = iovec{const_cast<char*>(second), secondSize};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<size_t>(count);
        // MSG_NOSIGNAL turns a closed connection into an error return instead of SIGPIPE;
        // MSG_DONTWAIT leaves all waiting to the poll, where the deadline applies.
        ssize_t n = sendmsg(m_socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
        {
            size_t done = static_cast<size_t>(n);
            size_t fromFirst = std::min(done, firstSize);
            first += fromFirst;
            firstSize -= fromFirst;
            second += done - fromFirst;
            secondSize -= done - fromFirst;
            m_written += done;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The socket is full: wait for room, looking at what the peer took
        // meanwhile (room may come late, when a big buffer drains slowly).
        NoteProgress();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{m_socket, POLLOUT, 0};
        int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, kShareSendProgressCheckMs)));
        if (r < 0 && errno != EINTR) return false;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    }
    return true;
}
