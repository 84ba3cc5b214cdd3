/*
 * Sets up one client rate's converter and buffers against the device's format. The converter comes
 * first because its frame count sizes everything else; a failure is left in m_result for the
 * creator to check.
 */
#include "sound/output/AomSrcg.h"

#include <algorithm>
#include <new>

#include "sound/dsp/KxDspLibSrconv.h"
#include "sound/output/DsfxDevice.h"

AomSrcg::AomSrcg(DsfxDevice* device, int32_t rate) : VosRateGroup(rate)
{
    KxSrconvFormat format;
    format.channels = device->GetChannels();
    format.inputRate = rate;
    format.inputFrames = 0;
    format.outputRate = device->GetSampleRate();
    format.outputFrames = device->GetFramesPerBlock();
    m_converter = KxDspLibSrconv::Create(&format);
    if (!m_converter)
    {
        m_result = -999;
        return;
    }
    // Passed in as 0 and read back after Create: the input frames that go with one device block.
    m_frames = format.inputFrames;
    m_blockMilliseconds = static_cast<int32_t>(static_cast<int64_t>(m_frames) * 1000 / rate);
    // The input buffer takes any client format: up to two channels of 32 bits,
    // even on a mono device.
    const size_t frames = static_cast<size_t>(m_frames);
    const size_t channels = static_cast<size_t>(std::max(device->GetChannels(), 2));
    // With 480 frames a mono device still gets 480 x 2 x 4 = 3840 bytes.
    m_workBytes = static_cast<int32_t>(frames * channels * 4);
    try
    {
        m_accumulator.assign(frames * static_cast<size_t>(device->GetChannels()), 0);
        m_input.assign(frames * channels, 0);
    }
    catch (const std::bad_alloc&)
    {
        m_result = -998;
    }
}
