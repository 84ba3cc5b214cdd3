// The soft-synth module's keys that reach the engine's networks, units and
// observers, its tempo scale, the re-queue of late block events, the external
// MIDI feed and bank commands; the synth documents' model driving it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/VosResult.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "synth/documents/KxSynthModel.h"
#include "synth/dls/VosMomDls.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/network/VosFxM.h"
#include "synth/tracker/VosMomMidifileMetaMod.h"
#include "tests/synth/engine/SoftSynthFixture.h"

namespace soft_synth_module_test
{

namespace {

constexpr char kAmp[] = "<fxm><unit t=\"amplifier\"/></fxm>";
// A control source driving an amplifier and a junction mixing input and amplifier:
// one controller connection (0) and two audio inputs (0, 1) of record 3.
constexpr char kRouted[] =
    "<fxm><unit t=\"c/random\"/><unit t=\"amplifier\" c=\"1#1024,1.\"/><unit t=\"j\" i=\"0,1.;2,1.\"/></fxm>";
constexpr int32_t kBlockFrames = 1024;

// What the synth documents talk to, forwarding as the container handler's sink does.
class ModuleSink : public VosSoftSynthSink
{
public:
    explicit ModuleSink(VosMomRSoftDls1* module) : m_module(module) {}
    int32_t SetValue(int32_t key, const VosSoftSynthLineRecord* record) override
    {
        return static_cast<int32_t>(m_module->SetValue(key, reinterpret_cast<intptr_t>(record)));
    }
    int32_t RegisterBank(const KxBankAssignment* a) override
    {
        VosBankAssignment r{sizeof r, a->bank, a->kind, a->targetBank, a->targetProgram, a->sourceBank,
                            a->sourceProgram};
        return m_module->RegisterBank(&r);
    }

private:
    VosMomRSoftDls1* m_module;
};

// Records every call with a copy of the events it saw.
class RecordingObserver : public IMomMidiEventObserver
{
public:
    void OnMidiEvents(const VosMomEvent* events) override
    {
        std::vector<uint32_t> call;
        for (const VosMomEvent* e = events; e; e = e->next)
            call.push_back(e->data);
        calls.push_back(call);
    }
    std::vector<std::vector<uint32_t>> calls;
};

uint32_t Pack(int status, int d1, int d2) { return uint32_t(status) | uint32_t(d1) << 8 | uint32_t(d2) << 16; }

// Peak of the left and right channels of interleaved 8.24 audio.
void PeakLR(const std::vector<int32_t>& v, double* left, double* right)
{
    *left = *right = 0;
    for (size_t i = 0; i + 1 < v.size(); i += 2)
    {
        *left = std::max(*left, std::fabs(v[i] / 16777216.0));
        *right = std::max(*right, std::fabs(v[i + 1] / 16777216.0));
    }
}

// Peak after the first blocks, where a unit's gain ramp has ended.
double Late(const std::vector<int32_t>& v) { return Peak(v, size_t(4) * kBlockFrames * 2); }

// First frame whose level reaches 1 % of the block's peak, in milliseconds.
double OnsetMs(const std::vector<int32_t>& v)
{
    const double peak = Peak(v);
    for (size_t i = 0; i < v.size(); ++i)
        if (std::fabs(v[i] / 16777216.0) >= 0.01 * peak && peak > 0)
            return (i / 2) * 1000.0 / 44100.0;
    return -1;
}

class SoftSynthModule : public ::testing::Test
{
protected:
    void SetUp() override { Make(1); }
    void TearDown() override
    {
        if (synth)
            synth->Release();
    }
    void Make(int32_t mode)
    {
        if (synth)
            synth->Release();
        VosMomConfig config{};
        config.size = sizeof config;
        config.mode = mode;
        config.context = world.sound;
        config.format.size = sizeof config.format;
        config.format.sampleRate = 44100;
        config.format.channels = 2;
        config.format.framesPerBlock = kBlockFrames;
        VosMomRFactory* factory = VosMomRFactory::CreateAndOpen(&config);
        ASSERT_NE(factory, nullptr);
        synth = dynamic_cast<VosMomRSoftDls1*>(factory->CreateModule(&config));
        factory->Release();
        ASSERT_NE(synth, nullptr);
        engine = synth->GetEngine();
        synth->Start();
    }
    // A sounding piano note on a line, rendered for the given blocks.
    std::vector<int32_t> Note(int32_t line, int32_t blocks, int32_t pan = 64)
    {
        synth->SendMessage(Pack(0xB0 | line, 10, pan), 0);
        synth->SendMessage(Pack(0x90 | line, 60, 110), 0);
        return RenderBlocks(synth, blocks);
    }
    int32_t Line(int32_t key, VosSoftSynthLineRecord record)
    {
        record.size = sizeof record;
        return static_cast<int32_t>(synth->SetValue(key, reinterpret_cast<intptr_t>(&record)));
    }

    SoftSynthWorld world;
    VosMomRSoftDls1* synth = nullptr;
    HvSynthEngine* engine = nullptr;
};

TEST_F(SoftSynthModule, LineRecordKeysReachTheirNetworks)
{
    VosFxMInputGainEdit gain{sizeof(VosFxMInputGainEdit), 0, 1, 0, 0x800000, 3};
    VosFxMControlScaleEdit scale{sizeof(VosFxMControlScaleEdit), 0, 0, 0, 1024, 0x800000, 2};
    const std::string effects = std::string("<effects><fxline line=\"2\">") + kRouted + "</fxline></effects>";
    const std::string voices = std::string("<fxms l=\"3\" p=\"2\">") + kRouted + "</fxms>";
    struct Case
    {
        const char* name;
        int32_t key;
        VosSoftSynthLineRecord record;
        int32_t before;  // answer while the target network does not exist
    };
    auto text = [](int32_t line, const std::string& t) {
        VosSoftSynthLineRecord r{};
        r.line = line;
        r.text = t.c_str();
        r.textLength = int32_t(t.size());
        return r;
    };
    auto unit = [](int32_t line, const char* parameters) {
        VosSoftSynthLineRecord r{};
        r.line = line;
        r.parameters = parameters;
        return r;
    };
    auto connection = [](int32_t line, const void* c) {
        VosSoftSynthLineRecord r{};
        r.line = line;
        r.connection = c;
        return r;
    };
    // Every target is missing first (-999), then installed by the text keys.
    const Case cases[] = {
        {"16 unit of line 2's insert network", 16, unit(2, "1024=0.5"), -999},
        {"17 unit of line 3's voice-network set", 17, unit(3, "1024=0.5"), -999},
        {"28 controller scale of line 2's network", 28, connection(2, &scale), -999},
        {"29 input gain of line 2's network", 29, connection(2, &gain), -999},
        {"30 controller scale of line 3's set", 30, connection(3, &scale), -999},
        {"31 input gain of line 3's set", 31, connection(3, &gain), -999},
        {"15 parameters of line 2's borrowed unit", 15, unit(2, "1024=0.5"), -999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.before, Line(c.key, c.record)) << c.name;

    EXPECT_EQ(0, Line(16, text(0, effects)));
    EXPECT_NE(nullptr, engine->GetLineUnit(2, kHvLineUnitInsert));
    EXPECT_EQ(0, Line(17, text(0, voices)));
    EXPECT_NE(nullptr, engine->GetLineVoiceNetwork(3));
    for (const Case& c : cases)
        if (c.key != 15)
            EXPECT_EQ(0, Line(c.key, c.record)) << c.name;

    // Records without what their key needs, or without a size, are refused.
    EXPECT_EQ(-999, Line(16, VosSoftSynthLineRecord{}));
    EXPECT_EQ(-999, Line(28, unit(2, nullptr)));
    EXPECT_EQ(-999, synth->SetValue(16, 0));
    VosSoftSynthLineRecord tiny = text(0, effects);
    tiny.size = 4;
    EXPECT_EQ(-999, synth->SetValue(16, reinterpret_cast<intptr_t>(&tiny)));
}

TEST_F(SoftSynthModule, ShortTextRecordsAsTheComposerHandlerSendsThem)
{
    // {size, reserved, text at 8, length at 16}: only the fields its size covers are read.
    struct TextRecord
    {
        int32_t size;
        int32_t reserved;
        const char* text;
        int32_t length;
    } record{};
    const std::string voices = std::string("<fxms l=\"5\" p=\"1\">") + kAmp + "</fxms>";
    record.size = 20;
    record.text = voices.c_str();
    record.length = int32_t(voices.size());
    EXPECT_EQ(0, synth->SetValue(17, reinterpret_cast<intptr_t>(&record)));
    EXPECT_NE(nullptr, engine->GetLineVoiceNetwork(5));
}

TEST_F(SoftSynthModule, TheSynthModelsLiveSettersChangeWhatALineSounds)
{
    ModuleSink sink(synth);
    KxSynthModel model(world.app, nullptr);
    model.SetModule(&sink);
    const double plain = Late(Note(2, 20));
    ASSERT_GT(plain, 0.005);
    synth->Stop();
    synth->Start();

    ASSERT_TRUE(model.SetLineEffects(2, kAmp));
    ASSERT_NE(nullptr, engine->GetLineUnit(2, kHvLineUnitInsert));
    EXPECT_NEAR(plain, Late(Note(2, 20)), plain * 0.05) << "an amplifier at unity changes nothing";
    synth->Stop();
    synth->Start();

    // Its unit's scale to a quarter through the unit form of key 16 (the
    // amplifier is the network's record 1; record 0 is its input).
    const int32_t unitIndex = 1;
    ASSERT_TRUE(model.SetLineEffectsUnitParameters(2, unitIndex, "1024=0.25", nullptr));
    const double quarter = Late(Note(2, 20));
    EXPECT_NEAR(0.25 * plain, quarter, plain * 0.05);
    synth->Stop();
    synth->Start();
    // Another line keeps its level.
    EXPECT_NEAR(plain, Late(Note(4, 20)), plain * 0.05);
    synth->Stop();
    synth->Start();

    // The global network: the same unit form on line -1.
    ASSERT_TRUE(model.SetGlobalEffects(kAmp));
    ASSERT_NE(nullptr, engine->GetLineUnit(-1, kHvLineUnitInsert));
    ASSERT_TRUE(model.SetGlobalEffectsUnitParameters(unitIndex, "1024=0", nullptr));
    EXPECT_LT(Late(Note(4, 20)), plain * 0.01) << "the global network scales the whole output";

    // A voice network on line 6 through key 17.
    ASSERT_TRUE(model.SetLineVoiceNetwork(6, 2, kAmp));
    EXPECT_NE(nullptr, engine->GetLineVoiceNetwork(6));
}

TEST_F(SoftSynthModule, BorrowedLineUnitAndPostUnit)
{
    VosFxInitRecord init{};
    init.size = sizeof init;
    init.context = world.sound;
    auto* unit = reinterpret_cast<VosFxP*>(VosFxCreateUnit("amplifier", &init));
    auto* post = reinterpret_cast<VosFxP*>(VosFxCreateUnit("amplifier", &init));
    ASSERT_FALSE(VosIsError(reinterpret_cast<intptr_t>(unit)));
    ASSERT_FALSE(VosIsError(reinterpret_cast<intptr_t>(post)));

    double left = 0, right = 0;
    PeakLR(Note(1, 20, 0), &left, &right);
    ASSERT_GT(left, 10 * right) << "hard left";
    synth->Stop();
    synth->Start();

    // Key 15: the line's borrowed unit with its pan turned off.
    VosSoftSynthLineRecord r{};
    r.line = 1;
    r.lineUnit = unit;
    r.noPan = 1;
    EXPECT_EQ(0, Line(15, r));
    EXPECT_EQ(unit, engine->GetLineUnit(1, kHvLineUnitBorrowed));
    PeakLR(Note(1, 20, 0), &left, &right);
    EXPECT_NEAR(left, right, left * 0.02) << "no pan: both sides alike";
    // Its parameters through key 15's unit form reach it (a bare unit has no
    // units of its own to set); its scale 0 silences the line.
    VosSoftSynthLineRecord p{};
    p.line = 1;
    p.parameters = "1024=0";
    EXPECT_EQ(0, Line(15, p));
    unit->SetParametersText("1024=0");
    synth->Stop();
    synth->Start();
    EXPECT_LT(Late(Note(1, 20, 0)), 0.0001) << "the borrowed unit runs on the line";
    r.lineUnit = nullptr;
    r.noPan = 0;
    EXPECT_EQ(0, Line(15, r));
    synth->Stop();
    synth->Start();

    // Key 10: the post unit runs on the whole output; 0 removes it.
    const double plain = Late(Note(4, 20));
    synth->Stop();
    synth->Start();
    post->SetParametersText("1024=0.5");
    EXPECT_EQ(0, synth->SetValue(10, reinterpret_cast<intptr_t>(post)));
    EXPECT_EQ(post, engine->GetPostUnit());
    EXPECT_NEAR(0.5 * plain, Late(Note(4, 20)), plain * 0.05);
    synth->Stop();
    synth->Start();
    EXPECT_EQ(0, synth->SetValue(10, 0));
    EXPECT_NEAR(plain, Late(Note(4, 20)), plain * 0.05);
    synth->Release();
    synth = nullptr;
    unit->Release();
    post->Release();
}

TEST_F(SoftSynthModule, TheEventObserverSeesEachEventAloneAtItsTick)
{
    RecordingObserver observer;
    VosMomObserverRecord record{nullptr, &observer};
    synth->SetValue(35, reinterpret_cast<intptr_t>(&record));
    synth->SendMessage(Pack(0x90, 60, 100), 0);
    synth->SendMessage(Pack(0xB0, 7, 90), 15);
    synth->SendMessage(Pack(0x80, 60, 0), 40);
    RenderBlocks(synth, 1);  // ticks at 0, 10, 20 ms
    ASSERT_EQ(2u, observer.calls.size());
    EXPECT_EQ(std::vector<uint32_t>{Pack(0x90, 60, 100)}, observer.calls[0]);
    EXPECT_EQ(std::vector<uint32_t>{Pack(0xB0, 7, 90)}, observer.calls[1]);
    RenderBlocks(synth, 2);  // 40 ms falls in the third block's first tick (46 ms)
    ASSERT_EQ(3u, observer.calls.size());
    EXPECT_EQ(std::vector<uint32_t>{Pack(0x80, 60, 0)}, observer.calls[2]);
    synth->SetValue(35, 0);
    synth->SendMessage(Pack(0x90, 62, 100), 80);
    RenderBlocks(synth, 3);
    EXPECT_EQ(3u, observer.calls.size()) << "cleared";
}

// A plug-in's host jumped: the note-ons queued for later ticks and the rest
// of the last tick were made for the place it left. They are dropped; the
// controllers and note-offs queued stay, and the next block's first tick
// starts at its first frame.
TEST_F(SoftSynthModule, AJumpDropsWhatWasMadeAheadOfIt)
{
    struct FrameObserver : IMomMidiEventObserver
    {
        HvSynthEngine* engine = nullptr;
        std::vector<std::pair<uint32_t, int32_t>> seen;  // each event and its frame in the block
        void OnMidiEvents(const VosMomEvent* events) override
        {
            for (const VosMomEvent* e = events; e; e = e->next)
                seen.emplace_back(e->data, engine->GetDispatchFrame());
        }
    };
    FrameObserver observer;
    observer.engine = engine;
    VosMomObserverRecord record{nullptr, &observer};
    synth->SetValue(35, reinterpret_cast<intptr_t>(&record));
    synth->SendMessage(Pack(0x90, 60, 100), 0);
    synth->SendMessage(Pack(0xB0, 7, 90), 23);  // the next block's start (1024 frames at 44.1 kHz)
    synth->SendMessage(Pack(0x90, 62, 100), 40);
    synth->SendMessage(Pack(0x80, 60, 0), 40);
    RenderBlocks(synth, 1);  // ticks at 0, 10 and 20 ms: the last runs on past the block
    ASSERT_EQ(1u, observer.seen.size());
    ASSERT_GT(engine->GetLeftover(), 0);
    synth->DropWhatWasAhead();
    EXPECT_EQ(0, engine->GetLeftover());
    RenderBlocks(synth, 2);
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {Pack(0x90, 60, 100), 0}, {Pack(0xB0, 7, 90), 0}, {Pack(0x80, 60, 0), 2 * 441}};
    EXPECT_EQ(expected, observer.seen) << "the controller at the block's first frame, the note-off kept, "
                                          "the note-on dropped";
    synth->SetValue(35, 0);
}

TEST_F(SoftSynthModule, PulledBlocksAreObservedAndLateEventsPlayLater)
{
    Make(2);
    RecordingObserver observer;
    VosMomObserverRecord record{nullptr, &observer};
    synth->SetValue(19, reinterpret_cast<intptr_t>(&record));

    VosMomEvent events[3] = {};
    events[0] = {0, &events[1], 3, Pack(0xC0, 0, 0)};
    events[1] = {5, &events[2], 3, Pack(0x90, 60, 110)};
    events[2] = {100, nullptr, 3, Pack(0x90, 67, 110)};  // after this block's last tick (20 ms)
    VosFxBlockInfo info{};
    info.size = sizeof info;
    info.inputEvents = events;
    std::vector<int32_t> block(kBlockFrames * 2);
    synth->Render(block.data(), &info);
    ASSERT_EQ(1u, observer.calls.size());
    EXPECT_EQ(3u, observer.calls[0].size()) << "the whole block list, once";
    EXPECT_EQ(1, synth->GetInfo(0)) << "the late note is queued again, not lost";
    EXPECT_EQ(1, engine->CountPoolVoices(519));

    VosFxBlockInfo empty{};
    empty.size = sizeof empty;
    for (int i = 0; i < 5; ++i)
        synth->Render(block.data(), &empty);
    EXPECT_EQ(1u, observer.calls.size()) << "empty blocks are not observed";
    EXPECT_EQ(0, synth->GetInfo(0));
    EXPECT_EQ(2, engine->CountPoolVoices(519)) << "the late note sounded in its own block";
}

TEST_F(SoftSynthModule, TempoScaleMovesQueuedEventTimes)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> keys;  // pairs of key, value sent before the note
        double onsetMs;              // expected, within a tick
    };
    const Case cases[] = {
        {"no scale", {}, 400},
        {"double speed", {44, 200000}, 200},
        {"half speed", {44, 50000}, 800},
        {"scale not above 1000 is ignored", {44, 1000}, 400},
        {"restarted after the scale", {44, 200000, 45, 0}, 200},
    };
    // The note's own attack, from a note at 0 without scale.
    synth->SendMessage(Pack(0x90, 69, 120), 0);
    const double attack = OnsetMs(RenderBlocks(synth, 10));
    ASSERT_GE(attack, 0);
    for (const Case& c : cases)
    {
        Make(1);
        for (size_t i = 0; i + 1 < c.keys.size(); i += 2)
            synth->SetValue(c.keys[i], c.keys[i + 1]);
        synth->SendMessage(Pack(0x90, 69, 120), 400);
        const std::vector<int32_t> out = RenderBlocks(synth, 45);
        EXPECT_NEAR(c.onsetMs + attack, OnsetMs(out), 10.0) << c.name;
    }
}

TEST_F(SoftSynthModule, ExternalMidiFeedsTheModuleInsteadOfItsQueue)
{
    world.sound->SetExternalMidi(true);
    world.app->EnableMidiQueue(true);
    world.app->AdvanceMidiTime(5000);  // the context's clock runs before the module starts
    Make(1);
    ASSERT_NE(nullptr, synth->GetInnerQueue());
    synth->SendMessage(Pack(0x90, 40, 120), 0);  // the module's own queue: not played
    world.app->GetMidiQueue().AddShortEvent(5000 + 100, 0x90, 72, 120, 3);
    world.app->GetMidiQueue().AddShortEvent(5000 + 300, 0x80, 72, 0, 3);
    std::vector<int32_t> out;
    std::vector<int32_t> block(kBlockFrames * 2);
    const int64_t blockMs = kBlockFrames * 1000 / 44100;
    for (int i = 0; i < 20; ++i)
    {
        world.app->AdvanceMidiTime(blockMs);
        synth->Render(block.data(), nullptr);
        out.insert(out.end(), block.begin(), block.end());
    }
    EXPECT_NEAR(100, OnsetMs(out), 2 * blockMs + 11) << "at its time from the clock at the start";
    EXPECT_EQ(1, synth->GetInfo(0)) << "the module's own queue was not fetched";
    EXPECT_EQ(1, engine->CountPoolVoices(519));

    world.sound->SetExternalMidi(false);
    synth->Start();
    EXPECT_EQ(nullptr, synth->GetInnerQueue());
}

TEST_F(SoftSynthModule, BankCommandsHoldTheirBankWhileRegistered)
{
    VosMomDlsOptions options{16, 0, nullptr};
    VosMomDls* bank = CreateDlsModule(world.sound->GetGmBankImage(), world.sound->GetGmBankLength(), &options);
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(1, bank->GetState());
    VosMomBankCommand command;
    command.bank = bank;
    command.operation = VOSMOM_BANK_REGISTER;
    EXPECT_EQ(0, synth->Command(&command));
    EXPECT_EQ(2, bank->GetState()) << "the assignment holds a reference";
    EXPECT_EQ(1, synth->GetAssignmentCount());

    VosPatchSearchRecord search{19, 0, 0, 0, nullptr};
    EXPECT_NE(nullptr, synth->FindInstrument(&search));
    EXPECT_EQ(bank, search.bank);

    struct Case
    {
        const char* name;
        int32_t size;
        VosMomDls* bank;
        int32_t operation;
        int32_t result;
        int32_t assignments;
    };
    const Case cases[] = {
        {"no size", 0, bank, VOSMOM_BANK_REGISTER, -999, 1},
        {"size short of the kind", 16, bank, VOSMOM_BANK_REGISTER, -999, 1},
        {"no bank", 40, nullptr, VOSMOM_BANK_REGISTER, -999, 1},
        {"neither bit", 40, bank, 4, -1, 1},
        {"unregister that is not 6, 10 or 22", 40, bank, 2, 0, 1},
        {"register again", 40, bank, VOSMOM_BANK_REGISTER, 0, 2},
        {"remove by bank", 40, bank, VOSMOM_BANK_REMOVE, 0, 0},
    };
    for (const Case& c : cases)
    {
        VosMomBankCommand k;
        k.size = c.size;
        k.bank = c.bank;
        k.operation = c.operation;
        EXPECT_EQ(c.result, synth->Command(&k)) << c.name;
        EXPECT_EQ(c.assignments, synth->GetAssignmentCount()) << c.name;
    }
    EXPECT_EQ(-999, synth->Command(nullptr));
    EXPECT_EQ(1, bank->GetState()) << "every reference given back";
    EXPECT_EQ(nullptr, synth->FindInstrument(&search));

    // A bank released by its maker while assigned lives on until the module lets go.
    EXPECT_EQ(0, synth->Command(&command));
    bank->Release();
    synth->SendMessage(Pack(0xC0, 19, 0), 0);
    synth->SendMessage(Pack(0x90, 60, 100), 0);
    EXPECT_GT(Peak(RenderBlocks(synth, 10)), 0.001);
    synth->Release();
    synth = nullptr;
}

}  // namespace

}  // namespace soft_synth_module_test
