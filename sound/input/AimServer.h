#pragma once
// AimServer: the audio input server, the mirror of the output server. It
// owns the capture device, publishes the "AIM" record, keeps the rate groups
// and numbers every session and buffer record from a counter. Every client
// call takes the sound lock through MyAimBufferGuardLockScoped.
//
// Made by VosContext::CreateAudioInputSession on first use, deleted by the
// context after the platform device has stopped.
#include <cstdint>

#include "base/KxBase.h"
#include "sound/input/SampleRateConversionGroup.h"
#include "sound/output/AomRecord.h"

class AimCBuffer;
class AimCSession;
class DsidDevice;
class VosContext;
struct AimBufferDesc;

class AimServer : public KxBase
{
public:
    explicit AimServer(VosContext* context);
    ~AimServer() override;

    using KxBase::Init;
    // Publishes "AIM" and starts the capture device; true whatever the device
    // start gave (without a platform device nothing is captured).
    bool Init() override;
    // False (device unattached) without a platform device.
    bool StartDevice();
    // Deletes the groups, detaches and deletes the capture device. Not under the sound lock.
    void StopDevice();

    // A server buffer in the group of its rate: 0 and *out, or -998 / -999.
    int32_t CreateBuffer(AimCSession* session, AimBufferDesc* descriptor, AimCBuffer** out);
    int32_t NextRecordNumber();

    VosContext* GetContext() const { return m_context; }
    DsidDevice* GetDevice() const { return m_device; }
    int32_t* GetAimRecord() const { return m_aim.Words(); }
    SrcgManager& GroupManager() { return m_groups; }

private:
    DsidDevice* m_device = nullptr;
    VosContext* m_context;
    AomRecord m_aim;
    SrcgManager m_groups;
    uint32_t m_nextNumber = 0;
};

// Takes the sound lock for one client call. On release, when this was the
// outermost hold and the last active buffer stopped inside, the platform
// input is stopped after the lock is gone (stopping waits for the capture
// thread, which takes the same lock).
class MyAimBufferGuardLockScoped
{
public:
    explicit MyAimBufferGuardLockScoped(AimServer* server);
    ~MyAimBufferGuardLockScoped();
    MyAimBufferGuardLockScoped(const MyAimBufferGuardLockScoped&) = delete;
    MyAimBufferGuardLockScoped& operator=(const MyAimBufferGuardLockScoped&) = delete;

private:
    AimServer* m_server;
};
