// The audio converter: formats, the channel limit, the regrouping into the
// writer's blocks, the three entry points and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/VosContext.h"
#include "sound/convert/VosConvertAudio.h"

namespace {

// Appends the low 16 bits of v, low byte first as RIFF stores numbers; higher bits are dropped, so
// 0x12345 goes in as 45 23.
void Put16(std::string& s, uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A 16-bit PCM WAV whose sample f, channel c is f x 2 + c (wrapped to 16 bits).
std::string Wav(int32_t channels, int32_t rate, int32_t frames)
{
    // The samples are built first because both size fields of the header depend on their byte
    // count.
    std::string data;
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            Put16(data, static_cast<uint16_t>(f * 2 + c));
    std::string w = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk header make 36, then the samples.
    Put32(w, static_cast<uint32_t>(36 + data.size()));
    w += "WAVEfmt ";
    Put32(w, 16);
    Put16(w, 1);
    Put16(w, static_cast<uint32_t>(channels));
    Put32(w, static_cast<uint32_t>(rate));
    Put32(w, static_cast<uint32_t>(rate * channels * 2));
    Put16(w, static_cast<uint32_t>(channels * 2));
    Put16(w, 16);
    w += "data";
    Put32(w, static_cast<uint32_t>(data.size()));
    return w + data;
}

// The WAV with one 16-bit field of its format chunk replaced (22 channels, 34 bits).
std::string WavWithField(size_t offset, uint16_t value)
{
    std::string w = Wav(2, 44100, 10);
    w[offset] = static_cast<char>(value & 0xFF);
    w[offset + 1] = static_cast<char>(value >> 8);
    return w;
}

// An output stream that remembers the size of every write.
class CountingStream : public KxStream
{
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override
    {
        writes.push_back(count);
        bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        return count;
    }
    // The position is the total written. As Seek moves nothing, a later header patch is appended
    // and shows up as extra entries in writes.
    int32_t Tell() override { return static_cast<int32_t>(bytes.size()); }
    int32_t Seek(int32_t, int32_t) override { return 0; }  // the header rewrite lands at the end; not looked at
    int32_t GetStatus() override { return 0; }

    std::vector<int32_t> writes;
    std::string bytes;
};

// Everything one conversion needs. request points at config and config at sound, all inside this
// object, so it must not be copied: the copy would point into the original and release the stream
// a second time.
struct Conversion
{
    explicit Conversion(const std::string& file, const char* name = "raw", int32_t bits = 32, int32_t channels = 2,
                        int32_t limit = 1)
        : source(file)
    {
        sound.Init(&app);
        config.size = sizeof config;
        config.formatName = name;
        // Only the sample width and channel count are asked for. The zeros leave the rest to the
        // converter, and the tests expect the source's sample rate to be filled in.
        config.output = {bits, 0, channels, 0};
        config.context = &sound;
        stream = KxCreateMemoryBlockStream(source.data(), static_cast<int32_t>(source.size()));
        request.source = stream;
        request.writerConfig = &config;
        request.channelLimit = limit;
    }
    // Releases the stream made in the constructor, even if a test has since put another one in
    // request.source.
    ~Conversion() { stream->Release(); }

    KxContext app{"Gemvane", false};
    VosContext sound;
    std::string source;
    KxStream* stream;
    VosEncodeConfig config{};
    VosConvertRequest request;
};

struct FormatCase
{
    const char* name;
    int32_t channels, frames;    // of the 44100 Hz 16-bit source
    const char* writer;
    int32_t bits, askChannels, limit;
    int32_t outChannels;         // left in the configuration
    std::vector<int32_t> writes; // frames in each block handed to the writer
    int32_t header;              // bytes of file header written first
};

TEST(Convert, FormatsChannelsAndBlocks)
{
    const FormatCase cases[] = {
        {"stereo to raw 32", 2, 2500, "raw", 32, 2, 1, 2, {1024, 1024, 452}, 0},
        {"mono, limit 1: mono", 1, 2500, "raw", 32, 2, 1, 1, {1024, 1024, 452}, 0},
        {"mono, limit 0: stereo", 1, 2500, "raw", 32, 2, 0, 2, {1024, 1024, 452}, 0},
        {"stereo to mono whatever the flag", 2, 2500, "raw", 16, 1, 0, 1, {1024, 1024, 452}, 0},
        {"AU keeps 1000-frame blocks", 2, 2500, "au", 16, 2, 1, 2, {1000, 1000, 500}, 24},
        {"WAV takes 1024", 2, 2048, "wav", 16, 2, 1, 2, {1024, 1024}, 44},
        {"8-bit raw", 2, 1500, "raw", 8, 2, 1, 2, {1024, 476}, 0},
        {"one frame", 2, 1, "raw", 16, 2, 1, 2, {1}, 0},
        {"exactly one block", 2, 1024, "raw", 16, 2, 1, 2, {1024}, 0},
    };
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Conversion k(Wav(c.channels, 44100, c.frames), c.writer, c.bits, c.askChannels, c.limit);
        auto owned = std::make_unique<CountingStream>();
        auto* out = owned.get();
        // The record is read after this call, so the converter must not release the output stream
        // it is given.
        ASSERT_EQ(0, VosConvertAudio(&k.request, out));
        EXPECT_EQ(44100, k.config.output.sampleRate);
        EXPECT_EQ(c.outChannels, k.config.output.channels);
        EXPECT_EQ(16, k.config.input.bitsPerSample);
        EXPECT_EQ(c.channels, k.config.input.channels);
        // Bytes per output frame, from the channels produced and not those asked for: "mono, limit
        // 1" asks for 2 but gets 1 x 32 / 8 = 4, so its first write is 1024 x 4 = 4096 bytes.
        const int32_t q = c.outChannels * c.bits / 8;
        // The writer's header first, then one write per block it was handed
        // (a WAV writer patches its sizes afterwards).
        size_t at = 0;
        if (c.header)
            EXPECT_EQ(c.header, out->writes.at(at++));
        // At least this many, since header patches may follow; a shorter record stops the test
        // before the loop can read past its end.
        ASSERT_GE(out->writes.size(), at + c.writes.size());
        for (size_t i = 0; i < c.writes.size(); ++i)
            EXPECT_EQ(c.writes[i] * q, out->writes[at + i]) << "write " << i;
        // The expected count is all output bytes, header included, over the frame size: the AU row
        // gives (2500 x 4 + 24) / 4 = 2506, not 2500.
        EXPECT_EQ((c.frames * q + c.header) / q, k.request.framesConverted);
    }
}

TEST(Convert, RawSamplesKeepTheirValues)
{
    Conversion k(Wav(2, 44100, 2500));
    int32_t bytes = -1;
    VosSampleBuffer buffer{nullptr, 0};
    VosConvertAudioToBuffer(&k.request, &bytes, &buffer);
    ASSERT_NE(nullptr, buffer.data);
    EXPECT_EQ(2500 * 8, bytes);
    // The allocation is 9 bytes larger than the samples, and the first byte after them is zero;
    // the usable length is in bytes, not in buffer.size.
    EXPECT_EQ(2500 * 8 + 9, buffer.size);
    EXPECT_EQ(0, static_cast<uint8_t*>(buffer.data)[bytes]);
    EXPECT_EQ(2500, k.request.framesConverted);
    const auto* s = static_cast<const int32_t*>(buffer.data);
    // Frame 1777 lies in the second 1024-frame block, so this also checks that the blocks join
    // without a gap. Its second channel holds 3555, giving 3555 x 512 = 1820160.
    EXPECT_EQ((1777 * 2 + 1) * 512, s[1777 * 2 + 1]);  // 16-bit to 8.24
    k.sound.FreeSampleBuffer(&buffer);
}

TEST(Convert, StreamFormEndsAtItsLength)
{
    Conversion k(Wav(1, 22050, 300), "wav", 16, 1);
    KxStream* out = VosConvertAudioToStream(&k.request);
    ASSERT_NE(nullptr, out);
    // 300 mono frames of 2 bytes follow the 44-byte header. The position must be at the end even
    // though the WAV writer patches its sizes afterwards.
    EXPECT_EQ(44 + 600, out->Tell());
    EXPECT_EQ(22050, k.config.output.sampleRate);
    out->Release();
}

// inputFormatFilled tells how far a refused conversion got: an unknown writer is refused with the
// source's format already stored in the configuration, the other rows with it still zero.
struct RefusalCase
{
    const char* name;
    std::string file;
    const char* writer;
    bool inputFormatFilled;  // the configuration already holds the decoded format
};

TEST(Convert, RefusalsLeaveNothingBehind)
{
    std::string mp3 = "\xFF\xFB\x90\x64";
    mp3 += std::string(400, '\0');
    const RefusalCase cases[] = {
        {"MPEG audio", mp3, "raw", false},
        {"ID3-tagged MPEG", "ID3\x03" + std::string(200, '\0'), "raw", false},
        {"text", "Just some words, not a sound file at all, in plain text.", "raw", false},
        {"empty stream", "", "raw", false},
        {"truncated WAV header", Wav(2, 44100, 10).substr(0, 30), "raw", false},
        {"no such writer", Wav(2, 44100, 10), "mp3", true},
        {"WAV of 0 channels", WavWithField(22, 0), "raw", false},
        {"WAV of 4 bits per sample", WavWithField(34, 4), "raw", false},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            Conversion k(c.file, c.writer);
            // An arbitrary mark, so that a failure path that stores any count, even 0, is noticed.
            k.request.framesConverted = 77;
            auto owned = std::make_unique<CountingStream>();
            auto* out = owned.get();
            EXPECT_EQ(-999, VosConvertAudio(&k.request, out));
            EXPECT_EQ(77, k.request.framesConverted);  // untouched on failure
            EXPECT_EQ(c.inputFormatFilled ? 16 : 0, k.config.input.bitsPerSample);
            EXPECT_TRUE(out->bytes.empty());
            }
        {
            // Each entry point gets a fresh set-up, because a refused conversion can leave the
            // input format filled in.
            Conversion k(c.file, c.writer);
            EXPECT_EQ(nullptr, VosConvertAudioToStream(&k.request));
        }
        {
            Conversion k(c.file, c.writer);
            int32_t bytes = -1;
            // Starts as a bogus non-null pointer, so a null afterwards proves that the function
            // cleared it. The old value must be overwritten, never freed or read.
            VosSampleBuffer buffer{reinterpret_cast<void*>(1), 5};
            VosConvertAudioToBuffer(&k.request, &bytes, &buffer);
            EXPECT_EQ(nullptr, buffer.data);
            EXPECT_EQ(0, bytes);
        }
    }
    VosConvertRequest none;
    EXPECT_EQ(-999, VosConvertAudio(&none, nullptr));
    EXPECT_EQ(-999, VosConvertAudio(nullptr, nullptr));
}

TEST(Convert, EmptyDataChunk)
{
    // A valid header with no samples is a success, unlike the refusals: the result is 0 and the
    // raw writer puts out nothing.
    Conversion k(Wav(2, 44100, 0));
    auto owned = std::make_unique<CountingStream>();
    auto* out = owned.get();
    EXPECT_EQ(0, VosConvertAudio(&k.request, out));
    EXPECT_EQ(0, k.request.framesConverted);
    EXPECT_TRUE(out->writes.empty());

    Conversion s(Wav(2, 44100, 0));
    KxStream* stream = VosConvertAudioToStream(&s.request);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(0, stream->Tell());
    stream->Release();

    Conversion b(Wav(2, 44100, 0));
    int32_t bytes = -1;
    VosSampleBuffer buffer{reinterpret_cast<void*>(1), 5};
    VosConvertAudioToBuffer(&b.request, &bytes, &buffer);
    // The buffer form reports no samples the same way as a refusal, with null data and 0 bytes, so
    // a caller can't tell the two apart from these values.
    EXPECT_EQ(nullptr, buffer.data);
    EXPECT_EQ(0, buffer.size);
    EXPECT_EQ(0, bytes);
}

TEST(Convert, SecondConversionStartsFromTheFilledConfiguration)
{
    // The first run changes the 2 channels asked for to 1 and fills in the rate 22050. Both stay
    // in the configuration, and the second run takes them as its own request.
    Conversion k(Wav(1, 22050, 100), "raw", 16, 2, 1);
    auto owned = std::make_unique<CountingStream>();
    auto* out = owned.get();
    ASSERT_EQ(0, VosConvertAudio(&k.request, out));
    EXPECT_EQ(1, k.config.output.channels);
    // Same configuration, a stereo source: the output stays mono (1 < 2).
    const std::string stereo = Wav(2, 44100, 100);
    KxStream* second = KxCreateMemoryBlockStream(stereo.data(), static_cast<int32_t>(stereo.size()));
    k.request.source = second;
    ASSERT_EQ(0, VosConvertAudio(&k.request, out));
    EXPECT_EQ(1, k.config.output.channels);
    EXPECT_EQ(22050, k.config.output.sampleRate);  // kept from the first
    second->Release();
}

} // namespace
