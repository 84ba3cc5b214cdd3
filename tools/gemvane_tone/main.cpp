// Plays a 440 Hz test tone through the platform audio device, to check a real
// device by ear: gemvane_tone [seconds]. GEMVANE_AUDIO picks the backend;
// with "offline" and GEMVANE_AUDIO_CAPTURE set, the tone goes to a WAV file.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/KxSafeFile.h"
#include "sound/KxDeviceAudioWin32.h"

namespace {

struct Tone
{
    KxDeviceAudioFormat format{};
    double phase = 0;
    int64_t framesLeft = 0;
    std::mutex m;
    std::condition_variable done;

    static int32_t Opened(void* ctx, const KxDeviceAudioFormat* f)
    {
        static_cast<Tone*>(ctx)->format = *f;
        return 0;
    }
    static int32_t Render(void* ctx, int32_t* block, KxDeviceAudioStatus*)
    {
        auto* t = static_cast<Tone*>(ctx);
        const double step = 2.0 * 3.14159265358979 * 440.0 / t->format.sampleRate;
        for (int32_t i = 0; i < t->format.framesPerBlock; ++i)
        {
            const int32_t s = static_cast<int32_t>(std::sin(t->phase) * 0.25 * 16777216.0);  // -12 dB
            t->phase += step;
            for (int32_t c = 0; c < t->format.channels; ++c)
                block[i * t->format.channels + c] = s;
        }
        std::lock_guard<std::mutex> lk(t->m);
        t->framesLeft -= t->format.framesPerBlock;
        if (t->framesLeft <= 0)
            t->done.notify_all();
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // A program of its own: ended by a signal, it takes its writes' temporaries with it.
    KxRemoveTemporariesOnTermination();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    std::unique_ptr<KxDeviceAudioWin32> dev(KxDeviceAudioWin32::Create(nullptr, 44100, 2, 1024, 4));
    if (!dev)
        return 1;
    Tone tone;
    tone.framesLeft = static_cast<int64_t>(seconds * 44100);
    dev->SetOutputCallbacks(&tone, &Tone::Opened, &Tone::Render);
    if (!dev->StartOutput())
    {
        std::fprintf(stderr, "gemvane_tone: no audio output opened\n");
        return 1;
    }
    std::printf("playing 440 Hz for %.1f s on the %s backend\n", seconds, kxwave::BackendName(dev->GetOutputBackend()));
    {
        std::unique_lock<std::mutex> lk(tone.m);
        tone.done.wait(lk, [&] { return tone.framesLeft <= 0; });
    }
    // Let the queued wave buffers play out before stopping.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dev->StopOutput();
    return 0;
}
