// The engine's reverb bus after a note ends: its tail dies away in about a
// second (near 60 dB/s, as the General MIDI peer's does; it used to take
// 1.7 s), while a file that asks for a longer reverb type still gets that
// type's time.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/synth/engine/SoftSynthFixture.h"
#include "tests/synth/engine/TailDecay.h"

namespace reverb_tail_test
{

namespace {

constexpr int32_t kTailRate = 44100;

// One note (A3, velocity 127, 0.4 s) on a preset, then 3 s of its tail; mono
// doubles. gm2ReverbType >= 0 sends the General MIDI 2 reverb type first.
std::vector<double> RenderTailNote(int32_t program, bool reverb, int32_t gm2ReverbType)
{
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = world.MakeSynth(kHvEngineArticulationSends | (reverb ? kHvEngineReverb : 0));
    std::vector<double> mono;
    if (!synth)
        return mono;
    synth->Start();
    HvSynthEngine* engine = synth->GetEngine();
    if (gm2ReverbType >= 0)
    {
        const uint8_t sysex[] = {0xF0, 0x7F, 0x7F, 0x04, 0x05, 0x01, 0x01, 0x01, 0x01,
                                 0x01, 0x00, uint8_t(gm2ReverbType), 0xF7};
        engine->HandleConfigMessage(sysex, sizeof sysex);
    }
    HvSynthInstrument* line = engine->GetLine(0);
    line->HandleChannelMessage(0xB0, 7, 127);
    line->HandleChannelMessage(0xC0, program, 0);
    line->HandleChannelMessage(0x90, 57, 127);
    std::vector<int32_t> out = RenderBlocks(synth, 17);  // 0.39 s
    line->HandleChannelMessage(0x80, 57, 0);
    const std::vector<int32_t> tail = RenderBlocks(synth, 130);
    out.insert(out.end(), tail.begin(), tail.end());
    synth->Release();
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        mono.push_back((out[i] + static_cast<double>(out[i + 1])) / 2 / 16777216.0);
    return mono;
}

TailDecay TailOf(int32_t program, int32_t gm2ReverbType)
{
    const std::vector<double> dry = RenderTailNote(program, false, gm2ReverbType);
    std::vector<double> wet = RenderTailNote(program, true, gm2ReverbType);
    wet.resize(std::min(wet.size(), dry.size()));
    for (size_t i = 0; i < wet.size(); ++i)
        wet[i] -= dry[i];
    return MeasureTailDecay(wet, dry, kTailRate, 17 * 1024);
}

TEST(ReverbTail, TheDefaultBusDiesAwayLikeASmallRoom)
{
    // Short-release guitars show the tail alone (a piano's release feeds it longer).
    for (int32_t program : {24, 26, 27, 29})
    {
        const TailDecay tail = TailOf(program, -1);
        std::printf("  program %3d: tail falls %5.1f dB/s (RT60 %.2f s), tail against note %+.1f dB\n", program,
                    tail.dbPerSecond, tail.rt60(), tail.tailToNoteDb);
        EXPECT_GE(tail.dbPerSecond, 50.0) << "program " << program << ": the tail rings too long";
        EXPECT_LE(tail.dbPerSecond, 80.0) << "program " << program << ": the tail is cut short";
    }
}

TEST(ReverbTail, AFileThatAsksForALargeHallStillGetsItsLongerTime)
{
    const TailDecay room = TailOf(27, -1);
    const TailDecay hall = TailOf(27, 4);  // General MIDI 2 reverb type 4: Large Hall
    std::printf("  default bus %.1f dB/s, large hall %.1f dB/s\n", room.dbPerSecond, hall.dbPerSecond);
    ASSERT_GT(hall.dbPerSecond, 0.0);
    EXPECT_LT(hall.dbPerSecond, 0.6 * room.dbPerSecond);
}

}  // namespace

}  // namespace reverb_tail_test
