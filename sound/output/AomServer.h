#pragma once
// AomServer: the audio output server. It owns the mixing device, publishes
// the "AOM" record, keeps the source groups and gives every session and
// buffer record a number from a counter (never an address, which could
// collide in its low 32 bits). The server has no lock of its own: every
// client call takes the sound lock of VosContext through
// MyAomBufferGuardLockScoped.
//
// Made by VosContext::CreateAudioOutputSession on first use, deleted by the
// context after the platform device has stopped.
#include <cstdint>

#include "base/KxBase.h"
#include "sound/output/AomRecord.h"
#include "sound/output/AomSrcg.h"

class AomCBuffer;
class AomCSession;
class DsfxDevice;
class VosContext;
struct AomBufferDesc;

class AomServer : public KxBase
{
public:
    explicit AomServer(VosContext* context);
    ~AomServer() override;

    using KxBase::Init;
    // Publishes "AOM" and starts the mixing device; true whatever the device
    // start gave (without a platform device nothing sounds).
    bool Init() override;

    // Makes the mixing device and attaches it to the context's platform
    // device. False (device unattached) when there is none.
    bool StartDevice();
    // Deletes the groups, detaches and deletes the mixing device. Not under
    // the sound lock.
    void StopDevice();

    // A server buffer in the session's group of its rate: 0 and *out, or
    // -998 (memory, record) / -999 (the rate cannot be converted).
    int32_t CreateBuffer(AomCSession* session, AomBufferDesc* descriptor, AomCBuffer** out);

    // The next record number (1, 2, ...; never 0 or negative).
    int32_t NextRecordNumber();

    VosContext* GetContext() const { return m_context; }
    DsfxDevice* GetDevice() const { return m_device; }
    int32_t* GetAomRecord() const { return m_aom.Words(); }
    AomSrcgManager& GroupManager() { return m_groups; }

private:
    DsfxDevice* m_device = nullptr;
    VosContext* m_context;
    AomRecord m_aom;
    AomSrcgManager m_groups;
    uint32_t m_nextNumber = 0;
};

// Takes the sound lock for one client call. On release, when this was the
// outermost hold and the last active buffer stopped inside, the platform
// output is stopped after the lock is gone (stopping waits for the render
// thread, which takes the same lock).
class MyAomBufferGuardLockScoped
{
public:
    explicit MyAomBufferGuardLockScoped(AomServer* server);
    ~MyAomBufferGuardLockScoped();
    MyAomBufferGuardLockScoped(const MyAomBufferGuardLockScoped&) = delete;
    MyAomBufferGuardLockScoped& operator=(const MyAomBufferGuardLockScoped&) = delete;

private:
    AomServer* m_server;
};
