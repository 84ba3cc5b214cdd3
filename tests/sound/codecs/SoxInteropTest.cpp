// Our files read by sox, sox's and oggenc's files read by us. Skipped when the
// tools are missing (tools/install-deps.sh installs sox and vorbis-tools).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/codecs/VosDecode.h"
#include "sound/codecs/VosEncode.h"
#include "sound/codecs/VosG711.h"
#include "tests/common/TempFolder.h"
#include "tests/common/ExternalTool.h"
#include "tests/sound/codecs/CodecTestSupport.h"
#include "tests/sound/codecs/EncodeTestSupport.h"

namespace sox_interop_test
{

using namespace codec_test;

namespace {

// Answers the raw status of std::system, where 0 means success. The tool's error output is
// dropped, so a failing case shows its name and status alone. Paths are joined into the command
// without quotes and must hold no spaces.
int Sh(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str());
}

// Collects standard output and strips the line end, so that an answer such as "22050" compares
// directly. A command that fails to run gives an empty string, not an error.
std::string Out(const std::string& command)
{
    std::string text;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            text += buffer;
        pclose(p);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A file that cannot be opened gives empty bytes, which then fail in the comparison or the
// decoder.
Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const void* data, size_t size)
{
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before a tool opens it.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Reinterprets bytes as whole values in the byte order of the host and drops a remainder. The
// tools are asked for little-endian output, so this expects a little-endian host.
template <typename T>
std::vector<T> As(const Bytes& b)
{
    std::vector<T> v(b.size() / sizeof(T));
    if (!v.empty())
        std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
    return v;
}

// Two tones and a sweep of the full range, so every bit of the samples matters.
std::vector<int16_t> Signal(int frames, int channels)
{
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // The two amplitudes add up to 0.95, so the peak stays below 31129 and the cast to 16
            // bits cannot overflow. The first tone is 300 Hz in channel 0 and 500 Hz in channel 1,
            // and the second is shifted in phase, so swapped channels would show.
            const double v = 0.6 * std::sin(2 * M_PI * (300 + 200 * c) * i / 22050.0) +
                             0.35 * std::sin(2 * M_PI * 3100 * i / 22050.0 + c);
            s.push_back(static_cast<int16_t>(std::lround(v * 32767.0)));
        }
    return s;
}

// Gives each test its own folder and asks for sox and soxi before the body runs. Tests that also
// need the Ogg tools ask for those themselves.
class SoxInterop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GEMVANE_NEED_TOOL(external_tool::Have({"sox", "soxi"}), "sox");
    }
    TempFolder m_dir;
};

// The depth in out is what the encoder is asked for, while soxBits is what the file stores: mu-law
// is configured with 16 bits and stored in 8, and IMA ADPCM is stored in 4.
struct OursCase
{
    const char* name;
    const char* format;
    const char* extension;
    VosEncodeFormat out;
    const char* option;
    const char* soxEncoding;  // soxi -e
    int soxBits;              // soxi -b
};

} // namespace

// Encodes one signal in every listed form, compares the header as soxi reports it, and then has
// sox expand the file to raw samples. PCM must match the input exactly after the change of depth,
// G.711 must match our own expansion of the stored codes, and IMA ADPCM must match the reference
// decoder.
TEST_F(SoxInterop, SoxReadsOurFilesWithTheSameFormatAndSamples)
{
    const int frames = 3000;  // several blocks and a short last one
    const std::vector<int16_t> input = Signal(frames, 2);
    const VosEncodeFormat in{16, 22050, 2, 0};
    const std::vector<OursCase> cases = {
        {"AU 16-bit", "au", "au", {16, 22050, 2, 0}, nullptr, "Signed Integer PCM", 16},
        {"AU 8-bit", "au", "au", {8, 22050, 2, 0}, nullptr, "Signed Integer PCM", 8},
        {"AU 32-bit", "au", "au", {32, 22050, 2, 0}, nullptr, "Signed Integer PCM", 32},
        {"AU mu-law", "au", "au", {16, 22050, 2, 0}, "ulaw", "u-law", 8},
        {"AU A-law", "au", "au", {16, 22050, 2, 0}, "alaw", "A-law", 8},
        {"WAV 16-bit", "wav", "wav", {16, 22050, 2, 0}, nullptr, "Signed Integer PCM", 16},
        {"WAV 8-bit", "wav", "wav", {8, 22050, 2, 0}, nullptr, "Unsigned Integer PCM", 8},
        {"WAV IMA ADPCM", "wav", "wav", {16, 22050, 2, 0}, "ima_adpcm", "IMA ADPCM", 4},
    };
    for (const OursCase& c : cases) {
        EncodeRun run(Config(c.format, in, c.out, c.option));
        ASSERT_TRUE(run.Ok()) << c.name;
        run.WriteAll(input);
        // This has to be read before Close, which releases the writer.
        const int64_t written = run.Writer()->GetFramesWritten();
        const Bytes file = run.Close();
        const std::string path = m_dir / (std::string("ours.") + c.extension);
        WriteFile(path, file.data(), file.size());

        EXPECT_EQ(Out("soxi -r " + path), "22050") << c.name;
        EXPECT_EQ(Out("soxi -c " + path), "2") << c.name;
        EXPECT_EQ(Out("soxi -e " + path), c.soxEncoding) << c.name;
        EXPECT_EQ(Out("soxi -b " + path), std::to_string(c.soxBits)) << c.name;
        // The leading "0" lets an empty answer parse as 0 and fail the comparison, where
        // std::stoll would otherwise throw. "03000" still reads as decimal 3000.
        const int64_t soxFrames = std::stoll("0" + Out("soxi -s " + path));
        if (c.option && std::string(c.option) == "ima_adpcm") {
            // sox counts IMA frames from the blocks, not the fact chunk: the short
            // last block ends on a whole word, up to 7 frames of silence later.
            EXPECT_EQ(ReadLe32(file, 48), static_cast<uint32_t>(written)) << c.name;
            // If all 3000 frames are written, they fill five blocks of 505 and leave 475. Of
            // those, 474 are coded and need 60 words of 8, so sox would count 6 frames more.
            EXPECT_GE(soxFrames, written) << c.name;
            EXPECT_LE(soxFrames, written + 7) << c.name;
        } else {
            EXPECT_EQ(soxFrames, written) << c.name;
        }

        // This is the depth requested from sox, not the one stored. G.711 files hold 8-bit codes
        // but expand to 16 bits, so a case with an option is compared at 16.
        const int bits = c.out.bitsPerSample == 8 && !c.option ? 8 : (c.out.bitsPerSample == 32 ? 32 : 16);
        const std::string raw = m_dir / "sox.raw";
        // The -D switch turns dithering off, as added noise would spoil an exact comparison.
        ASSERT_EQ(Sh("sox -D " + path + " -t raw -e signed -b " + std::to_string(bits) + " -L " + raw), 0) << c.name;
        const Bytes decoded = ReadFile(raw);
        std::vector<int32_t> expected;
        const size_t samples = static_cast<size_t>(written) * 2;
        if (c.option && std::string(c.option) != "ima_adpcm") {
            // sox's G.711 expansion of our codes equals ours.
            const Bytes codes(file.begin() + 24, file.end());
            // The codes begin after the 24-byte AU header, and each byte is one sample, with the
            // channels interleaved in the order sox writes them.
            for (uint8_t code : codes)
                expected.push_back(std::string(c.option) == "ulaw" ? VosG711ExpandULaw(code) : VosG711ExpandALaw(code));
        } else if (c.option) {
            // IMA: sox decodes our blocks exactly as the standard decoder does.
            const std::vector<int16_t> got = As<int16_t>(decoded);
            // The padded last word may make sox's output longer than what was written, but a
            // shorter one would put the error loop below out of range.
            ASSERT_GE(got.size(), samples) << c.name;
            // A block has 256 bytes per channel. Less the 4 header bytes that leaves 252 bytes, or
            // 504 codes, and with the frame in the header 505 frames.
            const size_t block = 256 * 2;
            std::vector<int16_t> reference;
            // The samples start at 60, after the 4-byte fact value at 48 and the 8 bytes of the
            // data chunk header.
            for (size_t at = 60; at < file.size(); at += block) {
                Bytes b(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(std::min(at + block, file.size())));
                // The last block is shorter in the file. Filling it with zeros lets the decoder
                // run its full 505 frames without reading past the end.
                b.resize(block, 0);
                const std::vector<int16_t> frames = DecodeImaBlock(b, 2, 505);
                reference.insert(reference.end(), frames.begin(), frames.end());
            }
            // Cuts off the frames that came from the zero filling, so that the comparison covers
            // exactly what sox delivered.
            reference.resize(got.size());
            EXPECT_EQ(got, reference) << c.name;
            int64_t error = 0;
            // The sum stops at the samples actually written, since the tail has no input to
            // compare with.
            for (size_t i = 0; i < samples; ++i)
                error += std::abs(got[i] - input[i]);
            EXPECT_LT(error / static_cast<int64_t>(samples), 1000) << c.name << ": mean error";
            // IMA ADPCM is lossy and fills no expected list, so it must not reach the exact
            // comparison at the end of the loop.
            continue;
        } else {
            for (size_t i = 0; i < samples; ++i) {
                // The shift keeps the upper byte and rounds down, so 300 becomes 1 and -1 stays
                // -1. The 32-bit form puts full scale at 2 to the power of 24, hence the factor
                // 512: 32767 becomes 16776704.
                if (bits == 8)
                    expected.push_back(input[i] >> 8);
                else if (bits == 32)
                    expected.push_back(input[i] * 512);  // 8.24
                else
                    expected.push_back(input[i]);
            }
        }
        std::vector<int32_t> got;
        // sox was told to write signed samples at every depth, so even the WAV file that stores
        // unsigned bytes comes back signed here.
        if (bits == 8)
            for (uint8_t b : decoded)
                got.push_back(static_cast<int8_t>(b));
        else if (bits == 32)
            for (int32_t v : As<int32_t>(decoded))
                got.push_back(v);
        else
            for (int16_t v : As<int16_t>(decoded))
                got.push_back(v);
        EXPECT_EQ(got, expected) << c.name;
    }
}

// The bits field is the depth our reader delivers, which differs from the file for G.711 and for
// 24-bit PCM, both given out as 16 bits.
struct SoxCase
{
    const char* name;
    const char* options;    // sox output options
    const char* extension;
    int channels;
    int bits;               // what we deliver
};

TEST_F(SoxInterop, WeReadSoxFilesWithTheSameSamplesAndLength)
{
    for (int channels : {1, 2}) {
        // An odd count makes the 8-bit and 24-bit mono data an odd number of bytes, so a RIFF pad
        // byte read as sound would show.
        const int frames = 4001;
        const std::vector<int16_t> input = Signal(frames, channels);
        const std::string source = m_dir / "source.raw";
        WriteFile(source, input.data(), input.size() * 2);
        // Raw data has no header, so sox must be told the layout in full.
        const std::string in = "-t raw -e signed -b 16 -L -r 22050 -c " + std::to_string(channels) + " " + source;
        // The wavpcm type makes sox write the plain PCM tag. Without it a 24-bit file gets the
        // extensible header, which our reader refuses.
        const std::vector<SoxCase> cases = {
            {"AU 16-bit", "-e signed -b 16", "au", channels, 16},
            {"AU 8-bit", "-e signed -b 8", "au", channels, 8},
            {"AU 32-bit", "-e signed -b 32", "au", channels, 32},
            {"AU mu-law", "-e u-law", "au", channels, 16},
            {"AU A-law", "-e a-law", "au", channels, 16},
            {"WAV 16-bit", "-e signed -b 16", "wav", channels, 16},
            {"WAV 8-bit", "-e unsigned -b 8", "wav", channels, 8},
            {"WAV 24-bit (plain PCM header)", "-t wavpcm -e signed -b 24", "wav", channels, 16},
        };
        for (const SoxCase& c : cases) {
            const std::string name = std::string(c.name) + (channels == 1 ? " mono" : " stereo");
            const std::string path = m_dir / (std::string("sox.") + c.extension);
            ASSERT_EQ(Sh("sox -D " + in + " " + c.options + " " + path), 0) << name;
            const Decoded d = DecodeAll(ReadFile(path));
            ASSERT_GT(d.result, 0) << name << ": " << d.error;
            EXPECT_EQ(d.format.channels, channels) << name;
            EXPECT_EQ(d.format.sampleRate, 22050) << name;
            EXPECT_EQ(d.format.bitsPerSample, c.bits) << name;
            EXPECT_EQ(d.frames, frames) << name;
            EXPECT_EQ(std::to_string(d.frames), Out("soxi -s " + path)) << name;

            // sox's own reading of its file, in the form we deliver.
            const std::string raw = m_dir / "ref.raw";
            // The reference is asked for at the depth we deliver. The 24-bit file was made from
            // 16-bit input, so its low bytes are zero and reducing it loses nothing.
            ASSERT_EQ(Sh("sox -D " + path + " -t raw -e signed -b " + std::to_string(c.bits) + " -L " + raw), 0);
            EXPECT_EQ(d.bytes, ReadFile(raw)) << name;
        }
    }
}

TEST_F(SoxInterop, WeReadOggencFilesWithinTolerance)
{
    GEMVANE_NEED_TOOL(external_tool::Have({"oggenc", "oggdec"}), "vorbis-tools");
    for (int channels : {1, 2}) {
        // With blocks of 1000 frames this takes 30 full reads and one of 11, so the end of the
        // stream falls inside a block.
        const int frames = 30011;
        const std::vector<int16_t> input = Signal(frames, channels);
        const std::string source = m_dir / "source.raw";
        WriteFile(source, input.data(), input.size() * 2);
        const std::string wav = m_dir / "source.wav";
        // The WAV step hands oggenc the rate and channel count in a header.
        ASSERT_EQ(Sh("sox -t raw -e signed -b 16 -L -r 22050 -c " + std::to_string(channels) + " " + source + " " + wav),
                  0);
        const std::string ogg = m_dir / "x.ogg";
        ASSERT_EQ(Sh("oggenc -Q -q 4 -o " + ogg + " " + wav), 0);
        const Decoded d = DecodeAll(ReadFile(ogg), 1000);
        ASSERT_GT(d.result, 0) << d.error;
        EXPECT_EQ(d.format.channels, channels);
        EXPECT_EQ(d.format.sampleRate, 22050);
        EXPECT_EQ(d.format.bitsPerSample, 16);
        EXPECT_EQ(d.frameCount, frames);
        EXPECT_EQ(d.frames, frames);

        // libvorbis (through oggdec) and Tremor decode the same stream to within a few steps.
        const std::string raw = m_dir / "ref.raw";
        // The options ask for raw, signed, little-endian 16-bit samples, the same form our reader
        // delivers.
        ASSERT_EQ(Sh("oggdec -Q -R -b 16 -e 0 -s 1 -o " + raw + " " + ogg), 0);
        const std::vector<int16_t> reference = As<int16_t>(ReadFile(raw));
        const std::vector<int16_t> ours = d.Samples16();
        // The lengths must agree before the loops below index both lists with one counter.
        ASSERT_EQ(ours.size(), reference.size());
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(ours[i] - reference[i]));
        EXPECT_LE(worst, 8) << "largest difference from libvorbis, in 16-bit steps";
        // And both stay near the input (lossy coding).
        double error = 0, power = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            // One factor is made a double first, because the square of a large difference would
            // not fit an int.
            error += double(ours[i] - input[i]) * (ours[i] - input[i]);
            power += double(input[i]) * input[i];
        }
        // 20 dB means the error power is below one hundredth of the signal power.
        EXPECT_GT(10 * std::log10(power / error), 20.0) << "signal to noise, dB";
    }
}

// Decodes the file once from start to end, then seeks in a second reader and compares one block
// with the same place in the first result.
TEST_F(SoxInterop, SeeksInOggencFiles)
{
    GEMVANE_NEED_TOOL(external_tool::Have({"oggenc"}), "vorbis-tools");
    const std::vector<int16_t> input = Signal(20000, 1);
    const std::string source = m_dir / "s.raw";
    WriteFile(source, input.data(), input.size() * 2);
    const std::string wav = m_dir / "s.wav";
    const std::string ogg = m_dir / "s.ogg";
    ASSERT_EQ(Sh("sox -t raw -e signed -b 16 -L -r 22050 -c 1 " + source + " " + wav), 0);
    ASSERT_EQ(Sh("oggenc -Q -q 4 -o " + ogg + " " + wav), 0);
    const Bytes file = ReadFile(ogg);
    const Decoded whole = DecodeAll(file, 1000);
    ASSERT_GT(whole.result, 0);
    KxStream* stream = KxCreateMemoryBlockStream(file.data(), static_cast<int32_t>(file.size()));
    VosDecoderChoice choice{};
    VosDecodeFormat format{};
    // This reader is opened directly, because DecodeAll releases its own before a test could seek.
    VosDecode* reader = reinterpret_cast<VosDecode*>(VosChooseDecoderClass(&choice, stream, 100, &format, nullptr));
    ASSERT_NE(reader, nullptr);
    EXPECT_STREQ(choice.mimeType, "application/ogg");
    // The target is no multiple of the 100-frame block, so seeking must reach single frames.
    EXPECT_EQ(reader->Seek(12345), 12345);
    EXPECT_EQ(reader->GetFramePosition(), 12345);
    std::vector<int16_t> block(100);
    ASSERT_EQ(reader->Read(block.data()), 100);
    const std::vector<int16_t> all = whole.Samples16();
    // A difference of up to 2 steps from the straight decode is accepted, so the block need not
    // match bit for bit.
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(block[static_cast<size_t>(i)], all[static_cast<size_t>(12345 + i)], 2) << i;
    EXPECT_EQ(reader->GetFramePosition(), 12445);
    reader->Release();
    stream->Release();
}

TEST_F(SoxInterop, ChainedOggStopsWhereTheChannelCountChanges)
{
    GEMVANE_NEED_TOOL(external_tool::Have({"oggenc"}), "vorbis-tools");
    const std::string mono = m_dir / "m.wav";
    const std::string stereo = m_dir / "s.wav";
    ASSERT_EQ(Sh("sox -n -r 22050 -c 1 -b 16 -e signed " + mono + " synth 0.5 sine 440"), 0);
    ASSERT_EQ(Sh("sox -n -r 22050 -c 2 -b 16 -e signed " + stereo + " synth 0.5 sine 440 sine 660"), 0);
    ASSERT_EQ(Sh("oggenc -Q -o " + (m_dir / "m.ogg") + " " + mono), 0);
    ASSERT_EQ(Sh("oggenc -Q -o " + (m_dir / "s.ogg") + " " + stereo), 0);
    // Ogg allows complete streams to follow one another in one file, so joining the bytes of two
    // files gives a valid chain.
    Bytes chained = ReadFile(m_dir / "m.ogg");
    const Bytes second = ReadFile(m_dir / "s.ogg");
    chained.insert(chained.end(), second.begin(), second.end());
    // The stereo link would not fit the mono block layout: decoding ends with the first link.
    const Decoded d = DecodeAll(chained, 1000);
    ASSERT_GT(d.result, 0) << d.error;
    EXPECT_EQ(d.format.channels, 1);
    // Half a second at 22050 Hz is 11025 frames. The second link must be missing from the
    // announced count as well as from the reads.
    EXPECT_EQ(d.frameCount, 11025);
    EXPECT_EQ(d.frames, 11025);
}

struct RefusedCase
{
    const char* name;
    const char* options;
    const char* extension;
    const char* errorPart;
};

TEST_F(SoxInterop, FormatsWeDoNotReadAreRefusedClearly)
{
    const std::vector<int16_t> input = Signal(2000, 2);
    const std::string source = m_dir / "source.raw";
    WriteFile(source, input.data(), input.size() * 2);
    // The IMA ADPCM row is a form our encoder writes but our decoder does not read. The last three
    // rows are kinds the sniffing does not know at all, while the others fail on their format.
    const std::vector<RefusedCase> cases = {
        {"WAV 24-bit, extensible header", "-e signed -b 24", "wav", "extensible"},
        {"WAV 32-bit PCM", "-t wavpcm -e signed -b 32", "wav", "32 bits"},
        {"WAV float", "-e float -b 32", "wav", "0x0003"},
        {"WAV IMA ADPCM", "-e ima-adpcm", "wav", "0x0011"},
        {"WAV MS ADPCM", "-e ms-adpcm", "wav", "0x0002"},
        {"WAV GSM", "-r 8000 -c 1 -e gsm-full-rate", "wav", "0x0031"},
        {"AU float", "-e float -b 32", "au", "AU encoding 6"},
        {"AU 24-bit", "-e signed -b 24", "au", "AU encoding 4"},
        {"AIFF", "-e signed -b 16", "aiff", "not an audio file kind"},
        {"FLAC", "-b 16", "flac", "not an audio file kind"},
        {"Ogg Vorbis is read, but sox's raw is not a kind", "-e signed -b 16", "raw", "not an audio file kind"},
    };
    for (const RefusedCase& c : cases) {
        // sox picks the output format from the extension unless -t is given, so the extension is
        // part of the case.
        const std::string path = m_dir / (std::string("refused.") + c.extension);
        ASSERT_EQ(Sh("sox -D -t raw -e signed -b 16 -L -r 22050 -c 2 " + source + " " + c.options + " " + path), 0)
            << c.name;
        const Decoded d = DecodeAll(ReadFile(path));
        // Either code is accepted here, -996 for an unknown kind and -998 for a known kind that
        // cannot be read. The text checked next tells them apart.
        EXPECT_TRUE(d.result == -998 || d.result == -996) << c.name << ": " << d.result;
        EXPECT_NE(d.error.find(c.errorPart), std::string::npos) << c.name << ": " << d.error;
    }
}

}  // namespace sox_interop_test
