// The wavetable voice: pitch from a synthetic DLS bank within a cent, loops and
// one-shots, the one-block tail, velocity, envelope mode 0, portamento,
// control inputs, stereo, self-resolution, bank drops and damaged waves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../SignalMeasure.h"
#include "../engine/SynthNoteFixture.h"
#include "../units/UnitTestSupport.h"
#include "synth/dls/DlsNoteRecords.h"
#include "synth/tonegen/VosFxPTg.h"

namespace vos_fx_p_tg_test
{

using namespace synth_fixture;

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 441;

VosFxFormat Format(int32_t rate = kRate, int32_t frames = kBlock, int32_t channels = 1)
{
    VosFxFormat f{};
    f.size = sizeof f;
    f.sampleRate = rate;
    f.channels = channels;
    f.framesPerBlock = frames;
    f.samplesPerBlock = frames * channels;
    f.bytesPerBlock = frames * channels * 4;
    return f;
}

struct Voice
{
    unit_test::UnitPtr<VosFxPTg> tg = unit_test::Make<VosFxPTg>("quenvar/sylbrin/p/tg/class");
    VosFxFormat format;
    VoiceBlockControls controls{};
    std::vector<int32_t> out;
    std::vector<int32_t> last;  // results of Process

    explicit Voice(const VosFxFormat& f = Format()) : format(f)
    {
        controls.expressionGain = 0x1000000;
        if (tg)
            tg->SetFormat(&format);
    }
    // Renders blocks, appending the first channel; the answers of Process.
    int32_t Render(int32_t blocks)
    {
        int32_t r = 0;
        std::vector<int32_t> block(static_cast<size_t>(format.samplesPerBlock));
        for (int32_t b = 0; b < blocks; ++b) {
            r = tg->Process(block.data(), &controls);
            last.push_back(r);
            for (int32_t i = 0; i < format.framesPerBlock; ++i)
                out.push_back(block[static_cast<size_t>(i * format.channels)]);
        }
        return r;
    }
};

double Peak(const std::vector<int32_t>& x, size_t begin, size_t end)
{
    double p = 0;
    for (size_t i = begin; i < end && i < x.size(); ++i)
        p = std::max(p, std::fabs(x[i] / 16777216.0));
    return p;
}

class WavetableVoice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, bank.module);
        engine.SetDlsBank(bank.module);
        engine.SetSampleRate(kRate);
    }
    // A prepared note of a program of the fixture bank.
    PreparedNote& Note(uint8_t program, int32_t key, int32_t velocity = 127, int32_t glideFrom = -1)
    {
        notes.emplace_back(new PreparedNote);
        Prepare(engine, Patch(program), key, velocity, notes.back().get(), glideFrom);
        EXPECT_EQ(0, notes.back()->result);
        return *notes.back();
    }

    Bank bank{MakeBank()};
    HvSynthEngine engine{nullptr};
    std::vector<std::unique_ptr<PreparedNote>> notes;
};

TEST_F(WavetableVoice, PitchWithinACentAtTheRootAndAnOctaveAway)
{
    struct Case
    {
        uint8_t program;
        int32_t key;
        double hz;
    };
    const Case cases[] = {
        {kProgramLooped16, 69, 440.0},  {kProgramLooped16, 81, 880.0},  {kProgramLooped16, 57, 220.0},
        {kProgramOneShot16, 69, 440.0}, {kProgramOneShot16, 81, 880.0}, {kProgramOneShot16, 57, 220.0},
        {kProgramLooped8, 69, 440.0},   {kProgramLooped8, 81, 880.0},   {kProgramLooped8, 57, 220.0},
        {kProgramOneShot8, 69, 440.0},  {kProgramOneShot8, 81, 880.0},  {kProgramOneShot8, 57, 220.0},
        {kProgramLooped16, 76, 440.0 * std::pow(2.0, 7.0 / 12.0)},
    };
    for (const Case& c : cases) {
        Voice v;
        ASSERT_TRUE(v.tg);
        PreparedNote& n = Note(c.program, c.key);
        v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&n.note));
        EXPECT_EQ(1, v.Render(50));  // half a second, still sounding
        // Skip the attack; measure over 0.4 s of steady tone.
        const double hz = signal_measure::Frequency(v.out, kRate, 4410, v.out.size());
        EXPECT_LT(std::fabs(signal_measure::Cents(hz, c.hz)), 1.0)
            << "program " << int(c.program) << " key " << c.key << " measured " << hz;
        EXPECT_GT(Peak(v.out, 4410, v.out.size()), 0.3);
        RecordProperty("program_" + std::to_string(c.program) + "_key_" + std::to_string(c.key) + "_cents",
                       std::to_string(signal_measure::Cents(hz, c.hz)));
    }
}

TEST_F(WavetableVoice, StepsOfThePartsExamples)
{
    // Unity note at a wave recorded at the output rate: exactly one sample a frame.
    Voice at44000(Format(44000));
    at44000.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69).note));
    EXPECT_EQ(0x100000, at44000.tg->GetCurrentStep());
    // Key 69 on unity 69 of a 22050 Hz wave played at 44100 Hz.
    Voice half;
    half.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramOther, 69).note));
    EXPECT_EQ(0x80000, half.tg->GetCurrentStep());
    // Mended: the rate ratio keeps 20 fractional bits (an 8000 Hz wave at
    // 44100 Hz was 7 cents flat with 10).
    std::vector<int16_t> wave(100);
    DlsWaveFormat wf{1, 1, 8000, 16000, 2, 16};
    DlsWaveSample ws{60, 0, 0, 0, 0, 0, 0, 0};
    DlsNoteData data;
    data.waveFormat = &wf;
    data.waveSample = &ws;
    data.sampleData = wave.data();
    data.lengthFrames = 100;
    VOS_FXSYNTH_NOTEINFO note;
    note.key = 60;
    note.noteData = &data;
    Voice low;
    low.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    EXPECT_EQ(static_cast<int32_t>((int64_t(8000) << 20) / kRate), low.tg->GetCurrentStep());
    note.key = 12;  // four octaves below the root: exactly a sixteenth
    low.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    EXPECT_EQ(static_cast<int32_t>((int64_t(8000) << 20) / kRate) >> 4, low.tg->GetCurrentStep());
    EXPECT_EQ(1071595, VosFxPTg::KeyFrequency(60));
    EXPECT_EQ(0, VosFxPTg::KeyFrequency(-1));
}

TEST_F(WavetableVoice, VelocityZeroIsSilentAndFullVelocityIsUnity)
{
    Voice v;
    PreparedNote& soft = Note(kProgramLooped16, 69, 0);
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&soft.note));
    EXPECT_EQ(0, v.tg->GetNoteGain());
    v.Render(20);
    for (int32_t s : v.out)
        ASSERT_EQ(0, s);
    Voice loud;
    loud.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69, 127).note));
    EXPECT_EQ(0x1000000, loud.tg->GetNoteGain());
    Voice middle;
    middle.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69, 64).note));
    EXPECT_EQ(4240613, middle.tg->GetNoteGain());
}

TEST_F(WavetableVoice, SecondNoteOnCrossfadesTheFirstOverOneBlock)
{
    Voice reused;
    reused.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69).note));
    reused.Render(20);
    const size_t switchAt = reused.out.size();
    PreparedNote& second = Note(kProgramLooped16, 76);
    reused.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&second.note));
    EXPECT_TRUE(reused.tg->IsTailActive());
    reused.Render(3);
    EXPECT_FALSE(reused.tg->IsTailActive());

    // The same second note on a fresh voice: the difference is the tail alone.
    Voice fresh;
    fresh.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&second.note));
    fresh.Render(3);
    std::vector<int32_t> tail(3 * kBlock);
    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] = reused.out[switchAt + i] - fresh.out[i];
    const double before = Peak(reused.out, switchAt - kBlock, switchAt);
    // The old note fades linearly: full at the start of the block, gone at its end.
    EXPECT_GT(Peak(tail, 0, kBlock / 10), 0.8 * before);
    EXPECT_LT(Peak(tail, kBlock - kBlock / 10, kBlock), 0.15 * before);
    EXPECT_LT(Peak(tail, kBlock / 2, kBlock), 0.55 * before);
    for (size_t i = kBlock; i < tail.size(); ++i)
        ASSERT_EQ(0, tail[i]) << i;
    // No click: the tail continues the old note's waveform across the switch.
    const double lastStep = std::fabs((reused.out[switchAt] - reused.out[switchAt - 1]) / 16777216.0);
    double largestStep = 0;
    for (size_t i = switchAt - kBlock + 1; i < switchAt; ++i)
        largestStep = std::max(largestStep, std::fabs((reused.out[i] - reused.out[i - 1]) / 16777216.0));
    EXPECT_LT(lastStep, 1.5 * largestStep + 0.02);
}

TEST_F(WavetableVoice, OneShotEndsInTheBlockWhereItRunsOut)
{
    // A short one-shot: 1000 frames of the looped wave without its loop.
    PreparedNote& n = Note(kProgramLooped16, 69);
    DlsWaveSample noLoop = *n.data.waveSample;
    noLoop.loopCount = 0;
    n.data.waveSample = &noLoop;
    Voice v(Format(44000));
    v.tg->SetParameter(VosFxPTg::kParamAccumulate, 1);
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&n.note));
    std::vector<int32_t> block(kBlock, 0);
    EXPECT_EQ(1, v.tg->Process(block.data(), &v.controls));
    EXPECT_EQ(1, v.tg->Process(block.data(), &v.controls));
    // Frames 882..1000 are left of the wave; the rest of the block stays as it was.
    std::fill(block.begin(), block.end(), 12345);
    EXPECT_EQ(2, v.tg->Process(block.data(), &v.controls));
    EXPECT_NE(12345, block[100]);
    for (int32_t i = 1000 - 882; i < kBlock; ++i)
        ASSERT_EQ(12345, block[i]) << i;
    EXPECT_EQ(2, v.tg->Process(block.data(), &v.controls));  // inactive from now on
}

TEST_F(WavetableVoice, ForwardLoopWrapsAfterNoteOffUntilTheEnvelopeEnds)
{
    Voice v(Format(44000));
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69).note));
    v.Render(10);  // 4410 frames: well past the 1000-frame wave
    v.tg->SetParameter(kVosFxParamNoteOff, 0);
    int32_t r = 1, blocks = 0;
    while (r == 1 && blocks < 1000) {
        r = v.Render(1);
        ++blocks;
        EXPECT_LT(v.tg->GetInfo(VosFxPTg::kInfoReadPosition), 1000);
    }
    EXPECT_EQ(2, r);
    EXPECT_GT(blocks, 1);  // the release takes its time
}

TEST_F(WavetableVoice, ReleaseLoopWrapsOnlyWhileTheKeyIsHeld)
{
    // Type-1 loop over frames 200..500 of 1000.
    Voice v(Format(44000));
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramReleaseLoop, 69).note));
    int32_t highest = 0;
    for (int b = 0; b < 10; ++b) {
        v.Render(1);
        highest = std::max(highest, static_cast<int32_t>(v.tg->GetInfo(VosFxPTg::kInfoReadPosition)));
    }
    EXPECT_LT(highest, 500);
    v.tg->SetParameter(kVosFxParamNoteOff, 0);
    highest = 0;
    for (int b = 0; b < 3; ++b) {
        v.Render(1);
        highest = std::max(highest, static_cast<int32_t>(v.tg->GetInfo(VosFxPTg::kInfoReadPosition)));
    }
    EXPECT_GT(highest, 500);  // plays on past the loop toward the sample end
}

TEST_F(WavetableVoice, PortamentoBoundsAndGlide)
{
    struct Case
    {
        int32_t percent;
        bool moves;
        bool jumps;
    };
    for (const Case& c : {Case{0, true, true}, Case{100, false, false}, Case{50, true, false}}) {
        Voice v(Format(44000));
        v.tg->SetParameter(VosFxPTg::kParamPortamento, c.percent);
        // The coefficient comes into force with a rendered block.
        v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69).note));
        v.Render(1);
        v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 81, 127, 69).note));
        const int32_t start = v.tg->GetCurrentStep();
        EXPECT_EQ(0x200000, v.tg->GetTargetStep()) << c.percent;
        EXPECT_EQ(c.jumps ? 0x200000 : 0x100000, start) << c.percent;
        v.Render(2);
        if (c.moves)
            EXPECT_GT(v.tg->GetCurrentStep(), 0x100000) << c.percent;
        else
            EXPECT_EQ(0x100000, v.tg->GetCurrentStep()) << c.percent;
    }
}

TEST_F(WavetableVoice, ControlInputsActForOneBlockAndVibratoFadesIn)
{
    Voice v(Format(44000));
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69).note));
    const auto step = [&] {
        const DspLoopPlayState& st = v.tg->GetPlayState();
        return (st.stepInteger << 20) | (st.stepFraction >> 4);
    };
    v.Render(1);
    EXPECT_EQ(0x100000, step());
    v.tg->SetParameter(VosFxPTg::kParamFrequencyInput, 0x2000000);  // x (1 + 2.0 / 2)
    v.Render(1);
    EXPECT_EQ(0x200000, step());
    v.Render(1);
    EXPECT_EQ(0x100000, step());

    // The vibrato program delays its vibrato by 100 ms (4410 frames): a
    // semitone of vibrato offset grows in over that time.
    Voice vib;
    vib.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramVibrato, 69).note));
    vib.controls.vibratoOffset = 0x100000;
    const int32_t unity = vib.tg->GetCurrentStep();
    vib.Render(1);
    const DspLoopPlayState& st = vib.tg->GetPlayState();
    EXPECT_EQ(unity, (st.stepInteger << 20) | (st.stepFraction >> 4));  // no vibrato at the note's start
    // 1764 frames passed before the fifth block: that share of the fade-in.
    const int32_t delayMs = notes.back()->articulation.values[kDlsArtVibratoDelay];
    EXPECT_NEAR(100, delayMs, 5);
    vib.Render(4);
    const int32_t fifth = (st.stepInteger << 20) | (st.stepFraction >> 4);
    const double share = 1764.0 / (delayMs * kRate / 1000);
    // Within a semitone the ratio is linear between the table's entries.
    EXPECT_NEAR(static_cast<double>(fifth) / unity, 1.0 + share * (std::pow(2.0, 1.0 / 12.0) - 1.0), 2e-4);
    vib.Render(20);
    const int32_t full = (st.stepInteger << 20) | (st.stepFraction >> 4);
    EXPECT_NEAR(static_cast<double>(full) / unity, std::pow(2.0, 1.0 / 12.0), 2e-4);
}

TEST_F(WavetableVoice, EnvelopeModeZeroGivesAQuarterOfTheLevel)
{
    // A wave of constant 0.5 (16384 x 512).
    std::vector<int16_t> flat(1000, 16384);
    DlsWaveFormat wf{1, 1, static_cast<uint32_t>(kRate), static_cast<uint32_t>(kRate * 2), 2, 16};
    DlsWaveSample ws{60, 0, 0, 0, 1, 0, 0, 1000};
    DlsNoteData data;
    data.waveFormat = &wf;
    data.waveSample = &ws;
    data.sampleData = flat.data();
    data.lengthFrames = 1000;
    DlsNoteArticulationInfo art;
    for (int32_t& a : art.values)
        a = kDlsValueAbsent;
    VOS_FXSYNTH_NOTEINFO note;
    note.key = 60;
    note.velocity = 127;
    note.noteData = &data;
    note.articulation = &art;
    Voice v;
    v.tg->SetParameter(VosFxPTg::kParamEnvelopeMode, 0);
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    v.Render(2);
    EXPECT_EQ(0x200000, v.out[kBlock + 10]);  // 0.5 x 1.0 / 4
    // The level control input scales one block only.
    v.tg->SetParameter(VosFxPTg::kParamLevelInput, 0x800000);
    v.Render(2);
    EXPECT_NEAR(0x100000, v.out[3 * kBlock - 1], 0x2000);  // ramped down to half
    EXPECT_NEAR(0x200000, v.out[4 * kBlock - 1], 0x2000);  // and back
}

TEST_F(WavetableVoice, StereoGetsTheMonoResultInBothChannels)
{
    Voice v(Format(kRate, kBlock, 2));
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69).note));
    std::vector<int32_t> block(2 * kBlock);
    for (int b = 0; b < 3; ++b)
        v.tg->Process(block.data(), &v.controls);
    bool any = false;
    for (int32_t i = 0; i < kBlock; ++i) {
        ASSERT_EQ(block[2 * i], block[2 * i + 1]) << i;
        any = any || block[2 * i] != 0;
    }
    EXPECT_TRUE(any);
}

TEST_F(WavetableVoice, ResolvesItsOwnPatchWhenTheDefaultPatchIsOff)
{
    Voice v;
    v.tg->SetParameter(VosFxPTg::kParamDefaultPatch, 0);
    v.tg->SetParameter(VosFxPTg::kParamOverrideProgram, kProgramOther);
    // The channel's note plays program 0; the voice plays program 16 instead.
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69).note));
    EXPECT_EQ(0x80000, v.tg->GetCurrentStep());  // the 22050 Hz wave
    v.tg->SetParameter(VosFxPTg::kParamOverrideBank, 2);
    v.tg->SetParameter(VosFxPTg::kParamOverrideProgram, 5);
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 69).note));
    EXPECT_EQ(0x80000, v.tg->GetCurrentStep());  // bank 0/2 program 5: also 22050 Hz
}

TEST_F(WavetableVoice, ADroppedBankIsNeverReadAgain)
{
    Voice v;
    PreparedNote& n = Note(kProgramLooped16, 69);
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&n.note));
    v.Render(2);
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 72).note));
    EXPECT_TRUE(v.tg->IsTailActive());
    v.tg->SetParameter(VosFxPTg::kParamDropBank, reinterpret_cast<intptr_t>(bank.module));
    EXPECT_FALSE(v.tg->IsTailActive());
    v.out.clear();
    EXPECT_EQ(0, v.Render(1));
    for (int32_t s : v.out)
        ASSERT_EQ(0, s);
    // Another bank's drop leaves a note alone.
    Voice other;
    other.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&n.note));
    int dummy = 0;
    other.tg->SetParameter(VosFxPTg::kParamDropBank, reinterpret_cast<intptr_t>(&dummy));
    EXPECT_EQ(1, other.Render(1));
}

TEST_F(WavetableVoice, InfoNameLayoutAndControlInputs)
{
    Voice v;
    EXPECT_STREQ("Tone: Wavetable", v.tg->GetDisplayName());
    EXPECT_STREQ("quenvar/sylbrin/p/tg/wavetable/gui", reinterpret_cast<const char*>(v.tg->GetInfo(2)));
    const auto* table = reinterpret_cast<const VosFxControlInputTable*>(v.tg->GetInfo(5));
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(2, table->count);
    EXPECT_STREQ("Frequency", table->entries[0].name);
    EXPECT_EQ(1029, table->entries[0].controlId);
    EXPECT_STREQ("Portamento", table->entries[1].name);
    EXPECT_EQ(1, v.tg->GetInfo(7));
    EXPECT_EQ(1, v.tg->GetInfo(23));
    EXPECT_EQ(1, v.tg->GetInfo(VosFxPTg::kInfoReleased));
    EXPECT_EQ(0, v.tg->GetInfo(VosFxPTg::kInfoActive));
    std::vector<int32_t> block(kBlock, 7);
    EXPECT_EQ(0, v.tg->Process(block.data(), &v.controls));  // no sample: silence, 0
    EXPECT_EQ(0, block[0]);
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&Note(kProgramLooped16, 64).note));
    EXPECT_EQ(64, v.tg->GetInfo(VosFxPTg::kInfoKey));
    EXPECT_EQ(1, v.tg->GetInfo(VosFxPTg::kInfoKeyHeld));
    v.tg->ReleaseNote();
    EXPECT_EQ(1, v.tg->GetInfo(VosFxPTg::kInfoKeyNotHeld));
    v.Render(1);
    EXPECT_EQ(2, v.Render(1));  // a quick release ends after one block
}

// Wave-sample records a damaged or hostile bank could carry. The sample data
// is exactly its length, so a read past it shows under the address sanitizer.
TEST(WavetableVoiceMended, DamagedWavesStayInsideTheirDataAndNeverDivideByZero)
{
    struct Case
    {
        const char* name;
        uint16_t unity;
        int16_t fine;
        uint32_t loops, type, start, length;
        uint32_t rate;
        uint16_t bits;
        int32_t key;
    };
    const Case cases[] = {
        {"loop end past the data", 60, 0, 1, 0, 500, 5000, 22050, 16, 60},
        {"release loop past the data", 60, 0, 1, 1, 900, 5000, 22050, 16, 60},
        {"loop start past the data", 60, 0, 1, 0, 5000, 100, 22050, 16, 60},
        {"loop of length 0", 60, 0, 1, 0, 10, 0, 22050, 16, 60},
        {"loop wrapping 32 bits", 60, 0, 1, 0, 10, 0xFFFFFFF8u, 22050, 16, 60},
        {"unity note 300", 300, 0, 1, 0, 0, 1000, 22050, 16, 60},
        {"unity note 65535", 65535, 0, 0, 0, 0, 0, 22050, 8, 60},
        {"unity 0 at key 127", 0, 0, 1, 0, 0, 1000, 96000, 8, 127},
        {"fine tune -32768", 60, -32768, 1, 0, 0, 1000, 22050, 16, 60},
        {"fine tune 32767", 60, 32767, 1, 0, 0, 1000, 22050, 16, 60},
        {"wave rate 0", 60, 0, 1, 0, 0, 1000, 0, 16, 60},
        {"wave rate 4e9", 60, 0, 1, 0, 0, 3, 4000000000u, 16, 120},
        {"one-frame loop at full step", 0, 0, 1, 0, 999, 1, 4000000000u, 16, 127},
    };
    for (const Case& c : cases) {
        const int32_t frames = 1000;
        std::vector<uint8_t> bytes(static_cast<size_t>(frames * c.bits / 8));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 31);
        DlsWaveFormat wf{1, 1, c.rate, c.rate * 2, 2, c.bits};
        DlsWaveSample ws{c.unity, c.fine, 0, 0, c.loops, c.type, c.start, c.length};
        DlsNoteData data;
        data.waveFormat = &wf;
        data.waveSample = &ws;
        data.sampleData = bytes.data();
        data.lengthFrames = frames;
        DlsNoteArticulationInfo art;
        for (int32_t& a : art.values)
            a = kDlsValueAbsent;
        VOS_FXSYNTH_NOTEINFO note;
        note.key = c.key;
        note.glideFromKey = -1;
        note.velocity = 127;
        note.noteData = &data;
        note.articulation = &art;
        Voice v;
        v.tg->SetParameter(VosFxPTg::kParamStartOffset, 0x800000);
        v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
        v.Render(20);
        note.key = 30;
        v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
        v.tg->SetParameter(kVosFxParamNoteOff, 0);
        v.Render(20);
        EXPECT_GE(v.tg->GetCurrentStep(), 0) << c.name;
        // Full-scale noise, the new note and the old one's tail: at most twice full scale.
        EXPECT_LE(Peak(v.out, 0, v.out.size()), 2.01) << c.name;
        const DspLoopPlayState& st = v.tg->GetPlayState();
        EXPECT_LE(st.loopEnd, frames) << c.name;
        EXPECT_GE(st.loopLength, 1) << c.name;
        EXPECT_LE(st.loopLength, st.loopEnd) << c.name;
    }
}

TEST(WavetableVoiceMended, SampleWithoutDataOrOfAnotherDepthIsNoSample)
{
    std::vector<uint8_t> bytes(3000);
    DlsWaveFormat wf{1, 1, 22050, 66150, 3, 24};
    DlsWaveSample ws{60, 0, 0, 0, 0, 0, 0, 0};
    DlsNoteData data;
    data.waveFormat = &wf;
    data.waveSample = &ws;
    data.sampleData = bytes.data();
    data.lengthFrames = 1000;
    VOS_FXSYNTH_NOTEINFO note;
    note.key = 60;
    note.velocity = 100;
    note.noteData = &data;
    Voice v;
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));  // no articulation: defaults
    EXPECT_EQ(0, v.Render(1));
    data.sampleData = nullptr;
    wf.bitsPerSample = 16;
    v.tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    EXPECT_EQ(0, v.Render(1));
    v.tg->SetParameter(kVosFxParamNoteOn, 0);  // no record at all
    v.tg->SetParameter(VosFxPTg::kParamDirectSample, 0);
    EXPECT_EQ(0, v.Render(1));
}

TEST(WavetableVoiceMended, UnusableFormatsRenderNothing)
{
    for (const VosFxFormat& f : {Format(0), Format(kRate, 0), Format(kRate, 1 << 20), Format(kRate, kBlock, 3)}) {
        Voice v(f);
        std::vector<int32_t> block(16, 5);
        EXPECT_EQ(0, v.tg->Process(block.data(), &v.controls));
        EXPECT_EQ(5, block[0]);
    }
}

}  // namespace

}  // namespace vos_fx_p_tg_test
