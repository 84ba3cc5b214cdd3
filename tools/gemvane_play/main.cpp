// Plays a composer document through the whole sound graph (MIDI file player,
// composer node, soft synthesizer with reverb and chorus) and writes what it
// sounds like to a 16-bit WAV file; prints the render time against real time.
//
//   gemvane_play [--seconds N] [--seed S] [--out FILE.wav] [DOCUMENT]
//
// DOCUMENT is a file in any stored form or a content path ("quenvar/...") read
// through the built-in archives; without one an example document plays.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/document/GemvaneLimits.h"
#include "composer/script/GemvaneTriggerEngine.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/VosContext.h"
#include "sound/dsp/VosMixKernels.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMom.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"
#include "synth/fx/VosFxSetUp.h"

namespace {

const char kDefaultDocument[] = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";
constexpr int32_t kRate = 44100;
constexpr int32_t kChannels = 2;
constexpr int32_t kFrames = 1024;

uint32_t g_seedBase = 0;
uint32_t g_seedCount = 0;
uint32_t CountedSelfSeed(const void*)
{
    return g_seedBase + 2654435761u * ++g_seedCount;
}

// Decimal digits with at most one point, read without the locale.
bool ParseDecimal(const char* text, double& value)
{
    double whole = 0, scale = 1;
    bool point = false, digits = false;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '.' && !point)
            point = true;
        else if (*p >= '0' && *p <= '9')
        {
            digits = true;
            if (point)
                whole += (*p - '0') * (scale /= 10);
            else
                whole = whole * 10 + (*p - '0');
        }
        else
            return false;
    }
    value = whole;
    return digits;
}

bool ParseSeed(const char* text, uint32_t& value)
{
    uint64_t n = 0;
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        if (n > UINT32_MAX)
            return false;
    }
    value = static_cast<uint32_t>(n);
    return true;
}

bool ReadDocument(KxContext& context, const std::string& path, std::vector<uint8_t>& bytes)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
    {
        if (!S_ISREG(st.st_mode) || st.st_size > kGemvaneMaxStoredDocumentBytes)
            return false;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return false;
        bytes.resize(static_cast<size_t>(st.st_size));
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return got == bytes.size();
    }
    int32_t size = 0;
    unsigned char* data = context.GetFileSystem()->ReadFile(path.c_str(), &size, false);
    if (!data)
        return false;
    if (size > kGemvaneMaxStoredDocumentBytes)
    {
        KxFree(data);
        return false;
    }
    bytes.assign(data, data + size);
    KxFree(data);
    return true;
}

void Put(FILE* f, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    Put(f, 36 + bytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put(f, 16, 4);
    Put(f, 1, 2);
    Put(f, kChannels, 2);
    Put(f, kRate, 4);
    Put(f, kRate * kChannels * 2, 4);
    Put(f, kChannels * 2, 2);
    Put(f, 16, 2);
    std::fwrite("data", 1, 4, f);
    Put(f, bytes, 4);
    for (int16_t s : samples)
        Put(f, static_cast<uint16_t>(s), 2);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 30;
    uint32_t seed = 1;
    std::string out = "gemvane_play.wav";
    std::string document;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if ((a == "--seconds" || a == "--seed" || a == "--out") && i + 1 < argc)
        {
            const char* v = argv[++i];
            if (a == "--seconds" ? !ParseDecimal(v, seconds) || !(seconds > 0) || seconds > 24 * 3600.0
                : a == "--seed"  ? !ParseSeed(v, seed)
                                 : !*v)
            {
                std::fprintf(stderr, "bad value for %s\n", a.c_str());
                return 2;
            }
            if (a == "--out")
                out = v;
        }
        else if (!a.empty() && a[0] != '-' && document.empty())
            document = a;
        else
        {
            std::fprintf(stderr, "usage: %s [--seconds N] [--seed S] [--out FILE.wav] [DOCUMENT]\n", argv[0]);
            return 2;
        }
    }
    if (document.empty())
        document = kDefaultDocument;

    // Set-up of every program that plays documents.
    GemvaneInstallTriggerEngines();
    VosFxSetUp();
    VosSoftSynthSetUp();

    KxContext app("Gemvane", false);
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
    {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        app.GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
    }
    std::vector<uint8_t> bytes;
    if (!ReadDocument(app, document, bytes) || bytes.empty())
    {
        std::fprintf(stderr, "%s: cannot read\n", document.c_str());
        return 1;
    }

    ZnEngineRandom();
    g_seedBase = seed;
    KxRandomSetSelfSeedHook(CountedSelfSeed);
    ZnEngineRandom().SetSeed(seed);
    ZnValueChoiceSeed(seed);

    VosContext* sound = new VosContext();
    if (!sound->Init(&app))
    {
        delete sound;
        return 1;
    }
    VosMomConfig config{};
    config.size = sizeof config;
    config.mode = 1;
    config.context = sound;
    config.format.size = sizeof config.format;
    config.format.sampleRate = kRate;
    config.format.channels = kChannels;
    config.format.framesPerBlock = kFrames;
    config.polyphony = 64;
    VosMomConfigSetEngineFlags(&config, kHvEngineReverb | kHvEngineChorus);
    VosMomMidifilePlayer* player =
        VosMomMidifilePlayer::CreateAndOpen(&config, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr);
    if (!player)
    {
        std::fprintf(stderr, "%s: not a playable document\n", document.c_str());
        delete sound;
        return 1;
    }
    VosMom* output = player->GetOutput();
    player->Play();
    const auto totalFrames = static_cast<int64_t>(seconds * kRate);
    std::vector<int32_t> block(static_cast<size_t>(kFrames) * kChannels);
    std::vector<int16_t> pcm;
    pcm.reserve(static_cast<size_t>(totalFrames + kFrames) * kChannels);
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t done = 0; done < totalFrames; done += kFrames)
    {
        output->Render(block.data(), nullptr);
        // The mixing device's soft clipper, as on the way to the audio device.
        SoftClip(block.data(), static_cast<int32_t>(block.size()));
        for (int32_t s : block)
        {
            int32_t v = s >> 9;  // 8.24 to 16 bits
            v = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
            pcm.push_back(static_cast<int16_t>(v));
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    player->Stop();
    player->Release();
    delete sound;
    if (!WriteWav(out, pcm))
    {
        std::fprintf(stderr, "%s: cannot write\n", out.c_str());
        return 1;
    }
    const double audio = static_cast<double>(pcm.size() / kChannels) / kRate;
    std::printf("played %.1f s of %s in %.3f s: %.1f times real time; wrote %s\n", audio, document.c_str(), elapsed,
                elapsed > 0 ? audio / elapsed : 0.0, out.c_str());
    return 0;
}
