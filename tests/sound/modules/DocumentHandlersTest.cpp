/*
 * Tests how composer documents and MIDI files travel through the sound handlers, from container
 * bytes to the events and settings that reach an output. Four of the tests register a fake
 * synthesizer and a fake composer node through process-wide hooks, open a document as a player,
 * then read back what the fakes noted in static members. Registration has to come before the
 * player is made, and the composer hooks are withdrawn only after the player, context and document
 * are gone. The other two tests drive a handler or file module directly against a plain output
 * module.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakeSynthModule.h"
#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "sound/VosContext.h"
#include "sound/VosFxServices.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMomMidifileMetaGemvane.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "tests/common/TempFolder.h"

namespace {

// An output module that keeps every text record it is sent.
class TextRecorder : public VosMomR
{
public:
    // For keys 16 and 17 the value is a pointer to a text record. The text is copied by its stated
    // length, so the kept string needs neither a terminator nor the record to live on. Each key
    // still reaches the base class.
    intptr_t SetValue(int32_t key, intptr_t value) override
    {
        if (key == 16 || key == 17)
        {
            const auto* record = reinterpret_cast<const VosMomTextRecord*>(value);
            EXPECT_EQ(record->size, 72);
            texts.push_back({key, std::string(record->text, static_cast<size_t>(record->length))});
        }
        return VosMomR::SetValue(key, value);
    }
    std::vector<std::pair<int32_t, std::string>> texts;
};

// The handler must send one text record for each line from 0 to 15, in ascending order and under
// key 17. A line that no usable block names still gets a record: a blank block with p=0 and a
// single space as its body.
TEST(ComposerHandler, VoiceNetworksGoOutAsSixteenLines)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<int32_t, std::string>> lines;  // lines that carry a block
    };
    const Case cases[] = {
        {"<fxms l=\"3\" p=\"1\"><u/></fxms>", {{3, "<fxms l=\"3\" p=\"1\"><u/></fxms>"}}},
        {"<fxms l=\"3\">a</fxms><fxms l=\"3\">b</fxms>", {{3, "<fxms l=\"3\">b</fxms>"}}},
        {"<fxms l=\"16\">x</fxms><fxms p=\"1\">y</fxms><fxms l=\"0\">z</fxms>", {{0, "<fxms l=\"0\">z</fxms>"}}},
        {"<fxms l=\"15\">open", {}},
    };
    for (const Case& c : cases)
    {
        TextRecorder* output = new TextRecorder();
        ASSERT_TRUE(output->Open(nullptr, nullptr));
        VosMomMidifileMetaGemvane* handler =
            static_cast<VosMomMidifileMetaGemvane*>(VosMomMidifileMetaGemvane::Create(nullptr));
        handler->Init(output, nullptr);
        // Without a node the open fails but keeps the output module it was given.
        EXPECT_FALSE(handler->Open(reinterpret_cast<const uint8_t*>("x"), 1, output, nullptr));
        EXPECT_TRUE(handler->SetVoiceNetworks(c.text));
        // This has to stop the test on a wrong count, because the loop below indexes the records
        // by line number.
        ASSERT_EQ(output->texts.size(), 16u) << c.text;
        for (int32_t line = 0; line < 16; ++line)
        {
            std::string expect = "<fxms l=\"" + std::to_string(line) + "\" p=\"0\"> </fxms>";
            for (const auto& carried : c.lines)
                if (carried.first == line)
                    expect = carried.second;
            EXPECT_EQ(output->texts[static_cast<size_t>(line)].first, 17);
            EXPECT_EQ(output->texts[static_cast<size_t>(line)].second, expect) << c.text << " line " << line;
        }
        // The handler keeps the output module it was opened with, so it is released before that
        // module.
        handler->Release();
        output->Release();
    }
}

// A composer node stand-in: keeps the document it was loaded with.
class FakeComposerNode : public VosFxP
{
public:
    // Static because the hooks are plain functions and the player makes the node itself, so a test
    // has no node pointer to ask. It holds the text of the latest load and is not cleared between
    // tests.
    static std::string loaded;
    // Nodes constructed minus nodes destroyed. Zero after a player's release shows that the player
    // did not leave its node behind.
    static int32_t live;
    FakeComposerNode() { ++live; }
    ~FakeComposerNode() override { --live; }
    // Answers one class id only and gives -999 for any other. The node goes back as an integer, so
    // the pointer handed out must be that of the VosFxP object.
    static intptr_t Factory(const char* classId, const VosFxInitRecord* record)
    {
        if (std::strcmp(classId, "vos/fx/p/gemvane/class") != 0)
            return -999;
        FakeComposerNode* node = new FakeComposerNode();
        node->Init(record);
        return reinterpret_cast<intptr_t>(node);
    }
    // The text is stored before it is checked, so a refused document can be seen in loaded as
    // well. The result is 0 for composer text and -999 for anything else.
    static int32_t Load(VosFxP*, const char* data, int32_t size, int32_t)
    {
        loaded.assign(data, static_cast<size_t>(size));
        return IsGemvaneText(data, size, nullptr) ? 0 : -999;
    }
    static int32_t IsPlaying(VosFxP*) { return 0; }
};
std::string FakeComposerNode::loaded;
int32_t FakeComposerNode::live = 0;

// Follows one document through wrapping, reading the container back and opening it as music. The
// text taken directly from the document is the reference for both the container member and what
// the node is loaded with.
TEST(ContainerHandler, AComposerDocumentPlaysThroughItsContainer)
{
    FakeSynthRegistration synth;
    VosSetFxUnitFactory(&FakeComposerNode::Factory);
    VosComposerNodeHooks hooks{&FakeComposerNode::Load, &FakeComposerNode::IsPlaying};
    VosRegisterComposerNode(&hooks);
    {
        // The inner block destroys the document, context and app before the hooks are withdrawn
        // below, so nothing made with the fakes outlives their registration.
        KxContext app{"Gemvane", false};
        VosContext context;
        ASSERT_TRUE(context.Init(&app));

        // The document's own share text, and the container wrapping it.
        Gemvane_File document(&app);
        KxStream_ReadWrite_Memory* own = KxCreateMemoryStream(0);
        ASSERT_TRUE(document.WriteShareText(own));
        int32_t ownSize = 0;
        // The copy is a buffer of its own that the test frees with KxFree, which is why the stream
        // can be released straight after.
        char* ownText = own->CopyContents(&ownSize);
        own->Release();
        KxStream_ReadWrite_Memory* wrapped = KxCreateMemoryStream(0);
        KxString error;
        ASSERT_TRUE(VosMomVrdWrapDocument(&app, wrapped, &document, &error)) << error.GetText();
        int32_t size = 0;
        char* bytes = wrapped->CopyContents(&size);
        wrapped->Release();
        // The container opens with a fixed signature of 24 characters, compared by count because
        // binary data follows it.
        ASSERT_EQ(std::string(bytes, 24), "http://sylbrin.org/?sbn3");

        // The container's layout: the index text and the document.
        VosMomVrdMembers members;
        ASSERT_EQ(VosMomVrdRead(&members, reinterpret_cast<uint8_t*>(bytes), size, &app), 0);
        ASSERT_EQ(members.Count(), 2);
        // Member 0 is the index, which names the document by file name. Member 1 must equal the
        // document's own share text byte for byte: wrapping may not alter it.
        EXPECT_STREQ(reinterpret_cast<const char*>(members.At(0).data),
                     "<?xml version=\"1.0\"?>\n<syl>\n  <midi file=\"file.gemvane\"/>\n</syl>");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(members.At(1).data),
                              static_cast<size_t>(members.At(1).size)),
                  std::string(ownText, static_cast<size_t>(ownSize)));

        // Opened as music: the composer handler renders and the node has the document.
        VosMomConfig config{};
        config.size = sizeof config;
        config.mode = 1;
        config.context = &context;
        VosMomMidifileFlags flags{24, 0, 0, 0, &context};
        VosMomMidifilePlayer* player =
            VosMomMidifilePlayer::CreateAndOpen(&config, reinterpret_cast<uint8_t*>(bytes), size, &flags);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->GetInfo(VOSMOMFILE_INFO_KIND), 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(player->GetInfo(VOSMOMFILE_INFO_MIME)), "application/vnd.halvo");
        // The node has to receive the unwrapped document, not the container bytes that the player
        // was opened with.
        EXPECT_EQ(FakeComposerNode::loaded, std::string(ownText, static_cast<size_t>(ownSize)));
        ASSERT_NE(FakeSynthModule::last, nullptr);
        // The fake synthesizer keeps whatever was set under key 12, here the address of the
        // handler that renders. The cast only turns that integer back into a pointer.
        const auto* renderer = reinterpret_cast<VosMomMidifileMeta*>(FakeSynthModule::last->renderer);
        ASSERT_NE(renderer, nullptr);
        EXPECT_STREQ(renderer->GetName(), "VosMomMidifileMetaGemvane");
        EXPECT_EQ(player->Play(), 0);
        EXPECT_EQ(player->GetPlayState(), 1);
        player->Release();
        EXPECT_EQ(FakeComposerNode::live, 0);
        // The buffers are freed after the player is released, so the test does not depend on
        // whether the player still reads from them.
        KxFree(bytes);
        KxFree(ownText);
    }
    // Both registrations are process-wide. Clearing them keeps this test's node out of the tests
    // that run after it.
    VosRegisterComposerNode(nullptr);
    VosSetFxUnitFactory(nullptr);
}

// A composer node that notes each start and stop it is given and whether the
// caller held the sound lock meanwhile (a start builds the node's playing
// state: the render must not wait for it). One thread drives it here.
class TransportNotingNode : public FakeComposerNode
{
public:
    struct Call
    {
        int64_t id;
        bool soundLockHeld;
    };
    // Filled in call order and shared by all nodes of this class, so each case clears it before it
    // plays.
    static std::vector<Call> calls;
    static VosMomMidifilePlayer* stopOnStart;  // a stop meanwhile, as from another thread
    // Hides the base factory because the derived node has to be constructed here. The load and
    // playing hooks stay those of the base class.
    static intptr_t Factory(const char* classId, const VosFxInitRecord* record)
    {
        if (std::strcmp(classId, "vos/fx/p/gemvane/class") != 0)
            return -999;
        auto* node = new TransportNotingNode();
        node->Init(record);
        return reinterpret_cast<intptr_t>(node);
    }
    // The call is noted before the optional stop is made, so a start that is interrupted leaves
    // start first and stop second in the list.
    int32_t SetParameter(int32_t id, int64_t value) override
    {
        // The lock counts as held when the context's lock depth is above zero. A node without a
        // context is noted as not holding it.
        if (id == VOSMOM_KEY_START || id == VOSMOM_KEY_STOP)
            calls.push_back({id, GetContext() && GetContext()->GetLockDepth() > 0});
        if (id == VOSMOM_KEY_START && stopOnStart)
        {
            VosMomMidifilePlayer* player = stopOnStart;
            // Cleared before Stop is called, because Stop comes back into this method on the same
            // thread. It also limits the interruption to one start.
            stopOnStart = nullptr;
            player->Stop();
        }
        return FakeComposerNode::SetParameter(id, value);
    }
};
std::vector<TransportNotingNode::Call> TransportNotingNode::calls;
VosMomMidifilePlayer* TransportNotingNode::stopOnStart = nullptr;

// Plays the same document twice, once undisturbed and once with a stop arriving from inside the
// node's start. Play must return 0 both times, but the stop has to win: the play state is then 0
// and the last transport call is the stop.
TEST(ContainerHandler, APlayerStartsItsComposerNodeWithoutTheSoundLock)
{
    FakeSynthRegistration synth;
    VosSetFxUnitFactory(&TransportNotingNode::Factory);
    VosComposerNodeHooks hooks{&FakeComposerNode::Load, &FakeComposerNode::IsPlaying};
    VosRegisterComposerNode(&hooks);
    struct Case
    {
        const char* what;
        bool stopMeanwhile;
        int32_t playState;      // after Play returns
        int64_t lastTransport;  // the last start or stop the node was given
    };
    const Case cases[] = {
        {"play", false, 1, VOSMOM_KEY_START},
        {"stopped while the node starts", true, 0, VOSMOM_KEY_STOP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KxContext app{"Gemvane", false};
        VosContext context;
        ASSERT_TRUE(context.Init(&app));
        Gemvane_File document(&app);
        KxStream_ReadWrite_Memory* wrapped = KxCreateMemoryStream(0);
        KxString error;
        ASSERT_TRUE(VosMomVrdWrapDocument(&app, wrapped, &document, &error)) << error.GetText();
        int32_t size = 0;
        char* bytes = wrapped->CopyContents(&size);
        wrapped->Release();
        VosMomConfig config{};
        config.size = sizeof config;
        config.mode = 1;
        config.context = &context;
        VosMomMidifileFlags flags{24, 0, 0, 0, &context};
        VosMomMidifilePlayer* player =
            VosMomMidifilePlayer::CreateAndOpen(&config, reinterpret_cast<uint8_t*>(bytes), size, &flags);
        ASSERT_NE(player, nullptr);
        // Cleared after opening, so that the first entry is the first transport call made by Play
        // and not one made while the player was being set up.
        TransportNotingNode::calls.clear();
        TransportNotingNode::stopOnStart = c.stopMeanwhile ? player : nullptr;
        EXPECT_EQ(player->Play(), 0);
        EXPECT_EQ(player->GetPlayState(), c.playState);
        ASSERT_FALSE(TransportNotingNode::calls.empty());
        EXPECT_EQ(VOSMOM_KEY_START, TransportNotingNode::calls.front().id);
        // Only the first call, the start, is checked for the lock. The stop may be given with or
        // without it.
        EXPECT_FALSE(TransportNotingNode::calls.front().soundLockHeld);
        EXPECT_EQ(c.lastTransport, TransportNotingNode::calls.back().id);
        player->Release();
        KxFree(bytes);
    }
    VosRegisterComposerNode(nullptr);
    VosSetFxUnitFactory(nullptr);
}

// What the editor asks of a document's player: the container it plays in,
// the container's writer, and the synthesizer's event observer.
TEST(ContainerHandler, ThePlayerAnswersForItsContainerAndObserver)
{
    ScopedEnv env;
    // Set before the context and player are made, so that the whole load runs under this setting.
    env.Set("GEMVANE_AUDIO", "offline");
    FakeSynthRegistration synth;
    VosSetFxUnitFactory(&FakeComposerNode::Factory);
    VosComposerNodeHooks hooks{&FakeComposerNode::Load, &FakeComposerNode::IsPlaying};
    VosRegisterComposerNode(&hooks);
    {
        KxContext app{"Gemvane", false};
        VosContext context;
        ASSERT_TRUE(context.Init(&app));
        Gemvane_File document(&app);
        KxStream_ReadWrite_Memory* own = KxCreateMemoryStream(0);
        ASSERT_TRUE(document.WriteShareText(own));
        int32_t size = 0;
        char* text = own->CopyContents(&size);
        own->Release();

        // The loader gets the bare share text, not a container. The checks below show that it does
        // the wrapping itself and that the inner module is the very object returned as the synth
        // container.
        VosAppLibGenericStreamAom* player =
            VosLoadGemvaneDocument(&context, reinterpret_cast<const uint8_t*>(text), size);
        ASSERT_NE(nullptr, player);
        ASSERT_NE(nullptr, player->GetInnerModule());
        EXPECT_EQ(1, player->GetInnerModule()->GetKind()) << "a document plays wrapped in a synth container";
        EXPECT_EQ(player->GetInnerModule(), player->GetSynthContainer());
        // Without the synthesizer's document model the container cannot be written.
        KxStream_ReadWrite_Memory* out = KxCreateMemoryStream(0);
        EXPECT_FALSE(player->WriteSynthContainer(out));
        // A failed write must leave the stream empty, so a caller never finds half a container in
        // it. A null stream is refused with false as well.
        EXPECT_EQ(0, out->GetSize());
        EXPECT_FALSE(player->WriteSynthContainer(nullptr));
        out->Release();

        // The observer does nothing because no events are sent here. Only the address of the
        // record that names it matters.
        struct Observer : IMomMidiEventObserver
        {
            void OnMidiEvents(const VosMomEvent*) override {}
        } observer;
        VosMomObserverRecord record{player, &observer};
        ASSERT_NE(nullptr, FakeSynthModule::last);
        EXPECT_TRUE(player->SetEventObserver(&record));
        EXPECT_TRUE(player->SetEventObserver(nullptr));
        std::vector<intptr_t> registered;
        // The fake synthesizer logs each key and value it is set. Picking out key 35 must give the
        // record's own address and then 0, which shows that the pointer is passed on unchanged and
        // that null withdraws it.
        for (const auto& value : FakeSynthModule::last->values)
            if (value.first == 35) registered.push_back(value.second);
        EXPECT_EQ((std::vector<intptr_t>{reinterpret_cast<intptr_t>(&record), 0}), registered);
        player->Release();
        KxFree(text);
    }
    VosRegisterComposerNode(nullptr);
    VosSetFxUnitFactory(nullptr);
}

// Plays the composer's part by calling the player's observer directly, then pumps the player and
// looks at which events land in the target's queue.
TEST(ComposerHandler, PumpHandsOnTheComposersEventsFiltered)
{
    FakeSynthRegistration synth;
    VosSetFxUnitFactory(&FakeComposerNode::Factory);
    VosComposerNodeHooks hooks{&FakeComposerNode::Load, &FakeComposerNode::IsPlaying};
    VosRegisterComposerNode(&hooks);
    {
        KxContext app{"Gemvane", false};
        VosContext context;
        ASSERT_TRUE(context.Init(&app));
        Gemvane_File document(&app);
        int32_t size = 0;
        char* text = document.GetShareText(&size);
        VosMomConfig config{};
        config.size = sizeof config;
        config.mode = 1;
        config.context = &context;
        VosMomMidifileFlags flags{24, 0, 0, 0, &context};
        VosMomMidifilePlayer* player =
            VosMomMidifilePlayer::CreateAndOpen(&config, reinterpret_cast<uint8_t*>(text), size, &flags);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(0, FakeSynthModule::last->renderer) << "the composer handler renders";
        // A plain module serves as the target because only its event queue is needed.
        VosMomR* target = VosMomR::CreateAndOpen(nullptr, nullptr);

        // The first pump registers the player as the synthesizer's observer.
        EXPECT_EQ(0, player->Pump(target, 0, 15));
        IMomMidiEventObserver* observer = FakeSynthModule::last->observer;
        // The cast converts the player to its observer interface, whose address may differ from
        // that of the player object, so that like pointers are compared.
        ASSERT_EQ(static_cast<IMomMidiEventObserver*>(player), observer);

        // What the composer sent in a block, as the synthesizer reports it.
        VosMomEvent programme{5, nullptr, 2, 0x07C0};
        VosMomEvent silentOn{8, &programme, 3, 0x003C90};
        VosMomEvent on{4, &silentOn, 3, 0x643C90};
        VosMomEvent volume{0, &on, 3, 0x5A07B0};
        struct Case
        {
            int32_t filter;
            std::vector<uint32_t> sent;  // status bytes reaching the target
        };
        // With all filters on, times 4, 5 and 8 give 0x90, 0xC0 and 0x80. The volume change,
        // status 0xB0, passes none of these filters, not even 15.
        const Case cases[] = {
            {VOSMOM_PUMP_NOTE_ON, {0x90}},
            {VOSMOM_PUMP_NOTE_OFF, {0x80}},  // a note-on of velocity 0 goes as a note-off
            {VOSMOM_PUMP_PROGRAM, {0xC0}},
            {15, {0x90, 0xC0, 0x80}},  // in time order
        };
        for (const Case& c : cases)
        {
            // Reported anew for each case, since the pump before has used up what was observed.
            observer->OnMidiEvents(&volume);
            // With a renderer the time limit is not read: everything observed goes.
            EXPECT_EQ(static_cast<int32_t>(c.sent.size()), player->Pump(target, 1, c.filter)) << c.filter;
            std::vector<uint32_t> statuses;
            // A time of -1 sets no limit here: the events at 4, 5 and 8 must all come out.
            VosMomEvent* got = target->TakeDueEvents(-1, 0, 0);
            for (VosMomEvent* e = got; e; e = e->next)
                statuses.push_back(e->data & 0xF0);
            target->FreeEventList(got);
            EXPECT_EQ(c.sent, statuses) << c.filter;
            // Nothing is handed on twice.
            EXPECT_EQ(0, player->Pump(target, 1000, 15));
        }
        target->Release();
        player->Release();
        KxFree(text);
    }
    VosRegisterComposerNode(nullptr);
    VosSetFxUnitFactory(nullptr);
}

// Covers the container without a composer document: no synthesizer, node or context is registered,
// and the member is a standard MIDI file that the file module reads itself.
TEST(ContainerHandler, AMidiFileMemberIsPlayedByTheFileModule)
{
    // A format 0 file with one track and 96 ticks to the quarter note. The track's 8 bytes are a
    // note-on for key 60 with velocity 100 and the end-of-track event, both at delta time 0.
    const std::vector<uint8_t> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                      'M', 'T', 'r', 'k', 0, 0, 0, 8, 0, 0x90, 60, 100, 0, 0xFF, 0x2F, 0};
    VosMomVrdMembers members;
    members.Add("song.mid", smf.data(), static_cast<int32_t>(smf.size()));
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    KxString error;
    ASSERT_TRUE(VosMomVrdWrite(stream, members, &error, 1, nullptr));
    int32_t size = 0;
    char* bytes = stream->CopyContents(&size);
    stream->Release();
    VosMomR* output = VosMomR::CreateAndOpen(nullptr, nullptr);
    VosMomMidifile* file = VosMomMidifile::CreateAndOpen(output, reinterpret_cast<uint8_t*>(bytes), size, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetInfo(VOSMOMFILE_INFO_KIND), 1);
    EXPECT_EQ(file->GetInfo(VOSMOMFILE_INFO_TRACK_COUNT), 1);
    EXPECT_EQ(file->Sequence(), 0);
    EXPECT_EQ(output->GetInfo(0), 2);
    // The file was opened on the output module, so it is released first.
    file->Release();
    output->Release();
    KxFree(bytes);
}

}  // namespace
