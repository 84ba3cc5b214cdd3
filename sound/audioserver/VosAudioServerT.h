#pragma once
// The server both audio servers share (AomServer for output, AimServer for
// input). It owns the device, publishes the server record, keeps the rate
// groups and gives every session and buffer record a number from a counter
// (never an address, which could collide in its low 32 bits). It has no lock
// of its own: every client call takes the sound lock of VosContext through
// the family's guard. Member bodies in VosAudioServerTImpl.h.
//
// Made by the context on the first session of its kind, deleted by the
// context after the platform device has stopped.
#include <cstdint>

#include "base/KxBase.h"
#include "sound/output/AomRecord.h"

class VosContext;

template <class Family>
class VosAudioServerT : public KxBase
{
public:
    using Server = typename Family::Server;
    using Device = typename Family::Device;
    using Groups = typename Family::Groups;
    using CSession = typename Family::CSession;
    using CBuffer = typename Family::CBuffer;
    using BufferDesc = typename Family::BufferDesc;

    explicit VosAudioServerT(VosContext* context);
    ~VosAudioServerT() override;

    using KxBase::Init;
    // Publishes the server record and starts the device; true whatever the
    // device start gave (without a platform device clients still work, but
    // nothing sounds or is captured).
    bool Init() override;
    // Makes the device and attaches it to the context's platform device.
    // False (device unattached, with the default geometry) when there is none.
    bool StartDevice();
    // Deletes the groups, detaches and deletes the device. Not under the sound lock.
    void StopDevice();

    // A server buffer in the group of its rate: 0 and *out, or -998 (memory,
    // record) / -999 (the rate cannot be converted).
    int32_t CreateBuffer(CSession* session, BufferDesc* descriptor, CBuffer** out);
    // The next record number (1, 2, ...; never 0 or negative).
    int32_t NextRecordNumber();

    VosContext* GetContext() const { return m_context; }
    Device* GetDevice() const { return m_device; }
    int32_t* GetRecordWords() const { return m_record.Words(); }
    Groups& GroupManager() { return m_groups; }

private:
    Device* m_device = nullptr;
    VosContext* m_context;
    AomRecord m_record;
    Groups m_groups;
    uint32_t m_nextNumber = 0;
};
