#pragma once
// DsfxDevice: the output server's mixing device. For every block the platform
// device asks for, it pulls every active client buffer once, brings each to
// the device layout with its volume and pan, adds the buffers of one rate in
// their source group, converts each group to the device rate, adds the
// groups, soft-clips the sum and hands it to the platform device (which turns
// it into 16-bit samples).
//
// Threads: Render runs on the platform's output callback thread (and, while
// the output starts, on the thread that starts it) and holds the sound lock
// for the whole mix. Everything else runs in client calls under the sound
// lock. The platform output is stopped only outside that lock.
#include <cstdint>
#include <vector>

#include "base/KxNodePool.h"
#include "sound/audioserver/VosAudioDeviceT.h"
#include "sound/output/AomSession.h"
#include "sound/output/AomTypes.h"

class AomServer;
class AomSrcg;

class DsfxDevice : public VosAudioDeviceT<AomFamily>
{
public:
    explicit DsfxDevice(AomServer* server);
    ~DsfxDevice() override;

    // Installs the callbacks and takes the platform's rate and channels.
    void Attach(KxDeviceAudio* platform);
    // Block geometry and the mix buffer. Allocates: set-up only. False when
    // the values are out of range or memory runs out.
    bool Configure(int32_t rate, int32_t channels, int32_t framesPerBlock);

    // One device block into the platform's block; the sound lock is held.
    // -998 without a mix buffer, else 0.
    int32_t Mix(int32_t* block);

    static int32_t OnRender(void* context, int32_t* block, KxDeviceAudioStatus* status);

    // True while a mix runs; only the render thread can see it set (the mix
    // holds the sound lock), from a client call made inside a fill.
    bool IsMixing() const { return m_mixing; }
    const AomDeviceFormat& GetFormat() const { return m_format; }
    int32_t GetSampleRate() const { return m_format.sampleRate; }
    int32_t GetChannels() const { return m_format.channels; }
    int32_t GetFramesPerBlock() const { return m_format.framesPerBlock; }

private:
    bool MixGroup(AomSrcg* group);

    AomDeviceFormat m_format;
    float m_midiDelta = 0.0f;
    int64_t m_midiDeltaInteger = 0;
    std::vector<int32_t> m_mix;
    bool m_mixing = false;
    // The audio thread's own node-pool blocks.
    KxNodePoolRenderLists m_renderLists;
};

extern template class VosAudioDeviceT<AomFamily>;
