#pragma once
// SampleRateConversionGroup: one per distinct wanted input rate. A captured
// block is converted once per block for all the group's buffers: to the
// device layout, then to the group's rate. Set up in client calls under the
// sound lock (allocates); used by the capture on the wave-in thread.
#include <cstdint>
#include <vector>

#include "sound/audioserver/VosRateGroupsT.h"
#include "sound/input/AimSession.h"

class DsidDevice;

class SampleRateConversionGroup : public VosRateGroup
{
public:
    // Check GetResult.
    SampleRateConversionGroup(DsidDevice* device, int32_t rate);

    bool IsConverted() const { return m_converted; }
    void ClearConverted() { m_converted = false; }
    // The captured block (device layout, 8.24) once to the group's rate. Capture thread.
    void Convert(const int32_t* captured);
    // The block at the group's rate in the device's channels.
    int32_t* Block() { return m_groupBlock.data(); }
    int32_t* Work(int index) { return index == 0 ? m_work0.data() : m_work1.data(); }

private:
    bool m_converted = false;
    int32_t m_deviceBlockBytes = 0;
    int32_t m_groupBlockBytes = 0;
    std::vector<int32_t> m_deviceBlock;
    std::vector<int32_t> m_groupBlock;
    std::vector<int32_t> m_work0;
    std::vector<int32_t> m_work1;
};

// Finds, fills and empties the groups of the capture device.
class SrcgManager : public VosRateGroupsT<AimFamily>
{
public:
    using VosRateGroupsT<AimFamily>::VosRateGroupsT;
};
