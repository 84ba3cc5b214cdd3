// The whole MIDI path as a program plays it: a file opened by the MIDI file
// player, its events rendered by the soft-synth module the factory makes over
// the built-in General MIDI bank, the blocks handed to the output server and
// played by the offline audio device, which captures them to a WAV file. The
// checks are on what a listener hears: each note at its pitch and time, the
// tempo map honoured, silence after the end, and composer documents inside
// their container sounding like the bare document.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxRandom.h"
#include "base/KxStream.h"
#include "composer/core/ZnRandom.h"
#include "composer/document/Gemvane_File.h"
#include "composer/script/GemvaneTriggerEngine.h"
#include "platform/KxWave.h"
#include "sound/VosResult.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/modules/VosMomVrd.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomSession.h"
#include "tests/common/TempFolder.h"
#include "tests/synth/engine/MidiFileBuilder.h"
#include "tests/synth/engine/SoftSynthFixture.h"

namespace midi_path_end_to_end_test
{

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = 1024;

// ---------------------------------------------------------------------------
// Files

std::string Tempo(uint32_t microsecondsPerQuarter)
{
    return std::string{char(0xFF), 0x51, 0x03, char(microsecondsPerQuarter >> 16), char(microsecondsPerQuarter >> 8),
                       char(microsecondsPerQuarter)};
}

struct ExpectedNote
{
    int32_t key;
    uint32_t tick;
    double onsetMs;  // from the tempo map
};

// Four quarter-length-apart notes on the piano, 120 bpm, then 60 bpm from tick 1920:
// if the tempo change were lost the last two would come at 2500 and 3500 ms.
const std::vector<ExpectedNote>& TempoNotes()
{
    static const std::vector<ExpectedNote> notes = {
        {60, 480, 500.0}, {69, 1440, 1500.0}, {72, 2400, 3000.0}, {67, 3360, 5000.0}};
    return notes;
}
constexpr double kTempoFileEndMs = 5500.0;  // the last note-off, at tick 3600

std::string TempoFile()
{
    std::vector<TimedBytes> events = {{0, Tempo(500000)}, {0, std::string{char(0xC0), 0}},
                                      {0, std::string{char(0xB0), 7, 127}}};
    for (const ExpectedNote& n : TempoNotes())
    {
        if (n.tick > 1920 && events.size() == 3 + 2 * 2)
            events.push_back({1920, Tempo(1000000)});
        events.push_back({n.tick, std::string{char(0x90), char(n.key), 100}});
        events.push_back({n.tick + 240, std::string{char(0x80), char(n.key), 0}});
    }
    return Format0Midi(events);
}

double KeyHz(int32_t key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// ---------------------------------------------------------------------------
// Measures on the captured sound (mono, full scale 1.0)

std::vector<double> ReadWavMono(const std::string& path, int32_t* rate)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> mono;
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    int16_t channels = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        const std::string id = bytes.substr(at, 4);
        const size_t size = u32(at + 4);
        if (id == "fmt " && at + 16 <= bytes.size())
        {
            std::memcpy(&channels, bytes.data() + at + 10, 2);
            *rate = static_cast<int32_t>(u32(at + 12));
        }
        if (id == "data" && channels > 0)
        {
            const size_t frames = std::min(size, bytes.size() - at - 8) / 2 / static_cast<size_t>(channels);
            for (size_t f = 0; f < frames; ++f)
            {
                double sum = 0;
                for (int16_t c = 0; c < channels; ++c)
                {
                    int16_t s = 0;
                    std::memcpy(&s, bytes.data() + at + 8 + 2 * (f * channels + c), 2);
                    sum += s / 32768.0;
                }
                mono.push_back(sum / channels);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return mono;
}

double PeakOf(const std::vector<double>& x, size_t begin, size_t end)
{
    double p = 0;
    for (size_t i = begin; i < end && i < x.size(); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

// First sample in [begin, end) reaching 5 % of that stretch's peak.
double OnsetMs(const std::vector<double>& x, size_t begin, size_t end)
{
    const double threshold = 0.05 * PeakOf(x, begin, end);
    for (size_t i = begin; i < end && i < x.size(); ++i)
        if (std::fabs(x[i]) >= threshold && threshold > 0)
            return 1000.0 * static_cast<double>(i) / kRate;
    return -1.0;
}

// The strongest frequency between 0.7 and 1.4 times `nominal` (a fifth either
// side, so a wrong note or octave shows), from a Hann-windowed DFT evaluated
// every cent and refined by a parabola through the best three.
double StrongestHz(const std::vector<double>& x, size_t begin, size_t length, double nominal)
{
    std::vector<double> w(length);
    for (size_t i = 0; i < length; ++i)
        w[i] = x[begin + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / (length - 1)));
    auto magnitude = [&](double hz) {
        double re = 0, im = 0;
        const double step = 2.0 * M_PI * hz / kRate;
        for (size_t i = 0; i < length; ++i)
        {
            re += w[i] * std::cos(step * i);
            im -= w[i] * std::sin(step * i);
        }
        return std::hypot(re, im);
    };
    const int32_t lo = -617, hi = 583;  // cents
    std::vector<double> m(static_cast<size_t>(hi - lo + 1));
    size_t best = 0;
    for (int32_t c = lo; c <= hi; ++c)
    {
        m[c - lo] = magnitude(nominal * std::pow(2.0, c / 1200.0));
        if (m[c - lo] > m[best])
            best = static_cast<size_t>(c - lo);
    }
    double cents = static_cast<double>(best) + lo;
    if (best > 0 && best + 1 < m.size())
    {
        const double a = m[best - 1], b = m[best], c = m[best + 1];
        const double d = a - 2 * b + c;
        if (d != 0)
            cents += 0.5 * (a - c) / d;
    }
    return nominal * std::pow(2.0, cents / 1200.0);
}

// ---------------------------------------------------------------------------
// A program's playing set-up: the contexts, the output server on the offline
// device capturing to a WAV file, and one output buffer whose fill renders
// the player's module block by block on the render thread.

class OfflinePlayback
{
public:
    explicit OfflinePlayback(const std::string& capture)
    {
        m_env.Set("GEMVANE_AUDIO", "offline");
        kxwave::SetCapturePath(capture);
        GemvaneInstallTriggerEngines();
    }
    ~OfflinePlayback()
    {
        StopOutput();
        if (m_player)
            m_player->Release();
        kxwave::SetCapturePath("");
    }

    VosContext* Sound() { return m_world.sound; }
    KxContext* App() { return m_world.app; }
    VosMomMidifilePlayer* Player() { return m_player; }

    bool Open(const std::string& bytes, int32_t engineFlags = 0)
    {
        m_bytes = bytes;
        m_player = m_world.OpenMidiPlayer(m_bytes, engineFlags, 64);
        return m_player != nullptr;
    }

    // Plays `seconds` of audio through the device, then stops the output
    // (the capture file is complete once the session is gone).
    void PlayThroughDevice(double seconds)
    {
        ASSERT_NE(nullptr, m_player);
        m_module = m_player->GetOutput();
        m_staging.assign(static_cast<size_t>(kFrames) * 2, 0);
        m_stagingLeft = 0;
        ASSERT_EQ(0, m_player->Play());
        m_session = m_world.sound->CreateAudioOutputSession();
        ASSERT_NE(nullptr, m_session);
        AomBufferDesc d;
        d.bitsPerSample = 32;
        d.sampleRate = kRate;
        d.channels = 2;
        d.fill = &OfflinePlayback::Fill;
        d.context = this;
        const intptr_t made = AomClientCreateBuffer(m_session, &d);
        ASSERT_FALSE(VosFailed(made));
        m_buffer = reinterpret_cast<AOMAudioBuffer*>(made);
        // The device plays a few blocks behind the fills: fill half a second more.
        const int64_t wanted = static_cast<int64_t>((seconds + 0.5) * kRate);
        ASSERT_EQ(0, AomClientStartBuffer(m_session, m_buffer, nullptr));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_framesFilled.load() < wanted && std::chrono::steady_clock::now() < deadline)
        {
            m_player->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GE(m_framesFilled.load(), wanted);
        StopOutput();
        m_player->Poll();
    }

private:
    void StopOutput()
    {
        if (m_buffer)
        {
            AomClientStopBuffer(m_session, m_buffer);
            AomClientDestroyBuffer(m_session, m_buffer);
            m_buffer = nullptr;
        }
        if (m_session)
        {
            m_session->Release();
            m_session = nullptr;
        }
    }

    // Render thread, sound lock held: whole module blocks, cut to the request.
    static int32_t Fill(AomCBuffer*, AomFillRequest* request)
    {
        auto* self = static_cast<OfflinePlayback*>(request->context);
        auto* out = static_cast<int32_t*>(request->data);
        int32_t samples = request->byteCount / 4;
        while (samples > 0)
        {
            if (self->m_stagingLeft == 0)
            {
                self->m_module->Render(self->m_staging.data(), nullptr);
                self->m_stagingLeft = static_cast<int32_t>(self->m_staging.size());
            }
            const int32_t n = std::min(samples, self->m_stagingLeft);
            std::memcpy(out, self->m_staging.data() + (self->m_staging.size() - self->m_stagingLeft),
                        static_cast<size_t>(n) * 4);
            out += n;
            samples -= n;
            self->m_stagingLeft -= n;
        }
        self->m_framesFilled += request->byteCount / 8;
        return 0;
    }

    ScopedEnv m_env;
    SoftSynthWorld m_world;
    std::string m_bytes;
    VosMomMidifilePlayer* m_player = nullptr;
    VosMom* m_module = nullptr;
    AomSession* m_session = nullptr;
    AOMAudioBuffer* m_buffer = nullptr;
    std::vector<int32_t> m_staging;
    int32_t m_stagingLeft = 0;
    std::atomic<int64_t> m_framesFilled{0};
};

// The same set-up rendering the player's module directly, as the play tool does.
std::vector<double> RenderDirect(OfflinePlayback& playback, double seconds)
{
    std::vector<double> mono;
    VosMomMidifilePlayer* player = playback.Player();
    if (!player || player->Play() != 0)
        return mono;
    std::vector<int32_t> block(static_cast<size_t>(kFrames) * 2);
    for (int64_t done = 0; done < static_cast<int64_t>(seconds * kRate); done += kFrames)
    {
        player->GetOutput()->Render(block.data(), nullptr);
        for (int32_t i = 0; i < kFrames; ++i)
            mono.push_back((block[2 * i] + static_cast<double>(block[2 * i + 1])) / 2 / 16777216.0);
    }
    return mono;
}

}  // namespace

// ---------------------------------------------------------------------------

// The reader's tempo arithmetic (whole microseconds a tick, milliseconds a
// tick x 1024) runs early by at most 0.25 % + 1 ms.
double EarliestMs(double exactMs)
{
    return exactMs * (1.0 - 0.0025) - 1.0;
}

TEST(MidiPathEndToEnd, NotesSoundAtTheirPitchAndTempoThenSilenceFollows)
{
    TempFolder folder;
    const std::string wav = folder / "smf.wav";
    {
        OfflinePlayback playback(wav);
        ASSERT_TRUE(playback.Open(TempoFile()));
        EXPECT_GE(playback.Player()->GetLength(), EarliestMs(kTempoFileEndMs));
        EXPECT_LE(playback.Player()->GetLength(), kTempoFileEndMs);
        playback.PlayThroughDevice(9.0);
    }
    int32_t rate = 0;
    const std::vector<double> sound = ReadWavMono(wav, &rate);
    ASSERT_EQ(kRate, rate);
    ASSERT_GE(sound.size(), static_cast<size_t>(9.0 * kRate));

    // Nothing before the first note.
    EXPECT_LT(PeakOf(sound, 0, static_cast<size_t>(0.45 * kRate)), 1e-4);
    for (const ExpectedNote& n : TempoNotes())
    {
        const auto from = static_cast<size_t>((n.onsetMs - 50) * kRate / 1000);
        const auto to = static_cast<size_t>((n.onsetMs + 250) * kRate / 1000);
        ASSERT_GT(PeakOf(sound, from, to), 0.01) << "key " << n.key << " is silent";
        // Events start at the engine's 10 ms ticks, so a note may lag by one.
        const double onset = OnsetMs(sound, from, to);
        EXPECT_GE(onset, EarliestMs(n.onsetMs)) << "key " << n.key;
        EXPECT_LE(onset, n.onsetMs + 15.0) << "key " << n.key;
        const double hz = StrongestHz(sound, static_cast<size_t>((n.onsetMs + 40) * kRate / 1000), 8192, KeyHz(n.key));
        EXPECT_NEAR(0.0, 1200.0 * std::log2(hz / KeyHz(n.key)), 10.0)
            << "key " << n.key << ": " << hz << " Hz against " << KeyHz(n.key);
    }
    // The releases have died away two seconds after the last note-off.
    EXPECT_LT(PeakOf(sound, static_cast<size_t>((kTempoFileEndMs + 2000) * kRate / 1000), sound.size()), 1e-4);
}

TEST(MidiPathEndToEnd, TheEndOfTheFileIsReportedAndLoopingRestarts)
{
    TempFolder folder;
    {
        // Played out through the device: the end reported on the render
        // thread is handled here, paused at the length.
        OfflinePlayback playback(folder / "end.wav");
        ASSERT_TRUE(playback.Open(TempoFile()));
        playback.PlayThroughDevice(7.0);
        EXPECT_EQ(VOSMOM_PLAY_PAUSED, playback.Player()->GetPlayState());
        EXPECT_EQ(playback.Player()->GetLength(), playback.Player()->GetPosition());
    }
    {
        // Looping, polled once a block as a stream node does: the first note
        // comes again 500 ms after the block in which the end was reported.
        OfflinePlayback playback(folder / "unused.wav");
        ASSERT_TRUE(playback.Open(TempoFile()));
        VosMomMidifilePlayer* player = playback.Player();
        const VosMomPlayOptions loop{12, 1, 0};
        ASSERT_EQ(0, player->PlayWithOptions(&loop));
        std::vector<double> sound;
        std::vector<int32_t> block(static_cast<size_t>(kFrames) * 2);
        int64_t restartFrame = -1;
        int32_t last = 0;
        for (int64_t done = 0; done < static_cast<int64_t>(9.0 * kRate); done += kFrames)
        {
            player->Poll();
            const int32_t position = player->GetPosition();
            if (restartFrame < 0 && position < last)
                restartFrame = done;
            last = position;
            player->GetOutput()->Render(block.data(), nullptr);
            for (int32_t i = 0; i < kFrames; ++i)
                sound.push_back((block[2 * i] + static_cast<double>(block[2 * i + 1])) / 2 / 16777216.0);
        }
        EXPECT_EQ(VOSMOM_PLAY_PLAYING, player->GetPlayState());
        ASSERT_GT(restartFrame, 0) << "the loop never restarted";
        const double restartMs = 1000.0 * static_cast<double>(restartFrame) / kRate;
        EXPECT_GE(restartMs, EarliestMs(kTempoFileEndMs));
        EXPECT_LE(restartMs, kTempoFileEndMs + 2.0 * 1000.0 * kFrames / kRate);
        const double again = restartMs + TempoNotes()[0].onsetMs;
        const auto from = static_cast<size_t>((again - 50) * kRate / 1000);
        const auto to = static_cast<size_t>((again + 250) * kRate / 1000);
        const double onset = OnsetMs(sound, from, to);
        EXPECT_GE(onset, again - 1.0);
        EXPECT_LE(onset, again + 15.0);
        const double hz = StrongestHz(sound, static_cast<size_t>((again + 40) * kRate / 1000), 8192, KeyHz(60));
        EXPECT_NEAR(0.0, 1200.0 * std::log2(hz / KeyHz(60)), 10.0);
    }
}

TEST(MidiPathEndToEnd, DeviceOutputEqualsTheModulesOwnBlocks)
{
    // The output server at the module's own rate and format hands the blocks
    // on unchanged (16-bit capture aside): no dropped or repeated block. Compared
    // up to the file's end: the pause there sends its all-notes-off whenever the
    // controlling thread polls, which the render thread does not wait for.
    TempFolder folder;
    const std::string wav = folder / "smf.wav";
    std::vector<double> direct;
    {
        OfflinePlayback playback(folder / "unused.wav");
        ASSERT_TRUE(playback.Open(TempoFile()));
        direct = RenderDirect(playback, 6.0);
    }
    int32_t rate = 0;
    {
        OfflinePlayback playback(wav);
        ASSERT_TRUE(playback.Open(TempoFile()));
        playback.PlayThroughDevice(6.0);
    }
    const std::vector<double> captured = ReadWavMono(wav, &rate);
    ASSERT_GE(captured.size(), static_cast<size_t>(6.0 * kRate));
    double worst = 0;
    for (size_t i = 0; i < static_cast<size_t>(EarliestMs(kTempoFileEndMs) * kRate / 1000); ++i)
        worst = std::max(worst, std::fabs(captured[i] - direct[i]));
    EXPECT_LT(worst, 3.0 / 32768.0);
}

namespace {

// A built-in example document, its bytes.
std::string ExampleDocument(KxContext* app, const char* path)
{
    int32_t size = 0;
    unsigned char* data = app->GetFileSystem()->ReadFile(path, &size, false);
    std::string bytes;
    if (data)
        bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    KxFree(data);
    return bytes;
}

uint32_t g_seedCount = 0;
uint32_t CountedSelfSeed(const void*)
{
    return 12345u + 2654435761u * ++g_seedCount;
}

// Every random source started again from one seed, so two renders of one
// document compose the same music.
void SeedEverything()
{
    g_seedCount = 0;
    KxRandomSetSelfSeedHook(CountedSelfSeed);
    ZnEngineRandom().SetSeed(12345u);
    ZnValueChoiceSeed(12345u);
}

enum class Wrap
{
    Bare,        // the document's own bytes
    ShareText,   // a synth share text ("SYL2" zipped, Base64)
    Container,   // a bare "SYL2" container
    OldMagic,    // the same container read as the older "VRD2"
};

std::string Wrapped(KxContext* app, const std::string& document, Wrap wrap)
{
    if (wrap == Wrap::Bare)
        return document;
    std::string text = document;
    text.push_back('\0');
    Gemvane_File file(app, text.c_str(), static_cast<int32_t>(document.size()));
    if (file.GetLoadResult() != 0)
        return std::string();
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    KxString error;
    const bool ok = VosMomVrdWrapDocument(app, stream, &file, &error);
    int32_t size = 0;
    char* bytes = stream->CopyContents(&size);
    stream->Release();
    std::string shareText = ok && bytes ? std::string(bytes, static_cast<size_t>(size)) : std::string();
    KxFree(bytes);
    if (wrap == Wrap::ShareText || shareText.empty())
        return shareText;
    // The bare container: the members read back and written in mode 1.
    VosMomVrdMembers members;
    if (VosMomVrdRead(&members, reinterpret_cast<const uint8_t*>(shareText.data()),
                      static_cast<int32_t>(shareText.size()), app) != 0)
        return std::string();
    KxStream_ReadWrite_Memory* raw = KxCreateMemoryStream(0);
    VosMomVrdWrite(raw, members, &error, 1, app);
    char* rawBytes = raw->CopyContents(&size);
    raw->Release();
    std::string container = rawBytes ? std::string(rawBytes, static_cast<size_t>(size)) : std::string();
    KxFree(rawBytes);
    if (wrap == Wrap::OldMagic && container.size() >= 4)
        container.replace(0, 4, "VRD2");
    return container;
}

}  // namespace

TEST(MidiPathEndToEnd, ComposerDocumentInsideItsContainerPlaysLikeTheBareDocument)
{
    const char* kDocument = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";
    TempFolder folder;
    constexpr double kSeconds = 12.0;

    // The reference: the bare document through the same path.
    std::vector<double> reference;
    {
        OfflinePlayback playback(folder / "bare.wav");
        const std::string document = ExampleDocument(playback.App(), kDocument);
        ASSERT_FALSE(document.empty());
        SeedEverything();
        ASSERT_TRUE(playback.Open(document));
        playback.PlayThroughDevice(kSeconds);
        int32_t rate = 0;
        reference = ReadWavMono(folder / "bare.wav", &rate);
    }
    ASSERT_GE(reference.size(), static_cast<size_t>(kSeconds * kRate));
    ASSERT_GT(PeakOf(reference, 0, reference.size()), 0.01) << "the document itself is silent";

    const struct
    {
        Wrap wrap;
        const char* name;
    } cases[] = {{Wrap::ShareText, "share text"}, {Wrap::Container, "SYL2"}, {Wrap::OldMagic, "VRD2"}};
    for (const auto& c : cases)
    {
        const std::string wav = folder / (std::string(c.name) + ".wav");
        {
            OfflinePlayback playback(wav);
            const std::string bytes = Wrapped(playback.App(), ExampleDocument(playback.App(), kDocument), c.wrap);
            ASSERT_FALSE(bytes.empty()) << c.name;
            SeedEverything();
            ASSERT_TRUE(playback.Open(bytes)) << c.name;
            // It opened through the container handler, whose composer handler renders.
            EXPECT_NE(0, playback.Player()->GetOutput()->GetInfo(VOSMOM_KEY_RENDERER)) << c.name;
            playback.PlayThroughDevice(kSeconds);
        }
        int32_t rate = 0;
        const std::vector<double> sound = ReadWavMono(wav, &rate);
        ASSERT_GE(sound.size(), static_cast<size_t>(kSeconds * kRate)) << c.name;
        double worst = 0;
        for (size_t i = 0; i < static_cast<size_t>(kSeconds * kRate); ++i)
            worst = std::max(worst, std::fabs(sound[i] - reference[i]));
        EXPECT_LT(worst, 3.0 / 32768.0) << c.name << " plays differently from the bare document";
    }
    KxRandomSetSelfSeedHook(nullptr);
}

}  // namespace midi_path_end_to_end_test
