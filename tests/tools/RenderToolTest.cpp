// The MIDI render tool run as a user would on hostile files: each answers in
// seconds within bounded memory, with a clear message where it is refused or
// damaged, and never exits by a signal.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TempFolder.h"
#include "tests/common/ToolRun.h"

namespace {

// Builds MIDI files and synth containers as byte strings, runs the render tool on them as a
// separate process, and judges the exit code, printed message, time, peak memory and WAV. The byte
// helpers nest: a header plus chunks makes a song, and a song plus XML members makes a container.
// The fixture writes the bytes to its folder, starts the tool and can read the WAV back, which the
// tests then measure for header sizes, length and loudness.
std::string Be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The track count is only declared here, never compared with the chunks that follow, so a test can
// announce three tracks and append one. The brace list keeps zero bytes that a plain literal would
// end at.
std::string Header(int tracks, int division = 96)
{
    return std::string("MThd") + Be32(6) + std::string{0, 1, char(tracks >> 8), char(tracks), char(division >> 8),
                                                      char(division)};
}

std::string Chunk(const std::string& id, const std::string& body)
{
    return id + Be32(static_cast<uint32_t>(body.size())) + body;
}

// Seven bits per byte, most significant group first; every byte but the last has its high bit set.
// The loop prepends, so 200 gives 0x48, then 0x81 in front of it: 81 48. Zero still gives one
// byte.
std::string VarLength(uint32_t value)
{
    std::string out(1, char(value & 0x7F));
    while (value >>= 7)
        out.insert(out.begin(), char(0x80 | (value & 0x7F)));
    return out;
}

// The note events carry no delta time, so callers must put one in front of each; kEnd begins with
// its own zero delta.
const std::string kNoteOn = std::string{char(0x90), 60, 100};
const std::string kNoteOff = std::string{char(0x80), 60, 0};
const std::string kEnd = std::string{0, char(0xFF), 0x2F, 0};

// One track: a note on at 0 and its note off `ticks` later (96 ticks = 0.5 s).
std::string OneNote(uint32_t ticks)
{
    return Header(1) + Chunk("MTrk", std::string(1, 0) + kNoteOn + VarLength(ticks) + kNoteOff + kEnd);
}

// A synth container ("SYL2"): members with bodies, or named only (empty body).
std::string Container(const std::vector<std::pair<std::string, std::string>>& members)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string out = "SYL2" + le32(static_cast<uint32_t>(members.size()));
    for (const auto& m : members)
    {
        // The name field holds the name and at least one NUL, rounded up to a multiple of four:
        // "synth.xml" is 9 characters and takes 12, and "song.mid" is 8 and also takes 12.
        const size_t field = (m.first.size() + 1 + 3) & ~size_t(3);
        out += le32(static_cast<uint32_t>(field)) + m.first + std::string(field - m.first.size(), '\0') +
               le32(static_cast<uint32_t>(m.second.size()));
    }
    // Bodies come after the whole directory, in the same order. An empty one adds nothing, not
    // even padding, so its entry is just a name with size 0.
    for (const auto& m : members)
        if (!m.second.empty())
        {
            out += m.second;
            out += std::string(4 - out.size() % 4, '\0');  // 1 to 4 bytes, as the writer pads
        }
    return out;
}

// A file that does not exist reads as an empty string, which is how the tests see that a refused
// render left no output.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

uint32_t Le32(const std::string& bytes, size_t at)
{
    // Each byte goes through uint8_t because a signed char of 0xFF would turn into -1 and set all
    // the higher bits. The top byte is widened before its shift to stay out of int's sign bit.
    return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Largest absolute 16-bit sample of a WAV file's data.
int Peak(const std::string& wav)
{
    int peak = 0;
    // Samples start after the 44-byte header. Testing at + 1 against the size skips an odd last
    // byte and makes an empty string give 0, with no unsigned subtraction to wrap.
    for (size_t at = 44; at + 1 < wav.size(); at += 2)
    {
        // Narrowing to int16_t restores the sign, and holding the result in an int lets -32768 be
        // negated.
        const int v = int16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8);
        peak = std::max(peak, v < 0 ? -v : v);
    }
    return peak;
}

struct Case
{
    const char* name;
    std::string file;
    std::vector<std::string> options;
    // In these tables 0 is a finished render, even of a damaged file, 1 a refused file or length,
    // and 2 a bad option. Zero also selects the WAV header checks.
    int exitCode;
    const char* message;  // expected in the tool's output
};

class RenderTool : public ::testing::Test
{
protected:
    ToolRun Render(const std::string& bytes, const std::vector<std::string>& options, std::string* wav = nullptr)
    {
        const std::string in = folder.Write("in.mid", bytes);
        const std::string out = folder / "out.wav";
        // Cases in one test share this folder, so without the removal a refused render would seem
        // to have written the previous case's WAV.
        std::remove(out.c_str());
        std::vector<std::string> arguments = {in, out};
        // Options go last, so a lone "--rate" really is the final argument with no value after it.
        arguments.insert(arguments.end(), options.begin(), options.end());
        ToolRun run = RunTool(GEMVANE_RENDER_TOOL, arguments);
        if (wav)
            *wav = ReadFile(out);
        return run;
    }
    TempFolder folder;
};

TEST_F(RenderTool, HostileFilesAnswerInSecondsWithinBoundedMemory)
{
    // A delta of 0x0FFFFFFF ticks at 96 per quarter is about 16 days.
    const std::string farAway =
        Header(1) + Chunk("MTrk", std::string(1, 0) + kNoteOn + VarLength(0x0FFFFFFF) + kNoteOff + kEnd);
    // A delta written with far more bytes than a variable-length quantity has.
    const std::string overLong =
        Header(1) + Chunk("MTrk", std::string(1, 0) + kNoteOn + std::string(12, char(0xFF)) + std::string(1, 0x7F) +
                                      kNoteOff + kEnd);
    // The second track's length is written by hand, because Chunk would store the true one: it
    // claims 0xFFFFFFFF bytes but only four follow. The first track also lacks an end-of-track
    // event.
    std::string cutTrack = Header(2) + Chunk("MTrk", std::string(1, 0) + kNoteOn + std::string(1, 96) + kNoteOff) +
                           "MTrk" + Be32(0xFFFFFFFF) + std::string(1, 0) + kNoteOn;
    // The ten-hour note appears twice because the length limit decides the result: 3 s renders,
    // while 30000 s at 44100 frames of 4 bytes is 5,292,000,000 bytes, more than a 32-bit size can
    // hold.
    const std::vector<Case> cases = {
        {"weeks away", farAway, {"--max-seconds", "2"}, 0, "rendering the first 2.0 s"},
        {"over-long delta", overLong, {"--max-seconds", "2"}, 0, "rendering the first 2.0 s"},
        {"ten-hour note", OneNote(96 * 2 * 3600 * 10), {"--max-seconds", "3"}, 0, "rendering the first 3.0 s"},
        {"past 4 GB", OneNote(96 * 2 * 3600 * 10), {"--max-seconds", "30000"}, 1, "past the 4 GB"},
        {"header only", Header(1), {}, 1, "no track data"},
        {"track past the end", cutTrack, {}, 0, "track 2 of 2 ends early at byte"},
        {"tracks missing", Header(3) + Chunk("MTrk", kEnd), {}, 0, "only 1 of 3 tracks present"},
        {"rate 0", OneNote(96), {"--rate", "0"}, 2, "--rate must be"},
        {"absurd polyphony", OneNote(96), {"--polyphony", "100000"}, 2, "--polyphony must be"},
        {"absurd tail", OneNote(96), {"--tail", "1e9"}, 2, "--tail must be"},
        {"negative seconds", OneNote(96), {"--max-seconds", "-1"}, 2, "--max-seconds must be"},
        {"unknown option", OneNote(96), {"--speed", "2"}, 2, "unknown option --speed"},
        {"option without value", OneNote(96), {"--rate"}, 2, "--rate needs a value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string wav;
        const ToolRun run = Render(c.file, c.options, &wav);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_LT(run.seconds, 30.0);
        EXPECT_LT(run.peakKb, 1024 * 1024);
        if (c.exitCode != 0)
        {
            EXPECT_TRUE(wav.empty()) << "a refused render leaves no file";
            continue;
        }
        // The streamed file's header counts exactly the bytes written.
        ASSERT_GE(wav.size(), 44u);
        // The size at byte 4 leaves out the first 8 bytes and the one at byte 40 the whole 44-byte
        // header, so a 1044-byte file must say 1036 and 1000. The assertion above keeps both reads
        // inside the string.
        EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(Le32(wav, 40), wav.size() - 44);
    }
}

TEST_F(RenderTool, HostileSynthContainersAnswerInSeconds)
{
    const std::string song = OneNote(96);
    std::string delays = "<fxm>";
    for (int i = 0; i < 11; ++i)
        delays += "<unit t=\"delay\"/>";
    delays += "</fxm>";
    std::string effects = "<syl><effects>";
    for (int i = 0; i < 1000; ++i)
        effects += "<fxline line=\"0\">" + delays + "</fxline>";
    effects += "</effects></syl>";
    std::vector<std::pair<std::string, std::string>> gmTwice = {{"synth.xml", "<syl></syl>"}, {"song.mid", song}};
    // With the two members above this makes 4096 entries. The repeated ones have empty bodies, so
    // the container stays small however large the named bank is.
    for (int i = 0; i < 4094; ++i)
        gmTwice.push_back({"quenvar/brevlin/data/kx_gm.dls", ""});
    const std::vector<Case> cases = {
        {"openers and one closer",
         Container({{"synth.xml", std::string(256 * 1024, '<') + ">"}, {"song.mid", song}}), {}, 0, "rendered"},
        {"a thousand effects blocks", Container({{"synth.xml", effects}, {"song.mid", song}}), {}, 0, "rendered"},
        {"the bank named 4094 times", Container(gmTwice), {}, 1, "appears twice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ToolRun run = Render(c.file, c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_LT(run.seconds, 30.0);
        EXPECT_LT(run.peakKb, 1024 * 1024);
    }
}

TEST_F(RenderTool, CutLongFileStopsAtMaxSecondsAndSounds)
{
    std::string wav;
    const ToolRun run = Render(OneNote(96 * 2 * 3600 * 10), {"--max-seconds", "3"}, &wav);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // A frame is 4 bytes, two 16-bit channels, so 3 s is 132300 frames. The bounds below allow
    // fewer than 1024 extra, which also shows that no tail is added after the cut.
    const size_t frames = (wav.size() - 44) / 4;
    EXPECT_GE(frames, 3u * 44100);
    EXPECT_LT(frames, 3u * 44100 + 1024);
    EXPECT_GT(Peak(wav), 1000) << "the held note sounds";
}

TEST_F(RenderTool, AlienChunkBetweenTracksIsNotPlayed)
{
    // The alien chunk holds what would be a loud note if it were read as a track.
    const std::string alien = Chunk("XFIH", std::string(1, 0) + kNoteOn + std::string(1, 96) + kNoteOff + kEnd);
    // A program change, then the end of the track 96 ticks later: half a second of valid track
    // with no note in it.
    const std::string silent =
        Chunk("MTrk", std::string{0, char(0xC0), 0} + std::string(1, 96) + std::string{char(0xFF), 0x2F, 0});
    std::string wav;
    const ToolRun run = Render(Header(2) + silent + alien + silent, {"--tail", "0.5"}, &wav);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("damaged"), std::string::npos) << run.output;
    ASSERT_GT(wav.size(), 44u);
    // Exactly zero, since any sound could only come from the alien chunk's note.
    EXPECT_EQ(Peak(wav), 0);
    // The same note in a real track sounds.
    const ToolRun loud = Render(Header(2) + silent + Chunk("MTrk", alien.substr(8)), {"--tail", "0.5"}, &wav);
    ASSERT_EQ(loud.exitCode, 0) << loud.output;
    // Guards the silence check above: the same bytes, taken past the alien chunk's 8-byte id and
    // length, are audible under an MTrk id, so the chunk's type is what kept them quiet.
    EXPECT_GT(Peak(wav), 1000);
}

TEST_F(RenderTool, ThousandsOfTracksOpenInSeconds)
{
    // 32767 tracks, each with a note at its own millisecond.
    const int tracks = 32767;
    // At 960 ticks per quarter and the default tempo a second is 1920 ticks, so the 2-tick step
    // between tracks is about 1 ms and the last note starts near 34 s.
    std::string file = Header(tracks, 960);
    for (int i = 0; i < tracks; ++i)
        file += Chunk("MTrk", VarLength(static_cast<uint32_t>(i * 2)) + kNoteOn + std::string(1, 10) + kNoteOff + kEnd);
    const ToolRun run = Render(file, {"--tail", "0"});
    // Surplus tracks are reported, not refused: the exit code stays 0 and the message gives both
    // the number read and the number declared.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("only the first 4096 of 32767 tracks read"), std::string::npos) << run.output;
    EXPECT_LT(run.seconds, 30.0);
    EXPECT_LT(run.peakKb, 1024 * 1024);
}

}  // namespace
