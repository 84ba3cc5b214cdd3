#include "sound/output/AomCBuffer.h"

#include <new>

#include "sound/audioserver/VosServerSessionTImpl.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/output/AomServer.h"
#include "sound/output/AomSession.h"
#include "sound/output/AomSrcg.h"
#include "sound/output/DsfxDevice.h"

AomCBuffer::AomCBuffer(AomServer* server, AomCSession* session, AomBufferDesc* descriptor, DsfxDevice* device,
                       AomSrcg* group)
    : m_server(server),
      m_session(session),
      m_bits(descriptor->bitsPerSample),
      m_rate(descriptor->sampleRate),
      m_channels(descriptor->channels),
      m_tag(descriptor->tag),
      m_midiGain(GetMidiGainTable()),
      m_fill(descriptor->fill),
      m_context(descriptor->context),
      m_sessionNumber(session ? session->GetNumber() : 0),
      m_device(device),
      m_userWord(descriptor->userWord),
      m_group(nullptr)
{
    device->AllBuffers().Insert(this);
    m_bytesPerFrame = m_bits == 16 ? m_channels * 2 : (m_bits == 32 ? m_channels * 4 : m_channels);
    m_frames = group->GetFramesPerBlock();
    m_bytesPerBlock = m_frames * m_bytesPerFrame;

    descriptor->blockMilliseconds =
        static_cast<int32_t>(static_cast<int64_t>(device->GetFramesPerBlock()) * 1000 / device->GetSampleRate());
    descriptor->framesPerBlock = m_frames;
    descriptor->framesPerBlock2 = m_frames;
    descriptor->bytesPerBlock = m_bytesPerBlock;
    descriptor->bytesPerFrame = m_bytesPerFrame;

    // Numbers come from the server's counter; a name someone else holds is skipped.
    bool published = false;
    for (int attempt = 0; attempt < 64 && !published; ++attempt)
        published = m_record.PublishNumbered(server->GetContext(), "AOMBuf", server->NextRecordNumber(),
                                             aom_record::kBufferWords);
    if (!published)
    {
        m_result = -998;
        return;
    }
    int32_t* words = m_record.Words();
    words[aom_record::kFrames] = m_frames;
    words[aom_record::kBytes] = m_bytesPerBlock;
    words[aom_record::kVolume] = 127;
    words[aom_record::kPan] = 64;
    words[aom_record::kBlockMilliseconds] =
        static_cast<int32_t>(static_cast<float>(m_frames) * 1000.0f / static_cast<float>(m_rate));

    m_request.byteCount = m_bytesPerBlock;
    m_request.context = m_context;
    server->GroupManager().AddBuffer(group, this);
}

AomCBuffer::~AomCBuffer()
{
    if (m_client)
        m_client->ForgetServerBuffer();
    if (m_group)
        m_server->GroupManager().RemoveBuffer(this);
    m_device->AllBuffers().Remove(this);
}

void AomCBuffer::Fill(void* data)
{
    m_request.data = data;
    if (m_fill)
        m_fill(this, &m_request);
}

template class VosServerSessionT<AomFamily>;
