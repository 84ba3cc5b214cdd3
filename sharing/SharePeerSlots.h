#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sharing/SharingLimits.h"

// Who holds the file-sharing server's connection slots, by peer address, and
// who gets the next one. Not locked: the web server guards it.
//
// A peer gets a slot while its address holds fewer than its share and a slot
// is free. When every slot is held, a newcomer whose address holds at least
// two fewer than the busiest address takes the newest slot of that address:
// the holder of that slot is to be cut. So two peers holding slow downloads
// cannot keep a third out, and repeated newcomers even the shares out.
class SharePeerSlots
{
public:
    explicit SharePeerSlots(int maxSlots = kShareMaxConnections, int maxPerPeer = kShareMaxConnectionsPerPeer)
        : m_maxSlots(maxSlots), m_maxPerPeer(maxPerPeer)
    {
    }

    // What Take decided.
    struct Decision
    {
        bool taken = false;   // false: answer 503
        uint64_t cut = 0;     // the id of a connection to cut (0: none)
        int cutHandle = -1;   // that connection's handle (its socket)
    };

    // A slot for a new connection from ip, known by id (unique, never 0) and
    // handle (what the caller shuts to cut it).
    Decision Take(const std::string& ip, uint64_t id, int handle);
    // The connection id of ip ended; nothing when it was cut already.
    void Leave(const std::string& ip, uint64_t id);

    int Held(const std::string& ip) const;
    int Total() const { return m_total; }

private:
    struct Slot
    {
        uint64_t id;
        int handle;
    };
    int m_maxSlots;
    int m_maxPerPeer;
    int m_total = 0;
    std::map<std::string, std::vector<Slot>> m_peers;  // oldest first
};
