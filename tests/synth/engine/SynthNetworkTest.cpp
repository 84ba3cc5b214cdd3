// The engine's effect networks, voice-network sets and line units: effects and
// voice-network texts, the marker texts that carry them in the event stream,
// network parameter markers, drum-line markers, the memory budgets, and what a
// listener hears of a line network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/engine/HvSynthLimits.h"
#include "synth/network/VosFxM.h"
#include "synth/network/VosFxMS.h"
#include "synth/network/VosFxNetworkLimits.h"
#include "tests/synth/engine/SoftSynthFixture.h"
#include "tests/synth/network/NetworkTestSupport.h"

namespace synth_network_test
{

namespace {

using network_test::Fix;

constexpr char kAmp[] = "<fxm><unit t=\"amplifier\"/></fxm>";
constexpr char kTwoUnits[] = "<fxm><unit t=\"amplifier\"/><unit t=\"amplifier\"/></fxm>";

class SynthNetworks : public StartedSoftSynthTest
{
protected:
    int32_t Effects(const std::string& text) { return engine->ReadEffectsText(text.data(), int32_t(text.size())); }
    int32_t Voices(const std::string& text)
    {
        return engine->ReadVoiceNetworkText(text.data(), int32_t(text.size()));
    }
    // Records of a line's insert network (line -1: the global one); 0 when none.
    int32_t Records(int32_t line)
    {
        VosFxP* n = engine->GetLineUnit(line, kHvLineUnitInsert);
        return n ? int32_t(n->GetInfo(kVosFxInfoRecordCount)) : 0;
    }
    // A marker event handed to the engine as a render would.
    void Marker(const std::string& text)
    {
        std::vector<uint8_t> m = {0xFF, 0x06};
        m.insert(m.end(), text.begin(), text.end());
        engine->HandleConfigMessage(m.data(), int32_t(m.size()));
    }
};

TEST_F(SynthNetworks, EffectsTextsInstallGlobalAndLineNetworks)
{
    // Clearing attribute, a global network, then a line 2 block with a second one.
    ASSERT_EQ(0, Effects(std::string("<effects><fxline line=\"5\">") + kAmp + "</fxline></effects>"));
    ASSERT_EQ(2, Records(5));
    ASSERT_EQ(0, Effects(std::string("<effects a=\"1\">") + kAmp + "<fxline line=\"2\">" + kTwoUnits +
                         "</fxline></effects>"));
    EXPECT_EQ(0, Records(5)) << "cleared by a=\"1\"";
    EXPECT_EQ(2, Records(-1));
    EXPECT_EQ(3, Records(2));

    // A line block first and a network after it: no global network.
    ASSERT_EQ(0, Effects(std::string("<effects a=\"1\"><fxline line=\"2\">") + kAmp + "</fxline>" + kTwoUnits +
                         "</effects>"));
    EXPECT_EQ(0, Records(-1));
    EXPECT_EQ(2, Records(2));

    // The only line block holds no network: an empty one.
    ASSERT_EQ(0, Effects("<EFFECTS><FXLINE LINE=\"4\"></FXLINE></EFFECTS>"));
    EXPECT_EQ(1, Records(4));
    EXPECT_EQ(2, Records(2)) << "without a=\"1\" other lines keep theirs";
}

TEST_F(SynthNetworks, MalformedAndHostileEffectsTextsChangeNothing)
{
    ASSERT_EQ(0, Effects(std::string("<effects><fxline line=\"3\">") + kAmp + "</fxline></effects>"));
    VosFxP* before = engine->GetLineUnit(3, kHvLineUnitInsert);
    const std::string amp = kAmp;
    struct Case
    {
        const char* name;
        std::string text;
        int32_t result;
    };
    const Case cases[] = {
        {"no prefix", "<effect><fxline line=\"3\">" + amp + "</fxline></effects>", -999},
        {"no end", "<effects><fxline line=\"3\">" + amp + "</fxline>", -999},
        {"line block without its end", "<effects><fxline line=\"3\">" + amp + "</effects>", -999},
        {"line block beyond the end", "<effects></effects><fxline line=\"3\">" + amp + "</fxline>", -999},
        {"no line attribute", "<effects><fxline>" + amp + "</fxline></effects>", -999},
        {"network without its end", "<effects><fxline line=\"3\"><fxm><unit t=\"amplifier\"/></fxline></effects>",
         -999},
        {"global network past the end", "<effects><fxm></effects></fxm>", -999},
        {"line far beyond the lines", "<effects><fxline line=\"99999999999\">" + amp + "</fxline></effects>", 0},
        {"negative line", "<effects><fxline line=\"-7\">" + amp + "</fxline></effects>", 0},
        {"broken unit", "<effects><fxline line=\"3\"><fxm><unit t=amplifier/></fxm></fxline></effects>", 0},
        {"too short", "<effects", -999},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.result, Effects(c.text)) << c.name;
        EXPECT_EQ(before, engine->GetLineUnit(3, kHvLineUnitInsert)) << c.name;
        EXPECT_EQ(nullptr, engine->GetLineUnit(-1, kHvLineUnitInsert)) << c.name;
    }
    // Reads stop at the given length, whatever bytes follow.
    const std::string whole = "<effects><fxline line=\"3\">" + std::string(kTwoUnits) + "</fxline></effects>";
    EXPECT_EQ(-999, engine->ReadEffectsText(whole.data(), int32_t(whole.size() - 1)));
    EXPECT_EQ(before, engine->GetLineUnit(3, kHvLineUnitInsert));
    EXPECT_EQ(-999, engine->ReadEffectsText(nullptr, 40));
    EXPECT_EQ(-999, engine->ReadEffectsText(whole.data(), -5));
}

TEST_F(SynthNetworks, VoiceNetworkTextsSetAndRemoveALineSet)
{
    struct Case
    {
        const char* name;
        std::string text;
        int32_t result;
        int32_t line;
        int32_t voices;  // of that line's set afterwards; -1 none
    };
    const std::string amp = kAmp;
    const Case cases[] = {
        {"two voices on line 3", "<fxms l=\"3\" p=\"2\">" + amp + "</fxms>", 0, 3, 2},
        {"voices 0 removes it", "<fxms l=\"3\" p=\"0\">" + amp + "</fxms>", 0, 3, -1},
        {"no unit removes it", "<fxms l=\"4\" p=\"3\"><fxm></fxm></fxms>", 0, 4, -1},
        {"huge voice count is held", "<fxms l=\"6\" p=\"99999999999\">" + amp + "</FXMS>", 0, 6,
         kVosFxMaxSetVoices},
        {"no blank after the tag", "<fxms\"l=\"3\" p=\"2\">" + amp + "</fxms>", -999, 3, -1},
        {"no line", "<fxms p=\"2\">" + amp + "</fxms>", -999, 3, -1},
        {"negative line", "<fxms l=\"-3\" p=\"2\">" + amp + "</fxms>", -999, 3, -1},
        {"negative voices", "<fxms l=\"3\" p=\"-2\">" + amp + "</fxms>", -999, 3, -1},
        {"line beyond the lines", "<fxms l=\"16\" p=\"2\">" + amp + "</fxms>", 0, 3, -1},
        {"too short", "<fxms l=\"3\"", -999, 3, -1},
        {"network without its end", "<fxms l=\"7\" p=\"2\"><fxm><unit t=\"amplifier\"/></fxms>", 0, 7, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.result, Voices(c.text)) << c.name;
        VosFxMS* set = engine->GetLineVoiceNetwork(c.line);
        EXPECT_EQ(c.voices, set ? set->GetVoiceCount() : -1) << c.name;
    }
    // A cut length is read as cut: the set's end lies beyond it.
    const std::string whole = "<fxms l=\"8\" p=\"2\">" + amp + "</fxms>";
    EXPECT_EQ(0, engine->ReadVoiceNetworkText(whole.data(), int32_t(whole.size()) - 8));
    EXPECT_EQ(nullptr, engine->GetLineVoiceNetwork(8));
}

TEST_F(SynthNetworks, HostileNetworksAreRefusedForTheirMemory)
{
    std::string delays = "<fxm>";
    for (int i = 0; i < kVosFxMaxNetworkUnits; ++i)
        delays += "<unit t=\"delay\"/>";
    delays += "</fxm>";
    // 256 delays of 32 s lines: about 2.9 GB at 44.1 kHz stereo, refused before anything is made.
    EXPECT_EQ(-997, Effects("<effects><fxline line=\"1\">" + delays + "</fxline></effects>"));
    EXPECT_EQ(nullptr, engine->GetLineUnit(1, kHvLineUnitInsert));
    const std::string message = engine->GetNetworkError();
    EXPECT_NE(std::string::npos, message.find("refused")) << message;
    EXPECT_NE(std::string::npos, message.find("MB")) << message;
    EXPECT_EQ(-997, Effects("<effects>" + delays + "</effects>"));
    EXPECT_EQ(nullptr, engine->GetLineUnit(-1, kHvLineUnitInsert));

    // A set multiplies its voice: 100 voices of one delay.
    EXPECT_EQ(-997, Voices("<fxms l=\"2\" p=\"100\"><fxm><unit t=\"delay\"/></fxm></fxms>"));
    EXPECT_EQ(nullptr, engine->GetLineVoiceNetwork(2));

    // Four delays fit; so do a few lines of them, until the engine's own budget.
    const std::string four = "<fxm><unit t=\"delay\"/><unit t=\"delay\"/><unit t=\"delay\"/><unit t=\"delay\"/></fxm>";
    int32_t installed = 0, refused = 0;
    for (int32_t line = 0; line < 16; ++line)
    {
        const int32_t r = Effects("<effects><fxline line=\"" + std::to_string(line) + "\">" + four +
                                  "</fxline></effects>");
        if (r == 0 && engine->GetLineUnit(line, kHvLineUnitInsert))
            ++installed;
        else if (r == -997)
            ++refused;
    }
    EXPECT_GE(installed, 4);
    EXPECT_GT(refused, 0) << "16 lines of four delays pass the engine's budget";
    EXPECT_NE(std::string::npos, std::string(engine->GetNetworkError()).find("together"));
    // Replacing a network frees its share.
    ASSERT_EQ(0, Effects("<effects a=\"1\"></effects>"));
    EXPECT_EQ(0, Effects("<effects><fxline line=\"15\">" + four + "</fxline></effects>"));
    EXPECT_NE(nullptr, engine->GetLineUnit(15, kHvLineUnitInsert));
}

TEST_F(SynthNetworks, AnEffectsTextBuildsOnlyEachLinesLastNetwork)
{
    // A thousand blocks of eleven delays for line 0 (about 250 KB): only the last
    // block's network is built, so the text costs one network, not a thousand.
    std::string eleven = "<fxm>";
    for (int i = 0; i < 11; ++i)
        eleven += "<unit t=\"delay\"/>";
    eleven += "</fxm>";
    std::string text = "<effects>";
    for (int i = 0; i < 1000; ++i)
        text += "<fxline line=\"0\">" + eleven + "</fxline>";
    text += std::string("<fxline line=\"0\">") + kTwoUnits + "</fxline></effects>";
    ASSERT_EQ(0, Effects(text));
    EXPECT_EQ(3, Records(0)) << "the last block wins";

    // A block without a network among many (one pass): the last block still wins.
    std::string empties = "<effects>";
    for (int i = 0; i < 5000; ++i)
        empties += "<fxline line=\"1\"></fxline>";
    empties += "</effects>";
    ASSERT_EQ(0, Effects(empties));
    EXPECT_EQ(1, Records(1));

    // A malformed text, even with the clearing attribute, changes nothing.
    EXPECT_EQ(-999, Effects(std::string("<effects a=\"1\"><fxline line=\"0\">") + kAmp + "</effects>"));
    EXPECT_EQ(3, Records(0));
}

TEST_F(SynthNetworks, NetworksAreRefusedPastTheEnginesShareOfRealTime)
{
    // Each network fits its memory budget; together they would take more time to
    // run than the engine leaves them, and live playback would starve.
    std::string filters = "<fxm>";
    for (int i = 0; i < kVosFxMaxNetworkUnits; ++i)
        filters += "<unit t=\"filter\"/>";
    filters += "</fxm>";
    std::string text = "<effects>" + filters;
    for (int line = 0; line < 16; ++line)
        text += "<fxline line=\"" + std::to_string(line) + "\">" + filters + "</fxline>";
    text += "</effects>";
    EXPECT_EQ(-997, Effects(text));
    const std::string message = engine->GetNetworkError();
    EXPECT_NE(std::string::npos, message.find("of real time")) << message;
    int32_t installed = 0;
    for (int32_t line = 0; line < 16; ++line)
        installed += engine->GetLineUnit(line, kHvLineUnitInsert) != nullptr;
    EXPECT_GT(installed, 0);
    EXPECT_LT(installed, 16);
    // Clearing gives the time back.
    ASSERT_EQ(0, Effects("<effects a=\"1\"></effects>"));
    EXPECT_EQ(0, Effects("<effects>" + filters + "</effects>"));
    EXPECT_NE(nullptr, engine->GetLineUnit(-1, kHvLineUnitInsert));
}

class SynthNetworkMarkers : public SynthNetworks
{
protected:
    void SetUp() override
    {
        SynthNetworks::SetUp();
        saved = VosFxGetConstructor("distortion");
        VosFxRegisterClass("distortion", network_test::Recorder::Construct);
    }
    void TearDown() override
    {
        SynthNetworks::TearDown();
        VosFxRegisterClass("distortion", saved);
    }
    VosFxConstructor saved = nullptr;
};

TEST_F(SynthNetworkMarkers, ParameterMarkersEditTheNetworkTheyName)
{
    const std::string network = "<fxm><unit t=\"amplifier\"/><unit t=\"distortion\"/>"
                                "<unit t=\"j\" i=\"1,.5;2,.25\"/><unit t=\"c/random\"/>"
                                "<unit t=\"distortion\" c=\"4#1024,.5\"/></fxm>";
    Marker("<effects><fxline line=\"3\">" + network + "</fxline></effects>");
    auto* fxm = dynamic_cast<VosFxM*>(engine->GetLineUnit(3, kHvLineUnitInsert));
    ASSERT_NE(nullptr, fxm);
    auto* recorder = dynamic_cast<network_test::Recorder*>(reinterpret_cast<VosFxP*>(fxm->Query(kVosFxMQueryUnit, reinterpret_cast<void*>(intptr_t(2)))));
    ASSERT_NE(nullptr, recorder);
    recorder->Release();  // the query added a reference

    // Unit 2 of line 3's network, parameter 1025 = 0.5.
    Marker("<fxmip v=\"3,2,1025,0.5\"/>");
    EXPECT_EQ(Fix(0.5), recorder->seen[1025]);
    Marker("<FXMIP V=\"3,2,1026,77\"/>");
    EXPECT_EQ(77, recorder->seen[1026]);

    VosFxMAudioInputQuery input{sizeof input, 3, 1, 0, 0};
    Marker("<fxmii v=\"3,3,1,0.75\"/>");
    fxm->Query(kVosFxMQueryAudioInput, &input);
    EXPECT_EQ(Fix(0.75), input.gain);

    VosFxMControlInputQuery control{sizeof control, 5, 0, 0, 0, 0};
    Marker("<fxmic v=\"3,5,0,1024,2.\"/>");
    fxm->Query(kVosFxMQueryControlInput, &control);
    EXPECT_EQ(Fix(2.0), control.scale);

    // Markers that name nothing, hold too few values or lack their end change nothing.
    const char* ignored[] = {
        "<fxmip v=\"4,2,1025,0.25\"/>",   // line 4 has no network
        "<fxmip v=\"-1,2,1025,0.25\"/>",  // no global network
        "<fxmip v=\"99999,2,1025,.25\"/>",
        "<fxmip v=\"3,2,1025\"/>",        // too few values
        "<fxmip v=\"3,2,1025,0.25\"",     // no "/>"
        "<fxmip 3,2,1025,0.25/>",         // no v=
        "<fxmsp v=\"3,2,1025,0.25\"/>",   // line 3 has no set
        "<fxmxp v=\"3,2,1025,0.25\"/>",   // no such target
        "<fxmiq v=\"3,2,1025,0.25\"/>",   // no such kind
        "<fxmip v=\"3,99,1025,0.25\"/>",  // no such record
    };
    for (const char* m : ignored)
    {
        Marker(m);
        EXPECT_EQ(Fix(0.5), recorder->seen[1025]) << m;
    }
}

TEST_F(SynthNetworkMarkers, SetMarkersAndParameterMarkersOnSets)
{
    Marker("<fxms l=\"2\" p=\"3\"><fxm><unit t=\"distortion\"/></fxm></fxms>");
    VosFxMS* set = engine->GetLineVoiceNetwork(2);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(3, set->GetVoiceCount());
    Marker("<fxmsp v=\"2,1,1030,7\"/>");
    for (int32_t v = 0; v < 3; ++v)
    {
        auto* r = dynamic_cast<network_test::Recorder*>(
            reinterpret_cast<VosFxP*>(set->GetVoice(v)->Query(kVosFxMQueryUnit, reinterpret_cast<void*>(intptr_t(1)))));
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(7, r->seen[1030]) << "voice " << v;
        r->Release();
    }
    // Notes of the line go to the set, not to the note pool.
    engine->DispatchShort(0x643C92);
    EXPECT_EQ(60, set->GetKey(2));
    EXPECT_EQ(0, engine->CountPoolVoices(519));
    Marker("<fxms l=\"2\" p=\"0\"></fxms>");
    EXPECT_EQ(nullptr, engine->GetLineVoiceNetwork(2));
}

TEST_F(SynthNetworks, DrumLineMarkers)
{
    struct Case
    {
        const char* text;
        int32_t line;
        bool drum;
    };
    const Case cases[] = {
        {"QuenvarDrumLineAssign:5,1", 5, true},   {"QuenvarDrumLineAssign:9,0", 9, false},
        {"quenvardrumlineassign: 6 , 1", 6, true}, {"QuenvarDrumLineAssign:6,2", 6, false},
        {"QuenvarDrumLineAssign:7", 7, false},     {"QuenvarDrumLineAssign:99,1", 0, false},
        {"QuenvarDrumLineAssign:-1,1", 0, false},  {"QuenvarDrumLineAssign:4294967296,1", 0, false},
        {"QuenvarDrumLineAssign:", 0, false},      {"QuenvarDrumLine", 0, false},
    };
    for (const Case& c : cases)
    {
        Marker(c.text);
        EXPECT_EQ(c.drum, engine->GetLine(c.line)->IsDrum()) << c.text;
    }
    // Reads stop at the marker's length: the flag lies beyond it.
    const uint8_t cut[] = {0xFF, 0x06, 'Q', 'u', 'e', 'n', 'v', 'a', 'r', 'D', 'r', 'u', 'm', 'L', 'i', 'n',
                           'e', 'A', 's', 's', 'i', 'g', 'n', ':', '3', ',', '1'};
    engine->HandleConfigMessage(cut, int32_t(sizeof cut) - 2);
    EXPECT_FALSE(engine->GetLine(3)->IsDrum());
    engine->HandleConfigMessage(cut, int32_t(sizeof cut));
    EXPECT_TRUE(engine->GetLine(3)->IsDrum());
}

// Renders a note on line 0 or 1 (on 100 ms, off 400 ms) with optional
// markers queued at time 0, through the module as a file would play them.
std::vector<int32_t> RenderLine(SoftSynthWorld& world, int32_t line, const std::vector<std::string>& markers,
                                int32_t blocks)
{
    VosMomRSoftDls1* synth = world.MakeSynth(0);
    EXPECT_NE(synth, nullptr);
    if (!synth)
        return {};
    synth->Start();
    for (const std::string& m : markers)
    {
        std::vector<uint8_t> bytes = {0xFF, 0x06};
        bytes.insert(bytes.end(), m.begin(), m.end());
        synth->SendData(reinterpret_cast<intptr_t>(bytes.data()), int32_t(bytes.size()), 0);
    }
    synth->SendMessage(0x703C90u | uint32_t(line), 100);
    synth->SendMessage(0x003C80u | uint32_t(line), 400);
    const int32_t n = synth->GetFramesPerBlock() * synth->GetChannelCount();
    std::vector<int32_t> out(static_cast<size_t>(n) * blocks);
    for (int32_t b = 0; b < blocks; ++b)
        synth->Render(out.data() + static_cast<size_t>(b) * n, nullptr);
    synth->Release();
    return out;
}

double Energy(const std::vector<int32_t>& v, size_t from, size_t to)
{
    double e = 0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        e += (v[i] / 16777216.0) * (v[i] / 16777216.0);
    return e;
}

TEST(SynthNetworkListening, AReverbNetworkOnALineLengthensItsTailAndLeavesOtherLinesAlone)
{
    SoftSynthWorld world;
    const int32_t blocks = 80;  // about 1.9 s
    const std::string reverb =
        "<effects><fxline line=\"0\"><fxm><unit t=\"reverb\" p=\"0=1.;1=1.;\"/></fxm></fxline></effects>";
    const std::vector<int32_t> dry = RenderLine(world, 0, {}, blocks);
    const std::vector<int32_t> wet = RenderLine(world, 0, {reverb}, blocks);
    ASSERT_EQ(dry.size(), wet.size());
    // Energy from 600 ms after the note-off to the end: the reverb's tail.
    const size_t from = size_t(1.0 * 44100) * 2;
    const double dryTail = Energy(dry, from, dry.size());
    const double wetTail = Energy(wet, from, wet.size());
    EXPECT_GT(wetTail, 1e-4);
    EXPECT_GT(wetTail, 100 * dryTail) << "dry " << dryTail << " wet " << wetTail;
    EXPECT_NE(dry, wet);

    // The same marker leaves line 1, which has no network, bit for bit as it was.
    const std::vector<int32_t> plain = RenderLine(world, 1, {}, blocks);
    const std::vector<int32_t> beside = RenderLine(world, 1, {reverb}, blocks);
    EXPECT_GT(Energy(plain, 0, plain.size()), 0.01);
    EXPECT_EQ(plain, beside);
}

TEST(SynthNetworkListening, AVoiceNetworkSetSoundsTheLinesNotes)
{
    SoftSynthWorld world;
    const std::string drums = "<fxms l=\"0\" p=\"2\"><fxm><unit t=\"tg/dsynth\"/></fxm></fxms>";
    const std::vector<int32_t> plain = RenderLine(world, 0, {}, 30);
    const std::vector<int32_t> set = RenderLine(world, 0, {drums}, 30);
    EXPECT_GT(Energy(set, 0, set.size()), 1e-3);
    EXPECT_NE(plain, set);
}

}  // namespace

}  // namespace synth_network_test
