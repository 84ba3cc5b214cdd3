#pragma once
// SampleRateConversionGroup: one per distinct wanted input rate. A captured
// block is converted once per block for all the group's buffers: to the
// device layout, then to the group's rate. Set up in client calls under the
// sound lock (allocates); used by the capture on the wave-in thread.
#include <cstdint>
#include <vector>

#include "sound/output/SList.h"

class AimServer;
class DsidDevice;
class KxDspLibSrconv;
class AimCBuffer;

class SampleRateConversionGroup
{
public:
    // Check GetResult: 0, -999 when the converter refuses the rates, -998
    // when memory runs out.
    SampleRateConversionGroup(AimServer* server, DsidDevice* device, int32_t rate);
    virtual ~SampleRateConversionGroup();
    SampleRateConversionGroup(const SampleRateConversionGroup&) = delete;
    SampleRateConversionGroup& operator=(const SampleRateConversionGroup&) = delete;

    int32_t GetResult() const { return m_result; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetFramesPerBlock() const { return m_frames; }
    SList& Buffers() { return m_buffers; }

    bool IsConverted() const { return m_converted; }
    void ClearConverted() { m_converted = false; }
    // The captured block (device layout, 8.24) once to the group's rate. Capture thread.
    void Convert(const int32_t* captured);
    // The block at the group's rate in the device's channels.
    int32_t* Block() { return m_groupBlock.data(); }
    int32_t* Work(int index) { return index == 0 ? m_work0.data() : m_work1.data(); }

private:
    DsidDevice* m_device;
    SList m_buffers;
    int32_t m_frames = 0;
    bool m_converted = false;
    int32_t m_deviceBlockBytes = 0;
    int32_t m_groupBlockBytes = 0;
    AimServer* m_server;
    int32_t m_rate;
    KxDspLibSrconv* m_converter = nullptr;
    std::vector<int32_t> m_deviceBlock;
    std::vector<int32_t> m_groupBlock;
    std::vector<int32_t> m_work0;
    std::vector<int32_t> m_work1;
    int32_t m_result = 0;
};

// Finds, fills and empties the groups of the capture device.
class SrcgManager
{
public:
    explicit SrcgManager(AimServer* server) : m_server(server) {}

    // The group of that rate, made and added to the device when none exists.
    // Null (and *result set) when a new group fails its set-up.
    SampleRateConversionGroup* FindOrCreate(int32_t rate, int32_t* result);
    // Takes the buffer out of its group; a group left empty is removed and deleted.
    void RemoveBuffer(AimCBuffer* buffer);
    void DeleteAll();

private:
    AimServer* m_server;
};
