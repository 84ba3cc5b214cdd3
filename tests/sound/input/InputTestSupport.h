#pragma once
// Shared pieces of the input server tests: a platform device stand-in whose
// captured blocks the test hands in one by one, and an input session bound
// to it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/KxContext.h"
#include "sound/KxDeviceAudio.h"
#include "sound/VosContext.h"
#include "sound/VosResult.h"
#include "sound/input/AimCBuffer.h"
#include "sound/input/AimServer.h"
#include "sound/input/AimSession.h"
#include "sound/input/DsidDevice.h"

namespace input_test {

constexpr int32_t kOne = 0x1000000;

// Captures only when the test says so, on the test's thread.
class ManualDevice : public KxDeviceAudio
{
public:
    ManualDevice(int32_t rate, int32_t channels, int32_t frames) : m_rate(rate), m_channels(channels), m_frames(frames) {}

    bool StartOutput() override { return true; }
    void StopOutput() override {}
    bool StartInput() override
    {
        ++starts;
        KxDeviceAudioFormat f{24, m_rate, m_channels, m_frames, m_frames * m_channels, m_frames * m_channels * 4};
        if (m_inputOpened)
            m_inputOpened(m_inputContext, &f);
        return true;
    }
    void StopInput() override { ++stops; }
    int32_t GetOutputRate() const override { return m_rate; }
    int32_t GetOutputChannels() const override { return m_channels; }
    bool HasInput() const override { return true; }

    // One captured block (frames x channels samples of 8.24).
    void Capture(std::vector<int32_t>& block)
    {
        if (m_capture)
            m_capture(m_inputContext, block.data(), &m_inputStatus, 0);
    }
    // A block of a constant per channel.
    std::vector<int32_t> Block(int32_t left, int32_t right) const
    {
        std::vector<int32_t> b(static_cast<size_t>(m_frames * m_channels));
        for (int32_t i = 0; i < m_frames; ++i)
            for (int32_t c = 0; c < m_channels; ++c)
                b[static_cast<size_t>(i * m_channels + c)] = c == 0 ? left : right;
        return b;
    }
    // Counting block: frame i holds i + base on every channel (x 512, so 16-bit keeps it).
    std::vector<int32_t> Ramp(int32_t base) const
    {
        std::vector<int32_t> b(static_cast<size_t>(m_frames * m_channels));
        for (int32_t i = 0; i < m_frames; ++i)
            for (int32_t c = 0; c < m_channels; ++c)
                b[static_cast<size_t>(i * m_channels + c)] = (i + base) * 512;
        return b;
    }

    int starts = 0;
    int stops = 0;

private:
    int32_t m_rate;
    int32_t m_channels;
    int32_t m_frames;
};

// What a capture callback received.
struct Sink
{
    std::vector<std::vector<uint8_t>> blocks;
    static int32_t OnCapture(AimCBuffer*, AimCaptureRequest* request)
    {
        auto* s = static_cast<Sink*>(request->context);
        const auto* p = static_cast<const uint8_t*>(request->data);
        s->blocks.emplace_back(p, p + request->byteCount);
        return 0;
    }
};

// Application and sound contexts, an input session, the capture device
// moved onto a ManualDevice of the given geometry.
class InputSession
{
public:
    InputSession(int32_t rate = 44100, int32_t channels = 2, int32_t frames = 1024) : device(rate, channels, frames)
    {
        sound.Init(&app);
        session = sound.CreateAudioInputSession();
        DsidDevice* d = Device();
        d->Detach();
        d->Attach(&device);
        d->Configure(rate, channels, frames);
    }
    ~InputSession()
    {
        for (AIMAudioBuffer* b : buffers)
            AimClientDestroyBuffer(session, b);
        if (session)
            session->Release();
        Device()->Detach();
    }

    AIMAudioBuffer* Create(Sink& sink, int32_t bits, int32_t rate, int32_t channels, AimBufferDesc* out = nullptr)
    {
        AimBufferDesc d;
        d.bitsPerSample = bits;
        d.sampleRate = rate;
        d.channels = channels;
        d.capture = &Sink::OnCapture;
        d.context = &sink;
        const intptr_t r = AimClientCreateBuffer(session, &d);
        if (out)
            *out = d;
        if (VosFailed(r))
            return nullptr;
        auto* b = reinterpret_cast<AIMAudioBuffer*>(r);
        buffers.push_back(b);
        return b;
    }
    AimServer* Server() const { return static_cast<AimServer*>(sound.GetInputServer()); }
    DsidDevice* Device() const { return Server()->GetDevice(); }

    KxContext app{"Gemvane", false};
    VosContext sound;
    ManualDevice device;
    AimSession* session = nullptr;
    std::vector<AIMAudioBuffer*> buffers;
};

} // namespace input_test
