/*
 * Runs the audio encoder from configuration to finished output and compares the result with exact
 * header fields, sample bytes and return codes. A typical test builds a configuration from an
 * input and an output format, opens an EncodeRun on it, writes PCM and inspects the bytes that
 * Close returns. Sizes in the headers are checked after Close, because they depend on how much was
 * written. Frames() gives the block size in input frames, and Write takes its length in bytes, so
 * tests convert between the two. Other tests query the writer directly for limits, counters and
 * times, or call the factory with configurations it must refuse.
 */
#include "sound/codecs/VosEncode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/codecs/VosG711.h"
#include "tests/sound/codecs/CodecTestSupport.h"
#include "tests/sound/codecs/EncodeTestSupport.h"

namespace vos_encode_test
{

using namespace codec_test;

namespace {

// The initialisers give bits per sample, rate and channel count, then a last field that stays 0
// throughout these tests.
constexpr VosEncodeFormat kMono16_8k{16, 8000, 1, 0};
constexpr VosEncodeFormat kStereo16_44k{16, 44100, 2, 0};

// Returns frames x channels interleaved samples. Channel c is shifted by c radians, so in a stereo
// signal left and right differ and a channel swap would show. The default amplitude stays well
// inside the 16-bit range, so the cast cannot overflow.
std::vector<int16_t> Sine(int frames, int channels, double hz, double rate, double amplitude = 12000.0)
{
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate + c))));
    return s;
}

} // namespace

TEST(VosEncode_Wav, PcmHeaderAndPatchedSizes)
{
    EncodeRun run(Config("wav", kStereo16_44k, kStereo16_44k));
    ASSERT_TRUE(run.Ok());
    EXPECT_EQ(run.Frames(), 1024);
    run.WriteAll(std::vector<int16_t>(2000, 5));  // 1000 stereo frames
    const Bytes f = run.Close();
    ASSERT_EQ(f.size(), 44u + 4000u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 + 4000 - 8 = 4036.
    EXPECT_EQ(ReadLe32(f, 4), 4036u);
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(ReadLe32(f, 16), 16u);
    EXPECT_EQ(ReadLe16(f, 20), 1);
    EXPECT_EQ(ReadLe16(f, 22), 2);
    EXPECT_EQ(ReadLe32(f, 24), 44100u);
    // Byte rate is the sample rate times the block align of 4, which is 2 channels x 2 bytes.
    EXPECT_EQ(ReadLe32(f, 28), 44100u * 4);
    EXPECT_EQ(ReadLe16(f, 32), 4);
    EXPECT_EQ(ReadLe16(f, 34), 16);
    EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
    EXPECT_EQ(ReadLe32(f, 40), 4000u);
}

TEST(VosEncode_Wav, ImaHeaderAndBlockLayout)
{
    const VosEncodeFormat mono22{16, 22050, 1, 0};
    EncodeRun run(Config("wav", mono22, mono22, "ima_adpcm"));
    ASSERT_TRUE(run.Ok());
    // A mono block has 256 bytes, of which 4 are header. The other 252 hold two 4-bit codes each,
    // and the header itself carries one sample: 252 x 2 + 1 = 505.
    EXPECT_EQ(run.Frames(), 505);
    // 1010 samples fill exactly two blocks, so the data size is 512 with no short block at the
    // end.
    const std::vector<int16_t> s = Sine(1010, 1, 440, 22050);
    run.WriteAll(s);
    const Bytes f = run.Close();
    // The header table: fmt size 20, tag 17, block align 256, 4 bits, cbSize 2,
    // 505 samples per block, byte rate 22050 x 256 / 505; fact, data.
    ASSERT_EQ(f.size(), 60u + 512u);
    EXPECT_EQ(ReadLe32(f, 4), 52u + 512u);
    EXPECT_EQ(ReadLe32(f, 16), 20u);
    EXPECT_EQ(ReadLe16(f, 20), 17);
    EXPECT_EQ(ReadLe16(f, 22), 1);
    EXPECT_EQ(ReadLe32(f, 24), 22050u);
    // 22050 x 256 / 505 is about 11177.8, and the field holds the truncated value.
    EXPECT_EQ(ReadLe32(f, 28), 11177u);
    EXPECT_EQ(ReadLe16(f, 32), 256);
    EXPECT_EQ(ReadLe16(f, 34), 4);
    EXPECT_EQ(ReadLe16(f, 36), 2);
    EXPECT_EQ(ReadLe16(f, 38), 505);
    EXPECT_EQ(std::string(f.begin() + 40, f.begin() + 44), "fact");
    EXPECT_EQ(ReadLe32(f, 44), 4u);
    // The fact chunk holds the length in samples per channel, which cannot be derived from the
    // data size alone when the last block is short.
    EXPECT_EQ(ReadLe32(f, 48), 1010u);
    EXPECT_EQ(std::string(f.begin() + 52, f.begin() + 56), "data");
    EXPECT_EQ(ReadLe32(f, 56), 512u);

    // Block 1: predictor = the first sample, step index 0, a zero byte.
    EXPECT_EQ(static_cast<int16_t>(ReadLe16(f, 60)), s[0]);
    EXPECT_EQ(f[62], 0);
    EXPECT_EQ(f[63], 0);
    // Block 2 restarts its predictor but carries the step index on.
    EXPECT_EQ(static_cast<int16_t>(ReadLe16(f, 60 + 256)), s[505]);
    // The sine has moved the step index away from 0 by the end of block 1. A zero here would mean
    // that the encoder state was reset between blocks.
    EXPECT_GT(f[60 + 256 + 2], 0);
    for (int b = 0; b < 2; ++b) {
        const Bytes block(f.begin() + 60 + 256 * b, f.begin() + 60 + 256 * (b + 1));
        const std::vector<int16_t> back = DecodeImaBlock(block, 1, 505);
        // The first block starts from the smallest step and needs a few samples to catch up.
        for (int i = b == 0 ? 24 : 0; i < 505; ++i)
            EXPECT_NEAR(back[static_cast<size_t>(i)], s[static_cast<size_t>(505 * b + i)], 1200) << b << ":" << i;
        // The first sample is stored uncompressed in the block header, so it has to match exactly,
        // while later ones only come close.
        EXPECT_EQ(back[0], s[static_cast<size_t>(505 * b)]);
    }
}

// In stereo the block align doubles to 512 and each channel still gets 505 samples: 8 bytes of
// headers leave 504, or 252 per channel. The two channels move in opposite directions, so swapped
// or wrongly interleaved words would decode to values far from the input.
TEST(VosEncode_Wav, ImaStereoAlternatesWords)
{
    const VosEncodeFormat stereo{16, 8000, 2, 0};
    EncodeRun run(Config("wav", stereo, stereo, "ima_adpcm"));
    ASSERT_TRUE(run.Ok());
    std::vector<int16_t> s;
    // 505 frames fill one block exactly. The ramp ends at 504 x 40 = 20160, which still fits 16
    // bits.
    for (int i = 0; i < 505; ++i) {
        s.push_back(static_cast<int16_t>(i * 40));    // left rises
        s.push_back(static_cast<int16_t>(-i * 40));   // right falls
    }
    run.WriteAll(s);
    const Bytes f = run.Close();
    ASSERT_EQ(f.size(), 60u + 512u);
    EXPECT_EQ(ReadLe16(f, 32), 512);
    const Bytes block(f.begin() + 60, f.end());
    // The first left word holds positive steps (sign bit clear), the first right word negative ones.
    EXPECT_EQ(block[8] & 0x08, 0);
    // Offset 12 is the 8 header bytes plus one 4-byte left word. The low nibble of a byte comes
    // first, and its bit 3 is the sign of the step.
    EXPECT_EQ(block[12] & 0x08, 0x08);
    const std::vector<int16_t> back = DecodeImaBlock(block, 2, 505);
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_NEAR(back[i], s[i], 600) << i;
}

// A partly filled block is written at Close, cut to the words in use but never to part of a word.
// Of the 5 frames, one goes into the headers and 4 codes per channel remain. They need 2 bytes but
// take up a full 4-byte word, so the data is 8 + 4 + 4 = 16 bytes, while the fact chunk keeps the
// true count of 5.
TEST(VosEncode_Wav, ShortLastImaBlockKeepsWholeWords)
{
    const VosEncodeFormat stereo{16, 8000, 2, 0};
    EncodeRun run(Config("wav", stereo, stereo, "ima_adpcm"));
    ASSERT_TRUE(run.Ok());
    run.Write(std::vector<int16_t>(2 * 5, 100).data(), 5 * 4);  // 5 frames: 4 coded per channel
    const Bytes f = run.Close();
    EXPECT_EQ(ReadLe32(f, 56), 16u);  // two headers, one left word, one right word
    EXPECT_EQ(ReadLe32(f, 48), 5u);
}

TEST(VosEncode_Au, HeaderForMuLaw)
{
    EncodeRun run(Config("au", kMono16_8k, kMono16_8k, "ulaw"));
    ASSERT_TRUE(run.Ok());
    // Silence, both extremes and an ordinary value. For 1000 the mu-law bias of 132 gives 1132,
    // which lies in segment 3 with mantissa 1. That makes 0x31, stored inverted as 0xCE.
    const std::vector<int16_t> s = {0, 32767, -32768, 1000};
    run.Write(s.data(), 8);
    const Bytes f = run.Close();
    ASSERT_EQ(f.size(), 28u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), ".snd");
    // AU fields are big-endian: data offset, data size, encoding, rate and channels. The size
    // counts one byte per mu-law code, so 8 input bytes become 4.
    EXPECT_EQ(ReadBe32(f, 4), 24u);
    EXPECT_EQ(ReadBe32(f, 8), 4u);
    EXPECT_EQ(ReadBe32(f, 12), 1u);
    EXPECT_EQ(ReadBe32(f, 16), 8000u);
    EXPECT_EQ(ReadBe32(f, 20), 1u);
    EXPECT_EQ(Bytes(f.begin() + 24, f.end()), (Bytes{0xFF, 0x80, 0x00, 0xCE}));
}

// One AU output variant. The option, when set, decides the encoding in place of outBits: the two
// companded rows ask for 16 bits but store one byte per sample.
struct AuEncodingCase
{
    const char* name;
    int32_t outBits;
    const char* option;
    uint32_t encoding;
    Bytes data;  // the file's data for the input samples {0x1234, -2}
};

TEST(VosEncode_Au, EncodingsAndConvertedSamples)
{
    // The 32-bit row shifts samples left by 9, from 15 to 24 fraction bits: 0x1234 becomes
    // 0x00246800 and -2 becomes 0xFFFFFC00. The 8-bit row keeps the high byte, so -2 becomes 0xFF.
    // The upper-case option shows that its letter case does not matter.
    const std::vector<AuEncodingCase> cases = {
        {"16-bit big-endian", 16, nullptr, 3, {0x12, 0x34, 0xFF, 0xFE}},
        {"8-bit signed", 8, nullptr, 2, {0x12, 0xFF}},
        {"32-bit 8.24", 32, nullptr, 5, {0x00, 0x24, 0x68, 0x00, 0xFF, 0xFF, 0xFC, 0x00}},
        {"A-law", 16, "alaw", 27, {0x87, 0x55}},
        {"mu-law", 16, "ULAW", 1, {0xAD, 0xFF}},
    };
    const std::vector<int16_t> s = {0x1234, -2};
    for (const AuEncodingCase& c : cases) {
        EncodeRun run(Config("au", kMono16_8k, {c.outBits, 8000, 1, 0}, c.option));
        ASSERT_TRUE(run.Ok()) << c.name;
        EXPECT_EQ(run.Write(s.data(), 4), 0) << c.name;
        const Bytes f = run.Close();
        EXPECT_EQ(ReadBe32(f, 12), c.encoding) << c.name;
        EXPECT_EQ(Bytes(f.begin() + 24, f.end()), c.data) << c.name;
        EXPECT_EQ(ReadBe32(f, 8), c.data.size()) << c.name;
    }
}

struct WriterFormatCase
{
    const char* name;
    const char* format;
    VosEncodeFormat in;
    VosEncodeFormat out;
    const char* option;
};

// The writer must treat the caller's data as read-only, even where it has to change byte order,
// sign or coding. Rows with identical input and output formats matter most: no format conversion
// is needed there, so a writer could be tempted to work directly in the caller's buffer.
TEST(VosEncode, CallersBufferIsNeverModified)
{
    const std::vector<WriterFormatCase> cases = {
        {"au 16 identical", "au", kStereo16_44k, kStereo16_44k, nullptr},
        {"au 32 identical", "au", {32, 8000, 1, 0}, {32, 8000, 1, 0}, nullptr},
        {"au 8 identical", "au", {8, 8000, 1, 0}, {8, 8000, 1, 0}, nullptr},
        {"au ulaw", "au", kMono16_8k, kMono16_8k, "ulaw"},
        {"au alaw converted", "au", kStereo16_44k, {16, 22050, 1, 0}, "alaw"},
        {"wav 16 identical", "wav", kStereo16_44k, kStereo16_44k, nullptr},
        {"wav 8 identical", "wav", {8, 8000, 2, 0}, {8, 8000, 2, 0}, nullptr},
        {"wav 8 from 16 at another rate", "wav", kStereo16_44k, {8, 11025, 1, 0}, nullptr},
        {"wav ima", "wav", kMono16_8k, kMono16_8k, "ima_adpcm"},
        {"raw 8 identical", "raw", {8, 8000, 1, 0}, {8, 8000, 1, 0}, nullptr},
        {"raw 32 from 16", "raw", kMono16_8k, {32, 8000, 2, 0}, nullptr},
    };
    for (const WriterFormatCase& c : cases) {
        EncodeRun run(Config(c.format, c.in, c.out, c.option));
        ASSERT_TRUE(run.Ok()) << c.name;
        // One full block in the input format, the largest size a single write accepts.
        std::vector<uint8_t> data(static_cast<size_t>(run.Frames()) * c.in.channels * c.in.bitsPerSample / 8);
        // Since 37 is odd, the pattern runs through all 256 byte values before repeating, so a
        // byte swap or sign flip made in place changes the data visibly.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::vector<uint8_t> copy = data;
        EXPECT_EQ(run.Write(data.data(), static_cast<int32_t>(data.size())), 0) << c.name;
        EXPECT_EQ(data, copy) << c.name;
    }
}

TEST(VosEncode, LimitDropsTheWriteThatReachesItAndNotifiesOnce)
{
    // The callback is a plain function pointer, so its lambda cannot capture and has to report
    // through statics. The counter is reset because statics outlive one run of the test.
    static int calls;
    static VosEncodeNotice seen;
    calls = 0;
    VosEncodeConfig config = Config("wav", kMono16_8k, kMono16_8k);
    int userData = 7;
    // The limit applies to data bytes. Four writes make 8000, and the fifth would reach 10000
    // exactly, which already counts as over. That write is dropped whole, not shortened.
    config.maxBytes = 10000;
    config.userData = &userData;
    config.callback = [](int32_t zero, const VosEncodeNotice* notice) {
        EXPECT_EQ(zero, 0);
        ++calls;
        // Copies the notice so that the checks below can read it after the callback has returned.
        seen = *notice;
    };
    EncodeRun run(config);
    ASSERT_TRUE(run.Ok());
    const std::vector<int16_t> block(1000, 3);  // 2000 bytes a write
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run.Write(block.data(), 2000), 0);
    EXPECT_FALSE(run.Writer()->LimitReached());
    EXPECT_EQ(run.Write(block.data(), 2000), 0);  // would make 10000: dropped
    EXPECT_TRUE(run.Writer()->LimitReached());
    // A dropped write still returns 0. A caller learns about the limit from the callback or
    // LimitReached(), not from the return value.
    EXPECT_EQ(run.Write(block.data(), 2), 0);     // nothing after the limit
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.size, 24);
    EXPECT_EQ(seen.value, 0);
    EXPECT_EQ(seen.state, 2);
    EXPECT_EQ(seen.userData, &userData);
    EXPECT_EQ(run.Writer()->NotifyLimit(5), 0);
    // Only accepted writes count: 4 x 1000 mono frames, matching the 8000 data bytes in the
    // header.
    EXPECT_EQ(run.Writer()->GetFramesWritten(), 4000);
    const Bytes f = run.Close();
    EXPECT_EQ(ReadLe32(f, 40), 8000u);
    EXPECT_EQ(f.size(), 44u + 8000u);
}

TEST(VosEncode, LimitsFromDurationAndSetValue)
{
    VosEncodeConfig config = Config("wav", kStereo16_44k, kStereo16_44k);
    config.maxDurationMs = 2000;
    EncodeRun run(config);
    ASSERT_TRUE(run.Ok());
    // The duration is turned into bytes of output: 44100 frames x 4 bytes x 2 seconds = 352800.
    EXPECT_EQ(run.Cfg().maxBytes, 352800);
    EXPECT_EQ(run.Writer()->GetConfig()->maxBytes, 352800);
    EXPECT_EQ(run.Writer()->SetValue(1, 100), 0);
    EXPECT_EQ(run.Writer()->GetConfig()->maxBytes, 100);
    // Selector 1 replaces the byte limit. A selector that is not known is handed back as the
    // result, here 9.
    EXPECT_EQ(run.Writer()->SetValue(9, 100), 9);
    const std::vector<int16_t> frames(2 * 26, 0);
    EXPECT_EQ(run.Write(frames.data(), 104), 0);  // 104 >= 100: dropped
    EXPECT_TRUE(run.Writer()->LimitReached());

    VosEncodeConfig alaw = Config("au", kStereo16_44k, {16, 8000, 1, 0}, "alaw");
    alaw.maxDurationMs = 1000;
    EncodeRun au(alaw);
    ASSERT_TRUE(au.Ok());
    // The limit follows the stored size, not the 16 bits in the output format: 8000 A-law bytes
    // make one second.
    EXPECT_EQ(au.Cfg().maxBytes, 8000);  // 8 bits a sample are written
}

TEST(VosEncode, WrittenMilliseconds)
{
    EncodeRun run(Config("raw", kStereo16_44k, kStereo16_44k));
    ASSERT_TRUE(run.Ok());
    const std::vector<int16_t> block(2 * 1024, 0);
    // Ten minutes are 26,460,000 frames. Multiplied by 1000 for milliseconds, that no longer fits
    // 32 bits, so the length is chosen to expose a narrow calculation. The last write adds the
    // remaining 864 frames.
    const int32_t writes = 44100 * 600 / 1024;  // 25839 writes, then the rest
    for (int i = 0; i < writes; ++i)
        run.Write(block.data(), 4096);
    run.Write(block.data(), (44100 * 600 - writes * 1024) * 4);
    EXPECT_EQ(run.Writer()->GetWrittenMs(0), 600000);
    // Any request for a unit other than 0 is represented here by 1, which yields 0.
    EXPECT_EQ(run.Writer()->GetWrittenMs(1), 0);
}

TEST(VosEncode, RateAndChannelConversion)
{
    // 44100 Hz stereo in, 22050 Hz mono out: every other frame, the pair averaged.
    EncodeRun run(Config("raw", {16, 44100, 2, 0}, {16, 22050, 1, 0}));
    ASSERT_TRUE(run.Ok());
    EXPECT_EQ(run.Frames(), 1024);
    EXPECT_EQ(run.Writer()->GetFramesOut(), 512);
    std::vector<int16_t> in;
    for (int i = 0; i < 1024; ++i) {
        in.push_back(static_cast<int16_t>(i * 10));
        in.push_back(static_cast<int16_t>(i * 10 + 4));
    }
    EXPECT_EQ(run.Write(in.data(), 4096), 0);
    const Bytes f = run.Close();
    ASSERT_EQ(f.size(), 1024u);
    // Raw output has no header, so the file is read from its first byte as 512 samples of 16 bits.
    const std::vector<int16_t> out(reinterpret_cast<const int16_t*>(f.data()),
                                   reinterpret_cast<const int16_t*>(f.data()) + 512);
    // Output frame i comes from input frame 2i, whose channels are 20i and 20i + 4, giving a mean
    // of 20i + 2.
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], 20 * i + 2) << i;
}

TEST(VosEncode, RawWriterCallbackAndEightBitConvention)
{
    static std::vector<uint8_t> received;
    static void* target;
    received.clear();
    VosEncodeConfig config = Config("raw", {8, 8000, 1, 0}, {8, 8000, 1, 0});
    // The callback has the shape of fwrite: it receives size x count bytes and returns the number
    // of items taken, so returning count reports full success.
    config.writeCallback = [](const void* data, size_t size, size_t count, void* t) -> size_t {
        target = t;
        received.insert(received.end(), static_cast<const uint8_t*>(data),
                        static_cast<const uint8_t*>(data) + size * count);
        return count;
    };
    EncodeRun run(config);
    ASSERT_TRUE(run.Ok());
    const int8_t same[] = {-128, 0, 127};
    run.Write(same, 3);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x80, 0x00, 0x7F}));  // signed, as it came
    EXPECT_NE(target, nullptr);

    // Both runs append to the same static vector, so it must be emptied before the second one.
    received.clear();
    VosEncodeConfig converted = Config("raw", kMono16_8k, {8, 8000, 1, 0});
    converted.writeCallback = config.writeCallback;
    EncodeRun run16(converted);
    ASSERT_TRUE(run16.Ok());
    const int16_t wide[] = {-32768, 0, 32767};
    run16.Write(wide, 6);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x80, 0x00, 0x7F}));  // signed after conversion too
}

// One refused configuration and the code expected for it. The two flags cover cases that a
// configuration value cannot express in the table: a null pointer and a stream left unset.
struct CreateCase
{
    const char* name;
    VosEncodeConfig config;
    bool nullConfig;
    bool noStream;
    intptr_t result;
};

// Two codes are told apart: -999 when something essential is missing, such as the configuration,
// its size, the stream or the format name, and -998 when a name, option or format value is not
// supported.
TEST(CreateAudioEncoder, RefusesBadConfigurations)
{
    const VosEncodeFormat ok = kMono16_8k;
    std::vector<CreateCase> cases = {
        {"no configuration", {}, true, false, -999},
        {"size 0", Config("wav", ok, ok), false, false, -999},
        {"no stream", Config("wav", ok, ok), false, true, -999},
        {"no name", Config(nullptr, ok, ok), false, false, -999},
        {"unknown name", Config("mp3", ok, ok), false, false, -998},
        {"AU option", Config("au", ok, ok, "gsm"), false, false, -998},
        {"AU 24-bit output", Config("au", ok, {24, 8000, 1, 0}), false, false, -998},
        {"WAV option", Config("wav", ok, ok, "alaw"), false, false, -998},
        {"WAV 32-bit PCM output", Config("wav", ok, {32, 8000, 1, 0}), false, false, -998},
        {"input 24 bits", Config("wav", {24, 8000, 1, 0}, ok), false, false, -998},
        {"input 3 channels", Config("wav", {16, 8000, 3, 0}, ok), false, false, -998},
        {"output 0 channels", Config("au", ok, {16, 8000, 0, 0}), false, false, -998},
        {"output rate 0", Config("raw", ok, {16, 0, 1, 0}), false, false, -998},
        {"raw 12-bit output", Config("raw", ok, {12, 8000, 1, 0}), false, false, -998},
    };
    // Changes the "size 0" row by its index, so that row has to stay second in the table.
    cases[1].config.size = 0;
    for (CreateCase& c : cases) {
        // The stream is created for each case, even if it is not passed on, so the Release below
        // is always balanced.
        KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
        if (!c.noStream)
            c.config.stream = stream;
        int32_t frames = 0;
        EXPECT_EQ(CreateAudioEncoder(&frames, c.nullConfig ? nullptr : &c.config), c.result) << c.name;
        stream->Release();
    }
}

TEST(VosEncode, WriteErrors)
{
    EncodeRun run(Config("wav", kMono16_8k, kMono16_8k));
    ASSERT_TRUE(run.Ok());
    // 1025 mono frames, or 2050 bytes, are one frame more than a block holds.
    const std::vector<int16_t> big(1025, 0);
    EXPECT_EQ(run.Write(big.data(), 0), -999);
    EXPECT_EQ(run.Write(big.data(), 2050), -1);  // more than one block
    EXPECT_EQ(run.Write(big.data(), 1), 0);      // half a frame writes nothing
    // None of the three calls may move the counter, neither the two refused ones nor the one with
    // half a frame.
    EXPECT_EQ(run.Writer()->GetFramesWritten(), 0);
}

}  // namespace vos_encode_test
