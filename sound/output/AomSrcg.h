#pragma once
// AomSrcg: one source group per distinct client sample rate. Its buffers are
// filled into one shared input buffer, mixed into the group's accumulator at
// the group's frames per block in the device layout, and the sum is converted
// to the device rate once per block. Set up in client calls under the sound
// lock (allocates); used by the mix on the render thread.
#include <cstdint>
#include <vector>

#include "sound/audioserver/VosRateGroupsT.h"
#include "sound/output/AomSession.h"

class DsfxDevice;

class AomSrcg : public VosRateGroup
{
public:
    // Check GetResult.
    AomSrcg(DsfxDevice* device, int32_t rate);

    int32_t GetBlockMilliseconds() const { return m_blockMilliseconds; }
    int32_t* Accumulator() { return m_accumulator.data(); }
    void* InputBuffer() { return m_input.data(); }
    int32_t GetWorkBytes() const { return m_workBytes; }

private:
    std::vector<int32_t> m_accumulator;
    int32_t m_workBytes = 0;
    std::vector<int32_t> m_input;
    int32_t m_blockMilliseconds = 0;
};

// Finds, fills and empties the groups of the server's device.
class AomSrcgManager : public VosRateGroupsT<AomFamily>
{
public:
    using VosRateGroupsT<AomFamily>::VosRateGroupsT;
};
