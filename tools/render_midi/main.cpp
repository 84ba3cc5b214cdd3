// Renders a Standard MIDI File (or a composer document or container the MIDI
// file player opens) through the soft synthesizer, block by block as the
// offline audio backend drives it, streaming into a 16-bit WAV file; prints
// the render time and its ratio to real time.
//   gemvane_render_midi IN OUT.wav [--rate 44100] [--polyphony 64] [--fx 0|1] [--filter 0|1]
//                      [--tail SECONDS] [--max-seconds SECONDS] [--normalize]
// --normalize scales the finished file to a peak of -1 dBFS.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "platform/KxSafeFile.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomLimits.h"
#include "synth/VosSynthSetUp.h"
#include "synth/engine/HvSynthDlsNotePool.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"
#include "tools/common/WavNormalize.h"

namespace {

// Options outside these are refused rather than rendered oddly.
constexpr int32_t kMinRate = 8000;
// Both rate limits are inclusive and are checked by ParseNumber when --rate is read.
constexpr int32_t kMaxRate = 192000;
constexpr double kMaxTailSeconds = 600.0;
// A RIFF file counts its bytes in 32 bits.
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

// Reads in 64 KiB pieces and gives up before a piece would take the total past
// kVosMidiMaxFileBytes, so no more than that is ever held. Bytes are appended, so the vector has
// to come in empty. An empty file still answers true; Render tests for that itself.
bool ReadWhole(const char* path, std::vector<uint8_t>* bytes)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    {
        if (bytes->size() + n > static_cast<size_t>(kVosMidiMaxFileBytes))
        {
            std::fclose(f);
            return false;
        }
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    std::fclose(f);
    return true;
}

// Writes the lowest byte first whatever the host's own order: 44100 (0xAC44) in 4 bytes becomes 44
// AC 00 00. Bits above the given count are dropped, which is how Append stores a negative sample
// as 16-bit two's complement.
void PutLe(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 16-bit PCM WAV written block by block; the sizes go into the header at
// the end. Written beside the target and renamed over it (KxSafeFile): a link
// or a folder at the target is refused, a render cut short leaves the old file.
class WavStream
{
public:
    // KxSafeFile::kOk, kNotRegular or kFailed.
    int32_t Open(const char* path, int32_t rate, int32_t channels)
    {
        m_rate = rate;
        m_channels = channels;
        const int32_t opened = m_safe.Open(path);
        if (opened != KxSafeFile::kOk)
            return opened;
        m_file = m_safe.GetFile();
        // The sizes are not known yet. This first header reserves the 44 bytes that Finish writes
        // again, and leaves the file position where the samples begin.
        return WriteHeader() ? KxSafeFile::kOk : KxSafeFile::kFailed;
    }
    // Takes interleaved values; count is values, not frames. The byte total grows before the write
    // is known to have worked, so after a false the sizes no longer match the file and Finish must
    // not be called; Render stops at the first false.
    bool Append(const int32_t* samples, size_t count)
    {
        m_buffer.resize(count * 2);
        for (size_t i = 0; i < count; ++i)
        {
            // Full scale, 1 << 24, shifts down to 32768, one more than 16 bits can hold, so the
            // clamp makes it 32767; half scale gives 16384. Without the clamp a loud mix would
            // wrap to the opposite sign when PutLe keeps just two bytes.
            int32_t v = samples[i] >> 9;  // 8.24 to 16 bits
            v = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
            PutLe(&m_buffer[i * 2], static_cast<uint32_t>(v), 2);
        }
        m_dataBytes += m_buffer.size();
        return std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size();
    }
    // Writes the sizes, normalizes when gain is given (see WavNormalize.h)
    // and puts the file in place: the target only ever gets the finished file.
    bool Finish(double* gain, std::string* error)
    {
        // Writes the same 44 bytes over the first header, now that m_dataBytes is complete.
        bool ok = std::fseek(m_file, 0, SEEK_SET) == 0 && WriteHeader();
        // Comes after the header is final, because the normalizer is handed the file alone and
        // none of the sizes.
        if (ok && gain)
            ok = wavnormalize::NormalizeWavInPlace(m_file, -1.0, gain, error);
        // The handle belongs to m_safe, which commits or abandons it next, so the borrowed pointer
        // is dropped first.
        m_file = nullptr;
        if (!ok)
        {
            m_safe.Abandon();
            return false;
        }
        return m_safe.Commit() == KxSafeFile::kOk;
    }
    uint64_t GetDataBytes() const { return m_dataBytes; }

private:
    bool WriteHeader()
    {
        uint8_t h[44];
        const uint32_t align = static_cast<uint32_t>(m_channels) * 2u;
        std::memcpy(h, "RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 header bytes plus the
        // samples. The cast loses nothing because Render refuses anything above kMaxWavDataBytes
        // before it opens the stream.
        PutLe(h + 4, static_cast<uint32_t>(36 + m_dataBytes), 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        // A 16-byte format chunk with tag 1, plain PCM. Bytes per second and per frame must agree
        // with the rate and channels: 44100 Hz stereo gives 4 bytes a frame and 176400 a second.
        PutLe(h + 16, 16, 4);
        PutLe(h + 20, 1, 2);
        PutLe(h + 22, static_cast<uint32_t>(m_channels), 2);
        PutLe(h + 24, static_cast<uint32_t>(m_rate), 4);
        PutLe(h + 28, static_cast<uint32_t>(m_rate) * align, 4);
        PutLe(h + 32, align, 2);
        PutLe(h + 34, 16, 2);
        std::memcpy(h + 36, "data", 4);
        PutLe(h + 40, static_cast<uint32_t>(m_dataBytes), 4);
        return std::fwrite(h, 1, sizeof h, m_file) == sizeof h;
    }

    KxSafeFile m_safe;
    FILE* m_file = nullptr;  // the safe file's own
    int32_t m_rate = 0;
    int32_t m_channels = 0;
    uint64_t m_dataBytes = 0;
    // Kept between calls so that blocks of equal size reuse the same memory.
    std::vector<uint8_t> m_buffer;
};

// Accepts the whole text or nothing: "12x" fails on the leftover x, an empty text because strtod
// consumed nothing. NaN needs the finite check, since it compares false against both limits. The
// limits themselves are allowed, and *out is left alone on failure.
bool ParseNumber(const char* text, double low, double high, double* out)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value < low || value > high)
        return false;
    *out = value;
    return true;
}

struct Options
{
    int32_t rate = 44100;
    int32_t polyphony = 64;
    int32_t fx = 1;
    int32_t filter = 1;
    bool normalize = false;
    // Seconds rendered after the music's own length. maxSeconds caps the music and this tail
    // together.
    double tail = 2.0;
    double maxSeconds = kVosRenderDefaultMaxSeconds;
};

// Reads the options after IN and OUT; prints what is wrong and answers false.
bool ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 3; i < argc; i += 2)
    {
        const std::string key = argv[i];
        if (key == "--normalize")
        {
            options->normalize = true;
            // This option has no value, so stepping back one makes the loop's step of 2 land on
            // the very next argument. It is handled before the missing-value test so that it may
            // also come last.
            --i;
            continue;
        }
        if (i + 1 >= argc)
        {
            std::fprintf(stderr, "%s needs a value\n", key.c_str());
            return false;
        }
        const char* text = argv[i + 1];
        double value = 0;
        bool ok = true;
        if (key == "--rate")
        {
            ok = ParseNumber(text, kMinRate, kMaxRate, &value) && value == std::floor(value);
            // The cast is defined even after a refusal: value is then either still 0 or a number
            // within the limits that has a fraction.
            options->rate = static_cast<int32_t>(value);
            if (!ok)
                std::fprintf(stderr, "--rate must be a whole number of Hz from %d to %d\n", kMinRate, kMaxRate);
        }
        else if (key == "--polyphony")
        {
            ok = ParseNumber(text, 1, kHvSynthMaxPoolPolyphony, &value) && value == std::floor(value);
            options->polyphony = static_cast<int32_t>(value);
            if (!ok)
                std::fprintf(stderr, "--polyphony must be a whole number from 1 to %d\n", kHvSynthMaxPoolPolyphony);
        }
        else if (key == "--fx")
        {
            // Compares the whole text, so "01" or "1x" is refused; after that the first character
            // is enough to tell the two apart.
            ok = std::strcmp(text, "0") == 0 || std::strcmp(text, "1") == 0;
            options->fx = text[0] == '1';
            if (!ok)
                std::fprintf(stderr, "--fx must be 0 or 1\n");
        }
        else if (key == "--filter")
        {
            ok = std::strcmp(text, "0") == 0 || std::strcmp(text, "1") == 0;
            options->filter = text[0] == '1';
            if (!ok)
                std::fprintf(stderr, "--filter must be 0 or 1\n");
        }
        else if (key == "--tail")
        {
            ok = ParseNumber(text, 0, kMaxTailSeconds, &options->tail);
            if (!ok)
                std::fprintf(stderr, "--tail must be from 0 to %g seconds\n", kMaxTailSeconds);
        }
        else if (key == "--max-seconds")
        {
            // ParseNumber's lower limit is inclusive, so zero has to be excluded separately.
            ok = ParseNumber(text, 0, 1e9, &options->maxSeconds) && options->maxSeconds > 0;
            if (!ok)
                std::fprintf(stderr, "--max-seconds must be a number of seconds above 0\n");
        }
        else
        {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return false;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Declared here so that main can call it. The unnamed namespace reopened below is the same one, so
// this and the definition are one function.
int Render(int argc, char** argv);

}  // namespace

int main(int argc, char** argv)
{
    // A program of its own: ended by a signal, it takes its writes' temporaries with it.
    KxRemoveTemporariesOnTermination();
    // Allocation failure anywhere below is a refusal, not an abort.
    try
    {
        return Render(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf(stderr, "out of memory rendering %s\n", argc > 1 ? argv[1] : "");
        return 1;
    }
}

namespace {

// Answers 2 for a bad command line, 1 when input, playback or output fails, and 0 once the file is
// in place. The output is opened only after the input has been accepted and its length worked out,
// so a refused input leaves OUT untouched.
int Render(int argc, char** argv)
{
    Options options;
    if (argc < 3 || !ParseOptions(argc, argv, &options))
    {
        std::fprintf(stderr,
                     "usage: %s IN OUT.wav [--rate R] [--polyphony N] [--fx 0|1] [--filter 0|1] [--tail S] "
                     "[--max-seconds S] [--normalize]\n",
                     argv[0]);
        return 2;
    }
    const int32_t rate = options.rate;
    std::vector<uint8_t> input;
    if (!ReadWhole(argv[1], &input) || input.empty())
    {
        std::fprintf(stderr, "cannot read %s (missing, empty or over %d bytes)\n", argv[1], kVosMidiMaxFileBytes);
        return 1;
    }
    KxContext app("Gemvane", false);
    // Mounted before the player opens the input, since that is when a container looks for these
    // archives.
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
    {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        app.GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
    }
    VosSynthSetUp();
    // Owned by this function. The early returns below must delete it, after releasing the player
    // if there is one, because the config and the flags both give the player a pointer to it.
    VosContext* sound = new VosContext();
    sound->Init(&app);

    // The player's block format, the buffer it renders into and the WAV header all take their
    // sizes from these two values, so they stay in step.
    const int32_t frames = 1024, channels = 2;
    VosMomConfig config{};
    config.size = sizeof config;
    config.mode = 1;
    config.context = sound;
    config.format.size = sizeof config.format;
    config.format.sampleRate = rate;
    config.format.channels = channels;
    config.format.framesPerBlock = frames;
    config.polyphony = options.polyphony;
    // With effects, each note's region sets its line's sends.
    const int32_t effects = kHvEngineReverb | kHvEngineChorus | kHvEngineArticulationSends;
    // --fx switches its three flags together and --filter stands alone: --fx 0 --filter 1 passes
    // just the articulation filter flag.
    VosMomConfigSetEngineFlags(&config, (options.fx ? effects : 0) |
                                            (options.filter ? kHvEngineArticulationFilter : 0));
    // With the sound context, containers find the built-in archives and report their refusals.
    const VosMomMidifileFlags flags{sizeof(VosMomMidifileFlags), 0, 0, 0, sound};
    VosMomMidifilePlayer* player =
        VosMomMidifilePlayer::CreateAndOpen(&config, input.data(), static_cast<int32_t>(input.size()), &flags);
    if (!player)
    {
        // The readers leave their reason (a refused container, say) in the context.
        const KxString& reason = app.GetErrorText();
        std::fprintf(stderr, "cannot open %s as music%s%s", argv[1], reason.GetLength() > 0 ? ": " : "",
                     reason.GetText());
        // Ends the line only if the reason has not done so already. The length test comes first
        // because an empty text has no last character to look at.
        if (reason.GetLength() == 0 || reason.GetText()[reason.GetLength() - 1] != '\n')
            std::fprintf(stderr, "\n");
        delete sound;
        return 1;
    }
    const std::string damage = player->GetFileDamage();
    if (!damage.empty())
        std::fprintf(stderr, "%s is damaged: %s\n", argv[1], damage.c_str());
    // Other damage is reported and rendering goes on. This one text stops the run, and it is
    // matched word for word, so it has to change together with the wording GetFileDamage returns.
    if (damage == "no track data")
    {
        player->Release();
        delete sound;
        return 1;
    }
    VosMom* output = player->GetOutput();
    player->Play();
    const int64_t lengthMs = player->GetLength();
    // Music of 61000 ms with the default 2 second tail asks for 63000 ms.
    int64_t wantedMs = lengthMs + static_cast<int64_t>(options.tail * 1000);
    const int64_t maxMs = static_cast<int64_t>(options.maxSeconds * 1000);
    if (wantedMs > maxMs)
    {
        std::fprintf(stderr, "%s lasts %.1f s; rendering the first %.1f s (--max-seconds)\n", argv[1],
                     lengthMs / 1000.0, options.maxSeconds);
        wantedMs = maxMs;
    }
    // Multiplying before dividing keeps the part below a second: 63000 ms at 44100 Hz is 2778300
    // frames.
    const int64_t totalFrames = wantedMs * rate / 1000;
    // Rounds up to whole blocks, so the file can run up to 1023 frames long: 2778300 frames need
    // 2714 blocks, which hold 2779136.
    const int64_t blocks = (totalFrames + frames - 1) / frames;
    const uint64_t dataBytes = static_cast<uint64_t>(blocks) * frames * channels * 2;
    // Checked before the output is opened. At 44100 Hz stereo the limit falls at about 6.76 hours.
    if (dataBytes > kMaxWavDataBytes)
    {
        std::fprintf(stderr, "%.1f s of audio would take %.2f GB, past the 4 GB a WAV file can hold; "
                             "choose fewer --max-seconds\n",
                     wantedMs / 1000.0, dataBytes / 1e9);
        player->Release();
        delete sound;
        return 1;
    }
    WavStream wav;
    const int32_t opened = wav.Open(argv[2], rate, channels);
    if (opened != KxSafeFile::kOk)
    {
        std::fprintf(stderr, "%s: %s\n", argv[2],
                     opened == KxSafeFile::kNotRegular ? "exists and is not a regular file: not written"
                                                       : "cannot write");
        player->Release();
        delete sound;
        return 1;
    }
    std::vector<int32_t> block(static_cast<size_t>(frames) * channels);
    bool written = true;
    // The timed span covers synthesis and writing the blocks, but not loading the input or
    // normalizing.
    const auto start = std::chrono::steady_clock::now();
    for (int64_t done = 0; done < blocks && written; ++done)
    {
        output->Render(block.data(), nullptr);
        written = wav.Append(block.data(), block.size());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int64_t seenRefused = 0;
    std::string refused;
    if (HvSynthRefusedMarkerNotice(&seenRefused, &refused))
        std::fprintf(stderr, "%s\n", refused.c_str());
    player->Stop();
    player->Release();
    delete sound;
    // Counts what was appended, including the rounding up to whole blocks: 11116544 bytes at 4 per
    // frame and 44100 Hz are 63.019 s.
    const double audio = static_cast<double>(wav.GetDataBytes() / (2 * channels)) / rate;
    double gain = 1;
    std::string error;
    // A failed block skips Finish, which would otherwise put a cut-short file in place. The error
    // text is then empty, hence the optional colon. A null gain turns normalizing off.
    if (!written || !wav.Finish(options.normalize ? &gain : nullptr, &error))
    {
        std::fprintf(stderr, "cannot write %s%s%s\n", argv[2], error.empty() ? "" : ": ", error.c_str());
        return 1;
    }
    // An empty render may take no measurable time, so the ratio falls back to 0 instead of
    // dividing by it.
    std::printf("rendered %.3f s of audio in %.3f s: %.1f x real time\n", audio, seconds,
                seconds > 0 ? audio / seconds : 0.0);
    // The gain is a linear factor, shown here in decibels: 2 prints as +6.0 dB.
    if (options.normalize)
        std::printf("normalized to -1 dBFS: gain %+.1f dB\n", 20 * std::log10(gain));
    return 0;
}

}  // namespace
