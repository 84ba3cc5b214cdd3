/*
 * Supplies the starting values of the output server's record and opens client sessions through the
 * shared client code.
 */
#include "sound/output/AomServer.h"

#include "sound/audioserver/VosAudioClientTImpl.h"
#include "sound/audioserver/VosAudioServerTImpl.h"
#include "sound/audioserver/VosRateGroupsTImpl.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/DsfxDevice.h"

void AomFamily::InitServerWords(int32_t* words)
{
    words[aom_record::kSessionNumber] = 0;
    // Requested and applied start equal, so the first mix has no change to take over.
    words[aom_record::kMasterVolumeRequested] = 127;
    words[aom_record::kMasterVolumeApplied] = 127;
}

template class VosAudioServerT<AomFamily>;
template class VosRateGroupsT<AomFamily>;

AomSession* VosContext::CreateAudioOutputSession()
{
    return vos_audio_client::CreateSession<AomFamily>(this, m_outputServer);
}
