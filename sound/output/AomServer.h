#pragma once
// AomServer: the audio output server. It owns the mixing device, publishes
// the "AOM" record, keeps the source groups and numbers every session and
// buffer record (the shared server, sound/audioserver/VosAudioServerT.h).
// The server has no lock of its own: every client call takes the sound lock
// of VosContext through MyAomBufferGuardLockScoped.
//
// Made by VosContext::CreateAudioOutputSession on first use, deleted by the
// context after the platform device has stopped.
#include <cstdint>

#include "sound/audioserver/VosAudioServerT.h"
#include "sound/output/AomSession.h"
#include "sound/output/AomSrcg.h"

class AomCBuffer;
class AomCSession;
class DsfxDevice;
class VosContext;
struct AomBufferDesc;

class AomServer : public VosAudioServerT<AomFamily>
{
public:
    explicit AomServer(VosContext* context) : VosAudioServerT<AomFamily>(context) {}

    int32_t* GetAomRecord() const { return GetRecordWords(); }
};

extern template class VosAudioServerT<AomFamily>;
extern template class VosRateGroupsT<AomFamily>;

// Takes the sound lock for one client call (see VosAudioGuardT).
class MyAomBufferGuardLockScoped : public VosAudioGuardT<AomFamily>
{
public:
    explicit MyAomBufferGuardLockScoped(AomServer* server) : VosAudioGuardT<AomFamily>(server) {}
};
