/*
 * Shares a fixed number of connection slots among addresses: Take grants or refuses one, at times
 * by removing another address's slot, and Leave gives one back. m_total equals the slots held in
 * m_peers, and an address stays in the map only while it holds one.
 */
#include "sharing/SharePeerSlots.h"

SharePeerSlots::Decision SharePeerSlots::Take(const std::string& ip, uint64_t id, int handle)
{
    Decision decision;
    const int held = Held(ip);
    if (held >= m_maxPerPeer) return decision;
    if (m_total >= m_maxSlots)
    {
        // The busiest other address (the first of equals) gives up its newest slot.
        auto busiest = m_peers.end();
        for (auto it = m_peers.begin(); it != m_peers.end(); ++it)
            if (it->first != ip && (busiest == m_peers.end() || it->second.size() > busiest->second.size()))
                busiest = it;
        // With 3 slots against 1, 3 >= 1 + 2 and both end at 2. With 2 against 1 a move would only
        // swap the counts, so the newcomer is refused.
        if (busiest == m_peers.end() || static_cast<int>(busiest->second.size()) < held + 2) return decision;
        decision.cut = busiest->second.back().id;
        decision.cutHandle = busiest->second.back().handle;
        busiest->second.pop_back();
        if (busiest->second.empty()) m_peers.erase(busiest);
        --m_total;
    }
    m_peers[ip].push_back(Slot{id, handle});
    ++m_total;
    decision.taken = true;
    return decision;
}

void SharePeerSlots::Leave(const std::string& ip, uint64_t id)
{
    auto peer = m_peers.find(ip);
    if (peer == m_peers.end()) return;
    for (auto it = peer->second.begin(); it != peer->second.end(); ++it)
        if (it->id == id)
        {
            peer->second.erase(it);
            --m_total;
            if (peer->second.empty()) m_peers.erase(peer);
            return;
        }
}

int SharePeerSlots::Held(const std::string& ip) const
{
    auto peer = m_peers.find(ip);
    return peer == m_peers.end() ? 0 : static_cast<int>(peer->second.size());
}
