#pragma once
// Member bodies of VosServerSessionT.h. Included only by each side's buffer
// file, which instantiates the template for its family.
#include "sound/audioserver/VosServerSessionT.h"

template <class Family>
VosServerSessionT<Family>::VosServerSessionT(Server* server, int32_t number) : m_server(server), m_number(number)
{
    bool published = false;
    for (int attempt = 0; attempt < 64 && !published; ++attempt)
        published = m_record.PublishNumbered(server->GetContext(), Family::kSessionRecordName,
                                             server->NextRecordNumber(), Family::kSessionWords);
    if (!published)
    {
        m_result = -998;
        return;
    }
    m_record.Words()[Family::kSessionVolumeWord] = 127;
}

template <class Family>
VosServerSessionT<Family>::~VosServerSessionT()
{
    while (SListElement* e = m_buffers.Head())
        DestroyBuffer(static_cast<CBuffer*>(e->payload));
    m_record.Release();
}

template <class Family>
int32_t VosServerSessionT<Family>::CreateBuffer(BufferDesc* descriptor, CBuffer** out)
{
    CBuffer* buffer = nullptr;
    const int32_t result = m_server->CreateBuffer(static_cast<typename Family::CSession*>(this), descriptor, &buffer);
    if (result != 0)
        return result;
    if (!m_buffers.Insert(buffer))
    {
        delete buffer;  // leaves its group, which goes when it empties
        return -998;
    }
    *out = buffer;
    return 0;
}

template <class Family>
void VosServerSessionT<Family>::StopBuffer(CBuffer* buffer)
{
    buffer->NoteStopped();
    if (!buffer->IsActive())
        return;
    buffer->SetActive(false);
    auto* device = m_server->GetDevice();
    if (device && !device->AnyBufferActive())
        device->MarkStopped();
}

template <class Family>
void VosServerSessionT<Family>::DestroyBuffer(CBuffer* buffer)
{
    if (!buffer || !m_buffers.Remove(buffer))
        return;
    StopBuffer(buffer);
    delete buffer;  // leaves its group (an empty group goes) and the device's list
}
