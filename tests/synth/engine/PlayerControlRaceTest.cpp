// A MIDI file player paused, stopped, sought and polled from a controlling
// thread while another thread renders its output, as the output server does.
// The stop resets the engine (voices freed, controllers and buffers cleared)
// beside a render that walks the same voices: built and run under
// ThreadSanitizer (GEMVANE_TSAN) it must report nothing; here it must neither
// crash nor leave a voice sounding after the last stop.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sound/midi/VosMomMidifilePlayer.h"
#include "tests/synth/engine/MidiFileBuilder.h"
#include "tests/synth/engine/SoftSynthFixture.h"

namespace {

// A chord every eighth (240 ticks) for a few seconds, with sustain pedal.
std::string BusyMidi()
{
    std::vector<TimedBytes> events;
    events.push_back({0, std::string("\xB0\x40\x7F", 3)});
    for (uint32_t tick = 0; tick < 240 * 40; tick += 240)
    {
        for (char key : {char(60), char(64), char(67)})
            events.push_back({tick, std::string{char(0x90), key, char(0x60)}});
        for (char key : {char(60), char(64), char(67)})
            events.push_back({tick + 200, std::string{char(0x80), key, char(0)}});
    }
    return Format0Midi(events);
}

TEST(PlayerControlRace, PauseStopAndEndOfFileBesideTheRender)
{
    SoftSynthWorld world;
    const std::string midi = BusyMidi();
    VosMomMidifilePlayer* player = world.OpenMidiPlayer(midi);
    ASSERT_NE(nullptr, player);
    VosMom* output = player->GetOutput();
    HvSynthEngine* engine = VosMomRSoftDls1::EngineOf(output);
    ASSERT_NE(nullptr, engine);
    ASSERT_EQ(0, player->Play());

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread render([&] {
        std::vector<int32_t> block(1024 * 2);
        while (!stop.load())
        {
            output->Render(block.data(), nullptr);
            blocks.fetch_add(1);
        }
    });
    const VosMomPlayOptions loop{static_cast<int32_t>(sizeof(VosMomPlayOptions)), 1, 0};
    for (int round = 0; round < 200; ++round)
    {
        switch (round % 5)
        {
        case 0: player->Pause(); break;
        case 1: player->Play(); break;
        case 2: player->Seek(round * 37 % 5000); break;
        case 3: player->Stop(); break;
        default: player->PlayWithOptions(&loop); break;  // loops: its end is handled in Poll
        }
        player->Poll();
        const int seen = blocks.load();
        while (blocks.load() < seen + 1)
            std::this_thread::yield();
    }
    player->Stop();
    const int seen = blocks.load();
    while (blocks.load() < seen + 2)
        std::this_thread::yield();
    stop.store(true);
    render.join();
    EXPECT_EQ(0, engine->CountPoolVoices(519)) << "nothing sounds after the last stop";
    player->Release();
}

}  // namespace
