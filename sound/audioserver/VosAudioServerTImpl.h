/*
 * Runs the life of an audio server: it publishes the record, sets up the device and its geometry,
 * and makes server buffers inside rate groups. CreateBuffer needs the device from StartDevice,
 * because the groups live in the device's list. Tearing down goes the other way: callbacks end
 * first, then the groups go, then the device and last the record.
 */
#pragma once
// Member bodies of VosAudioServerT.h. Included only by each side's server
// file, which instantiates the template for its family.
#include <new>

#include "sound/KxDeviceAudio.h"
#include "sound/VosContext.h"
#include "sound/audioserver/VosAudioServerT.h"

template <class Family>
VosAudioServerT<Family>::VosAudioServerT(VosContext* context)
    : m_context(context), m_groups(this)
{
}

template <class Family>
VosAudioServerT<Family>::~VosAudioServerT()
{
    StopDevice();
    m_record.Release();
}

template <class Family>
bool VosAudioServerT<Family>::Init()
{
    if (!KxBase::Init())
        return false;
    // Without a published record there are no words to fill in, and the server carries on without
    // them.
    if (m_record.PublishReplacing(m_context, Family::kServerRecordName, Family::kServerWords))
        Family::InitServerWords(m_record.Words());
    StartDevice();
    return true;
}

template <class Family>
bool VosAudioServerT<Family>::StartDevice()
{
    if (!m_device)
        m_device = new (std::nothrow) Device(static_cast<Server*>(this));
    if (!m_device)
        return false;
    int32_t rate = 44100, channels = 2, frames = 1024;
    KxGetDefaultAudioSettings(&rate, &channels, nullptr, nullptr, &frames, nullptr);
    // A positive block size from the context replaces the default, and an attached platform
    // replaces rate and channels but not frames. With defaults of 44100, 2 and 1024, a context
    // value of 512 and a platform at 48000 stereo, the device is configured with 48000, 2 and 512.
    if (m_context->GetAudioBlockFrames() > 0)
        frames = m_context->GetAudioBlockFrames();
    KxDeviceAudio* platform = m_context->GetAudioDevice();
    if (platform)
    {
        m_device->Attach(platform);
        rate = platform->GetOutputRate();
        channels = platform->GetOutputChannels();
    }
    // Unattached, the device keeps the default geometry so that buffers can
    // still be made; it just never runs.
    m_device->Configure(rate, channels, frames);
    return platform != nullptr;
}

template <class Family>
void VosAudioServerT<Family>::StopDevice()
{
    if (!m_device)
        return;
    m_device->Detach();  // no device callback can run after this
    // The groups are found through the device's list, so they must be deleted while m_device is
    // still set.
    m_groups.DeleteAll();
    delete m_device;
    m_device = nullptr;
}

template <class Family>
int32_t VosAudioServerT<Family>::CreateBuffer(CSession* session, BufferDesc* descriptor, CBuffer** out)
{
    int32_t result = 0;
    auto* group = m_groups.FindOrCreate(descriptor->sampleRate, &result);
    if (!group)
        return result;
    CBuffer* buffer = new (std::nothrow) CBuffer(static_cast<Server*>(this), session, descriptor, m_device, group);
    if (!buffer || buffer->GetResult() != 0)
    {
        // The group may have been made just for this buffer, so it is dropped too when it is left
        // empty. The caller's out pointer stays untouched.
        m_groups.DropUnmade(group, buffer);
        return -998;
    }
    *out = buffer;
    return 0;
}

template <class Family>
int32_t VosAudioServerT<Family>::NextRecordNumber()
{
    // Wraps before the sign bit is reached: 0x7FFFFFFE gives 0x7FFFFFFF, and the next call gives
    // 1.
    m_nextNumber = m_nextNumber >= 0x7FFFFFFFu ? 1u : m_nextNumber + 1u;
    return static_cast<int32_t>(m_nextNumber);
}
