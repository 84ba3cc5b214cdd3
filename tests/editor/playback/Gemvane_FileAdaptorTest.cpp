// The document adaptor on the real engine: the built-in simple document,
// binding and the writers, the routing of a play (internal player, MIDI
// thread, clock sync), the engine's MIDI reaching an external output, a
// listening document taking notes, and what a listener hears through the
// offline audio device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/KxBase64.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "editor/playback/IMidiSyncListener.h"
#include "editor/window/GemvaneSimpleDocument.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "tests/editor/playback/AdaptorWorld.h"
#include "tests/editor/playback/FakeMidiDevices.h"

namespace gemvane_file_adaptor_test
{

namespace
{
using Message = FakeMidiDevices::Message;

template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string Written(const std::function<bool(KxStream*)>& write, bool* ok)
{
    KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
    *ok = write(memory);
    int32_t length = 0;
    char* bytes = memory->CopyContents(&length);
    std::string text(bytes ? bytes : "", bytes ? static_cast<size_t>(length) : 0);
    KxFree(bytes);
    memory->Release();
    return text;
}

TEST(SimpleDocument, HoldsOneDefaultInstanceOfEachTypeAndRoundTrips)
{
    AdaptorWorld world;
    const std::string text(kGemvaneSimpleDocument, static_cast<size_t>(kGemvaneSimpleDocumentLength));
    ASSERT_EQ(0, text.compare(0, kGemvaneShareTextPrefixLength, kGemvaneShareTextPrefix));
    EXPECT_EQ("http://gemvane.org/?gmv2", text.substr(0, 24));
    EXPECT_EQ(90, kGemvaneSimpleDocumentJsonLength);

    // The archive inside holds the one member "n.gemvane" of 90 bytes.
    int32_t zipSize = 0;
    uint8_t* zip = KxBase64UrlDecode(text.data() + 24, static_cast<int32_t>(text.size()) - 24, &zipSize);
    ASSERT_NE(nullptr, zip);
    KxStream* source = KxCreateMemoryBlockStream(zip, zipSize);
    KxZipFile* archive = KxZipFile::Create(world.app.get(), source);
    ASSERT_NE(nullptr, archive);
    ASSERT_EQ(1, archive->GetItemCount());
    EXPECT_STREQ("n.gemvane", archive->GetItem(0)->GetStoredName().GetText());
    int32_t memberSize = 0;
    unsigned char* member = archive->ReadItem(*archive->GetItem(0), &memberSize);
    EXPECT_EQ(std::string("{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},"
                          "{\"p\":[]},{\"v\":[]}]}"),
              std::string(reinterpret_cast<char*>(member), static_cast<size_t>(memberSize)));
    KxFree(member);
    archive->Release();
    source->Release();
    KxFree(zip);

    Gemvane_File document(world.app.get(), text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(0, document.GetLoadResult());
    for (int32_t type = 1; type <= 7; ++type)
    {
        TKxElementList<Gemvane_File_ObjectInstance>* instances = document.GetInstanceList(type);
        ASSERT_NE(nullptr, instances) << type;
        ASSERT_EQ(1, instances->Count()) << type;
        // The File and Piece instances carry their object's name.
        const char* name = type == 1 ? "File" : type == 6 ? "Piece" : "Default";
        EXPECT_STREQ(name, document.GetObjectOfType(type)->GetInstance(1)->GetName()) << type;
    }
    KxString share;
    ASSERT_TRUE(document.GetShareTextString(&share));
    EXPECT_EQ(0, std::strncmp(share.GetText(), kGemvaneShareTextPrefix, 24));
    Gemvane_File again(world.app.get(), share.GetText(), share.GetLength());
    ASSERT_EQ(0, again.GetLoadResult());
    int32_t a = 0, b = 0;
    char* first = document.WriteCompactJsonToBuffer(&a);
    char* second = again.WriteCompactJsonToBuffer(&b);
    EXPECT_EQ(std::string(first, a), std::string(second, b)) << "the share text round-trips";
    KxFree(first);
    KxFree(second);

    // And it plays: the built-in document binds like any other.
    Gemvane_FileAdaptor* adaptor = world.Load(text);
    ASSERT_NE(nullptr, adaptor);
    EXPECT_EQ(7, adaptor->GetDocument()->GetObjects().Count());
}

TEST(FileAdaptor, BindsThePlayersDocumentAndWritesItAndItsContainer)
{
    AdaptorWorld world;
    std::unique_ptr<Gemvane_FileAdaptor> empty(Gemvane_FileAdaptor::Create(world.app.get()));
    ASSERT_NE(nullptr, empty->GetDocument()) << "an empty document until a player is bound";
    EXPECT_EQ(nullptr, empty->GetDocument()->GetObjectOfType(7)->FindInstance("Kick"));
    EXPECT_EQ(nullptr, empty->GetPlayer());
    EXPECT_FALSE(empty->IsInSynthContainer());
    EXPECT_EQ(nullptr, empty->GetSynthContainer());
    bool ok = true;
    EXPECT_TRUE(Written([&](KxStream* s) { return empty->WriteSynthContainer(s); }, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Gemvane_FileAdaptor::Bind(empty.get(), nullptr));
    EXPECT_FALSE(empty->Play("None", nullptr, "None", nullptr, false, false, false)) << "no player";

    Gemvane_FileAdaptor* adaptor = world.Load(KickDocument(120));
    ASSERT_NE(nullptr, adaptor);
    ASSERT_NE(nullptr, adaptor->GetComposerNode());
    EXPECT_EQ(adaptor->GetComposerNode()->GetDocument(), adaptor->GetDocument());
    EXPECT_NE(nullptr, adaptor->GetDocument()->GetObjectOfType(7)->FindInstance("Kick"));
    EXPECT_TRUE(adaptor->IsInSynthContainer()) << "a document plays inside a synth container";
    EXPECT_NE(nullptr, adaptor->GetSynthContainer());

    const std::string share = Written([&](KxStream* s) { return adaptor->WriteDocument(s); }, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(0, share.compare(0, 24, kGemvaneShareTextPrefix));
    Gemvane_File reread(world.app.get(), share.c_str(), static_cast<int32_t>(share.size()));
    EXPECT_EQ(0, reread.GetLoadResult());
    EXPECT_NE(nullptr, reread.GetObjectOfType(7)->FindInstance("Kick"));

    const std::string container = Written([&](KxStream* s) { return adaptor->WriteSynthContainer(s); }, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(IsSylbrinShareText(container.data(), static_cast<int32_t>(container.size()), nullptr));
    // The container plays the same document again.
    Gemvane_FileAdaptor* reopened = world.Load(container);
    ASSERT_NE(nullptr, reopened);
    EXPECT_NE(nullptr, reopened->GetDocument()->GetObjectOfType(7)->FindInstance("Kick"));
}

TEST(FileAdaptor, DamagedBytesDoNotLoad)
{
    AdaptorWorld world;
    const std::string kick = KickDocument(120);
    const std::string simple(kGemvaneSimpleDocument, static_cast<size_t>(kGemvaneSimpleDocumentLength));
    const std::string cases[] = {"", "plain words in the clipboard", std::string(4096, '\xff'),
                                 simple.substr(0, 40), kick.substr(0, kick.size() / 2),
                                 std::string("http://sylbrin.org/?sbn3") + "AAAA"};
    for (const std::string& bytes : cases) EXPECT_EQ(nullptr, world.Load(bytes)) << bytes.substr(0, 30);
}

struct RecordingSyncListener : IMidiSyncListener
{
    void OnMidiStart() override { ++starts; }
    void OnMidiStop() override { ++stops; }
    std::atomic<int> starts{0}, stops{0};
};

TEST(FileAdaptor, RoutingDecidesThePlayerAndTheMidiThread)
{
    const struct
    {
        const char* output;
        const char* input;
        bool sync;
        bool suppressed;
        bool playing;
        bool thread;
        bool external;
    } cases[] = {
        {"None", "None", false, false, true, false, false},
        {"Sequencer MIDI pipeline", "None", true, false, true, false, false},
        {"Out", "None", false, false, true, true, true},
        {"None", "In", true, false, false, true, true},   // waits for the clock's start
        {"None", "In", false, false, true, true, true},
        {"Out", "None", true, false, true, true, true},   // no input could start it: plays now
        {"Out", "Gone", true, false, true, true, true},   // an input that is not there neither
        {"Out", "None", false, true, true, false, true},  // the MIDI thread suppressed
        {"", "", false, false, true, true, true},         // empty names are devices
    };
    FakeMidiDevices devices({"Out"}, {"In"});
    AdaptorWorld world;
    Gemvane_FileAdaptor* adaptor = world.Load(KickDocument(120));
    ASSERT_NE(nullptr, adaptor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.output) + " / " + c.input + (c.sync ? " sync" : "") + (c.suppressed ? " suppressed" : ""));
        ASSERT_TRUE(adaptor->Play(c.output, nullptr, c.input, nullptr, false, c.sync, c.suppressed));
        EXPECT_EQ(c.playing, adaptor->IsPlaying());
        EXPECT_EQ(c.thread, adaptor->GetPlayerAdaptor().GetMidiAdaptor().isThreadRunning());
        EXPECT_EQ(c.external, adaptor->IsExternalRouting());
        EXPECT_STREQ(c.output, adaptor->GetCurrentOutputName().GetText());
        adaptor->Stop();
        EXPECT_FALSE(adaptor->IsPlaying());
        EXPECT_FALSE(adaptor->GetPlayerAdaptor().GetMidiAdaptor().isThreadRunning());
    }
}

TEST(FileAdaptor, AClockStartPlaysTheWaitingDocument)
{
    FakeMidiDevices devices({"Out"}, {"In"});
    AdaptorWorld world;
    Gemvane_FileAdaptor* adaptor = world.Load(KickDocument(120));
    ASSERT_NE(nullptr, adaptor);
    RecordingSyncListener listener;
    adaptor->SetMidiSyncListener(&listener);
    ASSERT_TRUE(adaptor->Play("Out", nullptr, "In", nullptr, false, true, false));
    EXPECT_FALSE(adaptor->IsPlaying());
    EXPECT_TRUE(adaptor->IsSyncedToMidiClock());
    devices.InjectFromDeviceThread({{0xFA}, {0xF8}});
    ASSERT_TRUE(WaitFor([&] { return listener.starts.load() == 1; }));
    // The window answers the listener's message with PlayInternal.
    ASSERT_TRUE(adaptor->PlayInternal());
    EXPECT_TRUE(adaptor->IsPlaying());
    EXPECT_TRUE(adaptor->GetPlayerAdaptor().GetMidiAdaptor().isThreadRunning()) << "the MIDI thread runs on";
    EXPECT_STREQ("In", adaptor->GetCurrentInputName().GetText());
    ASSERT_TRUE(AdaptorWorld::RenderFor(adaptor, 1.0));
    adaptor->Stop();
    EXPECT_FALSE(adaptor->IsPlaying());
}

TEST(FileAdaptor, PlayAgainHaltAndStopKeepTheirFlags)
{
    FakeMidiDevices devices({"Out"}, {"In"});
    AdaptorWorld world;
    std::unique_ptr<Gemvane_FileAdaptor> unbound(Gemvane_FileAdaptor::Create(world.app.get()));
    unbound->Stop();  // nothing to stop
    unbound->Halt();
    EXPECT_FALSE(unbound->IsPlaying());
    EXPECT_FALSE(unbound->PlayInternal());

    Gemvane_FileAdaptor* adaptor = world.Load(KickDocument(120));
    ASSERT_NE(nullptr, adaptor);
    // Before any play the remembered names are empty, which counts as external.
    ASSERT_TRUE(adaptor->PlayAgain());
    EXPECT_TRUE(adaptor->IsExternalRouting());
    EXPECT_TRUE(adaptor->IsPlaying());
    adaptor->Stop();
    ASSERT_TRUE(adaptor->Play("None", nullptr, "None", nullptr, true, false, false));
    adaptor->Halt();
    EXPECT_TRUE(adaptor->IsPlaying()) << "a halt leaves the flag";
    adaptor->Stop();
    EXPECT_FALSE(adaptor->IsPlaying());
    ASSERT_TRUE(adaptor->PlayAgain());
    EXPECT_FALSE(adaptor->IsExternalRouting());
    EXPECT_TRUE(adaptor->GetListen()) << "the last play's listen flag";
    adaptor->Stop();
}

TEST(FileAdaptor, TheEnginesNotesReachTheExternalOutputAndStopEndsWithThePanic)
{
    FakeMidiDevices devices({"Out"}, {});
    AdaptorWorld world;
    Gemvane_FileAdaptor* adaptor = world.Load(KickDocument(120));
    ASSERT_NE(nullptr, adaptor);
    ASSERT_TRUE(adaptor->Play("Out", nullptr, "None", nullptr, false, false, false));
    ASSERT_TRUE(AdaptorWorld::RenderFor(adaptor, 4.0));
    ASSERT_TRUE(WaitFor([&] {
        const auto sent = devices.Sent();
        return std::count_if(sent.begin(), sent.end(), [](const Message& m) {
                   return (m[0] & 0xF0) == 0x90 && m.size() == 3 && m[2] > 0;
               }) >= 4;
    }));
    adaptor->Stop();
    const auto sent = devices.Sent();
    ASSERT_GE(sent.size(), 96u);
    // The start silenced the device, the document's notes followed, the stop silenced it again.
    for (int i = 0; i < 48; ++i)
    {
        EXPECT_EQ(0xB0, sent[i][0] & 0xF0);
        EXPECT_EQ(0xB0, sent[sent.size() - 48 + i][0] & 0xF0);
        EXPECT_EQ(sent[i], sent[sent.size() - 48 + i]);
    }
    // One drum on every beat: every note-on is the same key on the same channel.
    const Message first = *std::find_if(sent.begin(), sent.end(), [](const Message& m) { return (m[0] & 0xF0) == 0x90; });
    for (const Message& m : sent)
        if ((m[0] & 0xF0) == 0x90 && m[2] > 0)
        {
            EXPECT_EQ(first[0], m[0]);
            EXPECT_EQ(first[1], m[1]);
        }
}

TEST(FileAdaptor, AForwardObserverTakesTheEnginesMidiInstead)
{
    struct Observer : IMomMidiEventObserver
    {
        void OnMidiEvents(const VosMomEvent* events) override
        {
            for (const VosMomEvent* e = events; e; e = e->next)
                if ((e->Bytes()[0] & 0xF0) == 0x90) ++notes;
        }
        std::atomic<int> notes{0};
    } observer;
    FakeMidiDevices devices({"Out"}, {});
    AdaptorWorld world;
    Gemvane_FileAdaptor* adaptor = world.Load(KickDocument(120));
    ASSERT_NE(nullptr, adaptor);
    ASSERT_TRUE(adaptor->Play("Out", &observer, "None", nullptr, false, false, false));
    ASSERT_TRUE(AdaptorWorld::RenderFor(adaptor, 3.0));
    adaptor->Stop();
    EXPECT_GE(observer.notes.load(), 4);
    for (const Message& m : devices.Sent()) EXPECT_EQ(0xB0, m[0] & 0xF0) << "only the panics reached the device";
}

// The times (ms) of the engine's note-ons, as the render hands them on.
struct OnsetObserver : IMomMidiEventObserver
{
    void OnMidiEvents(const VosMomEvent* events) override
    {
        for (const VosMomEvent* e = events; e; e = e->next)
            if ((e->Bytes()[0] & 0xF0) == 0x90 && e->Bytes()[2] > 0)
            {
                const std::lock_guard<std::mutex> hold(mutex);
                onsets.push_back(e->time);
            }
    }
    std::vector<int32_t> Onsets()
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return onsets;
    }
    std::mutex mutex;
    std::vector<int32_t> onsets;
};

// The tempo edited in the document while it plays, as the editor's tables set
// it: the kicks go on from the beat reached at the new tempo, neither a burst
// of the beats the new tempo would have given so far nor a wait for them.
TEST(FileAdaptor, ATempoEditedWhilePlayingGoesOnFromWhereThePieceIs)
{
    using Observer = OnsetObserver;
    const struct
    {
        const char* tempo;
        double beatMs;
    } cases[] = {{"180", 60000.0 / 180}, {"90", 60000.0 / 90}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tempo);
        Observer observer;
        FakeMidiDevices devices({"Out"}, {});
        AdaptorWorld world;
        Gemvane_FileAdaptor* adaptor = world.Load(KickDocument(120));
        ASSERT_NE(nullptr, adaptor);
        ASSERT_TRUE(adaptor->Play("Out", &observer, "None", nullptr, false, false, false));
        ASSERT_TRUE(AdaptorWorld::RenderFor(adaptor, 5.0));
        Gemvane_File* document = adaptor->GetDocument();
        Gemvane_File_ObjectInstance* piece = document->GetObjectOfType(6)->GetInstance(1);
        ASSERT_TRUE(document->SetParameterValueWithUndo(piece->GetParameterInstanceById(10), c.tempo, 0));
        const size_t before = observer.Onsets().size();
        ASSERT_TRUE(AdaptorWorld::RenderFor(adaptor, 6.0));
        adaptor->Stop();
        const std::vector<int32_t> onsets = observer.Onsets();
        ASSERT_GE(before, 8u);
        ASSERT_GE(onsets.size(), before + 8);
        for (size_t i = 1; i < onsets.size(); ++i)
        {
            const double gap = onsets[i] - onsets[i - 1];
            // A beat of the old or the new tempo apart, the one between them in between.
            EXPECT_GE(gap, std::min(500.0, c.beatMs) - 2) << "onset " << i << " at " << onsets[i] << " ms";
            EXPECT_LE(gap, std::max(500.0, c.beatMs) + 2) << "onset " << i << " at " << onsets[i] << " ms";
        }
        // The last ones a beat of the new tempo apart.
        EXPECT_NEAR(c.beatMs, onsets.back() - onsets[onsets.size() - 2], 2.0);
    }
}

// The editor's thread edits a playing document while the device's thread renders
// it, as fast as each can: long patterns and short ones, rule weights and envelope
// points, roots, tempo and links (under ThreadSanitizer: nothing the render reads is
// changed outside the lock). The render goes on throughout, and the pattern set last
// is the one heard.
// The offline device renders as fast as it can, so how far the piece gets during
// the edits depends on how the machine shares its time between the two threads
// (30-65 s of the piece on an idle machine, over 300 s on a quarter of a core):
// the piece lasts the longest a document can ask for, 32000 bars (nearly 18 hours
// at 120 bpm), so its end is never reached before the last edit.
TEST(FileAdaptor, EditsWhilePlayingGoOnAlongsideTheRenderAndTheLastPatternSounds)
{
    constexpr double kPieceSeconds = 32000 * 4 * 0.5;
    OnsetObserver observer;
    FakeMidiDevices devices({"Out"}, {});
    AdaptorWorld world;
    Gemvane_FileAdaptor* adaptor = world.Load(KickDocument(120, ",15,32000,324,\"Bars\""));
    ASSERT_NE(nullptr, adaptor);
    ASSERT_TRUE(adaptor->Play("Out", &observer, "None", nullptr, false, false, false));
    ASSERT_TRUE(AdaptorWorld::RenderFor(adaptor, 1.0));
    Gemvane_File* document = adaptor->GetDocument();
    Gemvane_File_ObjectInstance* kick = document->GetObjectOfType(7)->GetInstance(1);
    Gemvane_File_ObjectInstance* piece = document->GetObjectOfType(6)->GetInstance(1);
    Gemvane_File_ParameterInstance* patterns = kick->GetParameterInstanceByName("Patterns");
    std::string longPattern = "<100 B";
    for (int i = 0; i < 6000; ++i) longPattern += i % 2 ? " 15 3" : " 15 1";
    longPattern += ">";
    const struct
    {
        Gemvane_File_ObjectInstance* instance;
        const char* name;
        const char* texts[2];
    } small[] = {{kick, "Pitch Range", {"12", "24"}},
                 {kick, "Reverb (91)", {"40", "-1"}},
                 {kick, "Meter", {"3:4", "?"}},
                 {kick, "Follow Named Voice", {"Kick", "?"}},
                 {piece, "Piece Roots", {"C E G", "D"}},
                 {piece, "Tempo", {"120", "120"}},
                 {document->GetObjectOfType(3)->GetInstance(1), "Value", {".127 0 0 .1 0 0 0 .127 0 0 0 0", ".1 .1"}}};
    Gemvane_File_ParameterInstance* scale = document->GetObjectOfType(5)->GetInstance(1)->GetParameterInstanceByName("Value");
    Gemvane_File_ParameterInstance* velocity = kick->GetParameterInstanceByName("Velocity");
    ASSERT_TRUE(patterns && scale && velocity);
    for (const auto& e : small) ASSERT_NE(nullptr, e.instance->GetParameterInstanceByName(e.name)) << e.name;
    const int64_t blocksBefore = adaptor->GetPlayer()->GetFilledBlocks();
    for (int round = 0; round < 60; ++round)
    {
        ASSERT_TRUE(document->SetParameterValueWithUndo(patterns, round % 2 ? longPattern.c_str() : "<100 B 60 1>", 0));
        for (const auto& e : small)
            document->SetParameterValueWithUndo(e.instance->GetParameterInstanceByName(e.name), e.texts[round % 2], 0);
        document->SetRuleElementWithUndo(scale, round % 12, 0.5);
        document->SetEnvelopePointWithUndo(velocity, round % 101, 90.0);
        document->GetUndoManager().Clear();
        adaptor->Poll();
    }
    EXPECT_GT(adaptor->GetPlayer()->GetFilledBlocks(), blocksBefore) << "the render went on";
    const double reached = adaptor->GetPlayer()->GetFilledBlocks() * 1024.0 / 44100.0;
    ASSERT_LT(reached + 60, kPieceSeconds) << "the render ran past the piece's end during the edits";
    // Half notes: a kick every two beats, 1000 ms at 120 bpm.
    ASSERT_TRUE(document->SetParameterValueWithUndo(patterns, "<100 B 120 1 120 1>", 0));
    const size_t before = observer.Onsets().size();
    ASSERT_TRUE(AdaptorWorld::RenderFor(adaptor, 8.0));
    adaptor->Stop();
    const std::vector<int32_t> onsets = observer.Onsets();
    ASSERT_GE(onsets.size(), before + 5);
    for (size_t i = onsets.size() - 3; i < onsets.size(); ++i)
        EXPECT_NEAR(1000.0, onsets[i] - onsets[i - 1], 2.0) << "onset " << i << " at " << onsets[i] << " ms";
}

TEST(FileAdaptor, AListeningPlayingDocumentTakesItsNotesAndTheRestPassThrough)
{
    FakeMidiDevices devices({"Out"}, {"In"});
    AdaptorWorld world;
    Gemvane_FileAdaptor* adaptor = world.Load(KickDocument(120));
    ASSERT_NE(nullptr, adaptor);
    ASSERT_TRUE(adaptor->Play("Out", nullptr, "In", nullptr, true, false, false));
    Gemvane_File* document = adaptor->GetDocument();
    ASSERT_TRUE(WaitFor([&] {
        document->Lock();
        const bool playing = document->GetPlayingFile() != nullptr;
        if (playing) document->GetPlayingFile()->SetListeningEmitter(0);
        document->Unlock();
        return playing;
    }));
    auto arrived = [&](const Message& wanted) {
        const auto sent = devices.Sent();
        return std::find(sent.begin(), sent.end(), wanted) != sent.end();
    };
    devices.InjectFromDeviceThread({{0x90, 61, 99}, {0x91, 62, 98}});
    EXPECT_FALSE(arrived({0x90, 61, 99})) << "the document listens on channel 1";
    EXPECT_TRUE(arrived({0x91, 62, 98}));
    adaptor->SetListenToMidiInput(false);
    devices.InjectFromDeviceThread({{0x90, 63, 97}});
    EXPECT_TRUE(arrived({0x90, 63, 97})) << "not listening: the note passes";
    adaptor->Stop();
}

// What the offline audio device played, as a listener hears it.
struct Heard
{
    std::vector<double> onsets;
    double peak = 0;
    double peakAfterStart = 0;  // past the first 50 ms (the gain ramps over the first block)
};

// The player's overload guard timed by the engine's own clock, the blocks it
// has filled for the device: the offline device renders as fast as it can,
// so on a busy machine a block's wall time says nothing of the piece's time,
// and a block the guard skipped for it would move every later note.
std::atomic<VosAppLibGenericStreamAom*> g_timedPlayer{nullptr};

uint32_t FilledBlocksClock()
{
    VosAppLibGenericStreamAom* player = g_timedPlayer.load();
    return player != nullptr ? static_cast<uint32_t>(player->GetFilledBlocks() * 1024 * 1000 / 44100) : 0;
}

struct EngineClock
{
    explicit EngineClock(VosAppLibGenericStreamAom* player)
    {
        g_timedPlayer = player;
        VosAppLibGenericStreamAom::SetClock(&FilledBlocksClock);
    }
    ~EngineClock()
    {
        VosAppLibGenericStreamAom::SetClock(nullptr);
        g_timedPlayer = nullptr;
    }
};

Heard PlayAndListen(const std::string& document, bool sounds, double seconds)
{
    Heard heard;
    TempFolder folder;
    const std::string wav = folder / "heard.wav";
    {
        AdaptorWorld world(wav);
        Gemvane_FileAdaptor* adaptor = world.Load(document);
        if (adaptor == nullptr) return heard;
        const EngineClock clock(adaptor->GetPlayer());
        adaptor->SetSylbrinSounds(sounds);
        if (!adaptor->Play("None", nullptr, "None", nullptr, false, false, false)) return heard;
        adaptor->SetSylbrinSounds(sounds);
        AdaptorWorld::RenderFor(adaptor, seconds);
        adaptor->Stop();
    }
    const std::vector<double> left = ReadWavLeft(wav);
    // The capture starts with the device, before the player's first block.
    size_t start = 0;
    while (start < left.size() && left[start] == 0) ++start;
    for (size_t i = 0; i < left.size(); ++i)
    {
        heard.peak = std::max(heard.peak, std::fabs(left[i]));
        if (i > start + 2205) heard.peakAfterStart = std::max(heard.peakAfterStart, std::fabs(left[i]));
    }
    heard.onsets = Onsets(left, 0.004);
    return heard;
}

TEST(FileAdaptorListening, TheKickSoundsOnEveryBeatAtThePiecesTempo)
{
    const struct
    {
        int tempo;
        double beatMs;
    } cases[] = {{120, 500.0}, {90, 60000.0 / 90}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tempo);
        const Heard heard = PlayAndListen(KickDocument(c.tempo), true, 6.0);
        EXPECT_GT(heard.peak, 0.01) << "the kick is heard";
        ASSERT_GE(heard.onsets.size(), 8u);
        for (size_t i = 1; i < heard.onsets.size(); ++i)
        {
            const double gap = heard.onsets[i] - heard.onsets[i - 1];
            // A beat apart, give or take the 10 ms windows and a block.
            EXPECT_NEAR(c.beatMs, gap, 25.0) << "onset " << i << " at " << heard.onsets[i] << " ms";
        }
    }
}

TEST(FileAdaptorListening, SylbrinSoundsOffIsSilent)
{
    const Heard heard = PlayAndListen(KickDocument(120), false, 3.0);
    EXPECT_LT(heard.peakAfterStart, 0.0005);
    EXPECT_LE(heard.onsets.size(), 1u) << "at most the ramp of the first block";
}
}  // namespace

}  // namespace gemvane_file_adaptor_test
