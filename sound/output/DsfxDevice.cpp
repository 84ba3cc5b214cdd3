/*
 * Mixes the active client buffers into the platform's output block on the render thread. OnRender
 * takes the sound lock and calls Mix, which takes over pending volume and pan requests, lets
 * MixGroup fill and sum each source group at its own rate, converts the sums to the device rate in
 * m_mix, then clips and copies the result. Configure has to size m_mix first; until then Mix
 * returns -998 and leaves the block untouched.
 */
#include "sound/output/DsfxDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/KxContext.h"
#include "base/KxFixed.h"
#include "base/KxWaitedMutex.h"
#include "sound/VosContext.h"
#include "sound/audioserver/VosAudioDeviceTImpl.h"
#include "sound/dsp/KxDspLibSrconv.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/dsp/VosMixKernels.h"
#include "sound/dsp/VosPcmBlock.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomServer.h"
#include "sound/output/AomSrcg.h"

template class VosAudioDeviceT<AomFamily>;

void AomFamily::SetDeviceCallbacks(KxDeviceAudio* platform, DsfxDevice* device)
{
    if (device)
        platform->SetOutputCallbacks(device, &DsfxDevice::OnOpened, &DsfxDevice::OnRender);
    else
        platform->SetOutputCallbacks(nullptr, nullptr, nullptr);
}

DsfxDevice::DsfxDevice(AomServer* server) : VosAudioDeviceT<AomFamily>(server, VosDeviceRunState::Direction::Output)
{
    VosDspTablesWarmUp();  // the mix must never build a table on the audio thread
}

DsfxDevice::~DsfxDevice()
{
    Detach();
}

void DsfxDevice::Attach(KxDeviceAudio* platform)
{
    if (!platform)
        return;
    AttachPlatform(platform);
    // Only the sample format, rate and channels are set here; the block sizes and m_mix come from
    // Configure.
    m_format.bitsPerSample = 32;
    m_format.sampleRate = platform->GetOutputRate();
    m_format.channels = platform->GetOutputChannels();
}

bool DsfxDevice::Configure(int32_t rate, int32_t channels, int32_t framesPerBlock)
{
    // Refused before m_format is touched, so the earlier geometry stays in force.
    if (!GeometryIsUsable(rate, channels, framesPerBlock, 8))
        return false;
    m_format.one = 1;
    m_format.bitsPerSample = 32;
    m_format.sampleRate = rate;
    m_format.channels = channels;
    m_format.framesPerBlock = framesPerBlock;
    m_format.bytesPerFrame = m_format.bitsPerSample / 8 * channels;
    // For 512 stereo frames: 8 bytes per frame, 4096 per block.
    m_format.bytesPerBlock = framesPerBlock * m_format.bytesPerFrame;
    // A thousand units per frame, whatever the rate: 512 frames advance MIDI time by 512000.
    m_midiDelta = 1000.0f * static_cast<float>(framesPerBlock);
    m_midiDeltaInteger = static_cast<int64_t>(m_midiDelta);
    try
    {
        m_mix.assign(static_cast<size_t>(framesPerBlock) * static_cast<size_t>(channels), 0);
    }
    catch (const std::bad_alloc&)
    {
        // m_format already holds the new geometry, so a mix buffer of another size must not
        // remain; an empty one makes Mix return early.
        m_mix.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Platform callback

int32_t DsfxDevice::OnRender(void* context, int32_t* block, KxDeviceAudioStatus*)
{
    KxWaitedMutex::MarkRenderThread();
    auto* self = static_cast<DsfxDevice*>(context);
    // Tested before the lock is taken, so a stopping device does not wait for a client call to
    // finish.
    if (!self || !block || self->m_run.IsStopPending() || !self->m_run.IsRunning())
        return 0;  // the block stays as the platform prepared it (zeros)
    VosContext* sound = self->m_server->GetContext();
    const KxNodePoolRenderScope lists(self->m_renderLists);
    sound->Lock();
    self->Mix(block);
    sound->Unlock();
    return 0;
}

// ---------------------------------------------------------------------------
// The mix

int32_t DsfxDevice::Mix(int32_t* block)
{
    int32_t* aom = m_server->GetAomRecord();
    if (aom && aom[aom_record::kMasterVolumeRequested] != aom[aom_record::kMasterVolumeApplied])
        aom[aom_record::kMasterVolumeApplied] = aom[aom_record::kMasterVolumeRequested];
    if (m_mix.empty())
        return -998;
    // Placed ahead of the return for no buffers, so MIDI time also runs on through silence.
    if (KxContext* app = m_server->GetContext()->GetAppContext())
        app->AdvanceMidiTime(m_midiDeltaInteger);

    // Volume and pan requests written into the records since the last block.
    int32_t count = 0;
    for (AomSrcg* group : SListItems<AomSrcg>(m_groups))
        for (AomCBuffer* b : SListItems<AomCBuffer>(group->Buffers()))
        {
            ++count;
            int32_t* record = b->GetRecord();
            // A request to an inactive buffer keeps its flag and is taken by the first mix after a
            // start, replacing the volume or pan that the start set.
            if (!record || !b->IsActive())
                continue;
            if (record[aom_record::kVolumeChanged] == 1)
            {
                b->SetVolume(record[aom_record::kVolume]);
                record[aom_record::kVolumeChanged] = 0;
            }
            if (record[aom_record::kPanChanged] == 1)
            {
                b->SetPan(record[aom_record::kPan]);
                record[aom_record::kPanChanged] = 0;
            }
        }
    // Inactive buffers are counted too: with only those, the mix goes on and writes zeros, while
    // with none the block is left as the platform prepared it.
    if (count == 0)
        return 0;

    bool any = false;
    m_mixing = true;  // fills may call the client API; nothing may be destroyed meanwhile
    for (AomSrcg* group : SListItems<AomSrcg>(m_groups))
    {
        if (!MixGroup(group))
            continue;
        // m_mix still holds the previous block, so the first contributing group passes 1 to
        // replace it and later groups pass 0 to add to it.
        group->Converter()->Convert(group->Accumulator(), m_mix.data(), any ? 0 : 1);
        any = true;
    }
    m_mixing = false;

    // Clipping covers the whole mix even when fewer bytes are copied: with 4096 mixed and 2048
    // reported by the platform, only the first half goes out.
    const int32_t samples = m_format.framesPerBlock * m_format.channels;
    size_t bytes = static_cast<size_t>(m_format.bytesPerBlock);
    if (m_reportedBlockBytes > 0)
        bytes = std::min(bytes, static_cast<size_t>(m_reportedBlockBytes));  // never past the platform's block
    if (any)
    {
        SoftClip(m_mix.data(), samples);
        std::memcpy(block, m_mix.data(), bytes);
    }
    else
    {
        std::memset(block, 0, bytes);
    }
    return 0;
}

bool DsfxDevice::MixGroup(AomSrcg* group)
{
    const int32_t* gainTable = GetMidiGainTable();
    const int32_t* aom = m_server->GetAomRecord();
    bool contributed = false;
    for (AomCBuffer* b : SListItems<AomCBuffer>(group->Buffers()))
    {
        if (!b->IsActive())
            continue;
        const int32_t master = aom ? AomClampMidi(aom[aom_record::kMasterVolumeApplied]) : 127;
        const int32_t* sessionRecord = b->GetSession() ? b->GetSession()->GetRecord() : nullptr;
        // A missing session record counts as volume 0, whereas a missing server record counts as
        // full master volume.
        const int32_t session = sessionRecord ? AomClampMidi(sessionRecord[aom_record::kSessionVolume]) : 0;

        b->Fill(group->InputBuffer());

        // Read after the fill, so a volume the callback sets counts in this same block; master and
        // session were read before it.
        const int32_t volume = b->GetVolume();
        // With all three at 127 the samples skip the gain tables and multiplications altogether.
        const bool withGain = !(volume == 127 && session == 127 && master == 127);
        int32_t gain = kVosUnityGain;
        if (withGain)
            gain = FixedMultiply(FixedMultiply(gainTable[volume], gainTable[session]), gainTable[master]);
        if (gain == 0)
            continue;  // filled, so it keeps its place in time, but silent

        VosPcmBlock source;
        source.channels = b->GetChannels();
        source.bits = b->GetBits();
        source.frames = group->GetFramesPerBlock();
        source.data = group->InputBuffer();
        source.sampleRate = group->GetRate();
        const int32_t pan = b->GetPan();
        // A mono device has no sides to pan between, so pan is ignored there and only the plain
        // gain applies. When panning, the volume gain is folded into both sides, so just one of
        // the two gain flags is set.
        if (pan != kVosPanCentre && m_format.channels != 1)
        {
            int32_t right = 0;
            int32_t left = PanToGains(pan, &right);
            if (withGain)
            {
                left = FixedMultiply(left, gain);
                right = FixedMultiply(right, gain);
            }
            source.channelGainsFlag = 1;
            source.leftGain = left;
            source.rightGain = right;
        }
        else if (withGain)
        {
            source.singleGainFlag = 1;
            source.gain = gain;
        }

        VosPcmBlock destination;
        destination.channels = m_format.channels;
        destination.frames = group->GetFramesPerBlock();
        destination.data = group->Accumulator();
        destination.sampleRate = group->GetRate();
        // The first buffer that is really mixed replaces the accumulator's old contents and the
        // rest add to it. If the first buffer has gain 0 and the second is audible, contributed is
        // still false at the second, so that one replaces.
        if (source.bits == 32)
            MixFixedBlock(&source, &destination, contributed ? 0 : 1);
        else
            MixPcmToFixedPoint(&source, &destination, !contributed);
        contributed = true;
    }
    // On false the accumulator still holds an older block, which is why Mix skips converting this
    // group.
    return contributed;
}
