/*
 * Feeds hand-built AU, WAV and Ogg bytes to the decoder choice and checks which reader comes back,
 * what it delivers and how a refusal is reported. Tests of whole files go through DecodeAll, while
 * those on seeking, stream position or the choice record open the reader themselves and release it
 * before its stream. The refusal table pairs a result code with a part of the error text, because
 * many different causes share one code. Samples come out signed and little-endian whatever the
 * file stores, so expected values often differ from the bytes put in.
 */
#include "sound/codecs/VosDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxStream.h"
#include "sound/codecs/VosDecode_Au.h"
#include "tests/sound/codecs/CodecTestSupport.h"

namespace vos_decode_test
{

using namespace codec_test;

namespace {

// Taking the array by reference gives its full length, so the bytes after a zero are kept and just
// the final terminator is dropped. The RIFF literals come out as exactly 12 bytes.
template <size_t N>
Bytes Text(const char (&s)[N])
{
    return Bytes(s, s + N - 1);  // keeps embedded NULs
}

// Places the codec name at offset 29, where the first packet of a Vorbis stream has it after the
// 27-byte page header, one segment length and the packet type. The rest is zero, so this can pass
// the sniffing but is no readable stream. The name needs at least six characters.
Bytes OggHead(const char* codec)
{
    Bytes b = {'O', 'g', 'g', 'S'};
    b.resize(29, 0);
    b.insert(b.end(), codec, codec + 6);
    b.resize(40, 0);
    return b;
}

} // namespace

struct SniffCase
{
    const char* name;
    Bytes bytes;
    int32_t kind;
};

TEST(VosSniffAudioKind, TellsKindsFromTheFirstBytes)
{
    // The rows around a limit matter most: a RIFF file needs 12 bytes before it is known as WAV,
    // since "WAVE" ends there. MP3, ADTS and ADIF data share one kind.
    const std::vector<SniffCase> cases = {
        {"AU magic", Text(".snd"), VOS_AUDIO_AU},
        {"3 bytes are never enough", Text(".sn"), VOS_AUDIO_UNKNOWN},
        {"RIFF WAVE", Text("RIFF\x10\0\0\0WAVE"), VOS_AUDIO_WAV},
        {"RIFF but 11 bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, VOS_AUDIO_UNKNOWN},
        {"RIFF AVI", Text("RIFF\x10\0\0\0AVI "), VOS_AUDIO_UNKNOWN},
        {"Ogg Vorbis", OggHead("vorbis"), VOS_AUDIO_OGG},
        {"Ogg Opus", OggHead("OpusHe"), VOS_AUDIO_UNKNOWN},
        {"ID3 tag", Text("ID3\x03"), VOS_AUDIO_AAC},
        {"MPEG frame 0xFFFB", Bytes{0xFF, 0xFB, 0x90, 0x00}, VOS_AUDIO_AAC},
        {"ADTS frame 0xFFF1", Bytes{0xFF, 0xF1, 0x50, 0x80}, VOS_AUDIO_AAC},
        {"ADIF", Text("ADIF"), VOS_AUDIO_AAC},
        {"plain text", Text("hello world"), VOS_AUDIO_UNKNOWN},
    };
    for (const SniffCase& c : cases)
        EXPECT_EQ(VosSniffAudioKind(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.kind) << c.name;
}

// The result tells how far the choice came: -996 when the first bytes match no kind, -998 when the
// kind is known but its contents cannot be read.
struct RefusalCase
{
    const char* name;
    Bytes file;
    intptr_t result;
    const char* errorPart;  // expected inside VosDecodeLastError
};

TEST(VosChooseDecoderClass, RefusesWhatItCannotRead)
{
    // The sample data is the same plain block in most rows, so it is the header that causes the
    // refusal.
    const Bytes pcm(64, 0);
    std::vector<RefusalCase> cases = {
        {"empty stream", Bytes{}, -996, "not an audio file"},
        {"3-byte stream", Text(".sn"), -996, "not an audio file"},
        {"RIFF of 11 bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, -996, "not an audio file"},
        {"40 bytes of text", Bytes(60, 'x'), -996, "not an audio file"},
        {"Ogg with another codec", OggHead("theora"), -996, "not an audio file"},
        {"ID3-tagged MP3", Text("ID3\x03\0\0\0\0\0\0"), -998, "MPEG"},
        {"MPEG frame header", Bytes{0xFF, 0xFB, 0x90, 0x00, 0, 0}, -998, "MPEG"},
        {"AU 4-bit ADPCM (23)", AuFile(23, 8000, 1, pcm), -998, "AU encoding 23"},
        {"AU float (6)", AuFile(6, 8000, 1, pcm), -998, "AU encoding 6"},
        {"AU zero channels", AuFile(3, 8000, 0, pcm), -998, "channels"},
        {"AU 2^31 channels", AuFile(1, 8000, 0x80000000u, pcm), -998, "channels"},
        {"AU zero rate", AuFile(3, 0, 1, pcm), -998, "sample rate"},
        {"AU header cut short", Bytes{'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0}, -998, "cut short"},
        {"AU offset past the end", AuFile(3, 8000, 1, pcm, 0x10000), -998, "past the end"},
        {"WAV zero channels", WavFile(1, 0, 8000, 16, pcm), -998, "channels"},
        {"WAV zero bits", WavFile(1, 1, 8000, 0, pcm), -998, "0 bits"},
        {"WAV 12 bits", WavFile(1, 1, 8000, 12, pcm), -998, "12 bits"},
        {"WAV 32-bit PCM", WavFile(1, 2, 8000, 32, pcm), -998, "32 bits"},
        {"WAV float (3)", WavFile(3, 1, 8000, 32, pcm), -998, "0x0003"},
        {"WAV extensible", WavFile(0xFFFE, 2, 8000, 24, pcm), -998, "extensible"},
        {"WAV MS ADPCM (2)", WavFile(2, 1, 8000, 4, pcm), -998, "0x0002"},
        {"WAV zero rate", WavFile(1, 1, 0, 16, pcm), -998, "sample rate"},
        {"WAV 65535 channels", WavFile(1, 65535, 8000, 24, pcm), -998, "channels"},
        {"WAV data before fmt", Riff({Chunk("data", pcm), FmtChunk(1, 1, 8000, 16)}), -998, "before any format"},
        {"WAV without data", Riff({FmtChunk(1, 1, 8000, 16)}), -998, "ends before its data"},
        {"WAV fmt of 8 bytes", Riff({Chunk("fmt ", Bytes(8, 1)), Chunk("data", pcm)}), -998, "too short"},
        {"WAV chunk size past the end", Riff({Chunk("LIST", Bytes(4, 0), 0xFFFFFFF0u), Chunk("data", pcm)}), -998,
         "past the end"},
        {"Ogg page without a stream", OggHead("vorbis"), -998, "Ogg Vorbis"},
    };
    // A chunk header that stops after its id.
    Bytes cut = WavFile(1, 1, 8000, 16, pcm);
    // Leaves 41 bytes: 12 of RIFF header, 24 of format chunk, the 4 of the "data" id and a single
    // byte of its size.
    cut.resize(12 + 24 + 5);
    cases.push_back({"WAV cut inside the data chunk header", cut, -998, "ends before its data"});

    for (const RefusalCase& c : cases) {
        const Decoded d = DecodeAll(c.file);
        EXPECT_EQ(d.result, c.result) << c.name;
        // Checks a part of the text, so the wording around it may change, but the value or term
        // that names the cause must stay in.
        EXPECT_NE(d.error.find(c.errorPart), std::string::npos) << c.name << ": " << d.error;
        EXPECT_FALSE(d.error.empty()) << c.name;
    }
}

// Covers the record on both outcomes. On success it holds the reader, the block size in bytes and
// the type name, and on failure the error code takes the place of the reader.
TEST(VosChooseDecoderClass, FillsTheChoiceRecord)
{
    const Bytes file = WavFile(1, 2, 22050, 16, Bytes(400, 0));
    KxStream* stream = KxCreateMemoryBlockStream(file.data(), static_cast<int32_t>(file.size()));
    VosDecoderChoice choice{};
    VosDecodeFormat format{};
    const intptr_t result = VosChooseDecoderClass(&choice, stream, 256, &format, nullptr);
    ASSERT_GT(result, 0);
    EXPECT_EQ(choice.reader, result);
    // 256 frames of 16-bit stereo at 4 bytes each make 1024 bytes, which is what a caller must
    // provide for one Read.
    EXPECT_EQ(choice.bytesPerBlock, 256 * 4);
    EXPECT_STREQ(choice.mimeType, "audio/wav");
    VosDecode* reader = reinterpret_cast<VosDecode*>(result);
    EXPECT_EQ(reader->GetKind(), VOS_AUDIO_WAV);
    // GetInfo answers an integer, which for item 1 is the address of a string, hence the cast.
    // Item 2 gives 0 here.
    EXPECT_STREQ(reinterpret_cast<const char*>(reader->GetInfo(1)), "audio/wav");
    EXPECT_EQ(reader->GetInfo(2), 0);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.sampleRate, 22050);
    EXPECT_EQ(format.channels, 2);
    reader->Release();
    stream->Release();

    VosDecoderChoice failed{};
    const Bytes text(50, 'x');
    stream = KxCreateMemoryBlockStream(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(VosChooseDecoderClass(&failed, stream, 0, &format, nullptr), -996);
    // The reader field repeats the returned error, so it must be tested before it is used as a
    // pointer.
    EXPECT_EQ(failed.reader, -996);
    EXPECT_EQ(failed.mimeType, nullptr);
    stream->Release();
}

TEST(VosChooseDecoderClass, SniffsNoMoreThanItNeeds)
{
    // The reader continues right after the magic: AU stops sniffing after 4 bytes.
    const Bytes file = AuFile(3, 8000, 1, Bytes{0x12, 0x34});
    KxStream* stream = KxCreateMemoryBlockStream(file.data(), static_cast<int32_t>(file.size()));
    VosDecoderChoice choice{};
    VosDecodeFormat format{};
    VosDecode* reader = reinterpret_cast<VosDecode*>(VosChooseDecoderClass(&choice, stream, 0, &format, nullptr));
    ASSERT_NE(reader, nullptr);
    // After the choice the stream stands at the first data byte, just past the 24-byte header.
    // Bytes taken in excess while sniffing would shift this position and the sample below.
    EXPECT_EQ(stream->Tell(), 24);
    int16_t block[1024] = {};
    // The file has one frame, so the read is short of a full block and the count, not the buffer
    // size, says what is valid.
    EXPECT_EQ(reader->Read(block), 1);
    EXPECT_EQ(block[0], 0x1234);
    reader->Release();
    stream->Release();
}

struct AuCase
{
    const char* name;
    uint32_t encoding;
    uint32_t channels;
    Bytes data;
    int32_t bits;
    std::vector<int32_t> samples;  // delivered samples, by bits
    int32_t totalFrames;
};

TEST(VosDecode_Au, DecodesEveryEncoding)
{
    // In mu-law both 0xFF and 0x7F mean zero. A-law has no zero: 0xD5 and 0x55 are its smallest
    // values, 8 and -8. Linear 8-bit AU data is already signed, unlike that of WAV.
    const std::vector<AuCase> cases = {
        {"8-bit linear is signed", 2, 1, {0x00, 0x7F, 0x80, 0xFF}, 8, {0, 127, -128, -1}, 4},
        {"16-bit big-endian", 3, 1, {0x12, 0x34, 0x80, 0x00}, 16, {0x1234, -32768}, 2},
        {"16-bit stereo", 3, 2, {0x00, 0x01, 0xFF, 0xFF}, 16, {1, -1}, 1},
        {"32-bit big-endian", 5, 1, {0x01, 0x00, 0x00, 0x00}, 32, {0x1000000}, 1},
        {"mu-law", 1, 1, {0x00, 0xFF, 0x7F, 0x80}, 16, {-32124, 0, 0, 32124}, 4},
        {"A-law", 27, 1, {0x00, 0x55, 0xD5}, 16, {-5504, -8, 8}, 3},
        {"A-law stereo", 27, 2, {0xD5, 0x55}, 16, {8, -8}, 1},
    };
    for (const AuCase& c : cases) {
        const Decoded d = DecodeAll(AuFile(c.encoding, 8000, c.channels, c.data));
        ASSERT_GT(d.result, 0) << c.name;
        EXPECT_EQ(d.format.bitsPerSample, c.bits) << c.name;
        EXPECT_EQ(d.format.channels, static_cast<int32_t>(c.channels)) << c.name;
        EXPECT_EQ(d.format.sampleRate, 8000) << c.name;
        EXPECT_EQ(d.frameCount, c.totalFrames) << c.name;
        std::vector<int32_t> got;
        // Puts the samples together from little-endian bytes, though the AU file stores them
        // big-endian, so a reader that forgot to swap would fail. The step is the sample width in
        // bytes.
        for (size_t i = 0; i < d.bytes.size(); i += static_cast<size_t>(c.bits / 8)) {
            if (c.bits == 8)
                got.push_back(static_cast<int8_t>(d.bytes[i]));
            else if (c.bits == 16)
                got.push_back(static_cast<int16_t>(d.bytes[i] | (d.bytes[i + 1] << 8)));
            else
                got.push_back(static_cast<int32_t>(ReadLe32(d.bytes, i)));
        }
        EXPECT_EQ(got, c.samples) << c.name;
    }
}

TEST(VosDecode_Au, UnknownDataSizeReadsToTheEndOfTheStream)
{
    // Both values mean that the size is unknown. The 20 bytes present then make 10 frames of
    // 16-bit mono.
    for (uint32_t size : {0u, 0xFFFFFFFFu}) {
        const Decoded d = DecodeAll(AuFile(3, 8000, 1, Bytes(20, 1), 24, size));
        ASSERT_GT(d.result, 0);
        EXPECT_EQ(d.frameCount, 10) << size;
        EXPECT_EQ(d.frames, 10) << size;
    }
}

TEST(VosDecode, FrameCountsAreCappedByTheBytesPresent)
{
    struct Case
    {
        const char* name;
        Bytes file;
        int32_t frames;
    };
    // Headers that claim a billion frames over 20 bytes of 16-bit mono data,
    // and a size that is honest but shorter than the bytes that follow it.
    Bytes wav = WavFile(1, 1, 8000, 16, Bytes(20, 1));
    // The size field of the data chunk starts at 40: 12 bytes of RIFF header, 24 of format chunk
    // and 4 of id. It is little-endian, so the 0x80 goes last.
    wav[40] = 0x00;
    wav[41] = 0x00;
    wav[42] = 0x00;
    wav[43] = 0x80;  // data size 0x80000000
    // The smaller of the stated size and the bytes present decides. In the last row 8 stated bytes
    // give 4 frames, and the 12 bytes after them are not sound.
    const Case cases[] = {
        {"WAV claiming 2 GB", wav, 10},
        {"AU claiming 2 GB", AuFile(3, 8000, 1, Bytes(20, 1), 24, 0x80000000u), 10},
        {"AU with a trailer after its 8 bytes", AuFile(3, 8000, 1, Bytes(20, 1), 24, 8), 4},
    };
    for (const Case& c : cases) {
        const Decoded d = DecodeAll(c.file);
        ASSERT_GT(d.result, 0) << c.name;
        EXPECT_EQ(d.frameCount, c.frames) << c.name;
        EXPECT_EQ(d.frames, c.frames) << c.name;
    }
}

TEST(VosDecode_Au, SkipsToTheDataOffsetAndSeeks)
{
    Bytes data;
    for (int i = 0; i < 8; ++i)
        Be32(data, static_cast<uint32_t>(i) << 16);  // 16-bit stereo frames (i, 0)
    // An offset of 40 puts 16 zero bytes between header and data. Taken for sound, they would come
    // out as four silent frames before frame 0.
    const Bytes file = AuFile(3, 8000, 2, data, 40);
    KxStream* stream = KxCreateMemoryBlockStream(file.data(), static_cast<int32_t>(file.size()));
    VosDecoderChoice choice{};
    VosDecodeFormat format{};
    VosDecode* reader = reinterpret_cast<VosDecode*>(VosChooseDecoderClass(&choice, stream, 2, &format, nullptr));
    ASSERT_NE(reader, nullptr);
    int16_t block[4];
    ASSERT_EQ(reader->Read(block), 2);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[2], 1);
    // Seek counts frames from the start of the data, so frame 6 lies at byte 40 + 6 * 4 = 64 of
    // the file.
    EXPECT_EQ(reader->Seek(6), 6);
    EXPECT_EQ(reader->GetFramePosition(), 6);
    ASSERT_EQ(reader->Read(block), 2);
    EXPECT_EQ(block[0], 6);
    // Frames 6 and 7 were the last of the eight, and a read at the end answers 0, not an error.
    EXPECT_EQ(reader->Read(block), 0);
    reader->Release();
    stream->Release();
}

TEST(VosDecode_Wav, Delivers24BitSourcesAs16Bit)
{
    Bytes data;
    for (int i = 0; i < 100; ++i) {  // 300 bytes, 50 stereo frames
        // The lowest byte is dropped without rounding. For i = 5 the bytes AA 05 85 must give
        // 0x8505, where rounding would give 0x8506.
        data.push_back(0xAA);
        data.push_back(static_cast<uint8_t>(i));
        data.push_back(static_cast<uint8_t>(0x80 | i));
    }
    // Blocks of 16 frames split the 50 frames into three full reads and one of 2.
    const Decoded d = DecodeAll(WavFile(1, 2, 48000, 24, data), 16);
    ASSERT_GT(d.result, 0);
    EXPECT_EQ(d.format.bitsPerSample, 16);
    EXPECT_EQ(d.frameCount, 50);
    EXPECT_EQ(d.frames, 50);
    const std::vector<int16_t> s = d.Samples16();
    ASSERT_EQ(s.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(static_cast<uint16_t>(s[static_cast<size_t>(i)]), static_cast<uint16_t>(((0x80 | i) << 8) | i));
}

TEST(VosDecode_Wav, EightBitSamplesBecomeSigned)
{
    // WAV stores 8-bit samples unsigned with silence at 0x80, so the reader takes 128 off each.
    // Three bytes also make an odd chunk, and its pad byte must not be delivered.
    const Decoded d = DecodeAll(WavFile(1, 1, 8000, 8, Bytes{0x80, 0xFF, 0x00}));
    ASSERT_GT(d.result, 0);
    EXPECT_EQ(d.format.bitsPerSample, 8);
    ASSERT_EQ(d.bytes.size(), 3u);
    EXPECT_EQ(static_cast<int8_t>(d.bytes[0]), 0);
    EXPECT_EQ(static_cast<int8_t>(d.bytes[1]), 127);
    EXPECT_EQ(static_cast<int8_t>(d.bytes[2]), -128);
}

struct WavLayoutCase
{
    const char* name;
    Bytes file;
    int32_t frames;
};

TEST(VosDecode_Wav, DeliversOnlyTheDataChunk)
{
    // The samples count up from 1, so a byte from another chunk or a shifted start shows at once
    // as a wrong value.
    const Bytes pcm = {1, 0, 2, 0, 3, 0, 4, 0};  // four 16-bit mono frames
    Bytes ext = FmtChunk(1, 1, 8000, 16);
    // Byte 4 is the low byte of the chunk size, right after the "fmt " id.
    ext[4] = 18;  // 16 + a 2-byte extension size of 0
    ext.push_back(0);
    ext.push_back(0);
    Bytes extLong = FmtChunk(1, 1, 8000, 16);
    // 22 is the basic 16 bytes, the 2-byte extension size and the 4 extension bytes, which the
    // reader must step over to find the next chunk.
    extLong[4] = 22;  // extension size says 4, chunk holds 4 more
    extLong.insert(extLong.end(), {4, 0, 9, 9, 9, 9});
    // The odd LIST tests the pad byte between chunks. A data size of 5 gives two whole 16-bit
    // frames and drops the fifth byte, and a size of 0 is a valid file without sound.
    const std::vector<WavLayoutCase> cases = {
        {"plain", WavFile(1, 1, 8000, 16, pcm), 4},
        {"LIST after the data", Riff({FmtChunk(1, 1, 8000, 16), Chunk("data", pcm), Chunk("LIST", Bytes(30, 7))}), 4},
        {"odd LIST before fmt", Riff({Chunk("LIST", Bytes(5, 7)), FmtChunk(1, 1, 8000, 16), Chunk("data", pcm)}), 4},
        {"fact chunk", Riff({FmtChunk(1, 1, 8000, 16), Chunk("fact", Bytes{4, 0, 0, 0}), Chunk("data", pcm)}), 4},
        {"long fact chunk", Riff({FmtChunk(1, 1, 8000, 16), Chunk("fact", Bytes(12, 0)), Chunk("data", pcm)}), 4},
        {"fmt with an empty extension", Riff({ext, Chunk("data", pcm)}), 4},
        {"fmt with an extension", Riff({extLong, Chunk("data", pcm)}), 4},
        {"data size past the file", Riff({FmtChunk(1, 1, 8000, 16), Chunk("data", pcm, 0x7FFFFFF0u)}), 4},
        {"data size of a half frame", Riff({FmtChunk(1, 1, 8000, 16), Chunk("data", pcm, 5)}), 2},
        {"data size 0", Riff({FmtChunk(1, 1, 8000, 16), Chunk("data", pcm, 0)}), 0},
    };
    for (const WavLayoutCase& c : cases) {
        // Blocks of 3 frames make the four-frame files end in a short read.
        const Decoded d = DecodeAll(c.file, 3);
        ASSERT_GT(d.result, 0) << c.name << ": " << d.error;
        EXPECT_EQ(d.frames, c.frames) << c.name;
        const std::vector<int16_t> s = d.Samples16();
        for (size_t i = 0; i < s.size(); ++i)
            EXPECT_EQ(s[i], static_cast<int16_t>(i + 1)) << c.name;
    }
}

TEST(VosDecode_Wav, SeeksByFrameInsideTheData)
{
    Bytes data;
    for (int i = 0; i < 10; ++i) {
        data.push_back(0);
        data.push_back(0);
        data.push_back(static_cast<uint8_t>(i));  // 24-bit mono
    }
    // The 3-byte LIST gets a pad byte, so the data begins at 12 + 12 + 24 + 8 = 56 and frame 7 at
    // 56 + 7 * 3 = 77. A seek that took the delivered 2 bytes per sample would land elsewhere.
    const Bytes file = Riff({Chunk("LIST", Bytes(3, 0)), FmtChunk(1, 1, 8000, 24), Chunk("data", data)});
    KxStream* stream = KxCreateMemoryBlockStream(file.data(), static_cast<int32_t>(file.size()));
    VosDecoderChoice choice{};
    VosDecodeFormat format{};
    VosDecode* reader = reinterpret_cast<VosDecode*>(VosChooseDecoderClass(&choice, stream, 4, &format, nullptr));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Seek(7), 7);
    int16_t block[4];
    // Four frames are asked for, but just 7, 8 and 9 are left.
    ASSERT_EQ(reader->Read(block), 3);
    // The frame number was put in the top byte of the 24-bit sample, so it arrives shifted up by
    // 8.
    EXPECT_EQ(block[0], 7 << 8);
    EXPECT_EQ(block[2], 9 << 8);
    EXPECT_EQ(reader->Read(block), 0);
    // Having reached the end must not stop the reader from going back and reading again.
    EXPECT_EQ(reader->Seek(0), 0);
    EXPECT_EQ(reader->Read(block), 4);
    EXPECT_EQ(block[0], 0);
    reader->Release();
    stream->Release();
}

}  // namespace vos_decode_test
