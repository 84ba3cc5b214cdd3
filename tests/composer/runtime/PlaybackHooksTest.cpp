// The document's playback hooks: output positions, cancelled events, and how
// host MIDI reaches the script triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxMidiEventList.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/GemvaneListening.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/ZnTriggerEngine.h"

namespace playback_hooks_test
{

namespace
{
// The two lists run in parallel: positions[i] belongs to messages[i].
struct Out
{
    std::vector<std::vector<uint8_t>> messages;
    std::vector<int64_t> positions;
};

// Reads three bytes whatever the message, so the tests using it send three-byte events.
void Collect(const uint8_t* bytes, void* arg, int64_t position)
{
    auto* out = static_cast<Out*>(arg);
    out->messages.push_back({bytes[0], bytes[1], bytes[2]});
    out->positions.push_back(position);
}

// Each call replaces the earlier bytes, so the vector holds what was handed over last.
void Keep(void* data, const uint8_t* bytes, size_t length)
{
    static_cast<std::vector<uint8_t>*>(data)->assign(bytes, bytes + length);
}

// A trigger engine that records the calls it gets instead of running Lua.
struct Call
{
    std::string name;
    std::vector<int64_t> args;
};
// The document gets its engine through the factory, and the tests hold no pointer to it. The calls
// are therefore collected in a global, which SetUp clears.
std::vector<Call> g_calls;

// IsFunction says yes to every name, so no handler is passed over for being undefined.
class RecordingEngine : public IZnTriggerEngine
{
public:
    int RunText(const char*) override { return 0; }
    bool IsFunction(const char*) override { return true; }
    void Call(const char* name, const ZnTriggerArg* args, int count) override
    {
        // The word struct is needed here: inside this class the method Call hides the type of the
        // same name.
        struct Call c{name, {}};
        for (int i = 0; i < count; ++i)
            c.args.push_back(args[i].value);
        g_calls.push_back(c);
    }
    void SetGlobalInteger(const char*, int64_t) override {}
};

IZnTriggerEngine* MakeRecordingEngine(Gemvane_File*, ZnRuntimeClass*)
{
    return new RecordingEngine();
}

class PlaybackHooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        // The factory is shared by the whole program. It is saved here and put back in TearDown,
        // so a test that installs the recording engine does not affect later ones.
        m_previousFactory = ZnGetTriggerEngineFactory();
    }
    void TearDown() override { ZnSetTriggerEngineFactory(m_previousFactory); }

    ZnTriggerEngineFactory m_previousFactory = nullptr;
};

// Time 1500 is halfway through the block from 1000 to 2000 and lands at 256 of 512. An event
// exactly at the block's end still belongs to the block and gets the last position, 511. With
// width 0 the time is passed on unscaled.
TEST_F(PlaybackHooks, OutputPositionsScaleIntoTheBlockWidth)
{
    struct Case
    {
        int32_t width;
        int64_t time;
        int64_t position;
    } cases[] = {
        {512, 1000, 0}, {512, 2000, 511}, {512, 1500, 256}, {0, 1000, 1000}, {0, 1999, 1999},
    };
    for (const Case& c : cases) {
        Gemvane_File doc(nullptr);
        doc.StartPlaying(false);
        KxMidiEventList events;
        events.AddShortEvent(c.time, 0x92, 60, 100, 3);
        Out out;
        doc.RenderBlock(0, 1000, 2000, Collect, &out, &events, c.width, nullptr, false, false, nullptr, false);
        ASSERT_EQ(1u, out.positions.size()) << c.width << " " << c.time;
        EXPECT_EQ(c.position, out.positions[0]) << c.width << " " << c.time;
        doc.StopPlaying(nullptr);
    }
}

TEST_F(PlaybackHooks, EventsAfterTheBlockWaitForTheirBlock)
{
    Gemvane_File doc(nullptr);
    doc.StartPlaying(false);
    KxMidiEventList events;
    events.AddShortEvent(2500, 0x90, 64, 90, 3);
    Out out;
    // The event at 2500 lies behind this block's end, so it stays in the list and comes out of the
    // next call, which is given the same list.
    doc.RenderBlock(0, 1000, 2000, Collect, &out, &events, 0, nullptr, false, false, nullptr, false);
    EXPECT_TRUE(out.messages.empty());
    doc.RenderBlock(0, 2000, 3000, Collect, &out, &events, 0, nullptr, false, false, nullptr, false);
    EXPECT_EQ(1u, out.messages.size());
    doc.StopPlaying(nullptr);
}

TEST_F(PlaybackHooks, CancelledEventsReachNeitherOutputNorRecording)
{
    Gemvane_File doc(nullptr);
    std::vector<uint8_t> recording;
    doc.SetMidiRecording(true, Keep, &recording);
    doc.StartPlaying(false);
    KxMidiEventList events;
    // AddShortEvent returns the event it stored, so the mark is set on the event in the list.
    events.AddShortEvent(10, 0x95, 101, 100, 3)->cancelled = 1;  // channel 5
    events.AddShortEvent(20, 0x96, 77, 100, 3);                  // channel 6
    Out out;
    doc.RenderBlock(0, 0, 960, Collect, &out, &events, 0, nullptr, false, false, nullptr, false);
    ASSERT_EQ(1u, out.messages.size());
    EXPECT_EQ(0x96, out.messages[0][0]);
    // The recording is looked at only after StopPlaying, once the file has been handed to Keep.
    doc.StopPlaying(nullptr);

    ASSERT_FALSE(recording.empty());
    const std::string file(recording.begin(), recording.end());
    // The event's own three bytes are searched for: 101 is 0x65 and 100 is 0x64. The second note
    // has another channel and pitch, so it cannot match by mistake.
    EXPECT_EQ(std::string::npos, file.find("\x95\x65\x64")) << "cancelled note recorded";
    EXPECT_NE(std::string::npos, file.find("\x96\x4D\x64"));
}

TEST_F(PlaybackHooks, HostNotesAndControllersReachTheTriggers)
{
    // The factory has to be in place before the document starts playing, so that the scripts get
    // the recording engine.
    ZnSetTriggerEngineFactory(MakeRecordingEngine);
    Gemvane_File doc(nullptr);
    Gemvane_File_ObjectInstance* voice = doc.GetObjectOfType(7)->GetInstance(1);
    voice->GetParameterInstanceByName("Script_MidiIn_Note")->SetValue("function zn_trigger_midiin_note() end");
    voice->GetParameterInstanceByName("Script_MidiIn_CC")->SetValue("function zn_trigger_midiin_cc() end");
    doc.StartPlaying(false);

    kx_midi_event noteOnZero(0, 0x93, 60, 0, 3);    // note-on with velocity 0 on channel index 3
    kx_midi_event noteOff(0, 0x81, 62, 40, 3);
    kx_midi_event controller(0, 0xB2, 7, 99, 3);    // channel index 2
    kx_midi_event aftertouch(0, 0xD0, 10, 0, 2);    // ignored
    // Host input is a linked chain, and the triggers are expected in chain order.
    noteOnZero.next = &noteOff;
    noteOff.next = &controller;
    controller.next = &aftertouch;
    KxMidiEventList events;
    doc.RenderBlock(0, 0, 10, nullptr, nullptr, &events, 0, nullptr, false, true, &noteOnZero, false);
    // The events are on the stack, so the links between them are cut before they go out of scope.
    noteOnZero.next = noteOff.next = controller.next = nullptr;

    std::vector<Call> notes, ccs;
    // Whatever is not a note call lands in ccs. An aftertouch trigger would therefore show up as a
    // second entry there, and the name is checked separately below.
    for (const Call& c : g_calls)
        (c.name == "zn_trigger_midiin_note" ? notes : ccs).push_back(c);
    ASSERT_EQ(2u, notes.size());
    // The arguments are the on flag, the channel counted from 1, the pitch and the velocity.
    // Note-offs report velocity 127 whatever the message held; the next one was sent with 40.
    EXPECT_EQ((std::vector<int64_t>{0, 4, 60, 127}), notes[0].args);  // off, channel 4, velocity 127
    EXPECT_EQ((std::vector<int64_t>{0, 2, 62, 127}), notes[1].args);
    ASSERT_EQ(1u, ccs.size());
    EXPECT_EQ("zn_trigger_midiin_cc", ccs[0].name);
    EXPECT_EQ((std::vector<int64_t>{3, 7, 99}), ccs[0].args);
    doc.StopPlaying(nullptr);
}

TEST_F(PlaybackHooks, QueuedInputNeedsAListeningChannelAndAPlayingDocument)
{
    Gemvane_File doc(nullptr);
    const uint8_t note[3] = {0x90, 60, 100};
    EXPECT_FALSE(doc.QueueMidiInput(note, 3)) << "not playing";
    doc.StartPlaying(false);
    EXPECT_FALSE(doc.QueueMidiInput(note, 3)) << "no listening emitter on channel 0";
    // Emitter index 0 matches the channel of status 0x90; the same message that was refused above
    // is now accepted.
    doc.GetPlayingFile()->SetListeningEmitter(0);
    EXPECT_TRUE(doc.QueueMidiInput(note, 3));
    EXPECT_FALSE(doc.QueueMidiInput(note, 5)) << "longer than a short message";
    doc.StopPlaying(nullptr);
}

// The host pitch is spread as pitch + (host - 1) * range / 126. With range 126, host 2 gives
// exactly one semitone, so 60 becomes 61, and the scale then decides whether it moves up. The root
// is 60 in each case, so index 0 of a scale is C.
TEST(ListenedPitch, SpreadsOverTheRangeAndMovesUpOntoTheScale)
{
    const int32_t cMajor[12] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
    const int32_t onlyC[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const int32_t silent[12] = {};
    struct Case
    {
        int host, pitch, range, root;
        const int32_t* scale;
        int count;
        int expected;
    } cases[] = {
        {1, 48, 24, 60, nullptr, 0, 48},     // host 1 gives the voice's pitch
        {127, 48, 24, 60, nullptr, 0, 72},   // host 127 gives pitch + range
        {64, 48, 24, 60, nullptr, 0, 60},    // (63 * 24) / 126 = 12
        {2, 60, 126, 60, cMajor, 12, 62},    // C# is out of C major: up to D
        {2, 60, 126, 60, onlyC, 12, 72},     // up to the next C, 11 semitones
        {2, 60, 126, 60, silent, 12, 61},    // no pitch class at all: kept
        {2, 60, 126, 60, cMajor, 1, 72},     // weights past the count weigh 0
        {127, 120, 127, 60, nullptr, 0, 127}, // clamped to the MIDI range
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GemvaneMapListenedPitch(c.host, c.pitch, c.range, c.root, c.scale, c.count))
            << c.host << " " << c.pitch << " " << c.range;
}

// Without StartPlaying the render call sends nothing and takes nothing, and stopping leaves the
// caller's list alone, so the one event is still there at the end.
TEST_F(PlaybackHooks, HooksDoNothingWhenNotPlaying)
{
    Gemvane_File doc(nullptr);
    KxMidiEventList events;
    events.AddShortEvent(0, 0x90, 60, 100, 3);
    Out out;
    doc.RenderBlock(0, 0, 960, Collect, &out, &events, 0, nullptr, false, true, nullptr, false);
    doc.StopPlaying(&events);
    doc.ComputeTiming();
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(1, events.GetCount());
}
}  // namespace

}  // namespace playback_hooks_test
