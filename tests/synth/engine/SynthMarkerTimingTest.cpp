// When the engine's markers act and what its render hands to the units that
// run on the whole output: parameter and network markers at their tick, a
// network marker over its bound refused and told, the block context of the global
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

// Renders line 0's organ note (on at 0) for 20 blocks with `marker` sent at
// `markerMs`; an amplifier network is put on line 0 at 0 when `withNetwork`.
std::vector<int32_t> RenderWithMarker(SoftSynthWorld& world, const std::string& marker, int32_t markerMs,
                                      bool withNetwork = true)
{
    VosMomRSoftDls1* synth = world.MakeSynth(0);
    EXPECT_NE(nullptr, synth);
    if (!synth)
        return {};
    synth->Start();
    const std::vector<uint8_t> network =
        MarkerBytes("<effects><fxline line=\"0\"><fxm><unit t=\"amplifier\"/></fxm></fxline></effects>");
    const std::vector<uint8_t> bytes = MarkerBytes(marker);
    if (withNetwork)
        synth->SendData(reinterpret_cast<intptr_t>(network.data()), int32_t(network.size()), 0);
    synth->SendMessage(0x13C0, 0);    // organ: it holds its level
    synth->SendMessage(0x7F3C90, 0);  // key 60
    synth->SendData(reinterpret_cast<intptr_t>(bytes.data()), int32_t(bytes.size()), markerMs);
    const int32_t n = synth->GetFramesPerBlock() * synth->GetChannelCount();
    std::vector<int32_t> out(static_cast<size_t>(n) * 20);
    for (int32_t b = 0; b < 20; ++b)
        synth->Render(out.data() + static_cast<size_t>(b) * n, nullptr);
    synth->Release();
    return out;
}

const char kMuteParameter[] = "<fxmip v=\"0,1,1024,0\"/>";

TEST(SynthMarkerTiming, MarkersActWithinTheirTick)
{
    SoftSynthWorld world;
    // 235 ms lies early in a block (232-255 ms) that starts two ticks: the
    // first tick from the marker on ramps the amplifier to 0, so the second
    // is silent already. Applied only after the block, it would sound on to
    // a tick of the next block. A network marker (a silent amplifier put on
    // the line) acts at its tick as a parameter marker does.
    const struct
    {
        const char* what;
        std::string marker;
        bool withNetwork;
    } cases[] = {
        {"parameter marker", kMuteParameter, true},
        {"network marker",
         "<effects><fxline line=\"0\"><fxm><unit t=\"amplifier\" p=\"1024=0.;\"/></fxm></fxline></effects>", false},
        {"network marker replacing the line's network", "<effects a=\"1\"><fxline line=\"0\"><fxm><unit "
                                                    "t=\"amplifier\" p=\"1024=0.;\"/></fxm></fxline></effects>",
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<int32_t> out = RenderWithMarker(world, c.marker, 235, c.withNetwork);
        EXPECT_GT(Energy(out, At(200), At(235)), 1e-3) << "the note sounds before the marker";
        EXPECT_LT(Energy(out, At(252), At(300)), 1e-9) << "muted from the end of the marker's tick";
    }
}

TEST(SynthMarkerTiming, RendersWithMarkersAreTheSameEveryTime)
{
    SoftSynthWorld world;
    const std::string network = "<effects><fxline line=\"0\"><fxm><unit t=\"amplifier\" p=\"1024=.5;\"/></fxm>"
                                "</fxline></effects>";
    for (const std::string& marker : {std::string(kMuteParameter), network})
    {
        const std::vector<int32_t> first = RenderWithMarker(world, marker, 120);
        for (int run = 0; run < 3; ++run)
            EXPECT_EQ(first, RenderWithMarker(world, marker, 120)) << "run " << run;
    }
}

class SynthMarkers : public StartedSoftSynthTest
{
};

TEST_F(SynthMarkers, AMarkerOverItsBoundIsRefusedCountedAndTold)
{
    int64_t seen = 0;
    std::string notice;
    HvSynthRefusedMarkerNotice(&seen, nullptr);  // what other tests left
    EXPECT_FALSE(HvSynthRefusedMarkerNotice(&seen, &notice));
    EXPECT_EQ(0, engine->GetDroppedMarkerCount());

    // At the bound it is built; one byte more and it is refused.
    const std::string head = "<effects><fxline line=\"0\"><fxm><unit t=\"amplifier\"/></fxm></fxline>";
    const std::string tail = "</effects>";
    const std::string fits = head + std::string(kHvSynthMaxMarkerBytes - head.size() - tail.size(), ' ') + tail;
    const std::vector<uint8_t> atBound = MarkerBytes(fits);
    engine->HandleConfigMessage(atBound.data(), int32_t(atBound.size()));
    EXPECT_NE(nullptr, engine->GetLineUnit(0, kHvLineUnitInsert)) << "a marker at the bound is built";
    EXPECT_FALSE(HvSynthRefusedMarkerNotice(&seen, &notice));

    const std::vector<uint8_t> over = MarkerBytes("<effects a=\"1\">" + std::string(kHvSynthMaxMarkerBytes, ' ') + tail);
    engine->HandleConfigMessage(over.data(), int32_t(over.size()));
    EXPECT_EQ(1, engine->GetDroppedMarkerCount());
    EXPECT_NE(nullptr, engine->GetLineUnit(0, kHvLineUnitInsert)) << "nothing of a refused marker acts";
    ASSERT_TRUE(HvSynthRefusedMarkerNotice(&seen, &notice));
    EXPECT_NE(std::string::npos, notice.find("257 KB")) << notice;
    EXPECT_NE(std::string::npos, notice.find("at most 256 KB")) << notice;
    EXPECT_FALSE(HvSynthRefusedMarkerNotice(&seen, &notice)) << "told once";

    // Parameter markers are never refused for their number.
    const std::vector<uint8_t> parameter = MarkerBytes(kMuteParameter);
    engine->Lock();
    for (int i = 0; i < 1000; ++i)
        engine->HandleConfigMessage(parameter.data(), int32_t(parameter.size()));
    engine->Unlock();
    EXPECT_EQ(1, engine->GetDroppedMarkerCount());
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

TEST_F(SynthMarkers, TheGlobalNetworkAndThePostUnitGetTheRendersBlockContext)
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

TEST_F(SynthMarkers, PolyphonyZeroSoundsNoNote)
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

TEST_F(SynthMarkers, ARefreshThatChangesInstrumentOrBankEndsNotesThenSilencesThem)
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
