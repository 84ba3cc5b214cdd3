/*
 * Supplies the starting words of the input server's shared record, the input-side instantiations
 * of the server and rate-group templates, and the context's call that opens an input session.
 */
#include "sound/input/AimServer.h"

#include "sound/audioserver/VosAudioClientTImpl.h"
#include "sound/audioserver/VosAudioServerTImpl.h"
#include "sound/audioserver/VosRateGroupsTImpl.h"
#include "sound/input/AimCBuffer.h"
#include "sound/input/DsidDevice.h"

void AimFamily::InitServerWords(int32_t* words)
{
    words[aim_record::kSessionNumber] = 0;
    words[aim_record::kServerWord22] = 127;
}

template class VosAudioServerT<AimFamily>;
template class VosRateGroupsT<AimFamily>;

AimSession* VosContext::CreateAudioInputSession()
{
    return vos_audio_client::CreateSession<AimFamily>(this, m_inputServer);
}
