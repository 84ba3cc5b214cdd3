/*
 * Gives input clients their plain-function interface and connects the shared client templates to
 * the capture device. Create, stop and destroy pass straight to the shared code, while start and
 * effect changes are carried out here: they take the guard, find the server-side AimCBuffer and
 * act on it.
 */
#include "sound/input/AimSession.h"

#include "sound/audioserver/VosAudioClientTImpl.h"
#include "sound/input/AimCBuffer.h"
#include "sound/input/AimServer.h"
#include "sound/input/DsidDevice.h"

bool AimFamily::CallbackRunning(AimServer* server)
{
    // A missing server or device counts as no delivery running.
    return server && server->GetDevice() && server->GetDevice()->IsDelivering();
}

void AimFamily::ReadDeviceFormat(DsidDevice& device, AomDeviceFormat* block)
{
    const DsidDeviceFormat& f = device.GetFormat();
    block->bitsPerSample = f.bitsPerSample;
    block->sampleRate = f.sampleRate;
    block->channels = f.channels;
    block->reserved = f.reserved1;
    block->framesPerBlock = f.framesPerBlock;
    block->bytesPerFrame = f.bytesPerFrame;
    block->bytesPerBlock = f.bytesPerBlock;
}

template class VosAudioClientT<AimFamily>;
template class VosAudioBufferT<AimFamily>;
template class VosAudioSessionT<AimFamily>;
template class VosAudioGuardT<AimFamily>;

intptr_t AimClientCreateBuffer(AimSession* session, AimBufferDesc* descriptor)
{
    return vos_audio_client::CreateBuffer<AimFamily>(session, descriptor);
}

int32_t AimClientStartBuffer(AimSession* session, AIMAudioBuffer* buffer)
{
    if (!session || !buffer)
        return -999;
    // Null arguments are refused above because the guard needs the session's server; the lookup
    // then runs with the lock held.
    MyAimBufferGuardLockScoped guard(session->GetServer());
    AimCBuffer* b = vos_audio_client::ServerBufferOf<AimFamily>(session, buffer);
    if (!b)
        return -999;
    if (int32_t* words = b->GetRecord())
        words[aim_record::kStarted] = 1;
    // DsidDevice::Deliver skips inactive buffers, so this mark is what lets blocks through.
    // Without a device it is still set and the call answers 0.
    b->SetActive(true);
    if (DsidDevice* device = session->GetServer()->GetDevice())
        device->Start();
    return 0;
}

int32_t AimClientStopBuffer(AimSession* session, AIMAudioBuffer* buffer)
{
    return vos_audio_client::StopBuffer<AimFamily>(session, buffer);
}

int32_t AimClientDestroyBuffer(AimSession* session, AIMAudioBuffer* buffer)
{
    return vos_audio_client::DestroyBuffer<AimFamily>(session, buffer);
}

int32_t AimClientSetEffect(AimSession* session, AIMAudioBuffer* buffer, VosFxP* unit, int32_t mode)
{
    if (!session || !buffer)
        return -999;
    MyAimBufferGuardLockScoped guard(session->GetServer());
    AimCBuffer* b = vos_audio_client::ServerBufferOf<AimFamily>(session, buffer);
    if (!b)
        return -999;
    // On -998 the former unit is already gone, so the buffer goes on without an effect.
    return b->SetEffect(unit, mode) ? 0 : -998;
}
