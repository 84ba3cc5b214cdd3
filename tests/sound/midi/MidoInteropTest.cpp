// Files written by mido (python3-mido) parse to the events mido reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SmfBuilder.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomR.h"
#include "tests/common/ExternalTool.h"

namespace {

// The same interpreter is probed for the mido module and later runs the script, so a check that
// succeeds holds for the run as well.
const char* kPython = "/usr/bin/python3";

// Writes three files with mido and lists, per file, every event mido reads:
// "ms hexbytes" with meta events as FF type data 00 (end of track left out),
// times from mido's own tick2second over track 0's tempo map.
const char* kScript = R"PY(
import sys, mido
out = sys.argv[1]

def song_type1(path):
    f = mido.MidiFile(type=1, ticks_per_beat=384)
    t0 = mido.MidiTrack(); f.tracks.append(t0)
    t0.append(mido.MetaMessage('track_name', name='conductor', time=0))
    t0.append(mido.MetaMessage('set_tempo', tempo=400000, time=0))
    t0.append(mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0))
    t0.append(mido.MetaMessage('set_tempo', tempo=650000, time=768))
    t0.append(mido.MetaMessage('set_tempo', tempo=300000, time=500))
    for ch in (0, 9):
        t = mido.MidiTrack(); f.tracks.append(t)
        t.append(mido.Message('program_change', channel=ch, program=ch + 3, time=0))
        t.append(mido.Message('control_change', channel=ch, control=7, value=90, time=0))
        t.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=10))
        for i in range(40):
            t.append(mido.Message('note_on', channel=ch, note=40 + i, velocity=80, time=37 + ch))
            t.append(mido.Message('note_off', channel=ch, note=40 + i, velocity=0, time=90))
            t.append(mido.Message('pitchwheel', channel=ch, pitch=-300 + i * 13, time=5))
        t.append(mido.Message('aftertouch', channel=ch, value=33, time=1))
    f.save(path)

def song_type0(path):
    f = mido.MidiFile(type=0, ticks_per_beat=96)
    t = mido.MidiTrack(); f.tracks.append(t)
    t.append(mido.MetaMessage('copyright', text='(c) test', time=0))
    t.append(mido.MetaMessage('set_tempo', tempo=700000, time=0))
    for i in range(60):
        t.append(mido.Message('note_on', channel=2, note=50 + i % 20, velocity=70, time=17))
        t.append(mido.Message('note_on', channel=2, note=50 + i % 20, velocity=0, time=23))
        if i % 7 == 0:
            t.append(mido.Message('sysex', data=[0x43, 0x10, i], time=0))
            t.append(mido.MetaMessage('set_tempo', tempo=500000 + i * 1000, time=3))
    f.save(path)

def song_sysex_heavy(path):
    f = mido.MidiFile(type=1, ticks_per_beat=120)
    t0 = mido.MidiTrack(); f.tracks.append(t0)
    t0.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    t1 = mido.MidiTrack(); f.tracks.append(t1)
    t1.append(mido.Message('sysex', data=list(range(0, 120)), time=0))
    t1.append(mido.Message('note_on', channel=0, note=60, velocity=100, time=120))
    t1.append(mido.Message('note_on', channel=0, note=64, velocity=100, time=0))
    t1.append(mido.Message('note_off', channel=0, note=60, velocity=64, time=240))
    t1.append(mido.Message('note_off', channel=0, note=64, velocity=64, time=0))
    f.save(path)

def listing(path):
    f = mido.MidiFile(path)
    segs = [(0, 0.0, 500000)]
    if f.type == 0 or len(f.tracks) > 0:
        tick = 0
        for m in f.tracks[0]:
            tick += m.time
            if m.is_meta and m.type == 'set_tempo':
                s = segs[-1]
                ms = s[1] + mido.tick2second(tick - s[0], f.ticks_per_beat, s[2]) * 1000
                segs.append((tick, ms, m.tempo))
    def to_ms(tick):
        s = [x for x in segs if x[0] <= tick][-1]
        return s[1] + mido.tick2second(tick - s[0], f.ticks_per_beat, s[2]) * 1000
    lines = []
    for track in f.tracks:
        tick = 0
        for m in track:
            tick += m.time
            if m.is_meta:
                if m.type == 'end_of_track':
                    continue
                raw = m.bytes()
                i = 2
                while raw[i] & 0x80:
                    i += 1
                data = bytes([0xFF, raw[1]]) + bytes(raw[i + 1:]) + b'\x00'
            else:
                data = bytes(m.bytes())
            lines.append('%.3f %s' % (to_ms(tick), data.hex()))
    return lines

for name, make in (('type1', song_type1), ('type0', song_type0), ('sysex', song_sysex_heavy)):
    path = out + '/' + name + '.mid'
    make(path)
    with open(path + '.txt', 'w') as o:
        o.write('\n'.join(listing(path)) + '\n')
)PY";

// One event from either side: a line of mido's listing or a drained queue entry. The time is a
// double because the listing carries three decimals, while the times from our queue are whole
// milliseconds.
struct Listed
{
    double ms;
    std::string hex;
};

// Two lower-case digits per byte, high half first, the same form as Python's bytes.hex(), so both
// sides can be compared as plain strings: 0x90 0x3C gives "903c".
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes)
    {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Stream buffer iterators copy raw bytes without skipping any that look like white space, as
// formatted reads would. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The script writes each song and mido's own reading of it. The test then parses the same song
// with VosMomMidifile and compares in three steps: the bytes regardless of time, each event's time
// within a window, and for the single-track song the order too.
TEST(MidoInterop, FilesWrittenByMidoParseToTheSameEvents)
{
    GEMVANE_NEED_TOOL(external_tool::HavePythonModule(kPython, "mido"), "python3-mido");
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal. From here on it holds the real folder name.
    char folder[] = "/tmp/gemvane_mido_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string script = std::string(folder) + "/write.py";
    {
        // The inner scope closes and flushes the script before Python is started on it.
        std::ofstream out(script);
        out << kScript;
    }
    // An exception in the script, for instance from a mido call, gives a nonzero exit status and
    // ends the test here, before any listing is read.
    ASSERT_EQ(std::system((std::string(kPython) + " " + script + " " + folder).c_str()), 0);

    // These names must stay in step with the ones in the script's last loop, which name both the
    // .mid file and its .mid.txt listing.
    for (const char* name : {"type1", "type0", "sysex"})
    {
        const std::string path = std::string(folder) + "/" + name + ".mid";
        std::vector<Listed> expected;
        {
            std::ifstream in(path + ".txt");
            Listed item;
            // The hex text has no spaces, so each line splits into exactly one number and one
            // word, and the loop ends at the end of the file.
            while (in >> item.ms >> item.hex)
                expected.push_back(item);
        }
        // With an empty listing there would be nothing to compare the parsed events with.
        ASSERT_FALSE(expected.empty()) << name;
        // The opened file keeps pointers into this buffer instead of a copy of the track data, so
        // the vector has to live until file is released below.
        const std::vector<uint8_t> bytes = ReadAll(path);
        // A plain VosMomR serves as the output: Sequence puts the events in its queue and no
        // synthesizer is needed to look at them.
        VosMomR* output = VosMomR::CreateAndOpen(nullptr, nullptr);
        VosMomMidifile* file = VosMomMidifile::CreateAndOpen(output, bytes.data(), static_cast<int32_t>(bytes.size()),
                                                             nullptr);
        ASSERT_NE(file, nullptr) << name;
        ASSERT_EQ(file->Sequence(), 0) << name;
        // SentEvent holds copies of the bytes, so the list stays valid after the file and the
        // output are released.
        std::vector<SentEvent> sent = DrainQueue(output);
        file->Release();
        output->Release();
        // Our end-of-track events are not in mido's listing.
        std::vector<Listed> ours;
        for (const SentEvent& e : sent)
        {
            if (e.bytes.size() >= 2 && e.bytes[0] == 0xFF && e.bytes[1] == 0x2F)
                continue;
            ours.push_back({static_cast<double>(e.time), Hex(e.bytes)});
        }
        // This has to be an ASSERT: the type0 check at the end indexes expected with positions of
        // ours.
        ASSERT_EQ(ours.size(), expected.size()) << name;
        // The same events at the same times (ours truncate to whole ms); order
        // within a time may differ between tracks, so compare as sorted lists.
        auto byTimeThenBytes = [](const Listed& a, const Listed& b) {
            // The bytes break ties between equal times, so that the sorted order does not depend
            // on the order of the input.
            return a.ms != b.ms ? a.ms < b.ms : a.hex < b.hex;
        };
        // A copy, because theirs is sorted further down while expected must keep the file's order
        // for the type0 check.
        std::vector<Listed> theirs = expected;
        std::vector<std::string> oursHex;
        std::vector<std::string> theirsHex;
        for (size_t i = 0; i < ours.size(); ++i)
            oursHex.push_back(ours[i].hex);
        for (size_t i = 0; i < theirs.size(); ++i)
            theirsHex.push_back(theirs[i].hex);
        // Sorting the bytes without their times separates the two kinds of failure: a missing or
        // altered event shows here, a wrong time only in the matching below.
        std::sort(oursHex.begin(), oursHex.end());
        std::sort(theirsHex.begin(), theirsHex.end());
        EXPECT_EQ(oursHex, theirsHex) << name;
        // Every event of ours matches one of mido's with the same bytes, never
        // later and at most 0.25 % + 1 ms earlier: microseconds per tick and
        // milliseconds per tick x 1024 are whole numbers, which runs slightly early.
        std::vector<bool> used(theirs.size(), false);
        // Sorting must come before the matching, since used refers to positions in the sorted
        // list.
        std::sort(theirs.begin(), theirs.end(), byTimeThenBytes);
        // Each event takes the first free entry that fits. The two channel tracks of type1 both
        // send the same sysex at tick 10, so two equal events need two separate entries.
        for (const Listed& item : ours)
        {
            bool matched = false;
            for (size_t j = 0; j < theirs.size() && !matched; ++j)
            {
                // For an event mido puts at 10000 ms, times from 9974 to 10000.001 are accepted
                // (10000 x 0.9975 - 1 = 9974). The 0.001 on the upper side allows for the listing
                // being rounded to three decimals.
                if (!used[j] && theirs[j].hex == item.hex && item.ms <= theirs[j].ms + 0.001 &&
                    item.ms >= theirs[j].ms * 0.9975 - 1.0)
                {
                    // Without this mark a doubled event of ours could match one entry of mido's
                    // twice.
                    used[j] = true;
                    matched = true;
                }
            }
            EXPECT_TRUE(matched) << name << ": " << item.ms << " " << item.hex;
        }
        // Within one single-track file the order is the file's order.
        if (std::string(name) == "type0")
        {
            // This compares with expected, which is still in file order, and not with the sorted
            // theirs.
            for (size_t i = 0; i < ours.size(); ++i)
                EXPECT_EQ(ours[i].hex, expected[i].hex) << i;
        }
    }
    // The folder still holds the script, the songs and their listings, so it needs a recursive
    // delete.
    std::system((std::string("rm -rf ") + folder).c_str());
}

}  // namespace
