// Renders a Standard MIDI File (or a composer document or container the MIDI
// file player opens) through the soft synthesizer, block by block as the
// offline audio backend drives it, into a 16-bit WAV file; prints the render
// time and its ratio to real time.
//   gemvane_render_midi IN OUT.wav [--rate 44100] [--polyphony 64] [--fx 0|1] [--tail SECONDS] [--normalize]
// --normalize scales the finished file to a peak of -1 dBFS.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMom.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"
#include "synth/fx/VosFxSetUp.h"
#include "tools/common/WavNormalize.h"

namespace {

bool ReadWhole(const char* path, std::vector<uint8_t>* bytes)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

void Put32(FILE* f, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void Put16(FILE* f, uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

bool WriteWav(const char* path, const std::vector<int16_t>& samples, int32_t rate, int32_t channels)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, static_cast<uint16_t>(channels));
    Put32(f, static_cast<uint32_t>(rate));
    Put32(f, static_cast<uint32_t>(rate * channels * 2));
    Put16(f, static_cast<uint16_t>(channels * 2));
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, bytes);
    for (int16_t s : samples)
        Put16(f, static_cast<uint16_t>(s));
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s IN OUT.wav [--rate R] [--polyphony N] [--fx 0|1] [--tail S] [--normalize]\n",
                     argv[0]);
        return 2;
    }
    int32_t rate = 44100, polyphony = 64, fx = 1, filter = 1;
    double tail = 2.0;
    bool normalize = false;
    for (int i = 3; i < argc; i += 2)
    {
        const std::string key = argv[i];
        if (key == "--normalize")
        {
            normalize = true;
            --i;
            continue;
        }
        if (i + 1 >= argc)
            break;
        if (key == "--rate")
            rate = std::atoi(argv[i + 1]);
        else if (key == "--polyphony")
            polyphony = std::atoi(argv[i + 1]);
        else if (key == "--fx")
            fx = std::atoi(argv[i + 1]);
        else if (key == "--filter")
            filter = std::atoi(argv[i + 1]);
        else if (key == "--tail")
            tail = std::strtod(argv[i + 1], nullptr);
    }
    std::vector<uint8_t> input;
    if (!ReadWhole(argv[1], &input) || input.empty())
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    KxContext app("Gemvane", false);
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
    {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        app.GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
    }
    VosFxSetUp();
    VosSoftSynthSetUp();
    VosContext* sound = new VosContext();
    sound->Init(&app);

    const int32_t frames = 1024, channels = 2;
    VosMomConfig config{};
    config.size = sizeof config;
    config.mode = 1;
    config.context = sound;
    config.format.size = sizeof config.format;
    config.format.sampleRate = rate;
    config.format.channels = channels;
    config.format.framesPerBlock = frames;
    config.polyphony = polyphony;
    VosMomConfigSetEngineFlags(&config, (fx ? (kHvEngineReverb | kHvEngineChorus) : 0) |
                                            (filter ? kHvEngineArticulationFilter : 0));
    VosMomMidifilePlayer* player =
        VosMomMidifilePlayer::CreateAndOpen(&config, input.data(), static_cast<int32_t>(input.size()), nullptr);
    if (!player)
    {
        std::fprintf(stderr, "cannot open %s as music\n", argv[1]);
        delete sound;
        return 1;
    }
    VosMom* output = player->GetOutput();
    player->Play();
    const int64_t lengthMs = player->GetLength();
    const int64_t totalFrames = (lengthMs + static_cast<int64_t>(tail * 1000)) * rate / 1000;
    std::vector<int32_t> block(static_cast<size_t>(frames) * channels);
    std::vector<int16_t> pcm;
    pcm.reserve(static_cast<size_t>(totalFrames + frames) * channels);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t done = 0; done < totalFrames; done += frames)
    {
        output->Render(block.data(), nullptr);
        // Marker networks are built beside the render; offline, wait for them
        // so a file renders the same every time.
        if (auto* soft = dynamic_cast<VosMomRSoftDls1*>(output))
            if (soft->GetEngine())
                soft->GetEngine()->WaitForNetworkBuilds(10000);
        for (int32_t s : block)
        {
            int32_t v = s >> 9;  // 8.24 to 16 bits
            v = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
            pcm.push_back(static_cast<int16_t>(v));
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    player->Stop();
    player->Release();
    delete sound;
    const double audio = static_cast<double>(pcm.size() / channels) / rate;
    if (!WriteWav(argv[2], pcm, rate, channels))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("rendered %.3f s of audio in %.3f s: %.1f x real time\n", audio, seconds,
                seconds > 0 ? audio / seconds : 0.0);
    if (normalize)
    {
        double gain = 1;
        std::string error;
        if (!wavnormalize::NormalizeWav(argv[2], -1.0, &gain, &error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf("normalized to -1 dBFS: gain %+.1f dB\n", 20 * std::log10(gain));
    }
    return 0;
}
