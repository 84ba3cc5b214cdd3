/*
 * Keeps a fixed set of buffers circulating through a platform wave stream, in either direction.
 * The shared base owns the stream, the headers and their storage; the output side fills and queues
 * buffers, while the input side queues empty ones and hands on what was recorded. After opening,
 * the stream's callback drives the cycle, with m_next naming the buffer whose turn it is. The
 * device's fill function runs while a buffer is out of the stream, its after function once the
 * buffer has been queued again.
 */
#include "sound/KxSoundServerWave.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Shared by both directions

template <typename Wave, typename Byte>
KxSoundServerWaveBase<Wave, Byte>::KxSoundServerWaveBase(KxDeviceAudioWin32* device, FillFn fill, AfterFn after)
    : m_device(device), m_fill(fill), m_after(after)
{
}

template <typename Wave, typename Byte>
bool KxSoundServerWaveBase<Wave, Byte>::OpenWave(const kxwave::Format& format, int32_t bufferCount,
                                                 uint32_t bytesPerBuffer, kxwave::Callback onWave, void* server)
{
    m_bufferCount = bufferCount;
    m_bytesPerBuffer = bytesPerBuffer;
    m_totalBytes = bytesPerBuffer * static_cast<uint32_t>(bufferCount);
    m_next = 0;
    m_wave = Wave::Open(format, onWave, server);
    if (!m_wave)
    {
        m_active = false;
        return false;
    }
    m_active = true;
    // Sized once here and left alone until CloseWave, because the stream is given the addresses of
    // these headers and buffers and a resize would move them.
    m_headers.assign(static_cast<size_t>(bufferCount), kxwave::Header{});
    m_buffers.assign(static_cast<size_t>(bufferCount), std::vector<char>(bytesPerBuffer));
    return true;
}

template <typename Wave, typename Byte>
void KxSoundServerWaveBase<Wave, Byte>::CloseWave()
{
    if (m_wave)
    {
        // Also after a failed open: buffers may be queued.
        m_active = false;
        // One round may not be enough: a callback that tested m_active just before it was cleared
        // can still queue a buffer after the Reset, so all steps repeat until Close succeeds.
        for (;;)
        {
            m_wave->Reset();
            for (auto& h : m_headers)
                m_wave->Unprepare(&h);
            if (m_wave->Close() == kxwave::kOk)
                break;
        }
    }
    m_wave.reset();
    // Freed only after the stream is gone, since it held pointers into both.
    m_headers.clear();
    m_buffers.clear();
}

// The template's bodies are in this source file, so both forms are instantiated here for other
// files to link. Output fills a writable buffer, input reads a const one.
template class KxSoundServerWaveBase<kxwave::WaveOut, char>;
template class KxSoundServerWaveBase<kxwave::WaveIn, const char>;

// ---------------------------------------------------------------------------
// Wave-out

KxSoundServerWaveOut::KxSoundServerWaveOut(KxDeviceAudioWin32* device, FillFn fill, AfterFn after)
    : KxSoundServerWaveBase(device, fill, after)
{
}

KxSoundServerWaveOut::~KxSoundServerWaveOut()
{
    Close();
}

kxwave::Backend KxSoundServerWaveOut::GetBackend() const
{
    return m_wave ? m_wave->GetBackend() : kxwave::Backend::Default;
}

bool KxSoundServerWaveOut::Open(const kxwave::Format& format, int32_t bufferCount, uint32_t bytesPerBuffer)
{
    if (!OpenWave(format, bufferCount, bytesPerBuffer, &KxSoundServerWaveOut::OnWave, this))
        return false;
    // Hold the stream while the first buffers are queued.
    m_wave->Pause();
    // The callback also uses m_next, so no buffer should finish during this loop. With 4 buffers
    // the index goes 0, 1, 2, 3 and back to 0, the oldest one and the first due to finish.
    for (int32_t i = 0; i < bufferCount; ++i)
        Submit();
    return m_wave->Restart() == kxwave::kOk;
}

void KxSoundServerWaveOut::Submit()
{
    kxwave::Header& h = m_headers[static_cast<size_t>(m_next)];
    char* data = m_buffers[static_cast<size_t>(m_next)].data();
    // Not set on a buffer's first round, as headers start out zeroed. Later the header must be
    // released before its data and length are written again.
    if (h.flags & kxwave::kFlagPrepared)
        m_wave->Unprepare(&h);
    m_fill(m_device, data, m_bytesPerBuffer);
    h.data = data;
    h.length = m_bytesPerBuffer;
    m_wave->Prepare(&h);
    m_wave->Write(&h);
    m_next = (m_next + 1) % m_bufferCount;
    // Rendering comes after the write, so a slow render does not hold back the buffer just filled.
    m_after(m_device);
}

void KxSoundServerWaveOut::OnWave(void* instance, kxwave::Message msg, kxwave::Header*)
{
    auto* self = static_cast<KxSoundServerWaveOut*>(instance);
    // Reset hands queued buffers back as done. Without the m_active test they would be queued
    // again during closing, and Close could not succeed.
    if (msg == kxwave::Message::Done && self->m_active)
        self->Submit();
}

void KxSoundServerWaveOut::Close()
{
    CloseWave();
}

// ---------------------------------------------------------------------------
// Wave-in

KxSoundServerWaveIn::KxSoundServerWaveIn(KxDeviceAudioWin32* device, FillFn fill, AfterFn after)
    : KxSoundServerWaveBase(device, fill, after)
{
}

KxSoundServerWaveIn::~KxSoundServerWaveIn()
{
    Close();
}

bool KxSoundServerWaveIn::AddBuffer(int32_t index)
{
    kxwave::Header& h = m_headers[static_cast<size_t>(index)];
    if (h.flags & kxwave::kFlagPrepared)
        m_wave->Unprepare(&h);
    h.data = m_buffers[static_cast<size_t>(index)].data();
    h.length = m_bytesPerBuffer;
    // A header that fails to prepare is not queued.
    return m_wave->Prepare(&h) == kxwave::kOk && m_wave->AddBuffer(&h) == kxwave::kOk;
}

bool KxSoundServerWaveIn::Open(const kxwave::Format& format, int32_t bufferCount, uint32_t bytesPerBuffer)
{
    if (!OpenWave(format, bufferCount, bytesPerBuffer, &KxSoundServerWaveIn::OnWave, this))
        return false;
    for (int32_t i = 0; i < bufferCount; ++i)
    {
        if (!AddBuffer(i))
        {
            // Earlier buffers may already be queued, so the stream stays open for CloseWave to
            // reset, and the callback ignores them from here on.
            m_active = false;
            return false;
        }
    }
    if (m_wave->Start() != kxwave::kOk)
    {
        m_active = false;
        return false;
    }
    return true;
}

void KxSoundServerWaveIn::OnWave(void* instance, kxwave::Message msg, kxwave::Header* header)
{
    auto* self = static_cast<KxSoundServerWaveIn*>(instance);
    if (msg != kxwave::Message::Filled || !self->m_active)
        return;
    kxwave::Header& h = self->m_headers[static_cast<size_t>(self->m_next)];
    (void)header;  // buffers come back in order: it is the next one
    // Held to the buffer's length, so the copy cannot read past its storage.
    uint32_t bytes = h.bytesRecorded <= h.length ? h.bytesRecorded : h.length;
    // Copied out before AddBuffer, which gives the same storage back to the stream to be
    // overwritten.
    self->m_fill(self->m_device, h.data, bytes);
    self->AddBuffer(self->m_next);
    self->m_next = (self->m_next + 1) % self->m_bufferCount;
    self->m_after(self->m_device);
}

void KxSoundServerWaveIn::Close()
{
    CloseWave();
}
