/*
 * Turns a client descriptor into a server buffer that publishes its record and joins a source
 * group, then hands each block to the client's fill callback. The shared buffer and session
 * templates are instantiated here for AomFamily.
 */
#include "sound/output/AomCBuffer.h"

#include <new>

#include "sound/audioserver/VosServerBufferTImpl.h"
#include "sound/audioserver/VosServerSessionTImpl.h"
#include "sound/output/AomServer.h"
#include "sound/output/AomSession.h"
#include "sound/output/AomSrcg.h"
#include "sound/output/DsfxDevice.h"

AomCBuffer::AomCBuffer(AomServer* server, AomCSession* session, AomBufferDesc* descriptor, DsfxDevice* device,
                       AomSrcg* group)
    : VosServerBufferT<AomFamily>(server, session, descriptor, device, group),
      m_fill(descriptor->fill),
      m_context(descriptor->context),
      m_userWord(descriptor->userWord)
{
    // Returning before JoinGroup keeps a buffer without a record out of the group.
    if (!Register())
        return;
    // The fraction is dropped: 1024 frames at 48000 give 21.
    m_record.Words()[aom_record::kBlockMilliseconds] =
        static_cast<int32_t>(static_cast<float>(m_frames) * 1000.0f / static_cast<float>(m_rate));
    m_request.byteCount = m_bytesPerBlock;
    m_request.context = m_context;
    JoinGroup(group);
}

void AomCBuffer::Fill(void* data)
{
    m_request.data = data;
    if (m_fill)
        m_fill(this, &m_request);
}

template class VosServerBufferT<AomFamily>;
template class VosServerSessionT<AomFamily>;
