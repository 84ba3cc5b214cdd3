/*
 * Converts captured audio blocks to one target rate. The constructor compares that rate with the
 * device's, creates a converter only when they differ, and sizes the blocks from the resulting
 * frame count. Convert then fills m_deviceBlock, derives m_groupBlock from it and raises a flag
 * that stays set until ClearConverted. Check m_result first, because a failed constructor can
 * leave blocks empty.
 */
#include "sound/input/SampleRateConversionGroup.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sound/dsp/KxDspLibSrconv.h"
#include "sound/input/DsidDevice.h"

SampleRateConversionGroup::SampleRateConversionGroup(DsidDevice* device, int32_t rate) : VosRateGroup(rate)
{
    const int32_t channels = device->GetChannels();
    if (rate == device->GetSampleRate())
    {
        m_frames = device->GetFramesPerBlock();
    }
    else
    {
        KxSrconvFormat format;
        format.channels = channels;
        format.inputRate = device->GetSampleRate();
        format.inputFrames = device->GetFramesPerBlock();
        format.outputRate = rate;
        // Read back after Create as the group's frame count.
        format.outputFrames = 0;
        m_converter = KxDspLibSrconv::Create(&format);
        if (!m_converter)
        {
            m_result = -999;
            return;
        }
        m_frames = format.outputFrames;
    }
    const size_t deviceSamples = static_cast<size_t>(device->GetFramesPerBlock()) * static_cast<size_t>(channels);
    const size_t groupSamples = static_cast<size_t>(m_frames) * static_cast<size_t>(channels);
    // Work blocks hold any buffer's channels (up to two) at the group's frames.
    const size_t workSamples = static_cast<size_t>(m_frames) * static_cast<size_t>(std::max(channels, 2));
    // Samples are 32-bit: 480 frames of 2 channels take 3840 bytes.
    m_deviceBlockBytes = static_cast<int32_t>(deviceSamples * 4);
    m_groupBlockBytes = static_cast<int32_t>(groupSamples * 4);
    try
    {
        m_deviceBlock.assign(deviceSamples, 0);
        m_groupBlock.assign(groupSamples, 0);
        m_work0.assign(workSamples, 0);
        m_work1.assign(workSamples, 0);
    }
    catch (const std::bad_alloc&)
    {
        m_result = -998;
    }
}

void SampleRateConversionGroup::Convert(const int32_t* captured)
{
    // The device delivers 8.24 blocks, so the device layout is a plain copy.
    std::memcpy(m_deviceBlock.data(), captured, static_cast<size_t>(m_deviceBlockBytes));
    // Without a converter the rates match, so both byte counts are equal and the copy fills the
    // group block exactly.
    if (m_converter)
        m_converter->Convert(m_deviceBlock.data(), m_groupBlock.data(), 1);
    else
        std::memcpy(m_groupBlock.data(), m_deviceBlock.data(), static_cast<size_t>(m_groupBlockBytes));
    m_converted = true;
}
