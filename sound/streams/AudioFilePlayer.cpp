/*
 * Builds a stream client in the constructor and forwards Play and Poll to it. Without a loader the
 * client is opened by name alone; with one, the loaded bytes are wrapped in a memory stream for
 * the client. If a step fails there is no client, and then Play returns -999 and Poll does
 * nothing.
 */
#include "sound/streams/AudioFilePlayer.h"

#include <unistd.h>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/VosResult.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"

AudioFilePlayer::AudioFilePlayer(const AudioFilePlayerRecord& record)
{
    VosMomConfig config{};
    if (record.config)
        config = *record.config;
    // Set after the caller's configuration is copied, so these fields win over it; its other
    // format flags are kept.
    config.size = sizeof config;
    config.mode = 0;
    config.context = record.context;
    config.ownerId = static_cast<int32_t>(getpid());
    config.userData = this;
    config.format.flags |= kRenderFlag;
    if (!record.loader)
    {
        m_client = VosAppLibGenericStreamAom::CreateAndOpen(record.context, record.name, &config, nullptr, nullptr, 0);
        return;
    }
    int32_t size = 0;
    void* data = record.loader(record.loaderContext, record.name, &size);
    if (!data)
    {
        m_status = kNotFound;
        return;
    }
    // An error code in pointer form is no memory block, so it must not reach KxFree.
    if (VosFailed(reinterpret_cast<intptr_t>(data)))
    {
        m_status = kFailed;
        return;
    }
    if (size <= 0)
    {
        KxFree(data);
        m_status = kFailed;
        return;
    }
    m_data = data;
    m_stream = KxCreateMemoryBlockStream(m_data, size);
    if (!m_stream)
        return;
    m_client = VosAppLibGenericStreamAom::CreateAndOpen(record.context, record.name, &config, m_stream, nullptr, 0);
}

AudioFilePlayer::~AudioFilePlayer()
{
    if (m_client)
        m_client->Release();
    m_client = nullptr;
    if (m_stream)
        m_stream->Release();
    m_stream = nullptr;
    KxFree(m_data);
    m_data = nullptr;
}

int32_t AudioFilePlayer::Play()
{
    return m_client ? m_client->PlayFromStart(0) : -999;
}

void AudioFilePlayer::Poll()
{
    if (m_client)
        m_client->Poll();
}
