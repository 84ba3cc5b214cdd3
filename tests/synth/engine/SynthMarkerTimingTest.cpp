// When the engine's markers act and what its render hands to the units that
// run on the whole output: parameter markers at their tick, network markers
// that do not fit the builder queue counted, the block context of the global
// network and post unit, polyphony 0, and what a program refresh silences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/graph/VosFxP.h"
#include "synth/engine/HvSynthInstrument.h"
#include "synth/engine/HvSynthLimits.h"
#include "synth/fx/VosFxFactory.h"
#include "tests/synth/engine/SoftSynthFixture.h"

namespace synth_marker_timing_test
{

namespace {

std::vector<uint8_t> MarkerBytes(const std::string& text)
{
    std::vector<uint8_t> bytes = {0xFF, 0x06};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

double Energy(const std::vector<int32_t>& v, size_t from, size_t to)
{
    double e = 0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        e += (v[i] / 16777216.0) * (v[i] / 16777216.0);
    return e;
}

// Stereo sample index of a time in milliseconds at 44100 Hz.
size_t At(double ms)
{
    return static_cast<size_t>(ms * 44.1) * 2;
}

// Renders line 0's organ note (on at 0) through an amplifier network on the
// line, with a marker that sets the amplifier's scale to 0 at `markerMs`.
std::vector<int32_t> RenderWithScaleMarker(SoftSynthWorld& world, int32_t flags, int32_t markerMs)
{
    VosMomRSoftDls1* synth = world.MakeSynth(flags);
    EXPECT_NE(nullptr, synth);
    if (!synth)
        return {};
    synth->Start();
    const std::vector<uint8_t> network =
        MarkerBytes("<effects><fxline line=\"0\"><fxm><unit t=\"amplifier\"/></fxm></fxline></effects>");
    const std::vector<uint8_t> mute = MarkerBytes("<fxmip v=\"0,1,1024,0\"/>");
    synth->SendData(reinterpret_cast<intptr_t>(network.data()), int32_t(network.size()), 0);
    synth->SendMessage(0x13C0, 0);    // organ: it holds its level
    synth->SendMessage(0x7F3C90, 0);  // key 60
    synth->SendData(reinterpret_cast<intptr_t>(mute.data()), int32_t(mute.size()), markerMs);
    const int32_t n = synth->GetFramesPerBlock() * synth->GetChannelCount();
    std::vector<int32_t> out(static_cast<size_t>(n) * 20);
    for (int32_t b = 0; b < 20; ++b)
    {
        synth->Render(out.data() + static_cast<size_t>(b) * n, nullptr);
        EXPECT_TRUE(synth->GetEngine()->WaitForNetworkBuilds(10000));
    }
    synth->Release();
    return out;
}

TEST(SynthMarkerTiming, AParameterMarkerActsWithinItsTick)
{
    SoftSynthWorld world;
    // 235 ms lies early in a block (232-255 ms) that starts two ticks: the
    // first tick from the marker on ramps the amplifier to 0, so the second
    // is silent already. Applied only after the block, it would sound on to
    // a tick of the next block.
    for (int32_t flags : {0, int32_t(kHvEngineBuildMarkersInRender)})
    {
        SCOPED_TRACE(flags);
        const std::vector<int32_t> out = RenderWithScaleMarker(world, flags, 235);
        EXPECT_GT(Energy(out, At(200), At(235)), 1e-3) << "the note sounds before the marker";
        EXPECT_LT(Energy(out, At(252), At(300)), 1e-9) << "muted from the end of the marker's tick";
    }
}

TEST(SynthMarkerTiming, RendersWithMarkersAreTheSameEveryTime)
{
    SoftSynthWorld world;
    const std::vector<int32_t> first = RenderWithScaleMarker(world, kHvEngineBuildMarkersInRender, 120);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(first, RenderWithScaleMarker(world, kHvEngineBuildMarkersInRender, 120)) << "run " << run;
}

class SynthMarkerQueue : public StartedSoftSynthTest
{
};

TEST_F(SynthMarkerQueue, NetworkMarkersThatDoNotFitAreCountedNotLostInSilence)
{
    EXPECT_EQ(0, engine->GetDroppedMarkerCount());
    // Longer than a marker may be: never queued.
    const std::vector<uint8_t> huge = MarkerBytes("<effects>" + std::string(kHvSynthMaxMarkerBytes, ' ') + "</effects>");
    engine->HandleConfigMessage(huge.data(), int32_t(huge.size()));
    EXPECT_EQ(1, engine->GetDroppedMarkerCount());

    // Six of a quarter of the queue in one render: the builder waits for the
    // lock this thread holds (a="1" clears the networks under it first), so
    // at most five are taken.
    const std::vector<uint8_t> big =
        MarkerBytes("<effects a=\"1\">" + std::string(kHvSynthMarkerQueueBytes / 4 - 32, ' ') + "</effects>");
    engine->Lock();
    for (int i = 0; i < 6; ++i)
        engine->HandleConfigMessage(big.data(), int32_t(big.size()));
    engine->Unlock();
    EXPECT_TRUE(engine->WaitForNetworkBuilds(20000));
    EXPECT_GE(engine->GetDroppedMarkerCount(), 2);

    // Parameter markers never go through the queue.
    const int64_t dropped = engine->GetDroppedMarkerCount();
    const std::vector<uint8_t> parameter = MarkerBytes("<fxmip v=\"0,1,1024,0\"/>");
    engine->Lock();
    for (int i = 0; i < 1000; ++i)
        engine->HandleConfigMessage(parameter.data(), int32_t(parameter.size()));
    engine->Unlock();
    EXPECT_EQ(dropped, engine->GetDroppedMarkerCount());
}

// Keeps the block context of every Process call, and the size its record
// gave then (a module's own record lives only during its render).
class ContextRecorder : public VosFxP
{
public:
    int32_t Process(int32_t*, void* blockContext) override
    {
        contexts.push_back(blockContext);
        sizes.push_back(blockContext ? static_cast<VosFxBlockInfo*>(blockContext)->size : 0);
        return 0;
    }
    std::vector<void*> contexts;
    std::vector<int32_t> sizes;
};

TEST_F(SynthMarkerQueue, TheGlobalNetworkAndThePostUnitGetTheRendersBlockContext)
{
    auto* global = new ContextRecorder();
    ASSERT_TRUE(global->Init(nullptr));
    global->AddRef();  // the engine takes one reference
    auto* postUnit = new ContextRecorder();
    ASSERT_TRUE(postUnit->Init(nullptr));
    ContextRecorder& post = *postUnit;
    ASSERT_EQ(0, engine->SetLineUnit(-1, global, kHvLineUnitInsert));
    ASSERT_EQ(0, engine->SetPostUnit(&post));

    std::vector<int32_t> block(static_cast<size_t>(synth->GetFramesPerBlock()) * synth->GetChannelCount());
    VosFxBlockInfo info{};
    info.size = sizeof info;
    synth->Render(block.data(), &info);  // a caller's record
    synth->Render(block.data(), nullptr);  // none: the module's own
    ASSERT_EQ(2u, global->contexts.size());
    ASSERT_EQ(2u, post.contexts.size());
    EXPECT_EQ(&info, global->contexts[0]);
    EXPECT_EQ(&info, post.contexts[0]);
    ASSERT_NE(nullptr, global->contexts[1]);
    EXPECT_EQ(int32_t(sizeof(VosFxBlockInfo)), global->sizes[1]);
    EXPECT_EQ(global->contexts[1], post.contexts[1]);
    engine->SetPostUnit(nullptr);
    engine->SetLineUnit(-1, nullptr, kHvLineUnitInsert);
    global->Release();
    postUnit->Release();
}

TEST_F(SynthMarkerQueue, PolyphonyZeroSoundsNoNote)
{
    struct Case
    {
        int32_t polyphony;
        bool sounds;
    } cases[] = {{0, false}, {-5, false}, {1, true}, {64, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.polyphony);
        engine->Reset();
        engine->SetPolyphony(c.polyphony);
        engine->DispatchShort(0x7F3C90);
        engine->DispatchShort(0x7F4090);
        const std::vector<int32_t> out = RenderBlocks(synth, 4);
        EXPECT_EQ(c.sounds, Peak(out) > 0.001) << Peak(out);
    }
}

// The ids a voice-network unit is handed, in order.
class OrderRecorder : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord*) { return new OrderRecorder(); }
    int32_t SetParameter(int32_t id, int64_t value) override
    {
        if (g_log)
            g_log->push_back(id);
        return VosFxP::SetParameter(id, value);
    }
    static std::vector<int32_t>* g_log;
};
std::vector<int32_t>* OrderRecorder::g_log = nullptr;

// Answers the line's own instrument from another bank.
class OtherBank : public IHvSynthBankAssignments
{
public:
    const DlsInstrument* FindInstrument(VosPatchSearchRecord* search) override
    {
        search->bank = reinterpret_cast<VosMomDls*>(&marker);
        return instrument;
    }
    const DlsInstrument* instrument = nullptr;
    int marker = 0;
};

TEST_F(SynthMarkerQueue, ARefreshThatChangesInstrumentOrBankEndsNotesThenSilencesThem)
{
    const VosFxConstructor saved = VosFxGetConstructor("distortion");
    VosFxRegisterClass("distortion", OrderRecorder::Construct);
    const std::string set = "<fxms l=\"0\" p=\"2\"><fxm><unit t=\"distortion\"/></fxm></fxms>";
    ASSERT_EQ(0, engine->ReadVoiceNetworkText(set.data(), int32_t(set.size())));
    VosFxRegisterClass("distortion", saved);
    VosMomDls* bank = engine->GetDlsBank();
    OtherBank other;
    other.instrument = engine->GetLine(0)->GetLookup().instrument;
    ASSERT_NE(nullptr, other.instrument);

    struct Case
    {
        const char* name;
        bool changes;
        void (*change)(HvSynthEngine*, VosMomDls*, OtherBank*);
    } cases[] = {
        {"nothing changes", false, [](HvSynthEngine*, VosMomDls*, OtherBank*) {}},
        {"the instrument changes", true, [](HvSynthEngine* e, VosMomDls*, OtherBank*) { e->SetDlsBank(nullptr); }},
        {"only the bank changes", true, [](HvSynthEngine* e, VosMomDls*, OtherBank* o) { e->SetBankAssignments(o); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> log;
        OrderRecorder::g_log = &log;
        c.change(engine, bank, &other);
        engine->Lock();
        engine->RefreshPrograms();
        engine->Unlock();
        OrderRecorder::g_log = nullptr;
        engine->SetDlsBank(bank);
        engine->SetBankAssignments(synth);
        engine->RefreshProgramsQuiet();
        size_t off = log.size(), reset = log.size();
        for (size_t i = 0; i < log.size(); ++i)
        {
            if (log[i] == kVosFxParamNoteOff && off == log.size())
                off = i;
            if (log[i] == kVosFxParamReset && reset == log.size())
                reset = i;
        }
        EXPECT_EQ(c.changes, off < log.size()) << "All Notes Off";
        EXPECT_EQ(c.changes, reset < log.size()) << "All Sound Off";
        if (c.changes)
            EXPECT_LT(off, reset) << "notes end before the sound stops";
    }
}

}  // namespace

}  // namespace synth_marker_timing_test
