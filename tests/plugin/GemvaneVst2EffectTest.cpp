// The VST 2.x effect record driven as a host drives it: identity through the
// dispatcher, canDo, the state chunk, host events in and out, the host's time
// information, processReplacing on the host's buffers, and the embedded panel.
#include "plugin/GemvaneVst2Effect.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/GemvanePluginDocuments.h"
#include "plugin/GemvanePluginState.h"
#include "plugin/Gemvane_EditorComponent.h"
#include "plugin/Gemvane_JuceFilter.h"
#include "plugin/KxDeviceAudio_Juce_Plugin.h"
#include "tests/common/PluginTestEditor.h"
#include "tests/common/RunQueueWait.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/juce/XvfbDisplay.h"

namespace gemvane_vst2_effect_test
{

namespace {

// Ends in a slash so that a file name can be appended directly. GEMVANE_SOURCE_DIR has to come
// from the build as a string literal.
const std::string kSeed =
    std::string(GEMVANE_SOURCE_DIR) + "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/";

// The host side: answers time requests and keeps the MIDI the plug-in sends.
struct FakeHost
{
    // HostCallback hands out this very struct, so whatever a test changes in it between two blocks
    // is what the plug-in reads at its next time request.
    KxVstTimeInfo time{};
    bool hasTime = true;
    std::vector<KxVstMidiEvent> received;
    // Goes up only when the plug-in asks with the value 1, so a request with another value leaves
    // the count short.
    int wantMidi = 0;
    int sizeRequests = 0;
};
// The host of the effect under test. HostCallback ignores the effect it is given and answers from
// here, so with two effects alive the test must point this at the one it is driving.
FakeHost* g_host = nullptr;

// Plays the host's half of the protocol. It dereferences g_host unchecked, so g_host must be set
// whenever the plug-in may call back, creation and closing included.
intptr_t HostCallback(KxVstEffect*, int32_t opcode, int32_t, intptr_t value, void* ptr, float)
{
    FakeHost& host = *g_host;
    switch (opcode)
    {
    case kKxVstHostVersion: return 2400;
    case kKxVstHostWantMidi: host.wantMidi += value == 1; return 1;
    // The time travels as a pointer packed into the return value; 0 is how a host says it has
    // none.
    case kKxVstHostGetTime: return host.hasTime ? reinterpret_cast<intptr_t>(&host.time) : 0;
    case kKxVstHostProcessEvents:
    {
        const auto* events = static_cast<const KxVstEvents*>(ptr);
        // The events are copied out by value, because the list belongs to the plug-in and need not
        // outlive this call, while the tests read `received` much later.
        for (int32_t i = 0; i < events->numEvents; ++i)
            host.received.push_back(*reinterpret_cast<const KxVstMidiEvent*>(KxVstEventAt(events, i)));
        return 1;
    }
    default: return 0;
    }
}

// One plug-in instance together with its host. The constructor creates it, Resume gives it a rate
// and block size and switches it on, Process plays a block, and the destructor closes it. `in` and
// `out` hold the last block until the next Process.
struct Effect
{
    FakeHost host;
    KxVstEffect* effect = nullptr;
    std::vector<float> in[2], out[2];

    // g_host is set before Create because the plug-in may call the host while it is being made.
    // The factory is a global setting too and goes in first. The time is filled in last, so a time
    // request during creation would read zeros.
    explicit Effect(IGemvanePluginEditorFactory* factory = nullptr)
    {
        g_host = &host;
        GemvaneSetPluginEditorFactory(factory);
        effect = GemvaneVst2Effect::Create(HostCallback);
        host.time.sampleRate = 44100.0;
        host.time.tempo = 120.0;
        host.time.timeSigNumerator = 4;
        host.time.timeSigDenominator = 4;
        host.time.flags = kKxVstTempoValid | kKxVstPpqPosValid | kKxVstTimeSigValid;
    }
    // Closes while g_host still points at this host, so that callbacks during the close find it.
    // Both globals are then cleared whichever effect set them: a test with two effects must put
    // g_host back, and have its window made, before the survivor goes on. A null effect, left by a
    // failed Create, is skipped.
    ~Effect()
    {
        if (effect)
            Call(kKxVstClose);
        GemvaneSetPluginEditorFactory(nullptr);
        g_host = nullptr;
    }
    intptr_t Call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // The buffer starts full of 0x7f rather than zeros, so an empty answer, as expected for the
    // parameter's name, can only come from a terminator the plug-in wrote itself.
    std::string Text(int32_t opcode, size_t size = 256)
    {
        std::vector<char> buffer(size, '\x7f');
        Call(opcode, 0, 0, buffer.data());
        return buffer.data();
    }
    // Rate and block size go in while the effect is still off, and mains on comes last, as VST 2
    // hosts do it. The host's clock takes the same rate, since Process divides by it to move the
    // beat on.
    void Resume(float rate = 44100.0f, int block = 512)
    {
        Call(kKxVstSetSampleRate, 0, 0, nullptr, rate);
        Call(kKxVstSetBlockSize, 0, block);
        Call(kKxVstMainsChanged, 0, 1);
        host.time.sampleRate = rate;
    }
    // One block of `frames` with the given host events; the transport moves on while it plays.
    void Process(int frames, const std::vector<KxVstMidiEvent>& events = {})
    {
        // Laid out like the host interface's event list but with room for 64 pointers, so a caller
        // may pass at most 64 events. HostEventsAreCheckedAndBounded, which needs more per block,
        // sends its own lists of 60.
        struct
        {
            int32_t numEvents;
            intptr_t reserved;
            KxVstEvent* events[64];
        } list{};
        // The list needs pointers to events that can be written to. These copies live to the end
        // of Process, so the pointers still hold while processReplacing runs.
        std::vector<KxVstMidiEvent> copies = events;
        list.numEvents = static_cast<int32_t>(copies.size());
        for (size_t i = 0; i < copies.size(); ++i)
            list.events[i] = reinterpret_cast<KxVstEvent*>(&copies[i]);
        // Events are sent ahead of the audio call, as their deltaFrames count from the start of
        // the block that follows.
        if (!copies.empty())
            Call(kKxVstProcessEvents, 0, 0, &list);
        float* ins[2];
        float* outs[2];
        for (int c = 0; c < 2; ++c)
        {
            in[c].assign(static_cast<size_t>(frames), 0.0f);
            // The output is filled with 0.5, not 0, so a test that expects silence passes only if
            // the plug-in really wrote zeros.
            out[c].assign(static_cast<size_t>(frames), 0.5f);
            ins[c] = in[c].data();
            outs[c] = out[c].data();
        }
        effect->processReplacing(effect, ins, outs, frames);
        // The clock moves after the block, so the plug-in sees the position of the block's first
        // frame. At 44100 Hz and 120 bpm a block of 441 frames adds 441 / 44100 * 120 / 60 = 0.02
        // beats. While stopped, the position stands still.
        if (host.time.flags & kKxVstTransportPlaying)
        {
            host.time.ppqPos += frames / host.time.sampleRate * host.time.tempo / 60.0;
            host.time.samplePos += frames;
        }
    }
    Gemvane_JuceFilter* Processor() { return GemvaneVst2Effect::From(effect)->GetProcessor(); }
};

// Builds a three-byte event at a frame offset in the block. The bytes are stored unchecked, so a
// test can send invalid ones, and `type` can be set to something that is not MIDI.
KxVstMidiEvent Midi(int position, uint8_t a, uint8_t b, uint8_t c, int32_t type = kKxVstMidiType)
{
    KxVstMidiEvent e{};
    e.type = type;
    e.byteSize = sizeof e;
    e.deltaFrames = position;
    e.midiData[0] = static_cast<char>(a);
    e.midiData[1] = static_cast<char>(b);
    e.midiData[2] = static_cast<char>(c);
    return e;
}

// The largest absolute sample, 0 for an empty vector. A result of exactly 0.0 means that every
// sample is zero.
double Peak(const std::vector<float>& v)
{
    double p = 0;
    for (float x : v)
        p = std::max(p, static_cast<double>(std::fabs(x)));
    return p;
}

}  // namespace

// The match has to be exact: a different case, a trailing space, a missing plural, the empty text
// and a null pointer all get -1, which in VST 2 is a plain no, where 0 would mean "don't know".
TEST(GemvaneVst2Effect, CanDoAnswersYesToItsNineTextsOnly)
{
    struct Case
    {
        const char* text;
        intptr_t answer;
    };
    const Case cases[] = {
        {"receiveVstEvents", 1},      {"receiveVstMidiEvent", 1},    {"receiveVstMidiEvents", 1},
        {"sendVstEvents", 1},         {"sendVstMidiEvent", 1},       {"sendVstMidiEvents", 1},
        {"receiveVstTimeInfo", 1},    {"conformsToWindowRules", 1},  {"openCloseAnyThread", 1},
        {"sendVstTimeInfo", -1},      {"offline", -1},               {"plugAsChannelInsert", -1},
        {"midiProgramNames", -1},     {"receiveVstEvent", -1},       {"ReceiveVstEvents", -1},
        {"receiveVstEvents ", -1},    {"", -1},                      {nullptr, -1},
    };
    Effect e;
    // Leaves the test before the null record is used; the destructor copes with a null effect.
    ASSERT_NE(e.effect, nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(e.Call(kKxVstCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << (c.text ? c.text : "(null)");
}

TEST(GemvaneVst2Effect, TheRecordAndTheDispatcherGiveTheIdentity)
{
    Effect e;
    ASSERT_NE(e.effect, nullptr);
    const KxVstEffect& r = *e.effect;
    EXPECT_EQ(r.magic, kKxVstMagic);
    // The four characters packed with the first in the highest byte: 0x51475857. Hosts find the
    // plug-in of a saved project by this number, so changing it would orphan those projects.
    EXPECT_EQ(r.uniqueID, 1363630167);  // 'QGXW'
    EXPECT_EQ(r.version, 0x10100);
    EXPECT_EQ(r.numInputs, 2);
    EXPECT_EQ(r.numOutputs, 2);
    EXPECT_EQ(r.numParams, 1);
    EXPECT_EQ(r.numPrograms, 0);
    EXPECT_EQ(r.flags, kKxVstFlagHasEditor | kKxVstFlagCanReplacing | kKxVstFlagIsSynth | kKxVstFlagProgramChunks);
    EXPECT_NE(r.processReplacing, nullptr);
    EXPECT_EQ(e.Text(kKxVstGetEffectName), "gemvane VSTi");
    EXPECT_EQ(e.Text(kKxVstGetProductString), "gemvane VSTi");
    EXPECT_EQ(e.Text(kKxVstGetVendorString), "quenvar Limited");
    EXPECT_EQ(e.Text(kKxVstGetParamName), "");
    EXPECT_EQ(e.Call(kKxVstGetVendorVersion), 0x10100);
    EXPECT_EQ(e.Call(kKxVstGetVstVersion), 2400);
    EXPECT_EQ(e.Call(kKxVstGetPlugCategory), kKxVstCategorySynth);
    EXPECT_EQ(e.Call(kKxVstCanBeAutomated, 0), 1);
    EXPECT_EQ(r.getParameter(e.effect, 0), 0.0f);
    // Pins 0 and 1 exist on each side and are labelled with their own index, counted from 0. Pin 2
    // is asked for to show that the range is checked.
    for (int32_t opcode : {kKxVstGetInputProperties, kKxVstGetOutputProperties})
        for (int32_t pin = 0; pin < 3; ++pin)
        {
            KxVstPinProperties p{};
            const intptr_t answer = e.Call(opcode, pin, 0, &p);
            if (pin < 2)
            {
                EXPECT_EQ(answer, 1);
                EXPECT_EQ(std::string(p.label), std::to_string(pin));
                EXPECT_EQ(p.flags, kKxVstPinIsActive | kKxVstPinIsStereo);
            }
            else
                EXPECT_EQ(answer, 0) << "no third pin";
        }
    // The size is asked for with no editor open. It has to agree with the 320 x 90 panel that
    // TheEmbeddedPanelShowsColourButtonAndLogo measures.
    KxVstRect* rect = nullptr;
    EXPECT_EQ(e.Call(kKxVstEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 320);
    EXPECT_EQ(rect->bottom - rect->top, 90);
    EXPECT_EQ(e.Call(9999), 0) << "an unknown opcode is answered 0";
}

// The saved state is compared byte for byte with what was loaded, so the documents must write the
// same elements and attributes in the same order as the state built here.
TEST(GemvaneVst2Effect, TheChunkRoundTripsAndADamagedOneIsRefused)
{
    GemvanePluginDocumentsFactory factory;
    Effect e(&factory);
    void* data = nullptr;
    EXPECT_EQ(e.Call(kKxVstGetChunk, 0, 0, &data), 0) << "no window yet: an empty state";

    juce::XmlElement state("gemvanePluginSettings");
    state.setAttribute("pluginVersion", 1);
    auto* file = state.createNewChildElement("file");
    file->setAttribute("path", juce::String(kSeed + "rhythmic.gemvane"));
    file->setAttribute("play", 1);
    juce::MemoryBlock block;
    // `block` serves both as the chunk to load and as the expected answer of each later
    // kKxVstGetChunk.
    GemvaneWritePluginState(state, block);
    EXPECT_EQ(e.Call(kKxVstSetChunk, 0, static_cast<intptr_t>(block.getSize()), block.getData()), 1);
    // `data` is set by the plug-in to memory of its own; the test frees nothing and compares the
    // bytes before it makes another chunk call.
    const intptr_t size = e.Call(kKxVstGetChunk, 0, 0, &data);
    ASSERT_EQ(size, static_cast<intptr_t>(block.getSize()));
    EXPECT_EQ(0, std::memcmp(data, block.getData(), block.getSize()));

    // Applied again (hosts do on undo, compare and preset loads): still one document, the same chunk.
    EXPECT_EQ(e.Call(kKxVstSetChunk, 0, static_cast<intptr_t>(block.getSize()), block.getData()), 1);
    // The cast holds because this effect was given a GemvanePluginDocumentsFactory. Nothing here
    // called CreateEngine: loading the chunk was enough to bring the window into being.
    auto* documents = static_cast<GemvanePluginDocuments*>(e.Processor()->GetWindow());
    EXPECT_EQ(documents->GetCount(), 1u);
    ASSERT_EQ(e.Call(kKxVstGetChunk, 0, 0, &data), static_cast<intptr_t>(block.getSize()));
    EXPECT_EQ(0, std::memcmp(data, block.getData(), block.getSize()));

    // Refused chunks answer 0: nothing is opened or lost, the same chunk comes back.
    const std::string good(static_cast<const char*>(block.getData()), block.getSize());
    std::string wrongMagic = good;
    wrongMagic[0] ^= 0x7f;
    std::string notUtf8 = good;
    // The searched text is 15 characters long, so +15 is the first character of the value, the 1.
    // 0xC3 opens a two-byte UTF-8 sequence, but the closing quote follows instead of a
    // continuation byte. The chunk's length stays the same, so only the text check can refuse it.
    notUtf8[good.find("pluginVersion=\"") + 15] = '\xC3';  // a root attribute's lead byte before a quote
    // Well formed and properly wrapped, with only the root's name wrong. It lists a file that the
    // good state lacks, so opening it would show up as a changed chunk.
    juce::XmlElement other("otherSettings");
    other.createNewChildElement("file")->setAttribute("path", juce::String(kSeed + "ambient.gemvane"));
    juce::MemoryBlock otherBlock;
    GemvaneWritePluginState(other, otherBlock);
    const std::string otherRoot(static_cast<const char*>(otherBlock.getData()), otherBlock.getSize());
    for (const std::string& bad : {wrongMagic, notUtf8, otherRoot})
    {
        EXPECT_EQ(e.Call(kKxVstSetChunk, 0, static_cast<intptr_t>(bad.size()), const_cast<char*>(bad.data())), 0);
        // Index 1 asks for the single program's chunk where 0 asks for the whole bank; both must
        // give the same bytes.
        EXPECT_EQ(e.Call(kKxVstGetChunk, 1, 0, &data), static_cast<intptr_t>(block.getSize()));
        EXPECT_EQ(0, std::memcmp(data, block.getData(), block.getSize()));
    }
    // The sizes are wrong while the pointer is good. The second one claims a byte more than the
    // limit although the buffer is far shorter, so it has to be refused on the size alone, before
    // anything is read.
    EXPECT_EQ(e.Call(kKxVstSetChunk, 0, -5, const_cast<char*>(good.data())), 0);
    EXPECT_EQ(e.Call(kKxVstSetChunk, 0, static_cast<intptr_t>(kGemvaneMaxPluginStateBytes) + 1,
                     const_cast<char*>(good.data())),
              0);
    EXPECT_EQ(e.Call(kKxVstSetChunk, 0, 10, nullptr), 0);
    EXPECT_EQ(e.Call(kKxVstGetChunk, 1, 0, &data), static_cast<intptr_t>(block.getSize()));
    EXPECT_EQ(0, std::memcmp(data, block.getData(), block.getSize()));
}

TEST(GemvaneVst2Effect, APlayingDocumentSoundsAndItsNotesReachTheHost)
{
    GemvanePluginDocumentsFactory factory;
    Effect e(&factory);
    e.Resume(48000.0f, 512);
    // Exactly one request for MIDI over creation and resume together.
    EXPECT_EQ(e.host.wantMidi, 1);
    auto* documents = static_cast<GemvanePluginDocuments*>(nullptr);
    // Makes the window that GetWindow returns below; no chunk is loaded here that would do it.
    e.Processor()->CreateEngine();
    documents = static_cast<GemvanePluginDocuments*>(e.Processor()->GetWindow());
    ASSERT_NE(documents, nullptr);
    // A document that remembers the host's pipeline as its MIDI output: one A3 every two seconds.
    documents->Open(std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json");
    // Does the message thread's share by hand, since no message loop runs in this test, so that
    // the opened document is ready when the first block is processed.
    e.Processor()->RunMessageThreadWork();

    // Stopped transport: silence, and the host's controller passes through at its place.
    e.Process(512, {Midi(17, 0xB0, 7, 100)});
    EXPECT_EQ(Peak(e.out[0]), 0.0);
    ASSERT_EQ(e.host.received.size(), 1u);
    EXPECT_EQ(e.host.received[0].deltaFrames, 17);
    EXPECT_EQ(static_cast<uint8_t>(e.host.received[0].midiData[0]), 0xB0);

    e.host.received.clear();
    e.host.time.flags |= kKxVstTransportPlaying;
    double peak = 0;
    // 94 blocks of 512 frames are 48128 frames, just over a second at 48 kHz. Three such seconds
    // take in the notes at 0 s and 2 s, hence at least two note-ons below.
    for (int i = 0; i < 94 * 3; ++i)  // about 3 s
    {
        e.Process(512);
        peak = std::max(peak, std::max(Peak(e.out[0]), Peak(e.out[1])));
    }
    EXPECT_TRUE(e.Processor()->IsPlaying());
    EXPECT_GT(peak, 0.01);
    int noteOns = 0;
    for (const KxVstMidiEvent& m : e.host.received)
    {
        EXPECT_EQ(m.type, kKxVstMidiType);
        EXPECT_EQ(m.byteSize, 32);
        // The mask drops the channel from the status byte. A note-on with velocity 0 means a
        // note-off in MIDI, so it is not counted.
        noteOns += (static_cast<uint8_t>(m.midiData[0]) & 0xF0) == 0x90 && m.midiData[2] > 0;
    }
    EXPECT_GE(noteOns, 2);

    // The host stops: the 48 all-notes-off controllers come at the block's last sample.
    e.host.received.clear();
    e.host.time.flags &= ~kKxVstTransportPlaying;
    e.Process(256);
    int offs = 0;
    // Offset 255 is the last frame of this 256-frame block. Controllers on any channel count, but
    // one placed elsewhere in the block does not.
    for (const KxVstMidiEvent& m : e.host.received)
        offs += (static_cast<uint8_t>(m.midiData[0]) & 0xF0) == 0xB0 && m.deltaFrames == 255;
    EXPECT_EQ(offs, 48);
    EXPECT_FALSE(e.Processor()->IsPlaying());
}

// Whatever passes the input check comes back to the host, so `received` shows what was let through
// and GetDroppedMidiIn what was not.
TEST(GemvaneVst2Effect, HostEventsAreCheckedAndBounded)
{
    Effect e;
    e.Resume();
    // System exclusive, a non-MIDI event and a stray data byte are dropped; data bytes are masked.
    e.Process(64, {Midi(1, 0x90, 0xBC, 0xE4), Midi(2, 0xF0, 1, 2), Midi(3, 0x40, 1, 2), Midi(4, 0x90, 1, 1, 2),
                   Midi(5, 0xC0, 5, 99)});
    // Dropped are the 0xF0 status, the 0x40 where a status byte belongs, and the event of type 2.
    // The other two get through.
    EXPECT_EQ(GemvaneVst2Effect::From(e.effect)->GetDroppedMidiIn(), 3);
    ASSERT_EQ(e.host.received.size(), 2u);
    // Only the low seven bits are kept: 0xBC becomes 0x3C and 0xE4 becomes 0x64.
    EXPECT_EQ(static_cast<uint8_t>(e.host.received[0].midiData[1]), 0x3C);
    EXPECT_EQ(static_cast<uint8_t>(e.host.received[0].midiData[2]), 0x64);
    EXPECT_EQ(static_cast<uint8_t>(e.host.received[1].midiData[0]), 0xC0);
    // 0xC0 is a program change with a single data byte, so the 99 sent in third place must not
    // reach the host.
    EXPECT_EQ(e.host.received[1].midiData[2], 0) << "a two-byte message carries two bytes";

    // More events than a block takes: the rest are dropped and counted, none is lost from the first part.
    e.host.received.clear();
    std::vector<KxVstMidiEvent> many(60, Midi(0, 0xB0, 1, 1));
    // One list more than the full sixties that fit, so the limit is exceeded whatever its value.
    // Were it 1000, 17 lists would bring 1020 events and 20 would be dropped. The lists go
    // straight to the dispatcher because Process sends no more than one per block.
    for (int i = 0; i < kGemvaneMaxHostMidiInPerBlock / 60 + 1; ++i)
    {
        struct
        {
            int32_t numEvents;
            intptr_t reserved;
            KxVstEvent* events[60];
        } list{};
        list.numEvents = 60;
        for (int k = 0; k < 60; ++k)
            list.events[k] = reinterpret_cast<KxVstEvent*>(&many[static_cast<size_t>(k)]);
        e.Call(kKxVstProcessEvents, 0, 0, &list);
    }
    // Sends no events of its own, so what arrives is just what was queued above.
    e.Process(64);
    EXPECT_EQ(static_cast<int>(e.host.received.size()), kGemvaneMaxHostMidiInPerBlock);
    // The count runs on over the effect's life, so the 3 from the first part are still in it.
    EXPECT_EQ(GemvaneVst2Effect::From(e.effect)->GetDroppedMidiIn(),
              3 + (kGemvaneMaxHostMidiInPerBlock / 60 + 1) * 60 - kGemvaneMaxHostMidiInPerBlock);
}

// Each field gets a value unlike the constructor's defaults, so a field that was not passed on
// cannot match by chance.
TEST(GemvaneVst2Effect, TheHostsTimeIsThePlayHead)
{
    Effect e;
    e.Resume();
    e.host.time.tempo = 97.5;
    e.host.time.ppqPos = 12.25;
    e.host.time.barStartPos = 12.0;
    e.host.time.timeSigNumerator = 3;
    e.host.time.timeSigDenominator = 8;
    e.host.time.flags = kKxVstTempoValid | kKxVstPpqPosValid | kKxVstTimeSigValid | kKxVstBarsValid |
                        kKxVstTransportPlaying;
    e.Process(441);
    // By now the host's own clock has moved on by 441 / 44100 * 97.5 / 60 = 0.01625 beats to
    // 12.26625. The 12.25 expected here is the position at the block's start, as the plug-in read
    // it.
    const GemvaneHostPosition& p = e.Processor()->GetHostPosition();
    EXPECT_EQ(p.bpm, 97.5);
    EXPECT_EQ(p.ppqPosition, 12.25);
    EXPECT_EQ(p.ppqPositionOfLastBarStart, 12.0);
    EXPECT_EQ(p.timeSigNumerator, 3);
    EXPECT_EQ(p.timeSigDenominator, 8);
    EXPECT_TRUE(p.isPlaying);

    // A host without time information counts as stopped.
    e.host.hasTime = false;
    e.Process(441);
    EXPECT_FALSE(e.Processor()->GetHostPosition().isPlaying);
    // The tempo falls back to 120 and does not stay at the 97.5 last heard from the host.
    EXPECT_EQ(e.Processor()->GetHostPosition().bpm, 120.0);
}

// Takes the effect through not resumed, resumed and suspended. As Process presets the output to
// 0.5, each step shows that the plug-in clears the buffers even when it has nothing to play.
TEST(GemvaneVst2Effect, BeforeMainsAndWithoutAWindowTheOutputIsSilent)
{
    Effect e;
    e.Process(128);
    EXPECT_EQ(Peak(e.out[0]), 0.0) << "not resumed";
    e.Resume();
    // With the transport running, silence can only come from there being no document: this effect
    // has no editor factory, so no window is made.
    e.host.time.flags |= kKxVstTransportPlaying;
    e.Process(128);
    EXPECT_EQ(Peak(e.out[0]), 0.0) << "no window";
    e.Call(kKxVstMainsChanged, 0, 0);
    e.Process(128);
    EXPECT_EQ(Peak(e.out[1]), 0.0) << "suspended";
}

TEST(GemvaneVst2Effect, TwoInstancesPlayApart)
{
    GemvanePluginDocumentsFactory factory;
    // Held by pointer so that it can be closed in the middle of the test, while the second
    // instance lives on.
    auto first = std::make_unique<Effect>(&factory);
    Effect second(&factory);
    g_host = &second.host;
    second.Resume();
    second.Processor()->CreateEngine();
    static_cast<GemvanePluginDocuments*>(second.Processor()->GetWindow())->Open(kSeed + "rhythmic.gemvane");
    second.Processor()->RunMessageThreadWork();
    // Closing the first clears g_host and the factory for both. The second already has its window
    // and needs no factory any more, but without g_host its next callback would dereference null.
    first.reset();
    g_host = &second.host;
    second.host.time.flags |= kKxVstTransportPlaying;
    double peak = 0;
    // 300 blocks of 512 frames are about 3.5 s at 44.1 kHz.
    for (int i = 0; i < 300; ++i)
    {
        second.Process(512);
        peak = std::max(peak, Peak(second.out[0]));
    }
    EXPECT_GT(peak, 0.01);
}

TEST(GemvaneVst2Effect, TheEmbeddedPanelShowsColourButtonAndLogo)
{
    // A visible component opens the framework's display: a private one, never another's.
    ASSERT_TRUE(EnsureTestDisplay());
    TestPluginEditorFactory factory;
    Effect e(&factory);
    e.Processor()->CreateEngine();
    TestPluginWindow* window = factory.lastWindow;
    ASSERT_NE(window, nullptr);
    // Declared after the effect and so destroyed before it: a JUCE editor must be gone before its
    // processor is.
    std::unique_ptr<juce::AudioProcessorEditor> editor(e.Processor()->createEditor());
    auto* panel = dynamic_cast<Gemvane_EditorComponent*>(editor.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getWidth(), 320);
    EXPECT_EQ(panel->getHeight(), 90);
    EXPECT_EQ(panel->GetButton().getBounds(), juce::Rectangle<int>(104, 32, 200, 32));
    EXPECT_EQ(panel->GetButton().getButtonText(), "Show Editor!");
    EXPECT_EQ(panel->GetButton().getName(), "new button");

    const juce::Image shot = panel->createComponentSnapshot(panel->getLocalBounds());
    // Two opposite corners are checked, so the background has to fill the whole panel.
    EXPECT_EQ(shot.getPixelAt(5, 5).getARGB(), 0xffd4edf7u);
    EXPECT_EQ(shot.getPixelAt(315, 85).getARGB(), 0xffd4edf7u);
    EXPECT_NE(shot.getPixelAt(200, 48).getARGB(), 0xffd4edf7u) << "the button";
    // The logo's gem covers the middle of its 65 x 65 square.
    int logo = 0;
    // Counts what is not background in a 50 x 50 square, 2500 pixels; more than 1500 of them have
    // to belong to the logo.
    for (int y = 20; y < 70; ++y)
        for (int x = 20; x < 70; ++x)
            logo += shot.getPixelAt(x, y).getARGB() != 0xffd4edf7u;
    EXPECT_GT(logo, 1500);
    EXPECT_EQ(shot.getPixelAt(90, 45).getARGB(), 0xffd4edf7u) << "nothing between logo and button";

    // The timer a second after opening, the button and being shown each bring up the
    // window (the timer first: on a slow machine the steps above can take that second).
    const int before = window->shown;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // JUCE timers fire only while the message loop runs, so it is run in slices of 20 ms. The wait
    // ends as soon as the timer stops, and the 60 s limit turns a timer that never stops into a
    // failure instead of a hang.
    while (panel->isTimerRunning() && std::chrono::steady_clock::now() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(panel->isTimerRunning());
    EXPECT_EQ(window->shown, before + 1) << "the timer";
    panel->GetButton().triggerClick();
    // triggerClick only posts a message; the click arrives once the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(window->shown, before + 2) << "the button";
    panel->setVisible(true);
    EXPECT_EQ(window->shown, before + 3) << "being shown";
    panel->setVisible(false);
    EXPECT_EQ(window->shown, before + 3) << "hiding the panel leaves the window";
}

TEST(GemvaneVst2Effect, APieceThatEndsStartsAgainWhileTheHostPlays)
{
    // The fixture sounds one whole note (A3) every two seconds from its start.
    GemvanePluginDocumentsFactory factory;
    Effect e(&factory);
    e.Resume(44100.0f, 441);
    e.Processor()->CreateEngine();
    auto* documents = static_cast<GemvanePluginDocuments*>(e.Processor()->GetWindow());
    documents->Open(std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json");
    ASSERT_EQ(documents->GetCount(), 1u);
    e.Processor()->RunMessageThreadWork();
    e.host.time.flags |= kKxVstTransportPlaying;
    // Counts just the fixture's pitch, 57, which is A3, on any channel.
    auto noteOns = [&e]() {
        int n = 0;
        for (const KxVstMidiEvent& m : e.host.received)
            n += (static_cast<uint8_t>(m.midiData[0]) & 0xF0) == 0x90 && m.midiData[2] > 0 && m.midiData[1] == 57;
        return n;
    };
    // Blocks of 441 frames at 44.1 kHz last 10 ms, or 0.02 beats at 120 bpm. These 50 and the 20
    // after them come to 0.7 s, or 1.4 beats.
    for (int i = 0; i < 50; ++i)  // half a second: the first note has started
        e.Process(441);
    EXPECT_EQ(noteOns(), 1);
    e.host.received.clear();
    for (int i = 0; i < 20; ++i)
        e.Process(441);
    EXPECT_EQ(noteOns(), 0) << "the next note is 1.3 s away";

    // As the player reports the piece's end, 1.4 beats into the host's bar:
    // it starts again from its beginning on the host's next bar line (beat 4, 2 s).
    documents->OnStreamEnded();
    // Stays at -1 if no note comes, which the comparison below then fails.
    int64_t noteFrame = -1;
    // The count starts at the 70 blocks already played, so i * 441 is the host's frame at the
    // start of the block. Beat 4 falls at 2 s, block 200, frame 88200; the loop gives up at block
    // 220, 2.2 s.
    for (int i = 70; i < 220 && noteFrame < 0; ++i)
    {
        e.Process(441);
        for (const KxVstMidiEvent& m : e.host.received)
            if (noteFrame < 0 && (static_cast<uint8_t>(m.midiData[0]) & 0xF0) == 0x90 && m.midiData[2] > 0)
                noteFrame = int64_t{i} * 441 + m.deltaFrames;
        e.host.received.clear();
    }
    // The tolerance is 485 frames, slightly more than one block of 441.
    EXPECT_NEAR(static_cast<double>(noteFrame), 88200.0, 0.011 * 44100) << "started again on the host's bar";
    EXPECT_EQ(documents->TakeTransportRequest(), 0) << "the request was taken";
    EXPECT_TRUE(e.Processor()->IsPlaying());
}

}  // namespace gemvane_vst2_effect_test

namespace gemvane_vst2_effect_test
{

// The fixture at 80 bpm with a tempo range (its own whole notes every 3 s, give
// or take) in a 120 bpm host: every note-on to the host sits 2 s of the
// engine's sound after the one before, within 1 ms, from the first note on, at
// any host rate and block size (the engine renders 1024-frame blocks).
TEST(GemvaneVst2Effect, TheHostsTempoHoldsFromTheFirstNoteAndEachNoteSitsOnItsFrame)
{
    TempFolder folder;
    const std::vector<uint8_t> bytes =
        ReadPluginTestFile(std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json");
    std::string text(bytes.begin(), bytes.end());
    const size_t tempo = text.find("\"p\":[10,120,");
    // The edit relies on the fixture's exact, unspaced text. If the fixture is ever reformatted,
    // this stops the test before the replacement.
    ASSERT_NE(tempo, std::string::npos);
    // Replaces exactly the 12 characters searched for; the trailing comma is part of both texts,
    // so the rest of the array still follows properly.
    text.replace(tempo, 12, "\"p\":[10,80,11,30,");
    const std::string path = folder.Write("eighty.json", text);

    struct Case
    {
        bool engineFirst;  // the engine made before the host's rate: it runs at 44.1 kHz
        float hostRate;
        int block;
    };
    // The cases cover blocks far smaller than the engine's 1024 frames, blocks larger than them,
    // and an engine whose rate differs from the host's.
    for (const Case& c : {Case{false, 44100.0f, 441}, Case{true, 48000.0f, 512}, Case{false, 48000.0f, 64},
                          Case{false, 96000.0f, 1500}})
    {
        SCOPED_TRACE(std::to_string(c.hostRate) + " Hz, blocks of " + std::to_string(c.block));
        GemvanePluginDocumentsFactory factory;
        Effect e(&factory);
        if (c.engineFirst)
            e.Processor()->CreateEngine();
        e.Resume(c.hostRate, c.block);
        e.Processor()->CreateEngine();
        auto* documents = static_cast<GemvanePluginDocuments*>(e.Processor()->GetWindow());
        ASSERT_TRUE(documents->Open(path));
        e.Processor()->RunMessageThreadWork();
        e.host.time.flags |= kKxVstTransportPlaying;

        std::vector<int64_t> onsets;
        // Frames played before the current block. Adding deltaFrames gives the onset on the host's
        // clock: with blocks of 441, a note at 2 s is offset 0 of the block that starts at frame
        // 88200.
        int64_t processed = 0;
        // Half a second past the fourth note at 6 s. At the document's own 80 bpm there would be
        // three notes, at 0, 3 and 6 s, so the count alone tells the two tempos apart.
        const int64_t total = static_cast<int64_t>(c.hostRate * 6.5);
        while (processed < total)
        {
            // Emptied for each block, because deltaFrames counts from the start of the block that
            // sent the event.
            e.host.received.clear();
            e.Process(c.block);
            for (const KxVstMidiEvent& m : e.host.received)
            {
                ASSERT_GE(m.deltaFrames, 0);
                ASSERT_LT(m.deltaFrames, c.block) << "an event within its block";
                if ((static_cast<uint8_t>(m.midiData[0]) & 0xF0) == 0x90 && m.midiData[2] > 0)
                    onsets.push_back(processed + m.deltaFrames);
            }
            processed += c.block;
        }
        ASSERT_EQ(onsets.size(), 4u) << "notes at 0, 2, 4 and 6 s: the host's 120 bpm, not 80";
        // Two seconds of the host's frames, also when the device converts the
        // engine's rate (the host's clock and the engine's never part).
        const double interval = 2.0 * c.hostRate;
        const double oneMs = c.hostRate / 1000.0;
        EXPECT_LE(static_cast<double>(onsets[0]), oneMs) << "the first note at the start";
        // Each note is measured from the first, not from its neighbour, so small errors that add
        // up are caught. At 48 kHz note 3 is due 288000 frames after the first, give or take 48.
        for (size_t i = 1; i < onsets.size(); ++i)
            EXPECT_NEAR(static_cast<double>(onsets[i] - onsets[0]), interval * static_cast<double>(i), oneMs)
                << "note " << i;
    }
}

}  // namespace gemvane_vst2_effect_test

namespace gemvane_vst2_effect_test
{

// A host that renders faster than real time starts right after it applies the
// project's state, before the plug-in's timer has run: the restored document plays.
TEST(GemvaneVst2Effect, ARestoredDocumentPlaysFromTheVeryNextBlock)
{
    GemvanePluginDocumentsFactory factory;
    Effect e(&factory);
    e.Resume(44100.0f, 441);
    juce::XmlElement state("gemvanePluginSettings");
    state.setAttribute("pluginVersion", 1);
    // This entry has no "play" attribute, yet as the only document it must still play.
    state.createNewChildElement("file")->setAttribute(
        "path", juce::String(std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json"));
    juce::MemoryBlock block;
    GemvaneWritePluginState(state, block);
    ASSERT_EQ(e.Call(kKxVstSetChunk, 0, static_cast<intptr_t>(block.getSize()), block.getData()), 1);
    // Neither RunMessageThreadWork nor the message loop runs between loading and playing, so the
    // chunk call itself has to leave the document ready.
    e.host.time.flags |= kKxVstTransportPlaying;
    // Ten blocks are 0.1 s, time for the first note and no second one.
    for (int i = 0; i < 10; ++i)
        e.Process(441);
    int noteOns = 0;
    for (const KxVstMidiEvent& m : e.host.received)
        noteOns += (static_cast<uint8_t>(m.midiData[0]) & 0xF0) == 0x90 && m.midiData[2] > 0;
    EXPECT_EQ(noteOns, 1);
}

// A state whose ticked entry is a large file that starts as a compact JSON
// document and then breaks off: the host's call is not held up by it (its
// text is read only as far as it breaks), a good document of the state plays
// in its stead, and the state saved keeps the tick where the user put it.
TEST(GemvaneVst2Effect, ATickedLargeDamagedFileHoldsUpNeitherTheCallNorTheGoodDocuments)
{
    TempFolder folder;
    struct Case
    {
        const char* what;
        std::string head;
        size_t bytes;
        char fill;  // '\0': a sparse file
    };
    const Case cases[] = {
        {"63 MB: a JSON start, then zeros", "{\"n\":[{\"F\":", size_t(63) << 20, '\0'},
        {"32 MB: a JSON start, then zeros", "{\"n\":[{\"F\":[3,10,4,\"", size_t(32) << 20, '\0'},
        {"16 MB: a JSON start, then digits", "{\"n\":[{\"F\":", size_t(16) << 20, '0'},
        {"16 MB: a value text that never closes", "{\"n\":[{\"F\":[3,10,4,\"", size_t(16) << 20, 'a'},
    };
    const std::string good = std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string damaged = folder / "damaged.gemvane";
        {
            std::string bytes = c.head;
            // With a fill character the file is written at full size and truncate changes nothing.
            // Without one only the head is written, and truncate extends the file with a hole that
            // reads as zeros, so the 63 MB need not be written out.
            if (c.fill != '\0')
                bytes.resize(c.bytes, c.fill);
            folder.Write("damaged.gemvane", bytes);
            ASSERT_EQ(truncate(damaged.c_str(), static_cast<off_t>(c.bytes)), 0);
        }
        juce::XmlElement state("gemvanePluginSettings");
        state.setAttribute("pluginVersion", 1);
        // The order fixes the indexes used below: 0 the good fixture, 1 the damaged file, 2 the
        // seed document. Only the damaged one is ticked.
        for (const std::string& path : {good, damaged, kSeed + "rhythmic.gemvane"})
        {
            juce::XmlElement* file = state.createNewChildElement("file");
            file->setAttribute("path", juce::String(path));
            file->setAttribute("play", path == damaged ? 1 : 0);
        }
        juce::MemoryBlock block;
        GemvaneWritePluginState(state, block);

        GemvanePluginDocumentsFactory factory;
        Effect e(&factory);
        e.Resume(44100.0f, 441);
        const auto called = std::chrono::steady_clock::now();
        // Taken before the call so that the limit grows only by the waiting that falls within it:
        // 300 ms of waiting would allow 2300 ms.
        const double waited = RunQueueWaitMs();
        ASSERT_EQ(e.Call(kKxVstSetChunk, 0, static_cast<intptr_t>(block.getSize()), block.getData()), 1);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - called).count();
        // Generous for the sanitizers, plus what a loaded machine kept the threads waiting; the bench
        // measures the time itself.
        EXPECT_LT(ms, 2000.0 + RunQueueWaitMs() - waited);
        auto* documents = static_cast<GemvanePluginDocuments*>(e.Processor()->GetWindow());
        ASSERT_NE(documents, nullptr);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The call may return with the restoring still under way, and it finishes while the
        // message loop runs. The limit of 60 s makes a restore that hangs fail at the assertion
        // below.
        while (documents->IsRestoring() && std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        ASSERT_FALSE(documents->IsRestoring());
        EXPECT_EQ(documents->GetWhyMissing(1), kGemvanePluginDamaged);
        EXPECT_FALSE(documents->IsMissing(0));
        EXPECT_FALSE(documents->IsMissing(2));
        GemvanePluginSelection selection;
        documents->DescribePlayingEditor(&selection);
        EXPECT_EQ(selection.editor, documents->GetEditor(0)) << "the first good document plays in its stead";
        e.host.time.flags |= kKxVstTransportPlaying;
        for (int i = 0; i < 10; ++i)
            e.Process(441);
        int noteOns = 0;
        for (const KxVstMidiEvent& m : e.host.received)
            noteOns += (static_cast<uint8_t>(m.midiData[0]) & 0xF0) == 0x90 && m.midiData[2] > 0;
        // The single A3 that starts the fixture, so the good document is heard as well as
        // selected.
        EXPECT_EQ(noteOns, 1);
        void* data = nullptr;
        const intptr_t size = e.Call(kKxVstGetChunk, 0, 0, &data);
        // The entry that could not be opened must be saved with its path and its tick, and the
        // substitute that played must not gain one; either change would alter these bytes.
        ASSERT_EQ(size, static_cast<intptr_t>(block.getSize()));
        EXPECT_EQ(0, std::memcmp(data, block.getData(), block.getSize())) << "the tick stays on the damaged entry";
    }
}

}  // namespace gemvane_vst2_effect_test
