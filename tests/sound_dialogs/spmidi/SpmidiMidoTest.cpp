// Tagged files read in python3-mido (strict): the first event of the first
// track is the MIP message, and every note of the original is still there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/common/ExternalTool.h"
#include "tests/sound_dialogs/spmidi/SpmidiTestSupport.h"

namespace spmiditest {
namespace {

const char* kMidoPython = "/usr/bin/python3";

// Per file: "<name> <first message of track 0 as hex> <note-ons>"; mido
// raises on any malformed byte, which fails the run.
const char* kMidoScript = R"PY(
import sys, mido
for path in sys.argv[1:]:
    f = mido.MidiFile(path, clip=False)
    first = f.tracks[0][0]
    notes = sum(1 for t in f.tracks for m in t if m.type == 'note_on' and m.velocity > 0)
    print(path.rsplit('/', 1)[-1], bytes(first.bytes()).hex() if first.type == 'sysex' else first.type, notes)
)PY";

TEST(SpmidiMido, TaggedFilesReadInMido)
{
    GEMVANE_NEED_TOOL(external_tool::HavePythonModule(kMidoPython, "mido"), "python3-mido");
    char folder[] = "/tmp/gemvane_spmidi_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::vector<uint8_t> old = {0x00, 0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x05, 0x07, 0x09, 0x02, 0xF7};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        bool moveUp;
        const char* expected;  // hex of the sysex as mido gives it (F0 ... F7)
    };
    const Case cases[] = {
        {"two.mid", TwoTrackFile(LinesOneAndTen()), false, "f07f7f0b0100030904f7"},
        {"moved.mid", TwoTrackFile(LinesOneAndTen()), true, "f07f7f0b0109020004f7"},
        {"replaced.mid", TwoTrackFile(LinesOneAndTen(), old), false, "f07f7f0b0109020004f7"},
    };
    std::string args;
    for (const Case& c : cases)
    {
        Opened o(c.file);
        ASSERT_TRUE(o.open) << c.name;
        if (c.moveUp)
        {
            ASSERT_TRUE(o.tagger.Swap(0));
            ASSERT_TRUE(o.tagger.Recompute());
        }
        const std::vector<uint8_t> out = o.Rewritten();
        ASSERT_FALSE(out.empty()) << c.name;
        const std::string path = std::string(folder) + "/" + c.name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                    static_cast<std::streamsize>(out.size()));
        args += " " + path;
    }
    const std::string script = std::string(folder) + "/read.py";
    std::ofstream(script) << kMidoScript;
    const std::string listing = std::string(folder) + "/listing.txt";
    ASSERT_EQ(std::system((std::string(kMidoPython) + " " + script + args + " > " + listing).c_str()), 0);
    std::ifstream in(listing);
    for (const Case& c : cases)
    {
        std::string name, first;
        int notes = 0;
        ASSERT_TRUE(static_cast<bool>(in >> name >> first >> notes)) << c.name;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(first, c.expected) << c.name;
        EXPECT_EQ(notes, 5) << c.name;
    }
    for (const Case& c : cases) std::remove((std::string(folder) + "/" + c.name).c_str());
    std::remove(script.c_str());
    std::remove(listing.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace spmiditest
