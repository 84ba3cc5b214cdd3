// Plays a document through the whole sound graph: a generic stream client of
// the output server (MIDI file player, composer node, soft synthesizer with
// reverb and chorus) mixed by the output server onto the audio device.
//
//   gemvane_play [--seconds N] [--seed S] [--out FILE.wav] [--normalize] [DOCUMENT]
//
// --normalize scales the finished WAV file to a peak of -1 dBFS (the system's
// own level is kept without it).
//
// With --out, or where there is no sound card (or GEMVANE_AUDIO=offline), the
// offline audio device renders as fast as it can into a 16-bit WAV file and
// the time taken is printed against real time; otherwise the document plays
// on the audio device for N seconds. DOCUMENT is a file in any stored form or
// a content path ("quenvar/...") read through the built-in archives; without
// one an example document plays.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/document/GemvaneLimits.h"
#include "platform/KxSafeFile.h"
#include "platform/KxWave.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/KxDeviceAudio.h"
#include "sound/VosContext.h"
#include "sound/streams/AudioFilePlayer.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "synth/VosSynthSetUp.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"
#include "tools/common/WavNormalize.h"

namespace {

const char kDefaultDocument[] = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";
const char kDefaultOut[] = "gemvane_play.wav";
constexpr int kWavHeaderBytes = 44;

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

// The document's bytes, handed to the player (which frees them).
struct LoadedDocument
{
    std::vector<uint8_t> bytes;
};

void* LoadDocument(void* context, const char*, int32_t* size)
{
    auto* document = static_cast<LoadedDocument*>(context);
    if (document->bytes.empty())
        return nullptr;
    void* data = KxMalloc(document->bytes.size());
    std::memcpy(data, document->bytes.data(), document->bytes.size());
    *size = static_cast<int32_t>(document->bytes.size());
    return data;
}

// An offline render has no deadline to keep: with a clock that stands still
// the output client's overload guard never trades blocks for silence.
uint32_t StillClock()
{
    return 0;
}

// Whether an ALSA output opens here (a sound card).
bool HaveSoundCard()
{
    int32_t error = 0;
    auto probe = kxwave::WaveOut::Open(kxwave::Format{}, [](void*, kxwave::Message, kxwave::Header*) {}, nullptr,
                                       &error, kxwave::Backend::Alsa);
    return probe != nullptr;
}

void PutLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The offline device captured a few blocks more than were asked for (it
// renders ahead of what it plays): the capture, still the safe file's
// temporary, is cut to `dataBytes` in place before it is put in place.
bool CutWav(FILE* file, uint32_t dataBytes)
{
    unsigned char header[kWavHeaderBytes];
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_END) != 0 ||
        std::ftell(file) < kWavHeaderBytes + static_cast<long>(dataBytes) || std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof header, file) != sizeof header)
        return false;
    PutLe32(header + 4, 36 + dataBytes);
    PutLe32(header + 40, dataBytes);
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file) == sizeof header &&
           std::fflush(file) == 0 && ftruncate(fileno(file), kWavHeaderBytes + static_cast<off_t>(dataBytes)) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A program of its own: ended by a signal, it takes its writes' temporaries with it.
    KxRemoveTemporariesOnTermination();
    double seconds = 30;
    uint32_t seed = 1;
    std::string out;
    std::string document;
    bool normalize = false;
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
        else if (a == "--normalize")
            normalize = true;
        else if (!a.empty() && a[0] != '-' && document.empty())
            document = a;
        else
        {
            std::fprintf(stderr, "usage: %s [--seconds N] [--seed S] [--out FILE.wav] [--normalize] [DOCUMENT]\n",
                         argv[0]);
            return 2;
        }
    }
    if (document.empty())
        document = kDefaultDocument;

    // Set-up of every program that plays documents.
    VosSynthSetUp();

    KxContext app("Gemvane", false);
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
    {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        app.GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
    }
    LoadedDocument loaded;
    if (!ReadDocument(app, document, loaded.bytes) || loaded.bytes.empty())
    {
        std::fprintf(stderr, "%s: cannot read\n", document.c_str());
        return 1;
    }

    // Where the sound goes: a WAV file through the offline device, or the audio device.
    const kxwave::Backend asked = kxwave::BackendFromEnvironment();
    bool offline = !out.empty() || asked == kxwave::Backend::Offline;
    if (!offline && asked == kxwave::Backend::Default && !HaveSoundCard())
    {
        std::printf("no sound card: rendering to %s instead\n", kDefaultOut);
        offline = true;
    }
    KxSafeFile target;
    if (offline)
    {
        if (out.empty())
            out = kDefaultOut;
        // The capture goes into a file beside the target, cut and normalized
        // there, and renamed over the target once finished; a link, a folder
        // or a device there is refused before anything plays.
        const int32_t opened = target.Open(out);
        if (opened != KxSafeFile::kOk)
        {
            std::fprintf(stderr, "%s: %s\n", out.c_str(),
                         opened == KxSafeFile::kNotRegular ? "exists and is not a regular file: not written"
                                                           : "cannot write");
            return 1;
        }
        setenv("GEMVANE_AUDIO", "offline", 1);
        kxwave::SetCaptureFile(target.GetFile());
        VosAppLibGenericStreamAom::SetClock(&StillClock);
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
    config.format.size = sizeof config.format;
    config.polyphony = 64;
    // Each note's filter cutoff and effect sends from the bank drive its
    // channel's.
    VosMomConfigSetEngineFlags(&config, kHvEngineReverb | kHvEngineChorus | kHvEngineArticulationFilter |
                                            kHvEngineArticulationSends);
    const AudioFilePlayerRecord record{document.c_str(), sound, &LoadDocument, &loaded, &config};
    auto* player = new AudioFilePlayer(record);
    VosAppLibGenericStreamAom* client = player->GetClient();
    if (player->GetStatus() != AudioFilePlayer::kOk || !client)
    {
        std::fprintf(stderr, "%s: not a playable document\n", document.c_str());
        delete player;
        delete sound;
        return 1;
    }
    const VosFxFormat format = client->GetFormat();
    const auto blocks = static_cast<int64_t>((seconds * format.sampleRate + format.framesPerBlock - 1) /
                                             format.framesPerBlock);
    // Blocks the device may have rendered but not yet played when it stops
    // (rendering on until they are played lets the last ones sound):
    // its ring, its queued wave buffers (two blocks each) and some slack.
    const int64_t ahead = 3 * (sound->GetBlockCount() > 0 ? sound->GetBlockCount() : 4) + 4;
    // Refused before rendering for hours: a RIFF file counts its bytes in 32 bits.
    const uint64_t wavBytes = static_cast<uint64_t>(blocks) * format.framesPerBlock * 2 *
                              static_cast<uint64_t>(format.channels > 0 ? format.channels : 2);
    if (offline && wavBytes > 0xFFFFFFF0ull - 36)
    {
        std::fprintf(stderr, "%.1f s of audio would take %.2f GB, past the 4 GB a WAV file can hold; "
                             "choose fewer --seconds\n",
                     seconds, static_cast<double>(wavBytes) / 1e9);
        delete player;
        delete sound;
        return 1;
    }

    const auto t0 = std::chrono::steady_clock::now();
    if (player->Play() != 0)
    {
        std::fprintf(stderr, "the audio device did not start\n");
        delete player;
        delete sound;
        return 1;
    }
    const int64_t wanted = blocks + ahead;
    while (client->GetFilledBlocks() < wanted)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(offline ? 1 : 20));
        // The player's end-of-file work happens on this side, not in the render.
        client->Poll();
    }
    client->Stop();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    KxDeviceAudio* device = sound->GetAudioDevice();
    const int32_t rate = device ? device->GetOutputRate() : format.sampleRate;
    const int32_t channels = device ? device->GetOutputChannels() : 2;
    delete player;
    delete sound;  // stops the device: the capture file is complete
    kxwave::SetCaptureFile(nullptr);

    const double audio = static_cast<double>(blocks * format.framesPerBlock) / format.sampleRate;
    if (offline)
    {
        const auto dataBytes = static_cast<uint64_t>(blocks) * format.framesPerBlock * format.sampleRate / rate *
                               static_cast<uint64_t>(channels) * 2;
        double gain = 1;
        std::string error;
        if (dataBytes > 0xFFFFFFF0ull - 36 || !CutWav(target.GetFile(), static_cast<uint32_t>(dataBytes)) ||
            (normalize && !wavnormalize::NormalizeWavInPlace(target.GetFile(), -1.0, &gain, &error)) ||
            target.Commit() != KxSafeFile::kOk)
        {
            std::fprintf(stderr, "%s: cannot write%s%s\n", out.c_str(), error.empty() ? "" : ": ", error.c_str());
            return 1;
        }
        std::printf("played %.1f s of %s in %.3f s: %.1f times real time; wrote %s\n", audio, document.c_str(),
                    elapsed, elapsed > 0 ? audio / elapsed : 0.0, out.c_str());
        if (normalize)
            std::printf("normalized to -1 dBFS: gain %+.1f dB\n", 20 * std::log10(gain));
    }
    else
        std::printf("played %.1f s of %s on the audio device in %.1f s\n", audio, document.c_str(), elapsed);
    return 0;
}
