#pragma once
// AimServer: the audio input server, the output server's twin (the shared
// server, sound/audioserver/VosAudioServerT.h). It owns the capture device,
// publishes the "AIM" record, keeps the rate groups and numbers every
// session and buffer record. Every client call takes the sound lock through
// MyAimBufferGuardLockScoped.
//
// Made by VosContext::CreateAudioInputSession on first use, deleted by the
// context after the platform device has stopped.
#include <cstdint>

#include "sound/audioserver/VosAudioServerT.h"
#include "sound/input/AimSession.h"
#include "sound/input/SampleRateConversionGroup.h"

class AimCBuffer;
class AimCSession;
class DsidDevice;
class VosContext;
struct AimBufferDesc;

class AimServer : public VosAudioServerT<AimFamily>
{
public:
    explicit AimServer(VosContext* context) : VosAudioServerT<AimFamily>(context) {}

    int32_t* GetAimRecord() const { return GetRecordWords(); }
};

extern template class VosAudioServerT<AimFamily>;
extern template class VosRateGroupsT<AimFamily>;

// Takes the sound lock for one client call (see VosAudioGuardT).
class MyAimBufferGuardLockScoped : public VosAudioGuardT<AimFamily>
{
public:
    explicit MyAimBufferGuardLockScoped(AimServer* server) : VosAudioGuardT<AimFamily>(server) {}
};
