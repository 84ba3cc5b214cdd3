#pragma once
// The rate groups both audio servers keep: one group per distinct client
// rate, each with its list of server buffers and one converter between that
// rate and the device rate. VosRateGroup holds what every group has; each
// side's group (AomSrcg, SampleRateConversionGroup) sets up its own
// converter and blocks. VosRateGroupsT finds, fills and empties the groups of
// the server's device; bodies in VosRateGroupsTImpl.h.
//
// Set up in client calls under the sound lock (allocates); walked by the
// device's render or capture under the same lock.
#include <cstdint>

#include "sound/output/SList.h"

class KxDspLibSrconv;

template <class Family>
class VosAudioServerT;

class VosRateGroup
{
public:
    explicit VosRateGroup(int32_t rate) : m_rate(rate) {}
    virtual ~VosRateGroup();
    VosRateGroup(const VosRateGroup&) = delete;
    VosRateGroup& operator=(const VosRateGroup&) = delete;

    // 0, -999 when the converter refuses the rates, -998 when memory runs out.
    int32_t GetResult() const { return m_result; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetFramesPerBlock() const { return m_frames; }
    SList& Buffers() { return m_buffers; }
    KxDspLibSrconv* Converter() const { return m_converter; }

protected:
    int32_t m_result = 0;
    int32_t m_rate;
    int32_t m_frames = 0;
    KxDspLibSrconv* m_converter = nullptr;  // owned; released with the group

private:
    SList m_buffers;
};

template <class Family>
class VosRateGroupsT
{
public:
    using Group = typename Family::Group;
    using CBuffer = typename Family::CBuffer;

    // The server may still be under construction: only its device is read, later.
    explicit VosRateGroupsT(VosAudioServerT<Family>* server) : m_server(server) {}

    // The group of that rate, made and added to the device when none exists.
    // Null (and *result set) when a new group fails its set-up.
    Group* FindOrCreate(int32_t rate, int32_t* result);
    void AddBuffer(Group* group, CBuffer* buffer);
    // Takes the buffer out of its group; a group left empty is removed and deleted.
    void RemoveBuffer(CBuffer* buffer);
    // The same by the address the group's list holds (a buffer being destroyed).
    void LeaveGroup(Group* group, const void* entry);
    // A buffer the server could not finish: deleted, and its group with it when empty.
    void DropUnmade(Group* group, CBuffer* buffer);
    // Deletes every group of the device.
    void DeleteAll();

private:
    VosAudioServerT<Family>* m_server;
};
