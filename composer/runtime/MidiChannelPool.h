#pragma once
// The 16 MIDI channels shared by the voices of one composer: a use count and an owner
// per channel. The owner (first voice to take a channel) sends its volume, pan and
// damper release. Channel 9 (MIDI channel 10) is only ever given explicitly.
#include <cstdint>

class Composer;
class Voice;

constexpr int kZnDrumChannel = 9;

class MidiChannelPool
{
public:
    MidiChannelPool();
    virtual ~MidiChannelPool();

    // channel -1 (or outside 0..15): the first free channel other than 9, or a channel
    // shared with an owner of the same program when both allow sharing, else 0.
    // A given channel is counted and taken as is. Returns the channel.
    int Acquire(Voice* voice, int channel, int program);
    // Decrements the count; at 0 the owner is cleared; otherwise ownership passes from
    // the releasing owner to the first other voice of the composer on that channel.
    // Nothing for -1 or a channel outside 0..15.
    void Release(Composer* composer, Voice* voice, int channel);
    // A voice that goes away gives up ownership it still holds.
    void ForgetVoice(Composer* composer, Voice* voice);

    int32_t GetCount(int channel) const { return IsChannel(channel) ? m_count[channel] : 0; }
    Voice* GetOwner(int channel) const { return IsChannel(channel) ? m_owner[channel] : nullptr; }
    void SetOwner(int channel, Voice* voice)
    {
        if (IsChannel(channel))
            m_owner[channel] = voice;
    }
    static bool IsChannel(int channel) { return channel >= 0 && channel < 16; }

private:
    Voice* FindOtherUser(Composer* composer, Voice* voice, int channel) const;

    int32_t m_count[16];
    Voice* m_owner[16]; // not owned
};
