/*
 * Carries sound between the system's 32-bit blocks and 16-bit wave buffers through one ring per
 * direction. For output, RenderAhead fills the ring, and the wave server takes bytes out with
 * FillWaveBuffer and has the gap rendered again through AfterWaveBuffer. For input, TakeCaptured
 * writes to the ring and DeliverCaptured hands whole blocks to the capture callback. Ring
 * positions and levels have no lock: a start resets them before it makes the server, and the wave
 * callbacks move them from then on.
 */
#include "sound/KxDeviceAudioWin32.h"

#include <algorithm>
#include <cstring>
#include <new>

KxDeviceAudioWin32* KxDeviceAudioWin32::Create(KxContext* context, int32_t rate, int32_t channels,
                                               int32_t framesPerBlock, int32_t blockCount)
{
    // Arguments outside these limits give null. The limits also keep the int32 sizes from
    // overflowing: 65536 frames * 8 channels * 2 bytes * 256 blocks is 2^28 bytes, and the input
    // ring is twice that. A block count below 2 passes and is raised to 2.
    if (rate <= 0 || channels <= 0 || channels > 8 || framesPerBlock <= 0 || framesPerBlock > 65536 ||
        blockCount > 256)
        return nullptr;
    try
    {
        return new KxDeviceAudioWin32(context, rate, channels, framesPerBlock, std::max(blockCount, 2));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Members are initialised in the order the class declares them, so the per-block sizes must stay
// declared ahead of the rings computed from them. 1024 stereo frames and 4 blocks give 2048
// samples or 4096 bytes a block, an output ring of 16384 bytes and an input ring of 32768.
KxDeviceAudioWin32::KxDeviceAudioWin32(KxContext* context, int32_t rate, int32_t channels, int32_t framesPerBlock,
                                       int32_t blockCount)
    : m_context(context),
      m_rate(rate),
      m_channels(channels),
      m_frames(framesPerBlock),
      m_samplesPerBlock(framesPerBlock * channels),
      m_bytesPer16Block(framesPerBlock * channels * 2),
      m_outBlockCount(blockCount),
      m_outRingBytes(m_bytesPer16Block * blockCount),
      m_outRing(static_cast<size_t>(m_samplesPerBlock) * static_cast<size_t>(blockCount)),
      m_renderBlock(static_cast<size_t>(m_samplesPerBlock)),
      m_inBlockCount(blockCount * 2),
      m_captureBlock(static_cast<size_t>(m_samplesPerBlock)),
      m_inRingBytes(m_bytesPer16Block * blockCount * 2),
      m_inRing(static_cast<size_t>(m_samplesPerBlock) * static_cast<size_t>(blockCount) * 2)
{
    (void)m_context;
}

KxDeviceAudioWin32::~KxDeviceAudioWin32()
{
    // The rings are declared after the servers and would be destroyed first, while a wave callback
    // could still be using them, so the servers go here by hand.
    m_outServer.reset();
    m_inServer.reset();
}

KxDeviceAudioFormat KxDeviceAudioWin32::MakeFormat() const
{
    return KxDeviceAudioFormat{24, m_rate, m_channels, m_frames, m_samplesPerBlock, m_samplesPerBlock * 4};
}

bool KxDeviceAudioWin32::HasInput() const
{
    return kxwave::InputAvailable();
}

kxwave::Backend KxDeviceAudioWin32::GetOutputBackend() const
{
    return m_outServer ? m_outServer->GetBackend() : kxwave::Backend::Default;
}

// ---------------------------------------------------------------------------
// Output

void KxDeviceAudioWin32::RenderOneBlock()
{
    // Cleared first, so a missing callback, or one that writes nothing, gives silence and not the
    // previous block again.
    std::fill(m_renderBlock.begin(), m_renderBlock.end(), 0);
    if (m_render)
        m_render(m_outputContext, m_renderBlock.data(), &m_outputStatus);
    // Positions count bytes and the ring holds 16-bit samples, hence the halving. The ring is a
    // whole number of blocks and this position moves by whole blocks, so a block is not split at
    // the end.
    int16_t* dst = m_outRing.data() + m_outWritePos / 2;
    for (int32_t i = 0; i < m_samplesPerBlock; ++i)
        dst[i] = ToPcm16(m_renderBlock[static_cast<size_t>(i)]);
    m_outWritePos += m_bytesPer16Block;
    if (m_outWritePos >= m_outRingBytes)
        m_outWritePos = 0;
    m_outLevel += m_bytesPer16Block;
    m_outTotalWritten += m_bytesPer16Block;
}

void KxDeviceAudioWin32::RenderAhead()
{
    // The ring holds block count - 1 blocks; with two blocks it would hold
    // only one while each wave buffer takes two, so then it is filled whole.
    const int32_t wave = 2 * m_bytesPer16Block;
    // With 4096-byte blocks, a ring of 4 blocks is filled to 12288 bytes and a ring of 2 to 8192.
    // Either way at least one full wave buffer is ready.
    const int32_t target = std::max(m_outRingBytes - m_bytesPer16Block, std::min(wave, m_outRingBytes));
    while (m_outLevel < target)
        RenderOneBlock();
}

void KxDeviceAudioWin32::FillWaveBuffer(KxDeviceAudioWin32* self, char* buffer, uint32_t bytes)
{
    const char* ring = reinterpret_cast<const char*>(self->m_outRing.data());
    uint32_t done = 0;
    while (done < bytes)
    {
        // A copy stops at the ring's end and goes on from its start: in a 12288-byte ring read
        // from 8192, an 8192-byte buffer is taken as two spans of 4096.
        uint32_t span = std::min<uint32_t>(bytes - done, static_cast<uint32_t>(self->m_outRingBytes - self->m_outReadPos));
        std::memcpy(buffer + done, ring + self->m_outReadPos, span);
        done += span;
        self->m_outReadPos += static_cast<int32_t>(span);
        if (self->m_outReadPos >= self->m_outRingBytes)
            self->m_outReadPos = 0;
        self->m_outLevel = std::max(0, self->m_outLevel - static_cast<int32_t>(span));
        self->m_outTotalRead += span;
    }
}

void KxDeviceAudioWin32::AfterWaveBuffer(KxDeviceAudioWin32* self)
{
    self->RenderAhead();
}

bool KxDeviceAudioWin32::StartOutput()
{
    // The count rises even when the open fails, and later starts return the stored result. A new
    // open is tried once stops have brought the count back to zero.
    if (m_outStartCount++ > 0)
        return m_outStartResult;
    std::fill(m_outRing.begin(), m_outRing.end(), 0);
    m_outLevel = m_outReadPos = m_outWritePos = 0;
    m_outTotalRead = m_outTotalWritten = 0;
    KxDeviceAudioFormat format = MakeFormat();
    if (m_outputOpened)
        m_outputOpened(m_outputContext, &format);
    // Must follow the opened callback, which announces the format, and precede Open, which drains
    // the ring at once on this thread. With 4 blocks, 3 are rendered here and 8 more while the 4
    // wave buffers are queued.
    RenderAhead();
    m_outServer = std::make_unique<KxSoundServerWaveOut>(this, &FillWaveBuffer, &AfterWaveBuffer);
    kxwave::Format wf{m_rate, m_channels, 16};
    m_outStartResult = m_outServer->Open(wf, m_outBlockCount, GetWaveBufferBytes());
    return m_outStartResult;
}

void KxDeviceAudioWin32::StopOutput()
{
    // A stop without a matching start is ignored, so the count cannot go negative.
    if (m_outStartCount <= 0)
        return;
    if (--m_outStartCount == 0)
    {
        m_outServer.reset();  // returns when the callback thread is quiet
        m_outStartResult = false;
    }
}

// ---------------------------------------------------------------------------
// Input

void KxDeviceAudioWin32::TakeCaptured(KxDeviceAudioWin32* self, const char* buffer, uint32_t bytes)
{
    char* ring = reinterpret_cast<char*>(self->m_inRing.data());
    // A stray part of a frame would shift the channels of all that follows. In stereo a frame is 4
    // bytes, so 4099 bytes are cut to 4096.
    bytes -= bytes % static_cast<uint32_t>(self->m_channels * 2);  // whole frames only
    uint32_t done = 0;
    while (done < bytes)
    {
        uint32_t span = std::min<uint32_t>(bytes - done, static_cast<uint32_t>(self->m_inRingBytes - self->m_inWritePos));
        std::memcpy(ring + self->m_inWritePos, buffer + done, span);
        done += span;
        self->m_inWritePos += static_cast<int32_t>(span);
        if (self->m_inWritePos >= self->m_inRingBytes)
            self->m_inWritePos = 0;
        // This level runs opposite to the output one: it counts bytes already delivered, which is
        // room for new data, so capture lowers it and delivery raises it.
        self->m_inLevel = std::max(0, self->m_inLevel - static_cast<int32_t>(span));
    }
}

void KxDeviceAudioWin32::DeliverCaptured(KxDeviceAudioWin32* self)
{
    // Once running with an 8-block ring of 4096-byte blocks, a full wave buffer takes the level
    // from 28672 to 20480, and two deliveries bring it back.
    while (self->m_inLevel < self->m_inRingBytes - self->m_bytesPer16Block)
    {
        const int16_t* src = self->m_inRing.data() + self->m_inReadPos / 2;
        for (int32_t i = 0; i < self->m_samplesPerBlock; ++i)
            self->m_captureBlock[static_cast<size_t>(i)] = FromPcm16(src[i]);
        // Moved on before the callback runs, because the callback is passed the read position
        // after its block. Without a callback the ring still advances.
        self->m_inReadPos += self->m_bytesPer16Block;
        if (self->m_inReadPos >= self->m_inRingBytes)
            self->m_inReadPos = 0;
        self->m_inLevel += self->m_bytesPer16Block;
        if (self->m_capture)
            self->m_capture(self->m_inputContext, self->m_captureBlock.data(), &self->m_inputStatus,
                            self->m_inReadPos);
    }
}

bool KxDeviceAudioWin32::StartInput()
{
    if (m_inStartCount++ > 0)
        return m_inStartResult;
    std::fill(m_inRing.begin(), m_inRing.end(), 0);
    m_inLevel = m_inWritePos = m_inReadPos = 0;
    KxDeviceAudioFormat format = MakeFormat();
    if (m_inputOpened)
        m_inputOpened(m_inputContext, &format);
    m_inServer = std::make_unique<KxSoundServerWaveIn>(this, &TakeCaptured, &DeliverCaptured);
    kxwave::Format wf{m_rate, m_channels, 16};
    // Input queues twice as many wave buffers as output, 8 for a block count of 4, each again two
    // blocks long.
    m_inStartResult = m_inServer->Open(wf, m_inBlockCount, GetWaveBufferBytes());
    return m_inStartResult;
}

void KxDeviceAudioWin32::StopInput()
{
    if (m_inStartCount <= 0)
        return;
    if (--m_inStartCount == 0)
    {
        m_inServer.reset();
        m_inStartResult = false;
    }
}
