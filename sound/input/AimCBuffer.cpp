#include "sound/input/AimCBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sound/audioserver/VosServerSessionTImpl.h"
#include "sound/codecs/VosPcmFixed.h"
#include "sound/graph/VosFxP.h"
#include "sound/input/AimServer.h"
#include "sound/input/AimSession.h"
#include "sound/input/DsidDevice.h"
#include "sound/input/SampleRateConversionGroup.h"

namespace {

// The wanted bits narrowed with saturation: an effect may push past full
// scale, and a wrapped sample is a loud click.
void FixedToPcm16Held(const int32_t* in, int32_t count, int16_t* out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t v = in[i] >> 9;
        out[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
}

void FixedToPcm8Held(const int32_t* in, int32_t count, int8_t* out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t v = in[i] >> 17;
        out[i] = static_cast<int8_t>(v > 127 ? 127 : (v < -128 ? -128 : v));
    }
}

void RunEffect(VosFxP* unit, int32_t* block)
{
    VosFxBlockInfo info{};
    info.size = sizeof info;
    unit->Process(block, &info);
}

}  // namespace

AimCBuffer::AimCBuffer(AimServer* server, AimCSession* session, AimBufferDesc* descriptor, DsidDevice* device,
                       SampleRateConversionGroup* group)
    : m_server(server),
      m_group(nullptr),
      m_device(device),
      m_session(session),
      m_bits(descriptor->bitsPerSample),
      m_rate(descriptor->sampleRate),
      m_channels(descriptor->channels),
      m_reserved(descriptor->reserved5),
      m_tag(descriptor->tag),
      m_capture(descriptor->capture),
      m_context(descriptor->context),
      m_sessionNumber(session ? session->GetNumber() : 0)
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

    try
    {
        m_data.assign(static_cast<size_t>(m_bytesPerBlock) + 7, 0);
    }
    catch (const std::bad_alloc&)
    {
        m_result = -998;
        return;
    }
    bool published = false;
    for (int attempt = 0; attempt < 64 && !published; ++attempt)
        published = m_record.PublishNumbered(server->GetContext(), "AIMBuf", server->NextRecordNumber(),
                                             aim_record::kBufferWords);
    if (!published || !device->AllBuffers().Insert(this))
    {
        m_result = -998;
        return;
    }
    int32_t* words = m_record.Words();
    words[aim_record::kFrames] = m_frames;
    words[aim_record::kBytes] = m_bytesPerBlock;
    words[aim_record::kVolume] = 127;
    words[aim_record::kPan] = 64;

    m_request.data = m_data.data();
    m_request.byteCount = m_bytesPerBlock;
    m_request.context = m_context;
    server->GroupManager().AddBuffer(group, this);
}

AimCBuffer::~AimCBuffer()
{
    if (m_client)
        m_client->ForgetServerBuffer();
    if (m_group)
        m_server->GroupManager().RemoveBuffer(this);
    m_device->AllBuffers().Remove(this);
}

void AimCBuffer::NoteStopped()
{
    if (int32_t* words = GetRecord())
        words[aim_record::kStarted] = 0;
}

bool AimCBuffer::HasDeviceFormat() const
{
    const DsidDeviceFormat& f = m_device->GetFormat();
    return m_bits == f.bitsPerSample && m_rate == f.sampleRate && m_channels == f.channels &&
           m_reserved == f.reserved1;
}

bool AimCBuffer::SetEffect(VosFxP* unit, int32_t mode)
{
    m_effect = nullptr;
    if (!unit)
        return true;
    const bool wanted = (mode & 1) != 0;
    std::vector<int32_t> scratch;
    if (wanted)
    {
        try
        {
            scratch.assign(static_cast<size_t>(m_frames) * static_cast<size_t>(m_channels), 0);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }
    // Mode 0 runs on the group block, so the unit gets the group's rate.
    VosFxFormat format{};
    format.size = sizeof format;
    format.sampleRate = m_rate;
    format.channels = wanted ? m_channels : m_device->GetChannels();
    format.framesPerBlock = m_frames;
    format.samplesPerBlock = m_frames * format.channels;
    format.bytesPerBlock = format.samplesPerBlock * 4;
    unit->SetFormat(&format);
    m_effectScratch.swap(scratch);
    m_effectMode = mode;
    m_effect = unit;
    return true;
}

void AimCBuffer::Call()
{
    m_request.data = m_data.data();
    m_request.byteCount = m_bytesPerBlock;
    m_request.context = m_context;
    m_capture(this, &m_request);
}

void AimCBuffer::DeliverDeviceFormat(const int32_t* block, int32_t bytes)
{
    std::memcpy(m_data.data(), block, static_cast<size_t>(std::min(bytes, m_bytesPerBlock)));
    Call();
}

void AimCBuffer::DeliverConverted()
{
    SampleRateConversionGroup* group = m_group;
    const int32_t deviceChannels = m_device->GetChannels();
    const bool mode0 = m_effect && (m_effectMode & 1) == 0;
    const bool mode1 = m_effect && (m_effectMode & 1) != 0;
    const int32_t groupSamples = m_frames * deviceChannels;
    const int32_t samples = m_frames * m_channels;

    const int32_t* source = group->Block();
    if (mode0)
    {
        int32_t* copy = group->Work(1);
        std::memcpy(copy, source, static_cast<size_t>(groupSamples) * 4);
        RunEffect(m_effect, copy);
        source = copy;
    }
    if (m_channels != deviceChannels)
    {
        int32_t* mapped = group->Work(0);
        VosPcmConvertIn32(source, mapped, m_frames, deviceChannels, m_channels);
        source = mapped;
    }
    if (m_bits == 32)
    {
        std::memcpy(m_data.data(), source, static_cast<size_t>(m_bytesPerBlock));
        if (mode1)
            RunEffect(m_effect, reinterpret_cast<int32_t*>(m_data.data()));
    }
    else
    {
        if (mode1)
        {
            std::memcpy(m_effectScratch.data(), source, static_cast<size_t>(samples) * 4);
            RunEffect(m_effect, m_effectScratch.data());
            source = m_effectScratch.data();
        }
        if (m_bits == 16)
            FixedToPcm16Held(source, samples, reinterpret_cast<int16_t*>(m_data.data()));
        else
            FixedToPcm8Held(source, samples, reinterpret_cast<int8_t*>(m_data.data()));
    }
    Call();
}

template class VosServerSessionT<AimFamily>;
