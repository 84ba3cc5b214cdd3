#pragma once
// A playing world for the document adaptor's tests: a relocated home, the
// offline audio device (optionally capturing to a WAV file), the contexts
// as the program makes them (tempo sync, built-in archives with the General
// MIDI bank), and documents loaded into adaptors the way the window loads them.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/KxContext.h"
#include "composer/runtime/KxTempoSync.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "platform/KxWave.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "synth/VosSynthSetUp.h"
#include "tests/common/TempFolder.h"

// A document of one kick drum on every beat at the tempo (Fixed Pattern,
// four quarter notes a bar), in compact JSON; `piece` adds pairs of the
// piece's parameters (",15,32000").
inline std::string KickDocument(int tempo, const std::string& piece = "")
{
    return "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},{\"p\":[10," +
           std::to_string(tempo) + ",11,0" + piece +
           "]},{\"vKick\":[46,0,48,137,51,\"<100 B 60 1 60 1 60 1 60 1>\",65,\"0-100%=100\",69,"
           "\"Fixed Pattern\"]}]}";
}

class AdaptorWorld
{
public:
    explicit AdaptorWorld(const std::string& capture = "")
    {
        m_env.Set("HOME", home.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", home.MakeFolder("Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", home.MakeFolder("config").c_str());
        m_env.Set("GEMVANE_AUDIO", "offline");
        m_env.Set("GEMVANE_AUDIO_CAPTURE", nullptr);
        kxwave::SetCapturePath(capture);
        VosSynthSetUp();
        app = std::make_unique<KxContext>("Gemvane", false);
        sound = std::make_unique<VosContext>();
        sound->Init(app.get());
        tempoSync = std::make_unique<KxTempoSync>(app.get());
        mountBuiltInArchives(app.get());
    }
    ~AdaptorWorld()
    {
        // Adaptors go before the contexts; the capture is complete after.
        adaptors.clear();
        tempoSync.reset();
        sound.reset();
        app.reset();
        kxwave::SetCapturePath("");
    }

    // The document's bytes loaded and bound as the window does; null when they do not load.
    Gemvane_FileAdaptor* Load(const std::string& bytes)
    {
        VosAppLibGenericStreamAom* player = VosMomMidifileMetaVrd::LoadGemvaneDocument(
            sound.get(), reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        if (player == nullptr) return nullptr;
        Gemvane_FileAdaptor* adaptor = Gemvane_FileAdaptor::Create(app.get());
        if (!Gemvane_FileAdaptor::Bind(adaptor, player))
        {
            player->Release();
            delete adaptor;
            return nullptr;
        }
        adaptors.emplace_back(adaptor);
        return adaptor;
    }

    // Waits until the adaptor's player has handed `seconds` of audio to the device.
    static bool RenderFor(Gemvane_FileAdaptor* adaptor, double seconds)
    {
        const int64_t blocks = static_cast<int64_t>(std::ceil(seconds * 44100.0 / 1024.0));
        const int64_t first = adaptor->GetPlayer()->GetFilledBlocks();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (adaptor->GetPlayer()->GetFilledBlocks() - first < blocks)
        {
            if (std::chrono::steady_clock::now() > deadline) return false;
            adaptor->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TempFolder home;
    std::unique_ptr<KxContext> app;
    std::unique_ptr<VosContext> sound;
    std::unique_ptr<KxTempoSync> tempoSync;
    std::vector<std::unique_ptr<Gemvane_FileAdaptor>> adaptors;

private:
    ScopedEnv m_env;
};

// The left channel of a 16-bit PCM WAV file as samples of -1..1; empty when
// the file is no such file.
inline std::vector<double> ReadWavLeft(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> left;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return left;
    int channels = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        if (id == "fmt " && at + 8 + 4 <= bytes.size())
        {
            uint16_t c = 0;
            std::memcpy(&c, bytes.data() + at + 10, 2);
            channels = c;
        }
        else if (id == "data" && channels > 0)
        {
            const size_t end = std::min(bytes.size(), at + 8 + size);
            for (size_t i = at + 8; i + 2 * channels <= end; i += 2 * channels)
            {
                int16_t s = 0;
                std::memcpy(&s, bytes.data() + i, 2);
                left.push_back(s / 32768.0);
            }
            return left;
        }
        at += 8 + size + (size & 1);
    }
    return left;
}

// Onsets in milliseconds: a 10 ms window whose peak is above `floor` and
// above 1.6 times the peaks of the three windows before it, at least 100 ms
// after the previous onset.
inline std::vector<double> Onsets(const std::vector<double>& samples, double floor)
{
    const size_t window = 441;
    std::vector<double> peaks;
    for (size_t i = 0; i < samples.size(); i += window)
    {
        double peak = 0;
        for (size_t j = i; j < std::min(samples.size(), i + window); ++j) peak = std::max(peak, std::fabs(samples[j]));
        peaks.push_back(peak);
    }
    std::vector<double> onsets;
    for (size_t i = 1; i < peaks.size(); ++i)
    {
        double before = 0;
        for (size_t j = i >= 3 ? i - 3 : 0; j < i; ++j) before = std::max(before, peaks[j]);
        const double ms = static_cast<double>(i) * 10.0;
        if (peaks[i] > floor && peaks[i] > 1.6 * before && (onsets.empty() || ms - onsets.back() >= 100.0))
            onsets.push_back(ms);
    }
    return onsets;
}
