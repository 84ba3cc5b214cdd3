/*
 * Carries client calls over to the server's buffers. Create, stop and destroy go straight to the
 * shared client code, while start is written out here because it also takes volume and pan.
 */
#include "sound/output/AomSession.h"

#include "sound/audioserver/VosAudioClientTImpl.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomServer.h"
#include "sound/output/DsfxDevice.h"

// AomFamily writes these two numbers out itself, so the asserts catch a layout change made on one
// side only.
static_assert(AomFamily::kSessionNumberWord == aom_record::kSessionNumber, "the session counter's word");
static_assert(AomFamily::kServerWords == aom_record::kServerWords, "the server record's size");

bool AomFamily::CallbackRunning(AomServer* server)
{
    return server && server->GetDevice() && server->GetDevice()->IsMixing();
}

void AomFamily::ReadDeviceFormat(DsfxDevice& device, AomDeviceFormat* block)
{
    *block = device.GetFormat();
}

template class VosAudioClientT<AomFamily>;
template class VosAudioBufferT<AomFamily>;
template class VosAudioSessionT<AomFamily>;
template class VosAudioGuardT<AomFamily>;

intptr_t AomClientCreateBuffer(AomSession* session, AomBufferDesc* descriptor)
{
    return vos_audio_client::CreateBuffer<AomFamily>(session, descriptor);
}

int32_t AomClientStartBuffer(AomSession* session, AOMAudioBuffer* buffer, const AomBufferStartParams* params)
{
    if (!session || !buffer)
        return -999;
    // Held until return, so a mix cannot see the new volume with the old pan.
    MyAomBufferGuardLockScoped guard(session->GetServer());
    AomCBuffer* b = vos_audio_client::ServerBufferOf<AomFamily>(session, buffer);
    if (!b)
        return -999;
    int32_t volume = 127, pan = 64;
    // Size, volume and pan take 12 bytes, so a record without the trailing reserved word is
    // accepted.
    if (params && params->size >= 12)
    {
        volume = params->volume;
        pan = params->pan;
    }
    // Each start sets both again; values from an earlier start do not carry over.
    b->SetVolume(volume);
    b->SetPan(pan);
    b->SetActive(true);
    if (DsfxDevice* device = session->GetServer()->GetDevice())
        device->Start();
    return 0;
}

int32_t AomClientStopBuffer(AomSession* session, AOMAudioBuffer* buffer)
{
    return vos_audio_client::StopBuffer<AomFamily>(session, buffer);
}

int32_t AomClientDestroyBuffer(AomSession* session, AOMAudioBuffer* buffer)
{
    return vos_audio_client::DestroyBuffer<AomFamily>(session, buffer);
}
