// A synth file's custom bank played by the wavetable voice: each sample at
// its unity note and octaves up, measured within a cent, 16-bit and 8-bit,
// with a smooth wave (a wrong 8-bit sign convention folds it).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../SignalMeasure.h"
#include "../engine/SynthNoteFixture.h"
#include "../units/UnitTestSupport.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/modules/VosMomVrd.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "synth/tonegen/VosFxPTg.h"
#include "tests/synth/documents/SynthDocumentFixtures.h"

namespace custom_bank_pitch_test
{

namespace {

// At this rate a block of 441 samples lasts 10 ms.
constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 441;

std::vector<uint8_t> File()
{
    // 441 Hz sines at 22050 Hz (50 samples a cycle), looped over whole cycles.
    const auto a = MakeWav(5000, 1, 16, 22050,
                           [](int i, int) { return static_cast<int>(16000 * std::sin(2 * M_PI * i / 50.0)); });
    // 8-bit WAV samples are unsigned with 128 as silence, so this sine runs from 28 to 228, while
    // the 16-bit one swings around zero.
    const auto b = MakeWav(5000, 1, 8, 22050, [](int i, int) {
        return 128 + static_cast<int>(std::lround(100 * std::sin(2 * M_PI * i / 50.0)));
    });
    // The regions meet between keys 80 and 81, so the key alone picks the sample: a.wav up to 80,
    // b.wav from 81. The loop starts after 20 cycles and spans 4000 / 50 = 80 of them, so its seam
    // falls on the same phase.
    const std::string doc = "<syl><samplewavetable>\n<inst patch=\"2\">"
                            "<rgn pitch=\"69\" file=\"a.wav\" kmax=\"80\" loop=\"1\"><loop start=\"1000\" "
                            "length=\"4000\"/><art aesus=\"100\"/></rgn>"
                            "<rgn pitch=\"57\" file=\"b.wav\" kmin=\"81\" loop=\"1\"><loop start=\"1000\" "
                            "length=\"4000\"/><art aesus=\"100\"/></rgn>"
                            "</inst></samplewavetable></syl>";
    VosMomVrdMembers members;
    members.Add("synth.xml", reinterpret_cast<const uint8_t*>(doc.data()), static_cast<int32_t>(doc.size()));
    members.Add("a.wav", a.data(), static_cast<int32_t>(a.size()));
    members.Add("b.wav", b.data(), static_cast<int32_t>(b.size()));
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    KxString error;
    // A non-fatal check, because gtest's fatal ones cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(VosMomVrdWrite(stream, members, &error, 1, nullptr));
    int32_t size = 0;
    char* bytes = stream->CopyContents(&size);
    std::vector<uint8_t> out(bytes, bytes + size);
    KxFree(bytes);
    stream->Release();
    return out;
}

TEST(CustomBankPitch, SamplesPlayAtTheirPitch)
{
    SynthDocumentContext env;
    // Declared before the model, which keeps a pointer to it, so it is destroyed after the model.
    RecordingSink sink;
    KxSampleSynthModel model(&env.context);
    model.SetModule(&sink);
    const std::vector<uint8_t> file = File();
    ASSERT_EQ(0, model.LoadContainer(file.data(), static_cast<int32_t>(file.size()), nullptr));
    VosMomDls* bank = model.GetSampleModel().GetCustomModule(0);
    ASSERT_NE(nullptr, bank);
    HvSynthEngine engine(nullptr);
    engine.SetDlsBank(bank);
    engine.SetSampleRate(kRate);
    struct Case
    {
        int32_t key;
        double hz;
        // Both waves sound at 441 Hz on their unity note. Key 80 is 11 semitones above 69, about
        // 832.5 Hz; key 81 is 24 above 57, 441 * 4 = 1764 Hz; key 93 is 36 above 57, 3528 Hz.
        const char* what;
    } cases[] = {
        {69, 441.0, "16-bit at its unity note"},
        {80, 441.0 * std::pow(2.0, 11.0 / 12.0), "16-bit 11 semitones up"},
        {81, 441.0 * 2 * 2, "8-bit two octaves above its unity note"},
        {93, 441.0 * 8, "8-bit three octaves up"},
    };
    for (const Case& c : cases)
    {
        synth_fixture::PreparedNote note;
        synth_fixture::Prepare(engine, synth_fixture::Patch(2), c.key, 127, &note);
        ASSERT_EQ(0, note.result) << c.what;
        // Each case gets its own tone generator, so no playing position carries over from the note
        // before.
        auto tg = unit_test::Make<VosFxPTg>("quenvar/sylbrin/p/tg/class");
        ASSERT_TRUE(tg);
        VosFxFormat format{};
        format.size = sizeof format;
        format.sampleRate = kRate;
        format.channels = 1;
        format.framesPerBlock = kBlock;
        // With one channel, samples and frames per block are equal; the output is int32_t, hence
        // four bytes a sample.
        format.samplesPerBlock = kBlock;
        format.bytesPerBlock = kBlock * 4;
        tg->SetFormat(&format);
        VoiceBlockControls controls{};
        controls.expressionGain = 0x1000000;
        // The note is handed over as an address, so it has to outlive the generator; being
        // declared earlier in the loop body, it is destroyed later.
        tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note.note));
        std::vector<int32_t> out;
        std::vector<int32_t> block(kBlock);
        // 50 blocks of 441 samples make 22050, half a second of sound.
        for (int b = 0; b < 50; ++b)
        {
            tg->Process(block.data(), &controls);
            out.insert(out.end(), block.begin(), block.end());
        }
        // Measuring starts at sample 4410, 0.1 s in, so the onset does not disturb the result. One
        // cent at 441 Hz is only about 0.25 Hz.
        const double hz = signal_measure::Frequency(out, kRate, 4410, out.size());
        EXPECT_LT(std::fabs(signal_measure::Cents(hz, c.hz)), 1.0) << c.what << " measured " << hz;
        // A wrong sign convention folds each half of the wave over, leaving a
        // jump of nearly twice the peak at every crossing: the wave must stay smooth.
        double peak = 0, jump = 0;
        // Starts one past the measured window's first sample, because each step looks back at
        // out[i - 1].
        for (size_t i = 4411; i < out.size(); ++i)
        {
            peak = std::max(peak, std::fabs(static_cast<double>(out[i])));
            jump = std::max(jump, std::fabs(static_cast<double>(out[i]) - out[i - 1]));
        }
        EXPECT_GT(peak, 0.0) << c.what;
        // The limit leaves room for the highest tone: 3528 Hz has 12.5 samples a cycle, so a clean
        // sine steps by at most about 2 * sin(pi / 12.5), or 0.5 of its peak.
        EXPECT_LT(jump, 0.8 * peak) << c.what;
    }
    // Comes after the last case, since the engine prepares every note from the bank unloaded here.
    model.GetSampleModel().UnloadAllBanks();
}

} // namespace

}  // namespace custom_bank_pitch_test
