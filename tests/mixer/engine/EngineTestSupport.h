#pragma once
// The engine on an initialised engine-only mixer (the built-in skin: twelve
// tracks of four cells) at 44100 Hz stereo, 120 bpm 4/4 (a bar is 88200
// frames), in offline render: the test drives the observer unit one block
// at a time, as the mixdown's render loop does, and keeps every block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "mixer/cache/AudioCacheEntry.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/engine/BrevlinTrack.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/streams/VosAppLibAudiostream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "tests/mixer/MixerTestSupport.h"

namespace engine_test
{
constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = 1024;
constexpr int32_t kBar = 88200;
constexpr int32_t kOne = 0x1000000;

// Decoded audio as the audio cache holds it: 16-bit PCM in chunks of 16 KB.
struct Sample
{
    std::vector<int16_t> pcm;
    std::vector<BrevlinSampleChunk> chunks;
    int32_t channels = 2;

    Sample(std::vector<int16_t> samples, int32_t channelCount, int32_t chunkBytes = 16384)
        : pcm(std::move(samples)), channels(channelCount)
    {
        const int32_t total = static_cast<int32_t>(pcm.size() * 2);
        for (int32_t at = 0; at < total; at += chunkBytes)
        {
            BrevlinSampleChunk c;
            c.data = pcm.data() + at / 2;
            c.bytes = total - at < chunkBytes ? total - at : chunkBytes;
            chunks.push_back(c);
        }
    }
    int32_t Bytes() const { return static_cast<int32_t>(pcm.size() * 2); }
};

// A constant level on both channels for that many frames.
inline std::unique_ptr<Sample> DcSample(int32_t frames, int16_t level)
{
    return std::make_unique<Sample>(std::vector<int16_t>(static_cast<size_t>(frames) * 2, level), 2);
}

// The 8.24 value a 16-bit level becomes.
inline int32_t Fixed(int16_t level)
{
    return int32_t(level) * 512;
}

// Points a recording's settings (microphone or mixdown) at 16-bit WAV files
// at kRate in a documents folder, under a file name prefix.
template <class RecordValues>
void SetWavRecording(RecordValues& values, int32_t channels, const char* folder, const char* name)
{
    values.format.bitdepth = 16;
    values.format.frequency = kRate;
    values.format.channels = channels;
    std::snprintf(values.format.primaryformat, sizeof values.format.primaryformat, "WAV");
    std::snprintf(values.folderpath, sizeof values.folderpath, "%s", folder);
    std::snprintf(values.name, sizeof values.name, "%s", name);
}

// A WAV file of 16-bit stereo frames.
inline std::vector<uint8_t> WavBytes(const std::vector<int16_t>& interleaved, int32_t rate, int32_t channels)
{
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&out](uint32_t v) { for (int i = 0; i < 2; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    const uint32_t data = static_cast<uint32_t>(interleaved.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(uint32_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint32_t(channels * 2));
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (int16_t s : interleaved) u16(uint16_t(s));
    return out;
}

// Frames of 16-bit samples from a WAV file (the first data chunk).
inline std::vector<int16_t> ReadWav(const std::string& path, int32_t* channels)
{
    std::vector<int16_t> samples;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return samples;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    size_t at = 12;
    *channels = 2;
    while (at + 8 <= bytes.size())
    {
        const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t(bytes[at + 7]) << 24;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) *channels = bytes[at + 10];
        if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            const size_t end = std::min(bytes.size(), at + 8 + size);
            for (size_t i = at + 8; i + 1 < end; i += 2) samples.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

class Engine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
        skin = app->GetMixerState().skin;
        ASSERT_NE(nullptr, skin);
        BrevlinMixerState& s = State();
        s.outputRate = kRate;
        s.outputChannels = 2;
        s.tempo = KxTempo(120, 4, 4);
        s.offlineRender = true;
        s.random.SetSeed(7);
        // Exact levels: the master equaliser stays out unless a test wants it.
        m_equaliser = s.equaliser;
        s.equaliser = nullptr;
    }
    void TearDown() override
    {
        if (server) server->Release();
        server = nullptr;
        // The test's own nodes and samples leave the cells before they go;
        // a node the mixer made for a cell (its content loaded) is let go.
        const auto own = [this](KxBase* node) {
            for (VosFxP* n : m_nodes)
                if (static_cast<KxBase*>(n) == node) return true;
            return false;
        };
        for (int32_t t = 0; t < State().trackCount; ++t)
            for (int32_t c = 0; c < skin->GetCellsPerTrack(); ++c)
                if (mm_cellinfo* cell = Cell(t, c))
                {
                    for (KxBase* node : {cell->vars.player, cell->vars.audioStream})
                        if (node && !own(node)) node->Release();
                    cell->vars.Reset();
                }
        if (app) app->GetMixerState().equaliser = m_equaliser;
        for (VosFxP* node : m_nodes) node->Release();
        for (KxStream* stream : m_streams) stream->Release();
        app.reset();
    }
    BrevlinMixerState& State() { return app->GetMixerState(); }
    mm_cellinfo* Cell(int32_t track, int32_t cell)
    {
        return app->GetCellInfo(skin->GetFirstTrackCellX() + cell, skin->GetFirstTrackCellY() + track);
    }
    void Select(int32_t track, int32_t cell)
    {
        State().commandX = skin->GetFirstTrackCellX() + cell;
        State().commandY = skin->GetFirstTrackCellY() + track;
    }
    void PutSample(int32_t track, int32_t cell, const Sample& sample)
    {
        CellVariableData& v = Cell(track, cell)->vars;
        v.sampleChunks = sample.chunks.data();
        v.sampleChunkCount = static_cast<int32_t>(sample.chunks.size());
        v.sampleBytes = sample.Bytes();
        v.sampleChannels = sample.channels;
    }
    // A stream node of a MIDI file or composer document, playing from its start.
    VosAppLibMidistream* PutMidi(int32_t track, int32_t cell, const std::vector<uint8_t>& bytes)
    {
        m_bytes.push_back(bytes);
        VosFxFormat format{};
        VosAppLibMidistream* node = VosMomOpenMidiStream(world.sound.get(), m_bytes.back().data(),
                                                         static_cast<int32_t>(m_bytes.back().size()), &format);
        if (!node) return nullptr;
        m_nodes.push_back(node);
        node->Play(0, 0, 0);
        Cell(track, cell)->vars.player = node;
        return node;
    }
    // A disk audio stream of a WAV file, playing from its start.
    VosAppLibAudiostream* PutWav(int32_t track, int32_t cell, const std::vector<int16_t>& frames)
    {
        m_bytes.push_back(WavBytes(frames, kRate, 2));
        KxStream* stream = KxCreateMemoryBlockStream(m_bytes.back().data(), static_cast<int32_t>(m_bytes.back().size()));
        if (!stream) return nullptr;
        m_streams.push_back(stream);
        static const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), kRate, 2, kFrames, kFrames * 2,
                                        kFrames * 8};
        VosAudiostreamOpen record{};
        record.size = sizeof record;
        record.outputBitsHint = 16;
        record.outputRate = kRate;
        record.outputChannels = 2;
        record.format = &format;
        record.stream = stream;
        record.context = world.sound.get();
        VosAppLibAudiostream* node = VosAppLibAudiostream::CreateAndOpen(&record);
        if (!node) return nullptr;
        m_nodes.push_back(node);
        node->Seek(0);
        node->Play(0);
        Cell(track, cell)->vars.audioStream = node;
        return node;
    }
    // Every cell of the first tracks in sequence mode unless set otherwise.
    void Open()
    {
        server = BrevlinSvr::Create(&State());
        ASSERT_NE(nullptr, server);
        ASSERT_NE(nullptr, server->GetUnit());
        const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), kRate, 2, kFrames, kFrames * 2,
                                 kFrames * 8};
        server->GetUnit()->SetFormat(&format);
        ASSERT_TRUE(server->HasFormat());
    }
    int32_t Command(int32_t command, intptr_t argument = 0)
    {
        return BrevlinSvr::Command(&State(), command, argument);
    }
    void Start()
    {
        Open();
        ASSERT_EQ(0, Command(BrevlinSvr::kStart));
    }
    // Renders blocks and appends them to out.
    void Render(int32_t blocks)
    {
        std::vector<int32_t> block(kFrames * 2);
        VosFxBlockInfo info{};
        info.size = sizeof info;
        for (int32_t b = 0; b < blocks; ++b)
        {
            server->GetUnit()->Process(block.data(), &info);
            out.insert(out.end(), block.begin(), block.end());
        }
    }
    // Renders until at least that many frames are out.
    void RenderFrames(int64_t frames)
    {
        const int64_t have = static_cast<int64_t>(out.size() / 2);
        if (frames > have) Render(static_cast<int32_t>((frames - have + kFrames - 1) / kFrames));
    }
    int32_t Left(int64_t frame) const { return out[static_cast<size_t>(frame) * 2]; }
    int32_t Right(int64_t frame) const { return out[static_cast<size_t>(frame) * 2 + 1]; }
    // The largest step between neighbouring frames of one channel in [from, to).
    int32_t MaxJump(int64_t from, int64_t to) const
    {
        int32_t jump = 0;
        for (int64_t f = from + 1; f < to; ++f)
            for (int ch = 0; ch < 2; ++ch)
            {
                const int64_t d = int64_t(out[size_t(f) * 2 + ch]) - out[size_t(f - 1) * 2 + ch];
                jump = std::max<int32_t>(jump, static_cast<int32_t>(std::llabs(d)));
            }
        return jump;
    }
    bool Silent(int64_t from, int64_t to) const
    {
        for (int64_t f = from; f < to; ++f)
            if (Left(f) != 0 || Right(f) != 0) return false;
        return true;
    }
    bool Constant(int64_t from, int64_t to, int32_t value) const
    {
        for (int64_t f = from; f < to; ++f)
            if (Left(f) != value || Right(f) != value) return false;
        return true;
    }

    MixerWorld world;
    std::unique_ptr<KxAppBrevlin_Engine> app;
    BrevlinSkin* skin = nullptr;
    BrevlinSvr* server = nullptr;
    std::vector<int32_t> out;

private:
    KxBase* m_equaliser = nullptr;
    std::vector<std::vector<uint8_t>> m_bytes;
    std::vector<VosFxP*> m_nodes;
    std::vector<KxStream*> m_streams;
};

}  // namespace engine_test
