/*
 * Brings captured 8.24 samples into one input buffer's own channels and bit width and hands them
 * to the client's callback. The constructor allocates the block, registers the buffer and joins a
 * rate group. The device then calls DeliverDeviceFormat for a buffer that matches its format, or
 * DeliverConverted once the group's block is ready; both fill m_data and end in Call. SetEffect
 * replaces the unit and scratch that DeliverConverted uses, so the two must not overlap: both run
 * under the sound lock.
 */
#include "sound/input/AimCBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sound/audioserver/VosServerBufferTImpl.h"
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
        // Full scale 1.0 is 16777216 in 8.24; shifted by 9 it gives 32768, one too many for 16
        // bits, so it is held at 32767.
        const int32_t v = in[i] >> 9;
        out[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
}

void FixedToPcm8Held(const int32_t* in, int32_t count, int8_t* out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // The same full-scale value gives 128 here and is held at 127.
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
    : VosServerBufferT<AimFamily>(server, session, descriptor, device, group),
      m_reserved(descriptor->reserved5),
      m_capture(descriptor->capture),
      m_context(descriptor->context)
{
    try
    {
        m_data.assign(static_cast<size_t>(m_bytesPerBlock) + 7, 0);
    }
    catch (const std::bad_alloc&)
    {
        m_result = -998;
        return;
    }
    if (!Register())
        return;
    m_request.data = m_data.data();
    m_request.byteCount = m_bytesPerBlock;
    m_request.context = m_context;
    // Joining comes last, so a buffer that failed to get its block or record has returned without
    // entering a group.
    JoinGroup(group);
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
    // Dropping the old unit first means a failed allocation below leaves the buffer with no
    // effect.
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
    // With 480 frames, a mono buffer and a stereo device, mode 0 announces 960 samples and 3840
    // bytes per block, mode 1 announces 480 and 1920.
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
    // The callback gets a writable request, so these fields are set again for each block in case
    // the last call changed them.
    m_request.data = m_data.data();
    m_request.byteCount = m_bytesPerBlock;
    m_request.context = m_context;
    m_capture(this, &m_request);
}

void AimCBuffer::DeliverDeviceFormat(const int32_t* block, int32_t bytes)
{
    // The smaller size keeps the copy inside both the reported data and m_data.
    std::memcpy(m_data.data(), block, static_cast<size_t>(std::min(bytes, m_bytesPerBlock)));
    Call();
}

void AimCBuffer::DeliverConverted()
{
    SampleRateConversionGroup* group = GetGroup();
    const int32_t deviceChannels = m_device->GetChannels();
    const bool mode0 = m_effect && (m_effectMode & 1) == 0;
    const bool mode1 = m_effect && (m_effectMode & 1) != 0;
    const int32_t groupSamples = m_frames * deviceChannels;
    const int32_t samples = m_frames * m_channels;

    const int32_t* source = group->Block();
    if (mode0)
    {
        // Other buffers may still need the group's block, so the unit works on a copy. Work area 1
        // is used because the channel mapping below writes to area 0 while reading this one.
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
        // 32-bit buffers need no narrowing, so a mode 1 unit can run in place on m_data.
        std::memcpy(m_data.data(), source, static_cast<size_t>(m_bytesPerBlock));
        if (mode1)
            RunEffect(m_effect, reinterpret_cast<int32_t*>(m_data.data()));
    }
    else
    {
        if (mode1)
        {
            // The source may still be the group's shared block, so the unit gets the scratch that
            // SetEffect sized for m_frames x m_channels samples.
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

static_assert(aim_record::kFrames == aom_record::kFrames && aim_record::kBytes == aom_record::kBytes &&
                  aim_record::kVolume == aom_record::kVolume && aim_record::kPan == aom_record::kPan,
              "both buffer records begin alike");

template class VosServerBufferT<AimFamily>;
template class VosServerSessionT<AimFamily>;
