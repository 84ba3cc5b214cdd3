// The play and render tools as a user runs them: every example document, in
// every stored form, plays through the output server (generic stream,
// composer node, soft synthesizer) and the offline audio device into a WAV
// file of the asked length that sounds, without clipping; an unreadable
// document fails cleanly; marker files render the same every time; targets
// that are links are refused and a render cut short leaves the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/KxBase64.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"

namespace {

// Names of this process's own: two builds running the tests at once share the temp folder.
std::string TempPath(const std::string& name)
{
    // TempDir() already ends in a path separator, so the pid follows it directly, as in
    // 4711_play_ambient.wav. The name comes last, so a file keeps its extension.
    return std::string(::testing::TempDir()) + std::to_string(getpid()) + "_" + name;
}

// Runs the tool through the shell and returns its stdout and stderr as one text. The status is
// what pclose gives, a wait status and not the plain exit code (exit code 1 reads as 256 on
// Linux), so callers compare it only with 0; it is -1 when the pipe could not be opened. The
// arguments are not quoted: the shell splits them at spaces.
std::string RunTool(const std::string& arguments, int* status)
{
    const std::string command = std::string(GEMVANE_PLAY_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    // Reading to the end of the output before pclose keeps the tool from blocking on a full pipe.
    // A line longer than 511 characters arrives in pieces that the appends join again.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    *status = pipe ? pclose(pipe) : -1;
    return text;
}

// Takes the samples from byte 44 on without looking at the header, so it fits only 16-bit PCM
// behind a plain 44-byte header. Stereo stays interleaved, and the result counts samples, not
// frames. A missing or shorter file gives an empty vector, which the callers' size or loudness
// checks then catch.
std::vector<int16_t> ReadWavSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 44)
        return samples;
    samples.resize((bytes.size() - 44) / 2);
    // The low byte must pass through uint8_t, or a char above 0x7F would sign-extend and overwrite
    // the high byte. Bytes FE FF give 0xFFFE, which is -2.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) |
                                          static_cast<uint8_t>(bytes[45 + 2 * i]) << 8);
    return samples;
}

}  // namespace

TEST(PlayTool, EveryExampleDocumentSoundsWithoutClipping)
{
    for (const char* name : {"ambient", "fixedpattern", "follows", "repeatbar", "rhythmic"})
    {
        SCOPED_TRACE(name);
        const std::string wav = TempPath(std::string("play_") + name + ".wav");
        int status = 0;
        const std::string text = RunTool("--seconds 20 --out " + wav + " quenvar/brevlin/paks/KX_Gemvane_Seed/" + name +
                                         ".gemvane",
                                     &status);
        ASSERT_EQ(0, status) << text;
        EXPECT_NE(std::string::npos, text.find("times real time")) << text;
        const std::vector<int16_t> samples = ReadWavSamples(wav);
        // The length is in whole blocks of 1024 frames: 20 * 44100 / 1024 is 861 in integer
        // division, plus 1 is 862 blocks, or 882688 frames and 1765376 samples in two channels.
        ASSERT_EQ(static_cast<size_t>(20 * 44100 / 1024 + 1) * 1024 * 2, samples.size());
        double energy = 0;
        size_t clipped = 0;
        for (int16_t s : samples)
        {
            energy += static_cast<double>(s) * s;
            // A sample at either end of the 16-bit range counts as clipped, so even one peak that
            // just touches full scale fails the test.
            clipped += (s == 32767 || s == -32768);
        }
        const double rms = std::sqrt(energy / static_cast<double>(samples.size()));
        // An RMS of 100 out of 32768 is about -50 dB below full scale.
        EXPECT_GT(rms, 100.0) << "silent";
        EXPECT_EQ(0u, clipped);
        std::remove(wav.c_str());
    }
}

TEST(PlayTool, UnreadableDocumentsFailCleanly)
{
    const std::string wav = TempPath("play_bad.wav");
    int status = 0;
    std::string text = RunTool("--out " + wav + " quenvar/no/such.gemvane", &status);
    EXPECT_NE(0, status);
    EXPECT_NE(std::string::npos, text.find("cannot read")) << text;
    const std::string junk = TempPath("play_junk.gemvane");
    {
        // The inner scope closes the stream, so the junk is on disk before the tool opens it.
        std::ofstream out(junk, std::ios::binary);
        out << "http://sylbrin.org/?sbn3 %%% not a document";
    }
    text = RunTool("--seconds 1 --out " + wav + " " + junk, &status);
    EXPECT_NE(0, status) << text;
    text = RunTool("--seconds -3", &status);
    EXPECT_NE(0, status);
    std::remove(junk.c_str());
    std::remove(wav.c_str());
}

TEST(PlayTool, NormalizeBringsThePeakToMinusOneDecibel)
{
    const std::string wav = TempPath("play_normalized.wav");
    int status = 0;
    const std::string text =
        RunTool("--seconds 5 --normalize --out " + wav + " quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", &status);
    ASSERT_EQ(0, status) << text;
    EXPECT_NE(std::string::npos, text.find("normalized to -1 dBFS")) << text;
    const std::vector<int16_t> samples = ReadWavSamples(wav);
    // 5 * 44100 / 1024 is 215, plus 1 is 216 blocks, or 442368 samples.
    ASSERT_EQ(static_cast<size_t>(5 * 44100 / 1024 + 1) * 1024 * 2, samples.size());
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    // -1 dB is a peak near 29204, and the tolerance of 0.01 dB is about 34 sample steps either
    // way. A silent file gives minus infinity and fails too.
    EXPECT_NEAR(20 * std::log10(peak / 32768.0), -1.0, 0.01);
    std::remove(wav.c_str());
}

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so a tool started next sees all
    // the bytes. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Temp(const std::string& name)
{
    return TempPath(name);
}

// The example document in each stored form the document loader reads.
struct StoredForms
{
    std::string share, zip, json;
};

// Each form is unpacked from the one before it: the share text decodes to the zip, and the zip's
// first item is the JSON. When a step fails, that form and those after it stay empty, so callers
// check the form they need.
StoredForms AmbientForms()
{
    StoredForms forms;
    forms.share = ReadFile(std::string(GEMVANE_SOURCE_DIR) +
                           "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane");
    int32_t size = 0;
    // The first 24 characters of the share text stand before the base64 payload and are skipped.
    // The decoded buffer has to be freed with KxFree, so it is copied into forms.zip first.
    uint8_t* zip = KxBase64UrlDecode(forms.share.data() + 24, static_cast<int32_t>(forms.share.size()) - 24, &size);
    if (!zip)
        return forms;
    forms.zip.assign(reinterpret_cast<char*>(zip), static_cast<size_t>(size));
    KxFree(zip);
    // The stream is made over forms.zip's own bytes, so that string must not change until the
    // archive and the stream have been released.
    KxStream* source = KxCreateMemoryBlockStream(forms.zip.data(), static_cast<int32_t>(forms.zip.size()));
    KxZipFile* archive = source ? KxZipFile::Create(nullptr, source) : nullptr;
    if (archive && archive->GetItemCount() > 0)
    {
        int32_t length = 0;
        unsigned char* member = archive->ReadItem(*archive->GetItem(0), &length);
        if (member)
            forms.json.assign(reinterpret_cast<char*>(member), static_cast<size_t>(length));
        KxFree(member);
    }
    // The archive goes before the stream it was created from.
    if (archive)
        archive->Release();
    if (source)
        source->Release();
    return forms;
}

// Measured in 16-bit sample steps, not as a fraction of full scale. No samples give 0, so a
// missing WAV file fails a loudness check as silence does.
double Rms(const std::vector<int16_t>& samples)
{
    double energy = 0;
    for (int16_t s : samples)
        energy += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(energy / static_cast<double>(samples.size()));
}

}  // namespace

TEST(PlayTool, PlaysEveryStoredFormOfADocument)
{
    const StoredForms forms = AmbientForms();
    // The match must be at position 0. This also guards the cases below: if any unpacking step
    // failed, the JSON is empty, find gives npos and the test stops here.
    ASSERT_EQ(0u, forms.json.find("{\"n\":")) << "the share text holds compact JSON";
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"share.gemvane", forms.share},
        {"zip.gemvane", forms.zip},
        {"compact.json", forms.json},
        // A Voice with its defaults, written as tab text.
        {"tab.txt", "File\n\tx\tMain\nVoice\n\tx\tv1\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Temp(std::string("form_") + c.name);
        const std::string wav = Temp("form.wav");
        WriteFile(path, c.bytes);
        int status = 0;
        const std::string text = RunTool("--seconds 8 --out " + wav + " " + path, &status);
        // The checks in this loop do not end the test, so one failing form still lets the others
        // run and its files be removed.
        EXPECT_EQ(0, status) << text;
        EXPECT_EQ(std::string::npos, text.find("not a playable document")) << text;
        EXPECT_GT(Rms(ReadWavSamples(wav)), 30.0) << "silent";
        std::remove(path.c_str());
        std::remove(wav.c_str());
    }
}

// A MIDI file whose line 0 plays an organ note through an amplifier network
// (a network marker at 0) that a parameter marker mutes at 250 ms.
std::string MarkerMidi()
{
    // A marker meta event: FF 06, the length, then the text. The delta time is not included, so
    // each use puts it in front.
    auto meta = [](const std::string& text) {
        std::string e = std::string("\xFF\x06", 2);
        uint32_t n = static_cast<uint32_t>(text.size());
        // The length is a MIDI variable-length number, 7 bits a byte, highest group first, with
        // the top bit set on all but the last. It is built from the end: 200 gives 0x48, then 0x81
        // is put before it, so 81 48.
        std::string vlq(1, char(n & 0x7F));
        while ((n >>= 7) != 0)
            vlq.insert(vlq.begin(), char(0x80 | (n & 0x7F)));
        return e + vlq + text;
    };
    std::string track;
    track += '\0' + meta("<effects><fxline line=\"0\"><fxm><unit t=\"amplifier\"/></fxm></fxline></effects>");
    // These strings hold zero bytes, so the explicit lengths are needed: without them each would
    // end at its first zero.
    track += std::string("\x00\xC0\x13", 3);
    track += std::string("\x00\x90\x3C\x7F", 4);
    // The delta 81 70 is 1 * 128 + 112 = 240 ticks. With 480 ticks a quarter and MIDI's default
    // tempo of 500 ms a quarter, that is 250 ms.
    track += std::string("\x81\x70", 2) + meta("<fxmip v=\"0,1,1024,0\"/>");  // 240 ticks = 250 ms
    // 83 60 is 3 * 128 + 96 = 480 ticks, so the note ends at tick 720, or 750 ms. The tests
    // measure the muted part only up to 700 ms, so that silence comes from the marker and not from
    // the note's end.
    track += std::string("\x83\x60\x80\x3C\x00", 5);                          // 480 ticks later
    track += std::string("\x00\xFF\x2F\x00", 4);
    // The header says format 0, one track and 0x01E0 = 480 ticks a quarter.
    std::string file = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) + "MTrk";
    const auto len = static_cast<uint32_t>(track.size());
    // MIDI lengths are stored high byte first, the reverse of PutLe32 below.
    file += std::string{char(len >> 24), char(len >> 16), char(len >> 8), char(len)};
    return file + track;
}

// Sums the squares over both channels of 44100 Hz stereo. The time is cut to a whole frame before
// doubling, so a window starts on a frame's first sample: 200 ms is frame 8820, index 17640. The
// part of a window past the end adds nothing.
double EnergyBetween(const std::vector<int16_t>& samples, double fromMs, double toMs)
{
    double e = 0;
    const size_t from = static_cast<size_t>(fromMs * 44.1) * 2, to = static_cast<size_t>(toMs * 44.1) * 2;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        e += static_cast<double>(samples[i]) * samples[i];
    return e;
}

std::string RunRenderTool(const std::string& arguments, int* status)
{
    const std::string command = std::string(GEMVANE_RENDER_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    *status = pipe ? pclose(pipe) : -1;
    return text;
}

TEST(RenderTool, AMarkerFileRendersItsChangeWithinTheTickTheSameEveryTime)
{
    const std::string midi = Temp("markers.mid");
    WriteFile(midi, MarkerMidi());
    std::string first;
    for (int run = 0; run < 10; ++run)
    {
        SCOPED_TRACE(run);
        const std::string wav = Temp("markers.wav");
        int status = 0;
        const std::string text = RunRenderTool(midi + " " + wav + " --fx 0 --tail 0.5", &status);
        ASSERT_EQ(0, status) << text;
        const std::string bytes = ReadFile(wav);
        if (run == 0)
        {
            // The whole file is kept, header included. The later runs compare with EXPECT_TRUE,
            // since EXPECT_EQ would print both binary files on a mismatch.
            first = bytes;
            const std::vector<int16_t> samples = ReadWavSamples(wav);
            EXPECT_GT(EnergyBetween(samples, 200, 250), 1e6) << "the note sounds before the marker";
            // The 12 ms after the marker go unmeasured, as the change may land anywhere in its
            // tick. After that each sample must be exactly zero.
            EXPECT_EQ(0.0, EnergyBetween(samples, 262, 700)) << "muted from the end of the marker's tick";
        }
        else
            EXPECT_TRUE(bytes == first) << "render " << run << " differs from the first";
        std::remove(wav.c_str());
    }
    // The play tool renders it the same way each time too.
    std::string played;
    for (int run = 0; run < 3; ++run)
    {
        const std::string wav = Temp("markers_play.wav");
        int status = 0;
        const std::string text = RunTool("--seconds 1 --out " + wav + " " + midi, &status);
        ASSERT_EQ(0, status) << text;
        const std::vector<int16_t> samples = ReadWavSamples(wav);
        // Only the part before the mute is checked here, because the play tool's reverb still
        // sounds after it.
        EXPECT_GT(EnergyBetween(samples, 200, 250), 1e6);
        if (run == 0)
            played = ReadFile(wav);
        else
            EXPECT_TRUE(played == ReadFile(wav)) << "play " << run << " differs from the first";
        std::remove(wav.c_str());
    }
    std::remove(midi.c_str());
}

namespace {

void PutLe32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}

// A bare synth container ("SYL2"): the member count, each member's name
// (NUL-ended, padded to 4) and size, then the members' bytes, each followed
// by 1 to 4 zero bytes up to the next multiple of 4.
std::string SynthContainer(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string out = "SYL2";
    PutLe32(out, static_cast<uint32_t>(members.size()));
    for (const auto& m : members)
    {
        // Rounds the name and at least one NUL up to a multiple of 4: "synth.xml" (9) takes 12
        // bytes, "song.gemvane" (12) takes 16.
        const size_t field = (m.first.size() + 1 + 3) & ~size_t{3};
        PutLe32(out, static_cast<uint32_t>(field));
        out += m.first;
        out.append(field - m.first.size(), '\0');
        PutLe32(out, static_cast<uint32_t>(m.second.size()));
    }
    // No offsets are stored, so the bytes must follow in the same order as the entries above.
    for (const auto& m : members)
    {
        out += m.second;
        // The padding can be taken from the total size because the header and each padded member
        // end on a multiple of 4. A size already on one gets 4 more zeros, never none. The stored
        // member size leaves the padding out.
        out.append(4 - out.size() % 4, '\0');
    }
    return out;
}

// The synth document naming its music member, with an insert network on line 1.
std::string SynthXml(const std::string& music)
{
    // The name must equal that of a member in the same container. The closing NUL is part of the
    // string, so it counts in the member's size.
    return "<?xml version=\"1.0\"?>\n<syl>\n<midi file=\"" + music +
           "\"/>\n<effects a=\"1\"><fxline line=\"1\"><fxm><unit t=\"amplifier\"/></fxm></fxline></effects>"
           "</syl>" + std::string(1, '\0');
}

}  // namespace

// Synth files through the play tool, ten times each: a MIDI member whose
// parameter marker mutes its line at 250 ms (the change within its tick), and
// the example composer document as the member. Every render is the first's bytes.
TEST(PlayTool, SynthFilesPlayTheSameEveryTime)
{
    const StoredForms forms = AmbientForms();
    ASSERT_FALSE(forms.share.empty());
    struct Case
    {
        const char* name;
        std::string file;
        const char* seconds;
        bool markers;
    } cases[] = {
        {"markers.syl", SynthContainer({{"synth.xml", SynthXml("song.mid")}, {"song.mid", MarkerMidi()}}), "1", true},
        {"composer.syl", SynthContainer({{"synth.xml", SynthXml("song.gemvane")}, {"song.gemvane", forms.share}}),
         "4", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Temp(c.name), wav = Temp("synthfile.wav");
        WriteFile(path, c.file);
        std::string first;
        // The WAV is removed only after the loop, so each run after the first writes over an
        // existing file.
        for (int run = 0; run < 10; ++run)
        {
            SCOPED_TRACE(run);
            int status = 0;
            const std::string text = RunTool(std::string("--seconds ") + c.seconds + " --out " + wav + " " + path, &status);
            ASSERT_EQ(0, status) << text;
            const std::string bytes = ReadFile(wav);
            if (run == 0)
            {
                first = bytes;
                const std::vector<int16_t> samples = ReadWavSamples(wav);
                if (c.markers)
                {
                    // Energy a millisecond: the play tool's reverb keeps a tail
                    // of what was sent before the mute, more than 20 dB down.
                    const double before = EnergyBetween(samples, 200, 250) / 50;
                    EXPECT_GT(before, 1e6 / 50) << "the note sounds before the marker";
                    // 438 is this window's length in milliseconds, as 50 is above; a hundredth of
                    // the energy is 20 dB.
                    EXPECT_LT(EnergyBetween(samples, 262, 700) / 438, before / 100)
                        << "muted from the end of the marker's tick";
                }
                else
                    EXPECT_GT(Rms(samples), 30.0) << "silent";
            }
            else
                EXPECT_TRUE(bytes == first) << "render " << run << " differs from the first";
        }
        std::remove(path.c_str());
        std::remove(wav.c_str());
    }
}

TEST(RenderTools, TargetsThatAreLinksAreRefusedAndACutRenderLeavesTheOldFile)
{
    const std::string midi = Temp("links.mid");
    WriteFile(midi, MarkerMidi());
    const std::string other = Temp("links_other.txt"), link = Temp("links_out.wav");
    WriteFile(other, "keep me");
    // symlink fails if the name exists, so one left by an earlier run has to go first.
    std::remove(link.c_str());
    ASSERT_EQ(0, symlink(other.c_str(), link.c_str()));
    int status = 0;
    std::string text = RunTool("--seconds 1 --out " + link + " " + midi, &status);
    EXPECT_NE(0, status) << text;
    EXPECT_NE(std::string::npos, text.find("not a regular file")) << text;
    text = RunRenderTool(midi + " " + link, &status);
    EXPECT_NE(0, status) << text;
    EXPECT_NE(std::string::npos, text.find("not a regular file")) << text;
    // Read after both tools ran: neither wrote through the link.
    EXPECT_EQ("keep me", ReadFile(other));

    // A long render killed half-way: the old target stays whole.
    const std::string target = Temp("links_long.wav");
    WriteFile(target, "the previous render");
    // With exec the tool takes over the background shell's process, so $! is the tool itself and
    // the kill hits it. The 20000 seconds keep it rendering when the kill comes after 2. kill -9
    // cannot be caught, so the tool gets no chance to tidy up, and wait then returns 128 + 9 =
    // 137, which makes system() non-zero.
    const std::string command = std::string("exec ") + GEMVANE_PLAY_TOOL + " --seconds 20000 --out " + target +
                                " >/dev/null 2>&1 & pid=$!; sleep 2; kill -9 $pid; wait $pid";
    EXPECT_NE(0, std::system(command.c_str()));
    EXPECT_EQ("the previous render", ReadFile(target));
    // The pattern stands outside the quotes so that the shell expands it to the partial files a
    // killed render can leave beside its target. rm removes the link itself, not what it points
    // to.
    std::system(("rm -f '" + target + "'.saving-* '" + link + "' '" + other + "' '" + target + "' '" + midi + "'").c_str());
}
