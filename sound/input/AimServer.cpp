#include "sound/input/AimServer.h"

#include "sound/audioserver/VosAudioClientTImpl.h"
#include "sound/audioserver/VosAudioServerTImpl.h"
#include "sound/input/AimCBuffer.h"
#include "sound/input/DsidDevice.h"

void AimFamily::InitServerWords(int32_t* words)
{
    words[aim_record::kSessionNumber] = 0;
    words[aim_record::kServerWord22] = 127;
}

void AimFamily::DropUnmadeBuffer(SrcgManager& groups, DsidDevice& device, SampleRateConversionGroup* group,
                                 AimCBuffer* buffer)
{
    if (buffer && buffer->GetGroup())
    {
        groups.RemoveBuffer(buffer);  // deletes the group when it empties
        delete buffer;
        return;
    }
    delete buffer;
    if (group->Buffers().Count() == 0 && device.Groups().Remove(group))
        delete group;
}

template class VosAudioServerT<AimFamily>;

AimSession* VosContext::CreateAudioInputSession()
{
    return vos_audio_client::CreateSession<AimFamily>(this, m_inputServer);
}
