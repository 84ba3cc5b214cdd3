/*
 * Checks a single network of units: reading it from text, writing it back, running blocks through
 * it, and querying and editing its parts. Units become numbered records from 1 on, while record 0
 * is the network's own input, and the numbers in junction and controller lists refer to these
 * records. In a block, control values travel along controller connections into unit parameters,
 * and junctions mix the outputs of earlier records. Probe units with known constants stand at both
 * ends, so the expected values can be worked out by hand. A format has to be set before a block is
 * processed, and requests that are refused answer -999.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxString.h"
#include "synth/network/VosFxNetworkLimits.h"
#include "tests/synth/network/NetworkTestSupport.h"

namespace vos_fx_m_test
{

using namespace network_test;

namespace {

struct ReadCase
{
    const char* name;
    std::string text;
    // When false, the factory must answer -999 and the two fields below are not looked at.
    bool reads;
    int32_t records;                // including record 0, when it reads
    std::vector<int32_t> withUnit;  // record numbers that hold a unit object
};

class NetworkRead : public ProbeUnits, public ::testing::WithParamInterface<ReadCase>
{
};

// Used to build texts exactly at the unit bound and one past it; a count of 0 or less gives an
// empty string.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

TEST_P(NetworkRead, Case)
{
    const ReadCase& c = GetParam();
    // Called without MakeNetwork, whose empty pointer would not show which error code came back.
    const intptr_t made = MakeFromText("quenvar/sylbrin/m/class", c.text);
    if (!c.reads)
    {
        EXPECT_EQ(-999, made) << c.name;
        return;
    }
    ASSERT_FALSE(VosFxIsError(made)) << c.name << " answered " << made;
    Ptr<VosFxM> network(reinterpret_cast<VosFxM*>(made));
    EXPECT_EQ(c.records, network->GetInfo(kVosFxInfoRecordCount));
    for (int32_t r = 0; r < c.records; ++r)
    {
        // Record 0 and units whose kind has no class are still counted as records but hold no
        // object. The list names the records that must have one, and all others are checked to
        // have none.
        const bool expected = std::find(c.withUnit.begin(), c.withUnit.end(), r) != c.withUnit.end();
        EXPECT_EQ(expected, UnitOf<VosFxP>(network.get(), r) != nullptr) << c.name << " record " << r;
    }
}

// A controller entry reads source#parameter,scale and a junction entry source,gain. Sources must
// be earlier records of the right sort: control units for controllers and control junctions, the
// input or audio units for audio junctions. An unknown kind is no error and keeps its record
// number, so later references stay right. The NUL case passes its full length of 48 so that the
// string keeps the bytes after the NUL; reading stops there with one unit, although the closing
// tag is not reached. Text that ends inside an element is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, NetworkRead,
    ::testing::Values(
        ReadCase{"built-in compressor preset",
                 "<fxm> <unit t=\"compressor\" p=\"1024=0;1025=.022;1026=.344;1027=2.6;1028=-20.;1029=-2.;1030=6.4;"
                 "1031=6.4\"/></fxm>",
                 true, 2, {1}},
        ReadCase{"empty network", "<fxm></fxm>", true, 1, {}},
        // Needs attribute searches that stay inside their element: unit 1 has
        // no i=, and the junction's i= must not be taken for it.
        ReadCase{"drum voice of the built-in synth document", DrumNetworkText(), true, 4, {1, 2, 3}},
        ReadCase{"i= on a unit that is not a junction", "<fxm><unit t=\"reverb\" i=\"0,1.\"/></fxm>", false, 0, {}},
        ReadCase{"controller source is the unit itself",
                 "<fxm><unit t=\"c/random\"/><unit t=\"distortion\" c=\"2#1024,1.\"/></fxm>", false, 0, {}},
        ReadCase{"controller source is an audio unit",
                 "<fxm><unit t=\"reverb\"/><unit t=\"distortion\" c=\"1#1024,1.\"/></fxm>", false, 0, {}},
        ReadCase{"controller source 0", "<fxm><unit t=\"distortion\" c=\"0#1024,1.\"/></fxm>", false, 0, {}},
        ReadCase{"controller entry without #",
                 "<fxm><unit t=\"c/random\"/><unit t=\"distortion\" c=\"1,1.\"/></fxm>", false, 0, {}},
        ReadCase{"controller entry without scale",
                 "<fxm><unit t=\"c/random\"/><unit t=\"distortion\" c=\"1#1024\"/></fxm>", false, 0, {}},
        ReadCase{"controller parameter id not a number",
                 "<fxm><unit t=\"c/random\"/><unit t=\"distortion\" c=\"1#x,1.\"/></fxm>", false, 0, {}},
        ReadCase{"negative parameter id",
                 "<fxm><unit t=\"c/random\"/><unit t=\"distortion\" c=\"1#-3,1.\"/></fxm>", false, 0, {}},
        ReadCase{"kind no class has", "<fxm><unit t=\"nothing\"/><unit t=\"distortion\"/></fxm>", true, 3, {2}},
        ReadCase{"capitals",
                 "<FXM><UNIT T=\"REVERB\" P=\"1024=1\"/><UNIT TYPE=\"J\" I=\"0,.5;1,.5\"/></FXM>", true, 3, {1, 2}},
        ReadCase{"network class as a kind makes nothing", "<fxm><unit t=\"quenvar/sylbrin/m/class\"/></fxm>", true,
                 2, {}},
        ReadCase{"text ends inside an element", "<fxm><unit t=\"reverb\"/><unit t=\"chorus\"", false, 0, {}},
        ReadCase{"element without a kind", "<fxm><unit p=\"1024=1\"/></fxm>", false, 0, {}},
        ReadCase{"kind not quoted", "<fxm><unit t=reverb/></fxm>", false, 0, {}},
        ReadCase{"parameter value runs past the element", "<fxm><unit t=\"reverb\" p=\"1024=1/></fxm>\"", false, 0,
                 {}},
        ReadCase{"a > before the element's end", "<fxm><unit t=\"reverb\"></unit></fxm>", false, 0, {}},
        ReadCase{"attribute names inside other attributes' values",
                 "<fxm><unit t=\"distortion\" p=\"1024=.5;ic=1;c=2\"/><unit p=\"at=1\" t=\"j\" i=\"0,1.\"/></fxm>",
                 true, 3, {1, 2}},
        ReadCase{"long attribute names", "<fxm><unit type=\"distortion\" param=\"1024=.5\"/></fxm>", true, 2, {1}},
        ReadCase{"comments and processing instructions are skipped",
                 "<?xml version=\"1.0\"?><fxm><!-- <unit t=\"reverb\"/> --><unit t=\"chorus\"/></fxm>", true, 2,
                 {1}},
        ReadCase{"unclosed comment", "<fxm><!-- <unit t=\"reverb\"/></fxm>", false, 0, {}},
        ReadCase{"other tags are skipped", "<fxm><units/><unitx t=\"reverb\"/><unit t=\"chorus\"/></fxm>", true, 2,
                 {1}},
        ReadCase{"audio junction fed by the input and an effect",
                 "<fxm><unit t=\"reverb\"/><unit t=\"j\" i=\"0,1.;1,.5\"/></fxm>", true, 3, {1, 2}},
        ReadCase{"control junction fed by the input",
                 "<fxm><unit t=\"c/random\"/><unit t=\"j/c\" i=\"0,1.\"/></fxm>", false, 0, {}},
        ReadCase{"audio junction fed by a control unit",
                 "<fxm><unit t=\"c/random\"/><unit t=\"j\" i=\"1,1.\"/></fxm>", false, 0, {}},
        ReadCase{"control junction fed by control units",
                 "<fxm><unit t=\"c/random\"/><unit t=\"c/random\"/><unit t=\"j/c\" i=\"1,1.;2,.5\" r=\"c\"/></fxm>",
                 true, 4, {1, 2, 3}},
        ReadCase{"junction input from a later unit", "<fxm><unit t=\"j\" i=\"2,1.\"/><unit t=\"reverb\"/></fxm>",
                 false, 0, {}},
        ReadCase{"gain not a number", "<fxm><unit t=\"j\" i=\"0,x\"/></fxm>", false, 0, {}},
        ReadCase{"no text at all", "", false, 0, {}},
        ReadCase{"the text ends at a NUL byte",
                 std::string("<fxm><unit t=\"reverb\"/>\0<unit t=\"chorus\"/></fxm>", 48), true, 2, {1}},
        // A kind is written back as read: one the writer could not write is refused.
        ReadCase{"a kind holding < (written without it, it would name a control unit)",
                 "<fxm><unit t=\"<c/random\"/></fxm>", false, 0, {}},
        ReadCase{"a kind holding >", "<fxm><unit t=\"c/random>\"/></fxm>", false, 0, {}},
        ReadCase{"a kind with bytes that are not UTF-8", "<fxm><unit t=\"rev\x87\xCE\"/></fxm>", false, 0, {}},
        ReadCase{"a kind cut inside a character", "<fxm><unit t=\"reverb\xE2\x82\"/></fxm>", false, 0, {}},
        ReadCase{"a kind in UTF-8 reads (no class has it)", "<fxm><unit t=\"r\xC3\xA9verb\"/></fxm>", true, 2, {}},
        ReadCase{"units up to the bound", "<fxm>" + Repeat("<unit t=\"nothing\"/>", kVosFxMaxNetworkUnits) +
                                              "</fxm>",
                 true, kVosFxMaxNetworkUnits + 1, {}},
        ReadCase{"units beyond the bound",
                 "<fxm>" + Repeat("<unit t=\"nothing\"/>", kVosFxMaxNetworkUnits + 1) + "</fxm>", false, 0, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return "case" + std::to_string(info.index); });

// ---- the editor's exact form

class NetworkWrite : public ProbeUnits
{
};

TEST_F(NetworkWrite, ExactFormRoundTrips)
{
    // These are already in the form the writer gives: lower case, attributes in a fixed order, a
    // closing newline. Numbers drop the leading zero when positive but keep it when negative, as
    // in .25 and -0.5, and whole ones end in a point. Parameter text is kept as it stands, even
    // the space and the entry that has no number for an id.
    const char* texts[] = {
        "<fxm></fxm>\n",
        "<fxm><unit t=\"compressor\" p=\"1024=0;1025=.022;\"/></fxm>\n",
        "<fxm><unit t=\"distortion\" p=\"1024=.5; i=0,1.;abc=2;\"/></fxm>\n",
        "<fxm><unit t=\"c/random\" r=\"c\" p=\"1024=.5;\"/><unit t=\"distortion\" c=\"1#1024,.25;1#1025,1.\"/>"
        "<unit t=\"j\" i=\"0,1.;2,.299\"/></fxm>\n",
        "<fxm><unit t=\"c/random\" r=\"c\"/><unit t=\"c/random\" r=\"c\"/><unit t=\"j/c\" r=\"c\" i=\"1,2.;2,0.\"/>"
        "<unit t=\"reverb\" c=\"3#1040,-0.5\"/></fxm>\n",
    };
    for (const char* text : texts)
    {
        Ptr<VosFxM> network = MakeNetwork(text);
        ASSERT_TRUE(network) << text;
        KxString written;
        // The text is compared byte for byte, so a change in spacing, attribute order or number
        // form fails here.
        network->WriteText(&written);
        EXPECT_STREQ(text, written.GetText());
    }
}

TEST_F(NetworkWrite, LooserTextsComeBackInTheEditorsForm)
{
    // Each looseness is one the reader accepts and the writer drops: capitals, line breaks, long
    // attribute names, spaces in lists. Gains and scales are written anew from their values, so 1
    // becomes 1. and .5000 becomes .5, while -0.0001 is rounded to 0. and loses its sign. The
    // parameter text gets no semicolon added.
    Ptr<VosFxM> network = MakeNetwork(
        "<FXM>\n  <UNIT TYPE=\"J\" I=\" 0 , 1 \"/>\n  <unit t=\"c/random\" r=\"c\" param=\"1024=.5\"/>\n"
        "  <unit t=\"distortion\" c=\"2#1024,.5000;2#1025,-0.0001\"/></fxm>");
    ASSERT_TRUE(network);
    KxString written;
    network->WriteText(&written);
    EXPECT_STREQ("<fxm><unit t=\"j\" i=\"0,1.\"/><unit t=\"c/random\" r=\"c\" p=\"1024=.5\"/>"
                 "<unit t=\"distortion\" c=\"2#1024,.5;2#1025,0.\"/></fxm>\n",
                 written.GetText());
}

TEST_F(NetworkWrite, EditsShowInTheWrittenText)
{
    Ptr<VosFxM> network = MakeNetwork(
        "<fxm><unit t=\"c/random\"/><unit t=\"distortion\" c=\"1#1024,.25\"/><unit t=\"j\" i=\"0,1.;2,1.\"/></fxm>");
    ASSERT_TRUE(network);
    // Connections count from 0 but records from 1: this edits connection 1 of record 3, the
    // junction's input from the distortion unit.
    VosFxMInputGainEdit gain{sizeof gain, 0, 1, 0, Fix(0.75), 3};
    EXPECT_EQ(0, network->SetParameter(kVosFxParamInputGain, reinterpret_cast<intptr_t>(&gain)));
    // Connection 0 of record 2 gets a new parameter id and a new scale together, so 1#1024,.25 is
    // written as 1#1030,2. afterwards.
    VosFxMControlScaleEdit scale{sizeof scale, 0, 0, 0, 1030, kUnity * 2, 2};
    EXPECT_EQ(0, network->SetParameter(kVosFxParamControlScale, reinterpret_cast<intptr_t>(&scale)));
    EXPECT_EQ(0, network->SetUnitParametersText(2, "1024=.5;"));
    // Bytes that would end the value or the element are not written.
    EXPECT_EQ(0, network->SetUnitParametersText(1, "1024=\".5\"/>;"));
    KxString written;
    network->WriteText(&written);
    // Only the quotes and the > are left out of record 1's parameters; the slash stays, because
    // inside a quoted value it ends nothing. The control unit is written with r="c" although the
    // text it was read from had none.
    EXPECT_STREQ("<fxm><unit t=\"c/random\" r=\"c\" p=\"1024=.5/;\"/><unit t=\"distortion\" p=\"1024=.5;\" "
                 "c=\"1#1030,2.\"/><unit t=\"j\" i=\"0,1.;2,.75\"/></fxm>\n",
                 written.GetText());
    // The written text must be readable again, even after parameters that held markup characters.
    EXPECT_TRUE(MakeNetwork(written.GetText()));
}

// ---- processing

class NetworkProcess : public ProbeUnits
{
protected:
    // With the one channel set in Prepare this is also the number of samples in a block.
    static constexpr int32_t kFrames = 8;
    std::vector<int32_t> Block(int32_t value) { return std::vector<int32_t>(kFrames, value); }
    // Has to run before Process: the probes loop over samplesPerBlock from this format, so without
    // it they would not cover the block.
    void Prepare(VosFxM* network)
    {
        const VosFxFormat format = Format(44100, 1, kFrames);
        EXPECT_EQ(0, network->SetFormat(&format));
    }
};

TEST_F(NetworkProcess, EmptyNetworkLeavesTheBlockAndAnswersMinusOne)
{
    Ptr<VosFxM> network = MakeNetwork("<fxm></fxm>");
    ASSERT_TRUE(network);
    Prepare(network.get());
    std::vector<int32_t> block = Block(1234);
    // With no unit to run the answer is -1 and the caller's samples stay as they were, which lets
    // a caller tell this from a block that was processed.
    EXPECT_EQ(-1, network->Process(block.data(), nullptr));
    EXPECT_EQ(Block(1234), block);
    EXPECT_EQ(1, network->GetInfo(kVosFxInfoRecordCount));
}

TEST_F(NetworkProcess, JunctionMixesTheInputWithAnEffect)
{
    // Dry input x 1.0 plus the input scaled by 0.5 x 0.5.
    Ptr<VosFxM> network =
        MakeNetwork("<fxm><unit t=\"distortion\" p=\"1024=.5\"/><unit t=\"j\" i=\"0,1.;1,.5\"/></fxm>");
    ASSERT_TRUE(network);
    Prepare(network.get());
    // The effect scales its block in place, 0.5 to 0.25, yet the junction still needs the
    // unchanged input for its first entry. It gives 0.5 x 1.0 + 0.25 x 0.5 = 0.625, which only
    // comes out if the input is kept apart from the effect's block.
    std::vector<int32_t> block = Block(Fix(0.5));
    EXPECT_EQ(0, network->Process(block.data(), nullptr));
    EXPECT_EQ(Block(Fix(0.5) + Fix(0.125)), block);
    // The junction starts again each block.
    block = Block(Fix(0.5));
    network->Process(block.data(), nullptr);
    EXPECT_EQ(Block(Fix(0.5) + Fix(0.125)), block);
}

TEST_F(NetworkProcess, JunctionWithoutInputsSilences)
{
    Ptr<VosFxM> network = MakeNetwork("<fxm><unit t=\"j\"/></fxm>");
    ASSERT_TRUE(network);
    Prepare(network.get());
    std::vector<int32_t> block = Block(Fix(0.5));
    EXPECT_EQ(0, network->Process(block.data(), nullptr));
    // A junction sums its inputs and does not pass the block on, so an empty list gives zeros and
    // not the input.
    EXPECT_EQ(Block(0), block);
}

TEST_F(NetworkProcess, ControllerConnectionsToOneParameterAddUp)
{
    // The source gives 0.5. Two connections go to parameter 2000 and add 0.5 x 0.5 and 0.5 x 0.25
    // to make 0.375; the one to 2001 gives 0.5 on its own.
    Ptr<VosFxM> network = MakeNetwork(
        "<fxm><unit t=\"c/random\" p=\"1024=.5\"/><unit t=\"distortion\" c=\"1#2000,.5;1#2000,.25;1#2001,1.\"/>"
        "</fxm>");
    ASSERT_TRUE(network);
    Prepare(network.get());
    // UnitOf adds no reference, so this pointer is good only while the network lives.
    Recorder* target = UnitOf<Recorder>(network.get(), 2);
    ASSERT_NE(nullptr, target);
    for (int block = 0; block < 3; ++block)
    {
        std::vector<int32_t> samples = Block(0);
        network->Process(samples.data(), nullptr);
        // One set per block with the sum, never carried into the next block.
        EXPECT_EQ(Fix(0.375), target->seen[2000]);
        EXPECT_EQ(Fix(0.5), target->seen[2001]);
        // Counting the calls shows that the two connections are joined into a single set per
        // block; one set for each would give twice this number.
        EXPECT_EQ(block + 1, target->calls[2000]);
    }
}

TEST_F(NetworkProcess, ControlUnitWithoutObjectRepeatsThePreviousValue)
{
    // No class has the kind c/nothing, so record 2 holds no object, yet it may still be a
    // controller source. It writes no value of its own, and the 0.5 from record 1 is what its
    // connection passes on.
    Ptr<VosFxM> network = MakeNetwork(
        "<fxm><unit t=\"c/random\" p=\"1024=.5\"/><unit t=\"c/nothing\"/><unit t=\"distortion\" c=\"2#2000,1.\"/>"
        "</fxm>");
    ASSERT_TRUE(network);
    Prepare(network.get());
    std::vector<int32_t> samples = Block(0);
    network->Process(samples.data(), nullptr);
    EXPECT_EQ(Fix(0.5), UnitOf<Recorder>(network.get(), 3)->seen[2000]);
}

TEST_F(NetworkProcess, ControlJunctionSumsItsInputs)
{
    Ptr<VosFxM> network = MakeNetwork(
        "<fxm><unit t=\"c/random\" p=\"1024=.5\"/><unit t=\"c/random\" p=\"1024=.25\"/>"
        "<unit t=\"j/c\" i=\"1,1.;2,2.\"/><unit t=\"distortion\" c=\"3#2000,.5\"/></fxm>");
    ASSERT_TRUE(network);
    Prepare(network.get());
    // The junction gives 0.5 x 1 + 0.25 x 2 = 1.0, and the connection scales that to 0.5. A second
    // block must give the same, so a sum carried over from the first would fail.
    for (int block = 0; block < 2; ++block)
    {
        std::vector<int32_t> samples = Block(0);
        network->Process(samples.data(), nullptr);
        EXPECT_EQ(Fix(0.5), UnitOf<Recorder>(network.get(), 4)->seen[2000]);
    }
}

TEST_F(NetworkProcess, NoteRecordsReachEveryUnitAsOneCopy)
{
    Ptr<VosFxM> network = MakeNetwork("<fxm><unit t=\"distortion\"/><unit t=\"distortion\"/></fxm>");
    ASSERT_TRUE(network);
    VOS_FXSYNTH_NOTEINFO note;
    note.key = 61;
    EXPECT_EQ(0, network->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note)));
    Recorder* a = UnitOf<Recorder>(network.get(), 1);
    Recorder* b = UnitOf<Recorder>(network.get(), 2);
    EXPECT_EQ(61, a->noteKey);
    EXPECT_EQ(61, b->noteKey);
    // Only the addresses are compared. Both units must see the same one, and not the caller's: the
    // network copies the record once and hands that copy to all its units. The probe reads the key
    // during the call itself.
    EXPECT_NE(reinterpret_cast<intptr_t>(&note), a->seen[kVosFxParamNoteOn]);
    EXPECT_EQ(a->seen[kVosFxParamNoteOn], b->seen[kVosFxParamNoteOn]);
    // Other ids, the levels included, go to every unit; the network keeps none.
    EXPECT_EQ(0, network->SetParameter(kVosFxParamWet, Fix(0.25)));
    EXPECT_EQ(Fix(0.25), a->seen[kVosFxParamWet]);
    EXPECT_EQ(Fix(0.25), b->seen[kVosFxParamWet]);
}

// ---- queries and edits

class NetworkQuery : public ProbeUnits
{
protected:
    // The base SetUp has to come first, because units are made while the network is read; the
    // other way round it would be built from the real classes. A failed ASSERT here keeps the test
    // body from running, so the tests can use network_ without checking it.
    void SetUp() override
    {
        ProbeUnits::SetUp();
        network_ = MakeNetwork("<fxm><unit t=\"c/random\" p=\"1024=.5\"/><unit t=\"distortion\" p=\"1024=1.\" "
                               "c=\"1#2000,.25\"/><unit t=\"j\" i=\"0,1.;2,.5\"/><unit t=\"nothing\"/></fxm>");
        ASSERT_TRUE(network_);
        const VosFxFormat format = Format(44100, 1, 4);
        network_->SetFormat(&format);
    }
    // Record 1 is a control unit, 2 the recording effect it controls, 3 a junction of the input
    // and that effect, and 4 a unit with no object. The tests below rely on these numbers.
    Ptr<VosFxM> network_;
};

TEST_F(NetworkQuery, UnitsKindsAndDescriptions)
{
    // For this query the record number itself travels in the pointer argument; it is not an
    // address.
    const intptr_t unit = network_->Query(kVosFxMQueryUnit, reinterpret_cast<void*>(2));
    ASSERT_FALSE(VosFxIsError(unit));
    VosFxP* p = reinterpret_cast<VosFxP*>(unit);
    EXPECT_EQ(2, p->GetState());  // the network's reference and the query's
    // Gives back the query's reference; without this the unit would outlive the network.
    p->Release();
    // A record that exists but holds no object answers 0, as do unit 4 and the input record.
    // Numbers outside the table, 5 and -1 here, are refused, so callers must tell 0 from an error.
    EXPECT_EQ(0, network_->Query(kVosFxMQueryUnit, reinterpret_cast<void*>(4)));
    EXPECT_EQ(0, network_->Query(kVosFxMQueryUnit, reinterpret_cast<void*>(0)));
    EXPECT_EQ(-999, network_->Query(kVosFxMQueryUnit, reinterpret_cast<void*>(5)));
    EXPECT_EQ(-999, network_->Query(kVosFxMQueryUnit, reinterpret_cast<void*>(-1)));

    EXPECT_STREQ("j", reinterpret_cast<const char*>(network_->Query(kVosFxMQueryKind, reinterpret_cast<void*>(3))));
    EXPECT_EQ(-999, network_->Query(kVosFxMQueryKind, reinterpret_cast<void*>(9)));

    VosFxMUnitDescription d{};
    // The caller fills in the size and the record number before asking; the query fills in the
    // rest.
    d.size = sizeof d;
    d.record = 2;
    ASSERT_EQ(0, network_->Query(kVosFxMQueryDescription, &d));
    EXPECT_STREQ("distortion", d.kind);
    EXPECT_STREQ("1024=1.", d.parameters);
    EXPECT_EQ(0, d.control);
    EXPECT_EQ(0, d.audioInputs);
    EXPECT_EQ(1, d.controlInputs);
    EXPECT_NE(nullptr, d.unit);
    // The two strings belong to the caller after each successful query. They have to be freed
    // before the description is used again, since the next answer overwrites the pointers.
    KxFree(d.kind);
    KxFree(d.parameters);
    d.record = 3;
    ASSERT_EQ(0, network_->Query(kVosFxMQueryDescription, &d));
    EXPECT_EQ(2, d.audioInputs);
    KxFree(d.kind);
    KxFree(d.parameters);
    d.record = 7;
    EXPECT_EQ(-999, network_->Query(kVosFxMQueryDescription, &d));
    // A selector the network does not know answers 0, not an error.
    EXPECT_EQ(0, network_->Query(999, &d));
}

TEST_F(NetworkQuery, ConnectionsReadAndEdited)
{
    // Asks for connection 1 of record 3, its second input. The junction has two, so connection 2
    // further down is the first number out of range.
    VosFxMAudioInputQuery audio{sizeof audio, 3, 1, 0, 0};
    ASSERT_EQ(0, network_->Query(kVosFxMQueryAudioInput, &audio));
    EXPECT_EQ(2, audio.source);
    EXPECT_EQ(Fix(0.5), audio.gain);
    audio.connection = 2;
    EXPECT_EQ(-999, network_->Query(kVosFxMQueryAudioInput, &audio));

    VosFxMControlInputQuery control{sizeof control, 2, 0, 0, 0, 0};
    ASSERT_EQ(0, network_->Query(kVosFxMQueryControlInput, &control));
    EXPECT_EQ(1, control.source);
    EXPECT_EQ(2000, control.parameterId);
    EXPECT_EQ(Fix(0.25), control.scale);
    // The junction has no controller connections, so even connection 0 is refused for it.
    control.record = 3;
    EXPECT_EQ(-999, network_->Query(kVosFxMQueryControlInput, &control));

    // A new gain takes effect in the next block.
    VosFxMInputGainEdit gain{sizeof gain, 0, 1, 0, kUnity, 3};
    EXPECT_EQ(0, network_->SetParameter(kVosFxParamInputGain, reinterpret_cast<intptr_t>(&gain)));
    std::vector<int32_t> block(4, Fix(0.25));
    network_->Process(block.data(), nullptr);
    // The dry input gives 0.25 and the effect, at gain 1.0, another 0.25 now that its junction
    // gain is raised from 0.5 to 1.0.
    EXPECT_EQ(std::vector<int32_t>(4, Fix(0.5)), block);
    gain.connection = 5;
    EXPECT_EQ(-999, network_->SetParameter(kVosFxParamInputGain, reinterpret_cast<intptr_t>(&gain)));

    // A new parameter id is reported, yet the connection keeps its accumulator.
    VosFxMControlScaleEdit scale{sizeof scale, 0, 0, 0, 2222, kUnity, 2};
    EXPECT_EQ(0, network_->SetParameter(kVosFxParamControlScale, reinterpret_cast<intptr_t>(&scale)));
    control.record = 2;
    ASSERT_EQ(0, network_->Query(kVosFxMQueryControlInput, &control));
    EXPECT_EQ(2222, control.parameterId);
    network_->Process(block.data(), nullptr);
    Recorder* target = UnitOf<Recorder>(network_.get(), 2);
    // The edited scale of 1.0 is used at once, 0.5 x 1.0, but the value still goes to parameter
    // 2000, although the query above reports 2222. A new id alone does not move a running
    // connection to another parameter.
    EXPECT_EQ(Fix(0.5), target->seen[2000]);
    EXPECT_EQ(0u, target->seen.count(2222));
    // Record 1 has no controller connection of its own; it is only the source of one.
    scale.record = 1;
    EXPECT_EQ(-999, network_->SetParameter(kVosFxParamControlScale, reinterpret_cast<intptr_t>(&scale)));
}

TEST_F(NetworkQuery, UnitParametersAndAsking)
{
    VosFxMUnitParameterEdit edit{sizeof edit, 2, 1024, 0, Fix(0.5)};
    EXPECT_EQ(0, network_->SetParameter(kVosFxParamUnitParameter, reinterpret_cast<intptr_t>(&edit)));
    EXPECT_EQ(Fix(0.5), UnitOf<Recorder>(network_.get(), 2)->gain_);
    // An edit to a unit without an object is accepted and has nothing to act on, while a record
    // number past the end is refused.
    edit.record = 4;  // no object
    EXPECT_EQ(0, network_->SetParameter(kVosFxParamUnitParameter, reinterpret_cast<intptr_t>(&edit)));
    edit.record = 5;
    EXPECT_EQ(-999, network_->SetParameter(kVosFxParamUnitParameter, reinterpret_cast<intptr_t>(&edit)));

    VosFxMAskUnit ask{sizeof ask, 1, kVosFxInfoIsControl, 0, nullptr};
    // The answer is the unit's own GetInfo result, and the control probe gives 1 for this
    // selector. A record without an object answers 0.
    EXPECT_EQ(1, network_->Query(kVosFxMQueryAskUnit, &ask));
    ask.record = 4;
    EXPECT_EQ(0, network_->Query(kVosFxMQueryAskUnit, &ask));
    ask.record = -2;
    EXPECT_EQ(-999, network_->Query(kVosFxMQueryAskUnit, &ask));

    EXPECT_EQ(0, network_->SetUnitParametersText(2, "1024=.25;"));
    // Parameter text goes to the running unit as well as into the written form, so the gain of 0.5
    // set above is replaced at once.
    EXPECT_EQ(Fix(0.25), UnitOf<Recorder>(network_.get(), 2)->gain_);
    EXPECT_EQ(0, network_->SetUnitParametersText(4, "1024=1;"));
    EXPECT_EQ(-999, network_->SetUnitParametersText(5, "1024=1;"));
    EXPECT_EQ(-999, network_->SetUnitParametersText(-1, "1024=1;"));
}

TEST_F(NetworkQuery, RecordsTooShortForTheirFieldsAreRefused)
{
    // The size field of 8 covers less than the fields the query has to fill. Record 3 and
    // connection 0 are valid, so the size alone is what gets this refused.
    VosFxMAudioInputQuery audio{8, 3, 0, 0, 0};
    EXPECT_EQ(-999, network_->Query(kVosFxMQueryAudioInput, &audio));
    // A null record is refused as well, for queries and for edits alike, before a size can be read
    // from it.
    EXPECT_EQ(-999, network_->Query(kVosFxMQueryAudioInput, nullptr));
    EXPECT_EQ(-999, network_->SetParameter(kVosFxParamInputGain, 0));
}

}  // namespace vos_fx_m_test
