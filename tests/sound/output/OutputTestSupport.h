#pragma once
// Shared pieces of the output server tests: the two contexts, a client that
// fills blocks of a constant or a sine in its own format, and a session with
// helpers to make buffers and to run the mix by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "sound/VosResult.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomServer.h"
#include "sound/output/AomSession.h"
#include "sound/output/DsfxDevice.h"

namespace output_test {

constexpr int32_t kOne = 0x1000000;

// A client's audio: a constant or a sine (8.24 amplitude) in the buffer's format.
struct Source
{
    int32_t bits = 32;
    int32_t channels = 2;
    int32_t rate = 44100;
    int32_t value = 0;        // constant, 8.24
    double sineHz = 0.0;      // when above 0: a sine of amplitude `value`
    double phase = 0.0;
    std::atomic<int> fills{0};
    void (*onFill)(Source*) = nullptr;  // runs inside the fill, under the sound lock
    void* user = nullptr;

    static int32_t Fill(AomCBuffer*, AomFillRequest* request)
    {
        auto* s = static_cast<Source*>(request->context);
        const int32_t frameBytes = s->bits / 8 * s->channels;
        const int32_t frames = request->byteCount / frameBytes;
        for (int32_t f = 0; f < frames; ++f)
        {
            int32_t v = s->value;
            if (s->sineHz > 0)
            {
                v = static_cast<int32_t>(s->value * std::sin(s->phase));
                s->phase += 2.0 * M_PI * s->sineHz / s->rate;
            }
            for (int32_t c = 0; c < s->channels; ++c)
            {
                const int32_t i = f * s->channels + c;
                if (s->bits == 32)
                    static_cast<int32_t*>(request->data)[i] = v;
                else if (s->bits == 16)
                    static_cast<int16_t*>(request->data)[i] = static_cast<int16_t>(v >> 9);
                else
                    static_cast<int8_t*>(request->data)[i] = static_cast<int8_t>(v >> 17);
            }
        }
        s->fills++;
        if (s->onFill)
            s->onFill(s);
        return 0;
    }
};

inline AomBufferDesc Descriptor(Source& source)
{
    AomBufferDesc d;
    d.bitsPerSample = source.bits;
    d.sampleRate = source.rate;
    d.channels = source.channels;
    d.fill = &Source::Fill;
    d.context = &source;
    return d;
}

// The application and sound contexts with one output session; buffers made
// through it are destroyed before the session is released.
class OutputSession
{
public:
    OutputSession()
    {
        sound.Init(&app);
        session = sound.CreateAudioOutputSession();
    }
    ~OutputSession()
    {
        for (AOMAudioBuffer* b : buffers)
            AomClientDestroyBuffer(session, b);
        if (session)
            session->Release();
    }

    AOMAudioBuffer* Create(Source& source, AomBufferDesc* out = nullptr)
    {
        AomBufferDesc d = Descriptor(source);
        const intptr_t r = AomClientCreateBuffer(session, &d);
        if (out)
            *out = d;
        if (VosFailed(r))
            return nullptr;
        auto* b = reinterpret_cast<AOMAudioBuffer*>(r);
        buffers.push_back(b);
        return b;
    }
    void Destroy(AOMAudioBuffer* b)
    {
        buffers.erase(std::remove(buffers.begin(), buffers.end(), b), buffers.end());
        AomClientDestroyBuffer(session, b);
    }
    // Marks a buffer active without starting the platform output, so that
    // the test runs the mix itself, block by block.
    static void Activate(AOMAudioBuffer* b, int32_t volume = 127, int32_t pan = 64)
    {
        AomCBuffer* s = b->GetServerBuffer();
        s->SetVolume(volume);
        s->SetPan(pan);
        s->SetActive(true);
    }
    AomServer* Server() const { return static_cast<AomServer*>(sound.GetOutputServer()); }
    DsfxDevice* Device() const { return Server()->GetDevice(); }
    // One device block, mixed under the sound lock as the render does.
    std::vector<int32_t> Mix()
    {
        std::vector<int32_t> block(static_cast<size_t>(Device()->GetFramesPerBlock() * Device()->GetChannels()), 0);
        sound.Lock();
        Device()->Mix(block.data());
        sound.Unlock();
        return block;
    }

    KxContext app{"Gemvane", false};
    VosContext sound;
    AomSession* session = nullptr;
    std::vector<AOMAudioBuffer*> buffers;
};

} // namespace output_test
