/*
 * Hands out the 16 channels by counting users and remembering one owner for each. Acquire raises a
 * count and Release lowers it, so the two must be called in pairs. When an owner leaves a channel
 * still in use, FindOtherUser searches the composer's voices for a successor.
 */
#include "composer/runtime/MidiChannelPool.h"

#include "composer/runtime/Composer.h"
#include "composer/runtime/Voice.h"

MidiChannelPool::MidiChannelPool()
{
    for (int c = 0; c < 16; ++c) {
        m_count[c] = 0;
        m_owner[c] = nullptr;
    }
}

MidiChannelPool::~MidiChannelPool() = default;

int MidiChannelPool::Acquire(Voice* voice, int channel, int program)
{
    if (channel < -1 || channel > 15)
        channel = -1;
    if (channel == -1) {
        const bool voiceShares = voice && voice->AllowsChannelSharing();
        for (int c = 0; c < 16; ++c) {
            if (c == kZnDrumChannel)
                continue;
            // Channels are tried in rising order, and the first that is free or can be shared
            // wins, so a shareable channel 0 is preferred to a free channel 1.
            if (m_count[c] == 0) {
                m_count[c] = 1;
                m_owner[c] = voice;
                return c;
            }
            Voice* owner = m_owner[c];
            if (voiceShares && owner && owner->AllowsChannelSharing() && owner->GetProgram() == program) {
                ++m_count[c];
                return c;
            }
        }
        // With nothing free or shareable, the voice joins channel 0, whose existing owner, if any,
        // stays.
        channel = 0;
    }
    ++m_count[channel];
    if (!m_owner[channel])
        m_owner[channel] = voice;
    return channel;
}

Voice* MidiChannelPool::FindOtherUser(Composer* composer, Voice* voice, int channel) const
{
    if (!composer)
        return nullptr;
    Voice* found = nullptr;
    TKxElementList<Voice>& voices = composer->GetVoices();
    voices.Lock();
    TKxElementListIterator<Voice> it(voices);
    while (Voice* v = it.Next()) {
        // The releasing voice may still be listed with this channel; it must not
        // become the owner again.
        if (v != voice && v->GetChannel() == channel) {
            found = v;
            break;
        }
    }
    voices.Unlock();
    return found;
}

void MidiChannelPool::Release(Composer* composer, Voice* voice, int channel)
{
    if (!IsChannel(channel))
        return;
    if (m_count[channel] > 0)
        --m_count[channel];
    if (m_count[channel] == 0) {
        m_owner[channel] = nullptr;
    } else if (m_owner[channel] == voice) {
        m_owner[channel] = FindOtherUser(composer, voice, channel);
    }
}

void MidiChannelPool::ForgetVoice(Composer* composer, Voice* voice)
{
    // Just the ownership changes here; the voice's use of the channel stays counted until Release
    // is called.
    for (int c = 0; c < 16; ++c)
        if (m_owner[c] == voice)
            m_owner[c] = m_count[c] > 0 ? FindOtherUser(composer, voice, c) : nullptr;
}
