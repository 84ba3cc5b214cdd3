// A synth file opened on the real soft-synth module: the container handler's
// model loads it, the document's voice network and effects reach the engine,
// its custom sample bank is assigned (and held) by the module and plays at the
// sample's pitch, its composer member plays through the module, and closing
// the file gives every bank back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxRandom.h"
#include "base/KxStream.h"
#include "composer/core/ZnRandom.h"
#include "composer/script/GemvaneTriggerEngine.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/modules/VosMomVrd.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "tests/synth/documents/SynthDocumentFixtures.h"
#include "tests/synth/engine/SoftSynthFixture.h"

namespace synth_file_on_soft_synth_test
{

namespace {

const char kDocumentPath[] = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";
constexpr double kSampleHz = 441.0;  // 50 samples a cycle at 22050 Hz

std::string SynthText()
{
    return "<?xml version=\"1.0\"?>\n<syl>\n<midi file=\"song.gemvane\"/>\n"
           "<fxms l=\"3\" p=\"2\"><fxm><unit t=\"amplifier\"/></fxm></fxms>"
           "<effects a=\"1\"><fxline line=\"2\"><fxm><unit t=\"amplifier\"/></fxm></fxline></effects>"
           "<samplewavetable>\n  <inst patch=\"5\">\n    <rgn pitch=\"69\" file=\"sine.wav\"></rgn>\n  </inst>\n"
           "</samplewavetable></syl>";
}

std::string SineWav()
{
    const std::vector<uint8_t> w = MakeWav(22050, 1, 16, 22050, [](int i, int) {
        return static_cast<int32_t>(std::lround(12000 * std::sin(2 * M_PI * kSampleHz * i / 22050.0)));
    });
    return std::string(w.begin(), w.end());
}

std::string SynthFile(KxContext* app, const std::string& composer)
{
    const std::string text = SynthText() + std::string(1, '\0');
    const std::string wav = SineWav();
    VosMomVrdMembers list;
    list.Add("synth.xml", reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    list.Add("song.gemvane", reinterpret_cast<const uint8_t*>(composer.data()), static_cast<int32_t>(composer.size()));
    list.Add("sine.wav", reinterpret_cast<const uint8_t*>(wav.data()), static_cast<int32_t>(wav.size()));
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    KxString error;
    std::string out;
    if (VosMomVrdWrite(stream, list, &error, 0, app))
    {
        int32_t size = 0;
        char* bytes = stream->CopyContents(&size);
        out.assign(bytes ? bytes : "", bytes ? static_cast<size_t>(size) : 0);
        KxFree(bytes);
    }
    stream->Release();
    return out;
}

// Counts the note-ons among the block lists it is shown.
class NoteOnCounter : public IMomMidiEventObserver
{
public:
    void OnMidiEvents(const VosMomEvent* events) override
    {
        for (const VosMomEvent* e = events; e; e = e->next)
            if (e->length <= 4 && (e->data & 0xF0) == 0x90 && ((e->data >> 16) & 0x7F) != 0)
                ++noteOns;
    }
    int32_t noteOns = 0;
};

uint32_t g_seedCount = 0;
uint32_t CountedSelfSeed(const void*)
{
    return 777u + 2654435761u * ++g_seedCount;
}

// The composition starts from fixed seeds: unseeded, generators seed from
// their own addresses, and a heap layout that moves made the music differ
// (now and then silent for the test's eight seconds).
struct SeededComposition
{
    SeededComposition()
    {
        g_seedCount = 0;
        KxRandomSetSelfSeedHook(CountedSelfSeed);
        ZnEngineRandom().SetSeed(777u);
        ZnValueChoiceSeed(777u);
    }
    ~SeededComposition() { KxRandomSetSelfSeedHook(nullptr); }
};

// Frequency from rising zero crossings of the left channel between two frames.
double FrequencyHz(const std::vector<int32_t>& v, size_t fromFrame, size_t toFrame)
{
    int first = -1, last = -1, count = 0;
    for (size_t f = fromFrame + 1; f < toFrame && 2 * f < v.size(); ++f)
        if (v[2 * (f - 1)] < 0 && v[2 * f] >= 0)
        {
            if (first < 0)
                first = static_cast<int>(f);
            last = static_cast<int>(f);
            ++count;
        }
    return count > 1 ? (count - 1) * 44100.0 / (last - first) : 0;
}

TEST(SynthFileOnSoftSynth, DocumentNetworksBankAndComposerReachTheModule)
{
    GemvaneInstallTriggerEngines();
    const SeededComposition seeded;
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = world.MakeSynth(0);
    ASSERT_NE(synth, nullptr);
    HvSynthEngine* engine = synth->GetEngine();
    int32_t size = 0;
    unsigned char* data = world.app->GetFileSystem()->ReadFile(kDocumentPath, &size, false);
    ASSERT_NE(data, nullptr);
    const std::string composer(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    KxFree(data);
    const std::string file = SynthFile(world.app, composer);
    ASSERT_FALSE(file.empty());

    auto* handler = static_cast<VosMomMidifileMetaVrd*>(VosMomMidifileMetaVrd::Create(world.app));
    ASSERT_NE(handler, nullptr);
    VosMomMetaAnalyse record;
    record.soundContext = world.sound;
    ASSERT_TRUE(handler->Open(reinterpret_cast<const uint8_t*>(file.data()), static_cast<int32_t>(file.size()), synth,
                              &record));
    ASSERT_NE(nullptr, handler->GetSynthModel());
    ASSERT_NE(nullptr, record.outputObject) << "the composer member's handler";

    // The document's texts went to the engine through the module's keys.
    EXPECT_NE(nullptr, engine->GetLineVoiceNetwork(3));
    EXPECT_NE(nullptr, engine->GetLineUnit(2, kHvLineUnitInsert));
    // Its sample bank is assigned in the module, which holds a reference on it.
    ASSERT_GE(synth->GetAssignmentCount(), 1);
    VosPatchSearchRecord search{5, 0, 0, 0, nullptr};
    ASSERT_NE(nullptr, synth->FindInstrument(&search));
    ASSERT_NE(nullptr, search.bank);
    const int32_t references = search.bank->GetState();
    EXPECT_GE(references, 2) << "the model's and the module's";

    // The custom instrument plays the sample at its pitch.
    synth->Start();
    synth->SendMessage(0xC0 | (5 << 8), 0);
    synth->SendMessage(0x90 | (69 << 8) | (110 << 16), 0);
    const std::vector<int32_t> note = RenderBlocks(synth, 20);
    EXPECT_GT(Peak(note), 0.01);
    EXPECT_NEAR(kSampleHz, FrequencyHz(note, 4410, 13230), 2.0);
    synth->Stop();

    // The composer member plays through the module once attached (key 12);
    // its events reach the block observer (key 19) as the MIDI file player's Pump reads them.
    NoteOnCounter counter;
    VosMomObserverRecord observer{nullptr, &counter};
    synth->SetValue(19, reinterpret_cast<intptr_t>(&observer));
    auto* renderer = static_cast<VosMomMidifileMeta*>(record.outputObject);
    synth->SetValue(12, reinterpret_cast<intptr_t>(renderer));
    synth->Start();
    renderer->SetValue(VOSMOM_KEY_START, 1);
    const std::vector<int32_t> music = RenderBlocks(synth, 43 * 8);
    EXPECT_GT(Peak(music), 0.005) << "eight seconds of the document sound";
    EXPECT_GT(counter.noteOns, 0);
    synth->SetValue(19, 0);
    renderer->SetValue(VOSMOM_KEY_STOP, 1);
    synth->SetValue(12, 0);
    synth->Stop();

    // Closing the file gives the banks back.
    handler->Release();
    EXPECT_EQ(0, synth->GetAssignmentCount());
    synth->Release();
}

}  // namespace

}  // namespace synth_file_on_soft_synth_test
