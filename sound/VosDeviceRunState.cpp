#include "sound/VosDeviceRunState.h"

#include "sound/KxDeviceAudio.h"
#include "sound/VosContext.h"

void VosDeviceRunState::StartPlatform(KxDeviceAudio* platform)
{
    if (m_direction == Direction::Output)
        platform->StartOutput();
    else
        platform->StartInput();
}

void VosDeviceRunState::StopPlatformOnce(KxDeviceAudio* platform)
{
    if (m_direction == Direction::Output)
        platform->StopOutput();
    else
        platform->StopInput();
}

void VosDeviceRunState::Start(KxDeviceAudio* platform)
{
    if (!platform)
        return;
    if (m_stopPending.exchange(false))
    {
        // The last stop has not reached the platform yet: it simply runs on.
        m_running = true;
        return;
    }
    if (m_running)
        return;
    m_running = true;
    ++m_platformStarts;
    // An output renders its first blocks here, on this thread, inside the caller's lock.
    StartPlatform(platform);
}

void VosDeviceRunState::MarkStopped()
{
    if (m_running.exchange(false))
        m_stopPending = true;
}

bool VosDeviceRunState::TakeStopPending()
{
    return m_stopPending.exchange(false);
}

void VosDeviceRunState::StopPlatform(KxDeviceAudio* platform)
{
    if (!platform)
        return;
    if (m_platformStarts.fetch_sub(1) > 0)
        StopPlatformOnce(platform);
    else
        m_platformStarts.fetch_add(1);  // nothing of ours was running
}

void VosDeviceRunState::StopAll(KxDeviceAudio* platform)
{
    // Stopping waits for the callback thread; after it no callback reaches the device.
    while (platform && m_platformStarts.fetch_sub(1) > 0)
        StopPlatformOnce(platform);
    m_platformStarts = 0;
}

void VosDeviceRunState::UnlockAfterClientCall(VosContext* context, KxDeviceAudio* platform)
{
    const bool stop = context->GetLockDepth() == 1 && TakeStopPending();
    context->Unlock();
    if (stop)
        StopPlatform(platform);
}
