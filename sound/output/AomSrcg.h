#pragma once
// AomSrcg: one source group per distinct client sample rate. Its buffers are
// filled into one shared input buffer, mixed into the group's accumulator at
// the group's frames per block in the device layout, and the sum is converted
// to the device rate once per block. Set up in client calls under the sound
// lock (allocates); used by the mix on the render thread.
#include <cstdint>
#include <vector>

#include "sound/output/SList.h"

class AomServer;
class AomCBuffer;
class DsfxDevice;
class KxDspLibSrconv;

class AomSrcg
{
public:
    // Check GetResult: 0, -999 when the converter refuses the rates, -998
    // when memory runs out.
    AomSrcg(AomServer* server, DsfxDevice* device, int32_t rate);
    virtual ~AomSrcg();
    AomSrcg(const AomSrcg&) = delete;
    AomSrcg& operator=(const AomSrcg&) = delete;

    int32_t GetResult() const { return m_result; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetFramesPerBlock() const { return m_frames; }
    int32_t GetBlockMilliseconds() const { return m_blockMilliseconds; }
    SList& Buffers() { return m_buffers; }
    int32_t* Accumulator() { return m_accumulator.data(); }
    void* InputBuffer() { return m_input.data(); }
    int32_t GetWorkBytes() const { return m_workBytes; }
    KxDspLibSrconv* Converter() const { return m_converter; }

private:
    int32_t m_result = 0;
    DsfxDevice* m_device;
    SList m_buffers;
    std::vector<int32_t> m_accumulator;
    int32_t m_workBytes = 0;
    std::vector<int32_t> m_input;
    int32_t m_frames = 0;
    int32_t m_blockMilliseconds = 0;
    AomServer* m_server;
    int32_t m_rate;
    KxDspLibSrconv* m_converter = nullptr;
};

// Finds, fills and empties the groups of the server's device.
class AomSrcgManager
{
public:
    explicit AomSrcgManager(AomServer* server) : m_server(server) {}

    // The group of that rate, made and added to the device when none exists.
    // Null (and *result set) when a new group fails its set-up.
    AomSrcg* FindOrCreate(int32_t rate, int32_t* result);
    void AddBuffer(AomSrcg* group, AomCBuffer* buffer);
    // Takes the buffer out of its group; a group left empty is removed and deleted.
    void RemoveBuffer(AomCBuffer* buffer);
    // Deletes every group of the device.
    void DeleteAll();

private:
    AomServer* m_server;
};
