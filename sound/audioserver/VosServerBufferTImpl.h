#pragma once
// Member bodies of VosServerBufferT.h. Included only by each side's buffer
// file, which instantiates the template for its family.
#include "sound/audioserver/VosServerBufferT.h"
#include "sound/output/AomTypes.h"

template <class Family>
VosServerBufferT<Family>::VosServerBufferT(Server* server, CSession* session, BufferDesc* descriptor,
                                           Device* device, Group* group)
    : m_server(server),
      m_session(session),
      m_device(device),
      m_bits(descriptor->bitsPerSample),
      m_rate(descriptor->sampleRate),
      m_channels(descriptor->channels),
      m_tag(descriptor->tag)
{
    m_bytesPerFrame = m_bits == 16 ? m_channels * 2 : (m_bits == 32 ? m_channels * 4 : m_channels);
    m_frames = group->GetFramesPerBlock();
    m_bytesPerBlock = m_frames * m_bytesPerFrame;

    descriptor->blockMilliseconds =
        static_cast<int32_t>(static_cast<int64_t>(device->GetFramesPerBlock()) * 1000 / device->GetSampleRate());
    descriptor->framesPerBlock = m_frames;
    descriptor->framesPerBlock2 = m_frames;
    descriptor->bytesPerBlock = m_bytesPerBlock;
    descriptor->bytesPerFrame = m_bytesPerFrame;
}

template <class Family>
VosServerBufferT<Family>::~VosServerBufferT()
{
    if (m_client)
        m_client->ForgetServerBuffer();
    // The derived part is gone: the lists are left by the address they hold.
    if (m_group)
        m_server->GroupManager().LeaveGroup(m_group, m_entry);
    if (m_entry)
        m_device->AllBuffers().Remove(m_entry);
}

template <class Family>
bool VosServerBufferT<Family>::Register()
{
    m_entry = static_cast<typename Family::CBuffer*>(this);
    // Numbers come from the server's counter; a name someone else holds is skipped.
    bool published = false;
    for (int attempt = 0; attempt < 64 && !published; ++attempt)
        published = m_record.PublishNumbered(m_server->GetContext(), Family::kBufferRecordName,
                                             m_server->NextRecordNumber(), Family::kBufferWords);
    if (!published || !m_device->AllBuffers().Insert(m_entry))
    {
        m_entry = nullptr;
        m_result = -998;
        return false;
    }
    // Both families' buffer records begin alike.
    int32_t* words = m_record.Words();
    words[aom_record::kFrames] = m_frames;
    words[aom_record::kBytes] = m_bytesPerBlock;
    words[aom_record::kVolume] = 127;
    words[aom_record::kPan] = 64;
    return true;
}

template <class Family>
void VosServerBufferT<Family>::JoinGroup(Group* group)
{
    m_server->GroupManager().AddBuffer(group, static_cast<typename Family::CBuffer*>(this));
}
