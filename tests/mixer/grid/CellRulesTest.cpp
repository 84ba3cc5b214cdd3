// The cells' composition values reaching live composers: composer nodes
// running the seed documents, put into grid cells as loading would.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "composer/core/ZnGlobals.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/graph/VosFxP.h"
#include "sound/modules/VosMomTypes.h"
#include "sound/nodes/FxPGemvane.h"
#include "tests/mixer/MixerTestSupport.h"

namespace
{
// The documents come from the source tree, so the test does not depend on its working directory.
// The path ends in a slash because ReadSeed appends the bare file name.
const std::string kSeed = std::string(GEMVANE_SOURCE_DIR) + "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/";
constexpr int32_t kScale = VosAppBrevlin::kScaleRule;
constexpr int32_t kHarmony = VosAppBrevlin::kHarmonyRule;

std::string ReadSeed(const char* name)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string,
    // not an error, so the failure has to show up in what the caller does with it.
    std::ifstream in(kSeed + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The replacement the composer has in force: "" when none.
std::string Live(FxPGemvane* node, int32_t kind)
{
    Gemvane_File* document = node->GetDocument();
    const bool scale = kind == kScale;
    // The switch is checked before the rule, so a text left behind by a replacement that was
    // turned off does not count as live.
    if (!(scale ? document->IsLiveScaleRuleOn() : document->IsLiveHarmonyRuleOn())) return "";
    Gemvane_File_Object* rules = document->GetObjectOfType(scale ? kZnObjectScaleRule : kZnObjectHarmonyRule);
    // GetInstanceIndex counts from 0 with -1 for no match, while GetInstance counts from 1, hence
    // the index + 1 below.
    const int32_t index = rules ? rules->GetInstanceIndex(kGemvaneLiveRuleName) : -1;
    Gemvane_File_ObjectInstance* rule = index >= 0 ? rules->GetInstance(index + 1) : nullptr;
    // The replacement text sits in parameter 7 of a scale rule and in parameter 5 of a harmony
    // rule. A switch that is on without such a value gives "(no rule)", which no test expects, so
    // that state fails instead of passing as "".
    Gemvane_File_ParameterInstance* value = rule ? rule->GetParameterInstanceById(scale ? 7 : 5) : nullptr;
    return value ? value->GetValueText() : "(no rule)";
}

// Reads one parameter of the document's first piece as text. Instances count from 1, and "(none)"
// stands for a missing object, piece or parameter, so a comparison fails with a readable message
// instead of crashing.
std::string PieceValue(FxPGemvane* node, int32_t id)
{
    Gemvane_File_Object* pieces = node->GetDocument()->GetObjectOfType(kZnObjectPiece);
    Gemvane_File_ObjectInstance* piece = pieces ? pieces->GetInstance(1) : nullptr;
    Gemvane_File_ParameterInstance* value = piece ? piece->GetParameterInstanceById(id) : nullptr;
    return value ? value->GetValueText() : "(none)";
}

// The note-ons (channel 10 left out) a composer node plays, and when.
struct Notes
{
    std::vector<int32_t> keys;
    std::vector<int32_t> times;  // ms since the start

    // The distinct pitch classes in ascending order, so two runs compare equal whatever the order
    // or octave of their notes. Keys 60, 67 and 72 give {0, 7}.
    std::vector<int32_t> Classes() const
    {
        std::vector<int32_t> out;
        for (int32_t k : keys)
            if (std::find(out.begin(), out.end(), k % 12) == out.end()) out.push_back(k % 12);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The average key, which shows a shift by octaves that Classes() cannot see. It is 0 when
    // nothing was played, so tests check the number of keys first.
    double Mean() const
    {
        double sum = 0;
        for (int32_t k : keys) sum += k;
        return keys.empty() ? 0 : sum / double(keys.size());
    }
};

class CellRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
        skin = app->GetMixerState().skin;
        ASSERT_NE(nullptr, skin);
    }
    // Runs while app and world still exist, as the fixture's members are destroyed only
    // afterwards.
    void TearDown() override
    {
        for (FxPGemvane* node : nodes) node->Release();
    }
    // Turns a track and a position within it into grid coordinates: the position moves along x,
    // the track along y, both from the skin's first track cell. Cell(5, 3) is three columns right
    // of that cell and five rows down.
    mm_cellinfo* Cell(int32_t track, int32_t i)
    {
        return app->GetCellInfo(skin->GetFirstTrackCellX() + i, skin->GetFirstTrackCellY() + track);
    }
    // Makes a cell the selected one. The setters without a cell argument, such as SetCellRoot, act
    // on it, and so does SetCellRule when given a null cell.
    void Select(int32_t track, int32_t i)
    {
        app->GetMixerState().selX = skin->GetFirstTrackCellX() + i;
        app->GetMixerState().selY = skin->GetFirstTrackCellY() + track;
    }
    // A composer node running a seed document, in that cell.
    FxPGemvane* Compose(int32_t track, int32_t i, const char* seed, const char* folder = "KX_Gemvane_Seed")
    {
        VosFxInitRecord record{};
        record.size = sizeof record;
        record.context = world.sound.get();
        auto* node = new FxPGemvane(world.context.get());
        if (!node->Init(&record)) return nullptr;
        // Registered before the document is loaded, so TearDown also releases a node whose
        // document fails to load.
        nodes.push_back(node);
        const std::string bytes = ReadSeed(seed);
        if (!node->LoadDocument(bytes.data(), static_cast<int32_t>(bytes.size()))) return nullptr;
        mm_cellinfo* cell = Cell(track, i);
        cell->vars.composer = node;
        // The folder changes only the path the cell remembers; the document itself is always read
        // from the seed folder. SetupCellComposer is not called here, so tests that need the
        // cell's values written into the document call it themselves.
        cell->vars.content.Assign((std::string("quenvar/brevlin/paks/") + folder + "/" + seed).c_str());
        return node;
    }

    // Starts the node and plays blocks of 1024 frames at 44.1 kHz for that
    // many ms, then calls between(); keeps playing to `ms` in all.
    template <class Between>
    Notes Play(FxPGemvane* node, int32_t ms, int32_t betweenAt, Between between)
    {
        Notes notes;
        // The last three numbers depend on each other: 1024 frames of 2 channels are 2048 samples,
        // and at 4 bytes each 8192 bytes. The block buffer below must hold those 2048 samples.
        VosFxFormat format = {static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, 1024, 2048, 8192};
        node->SetFormat(&format);
        node->SetParameter(FxPGemvane::kParamStart, 0);
        std::vector<int32_t> block(2048);
        VosFxBlockInfo info{};
        info.size = sizeof info;
        // Whole blocks only, multiplied in 64 bits before dividing. 12000 ms are 529200 frames and
        // so 516 blocks, which end slightly before the requested time.
        const int32_t blocks = int32_t(int64_t(ms) * 44100 / 1000 / 1024);
        const int32_t at = int32_t(int64_t(betweenAt) * 44100 / 1000 / 1024);
        for (int32_t b = 0; b < blocks; ++b)
        {
            // The callback runs on this thread between two blocks, so it never overlaps Process.
            // For 1000 ms it runs before block 43, which begins about 998 ms into the play.
            if (b == at) between();
            node->Process(block.data(), &info);
            for (const VosMomEvent* e = info.outputEvents; e; e = e->next)
            {
                const uint8_t* bytes = e->Bytes();
                // Status 0x90 is a note-on and channel index 9 is MIDI channel 10. A note-on with
                // velocity 0 means note-off in MIDI, so it is left out too.
                if (e->length == 3 && (bytes[0] & 0xF0) == 0x90 && (bytes[0] & 0x0F) != 9 && bytes[2] > 0)
                {
                    notes.keys.push_back(bytes[1]);
                    notes.times.push_back(e->time);
                }
            }
        }
        // Stops the node and runs one more block, whose events are not collected. Tests call Play
        // several times on the same node, each call starting it again.
        node->SetParameter(FxPGemvane::kParamStop, 0);
        node->Process(block.data(), &info);
        return notes;
    }
    Notes Play(FxPGemvane* node, int32_t ms)
    {
        // The -1 is truncated to block 0 by the integer divisions, so the empty callback runs once
        // before the first block and changes nothing.
        return Play(node, ms, -1, [] {});
    }

    // Declared before app, and therefore destroyed after it: the engine is built on the surface
    // and sound objects that belong to world.
    MixerWorld world;
    std::unique_ptr<KxAppBrevlin_Engine> app;
    BrevlinSkin* skin = nullptr;
    std::vector<FxPGemvane*> nodes;
};

TEST_F(CellRules, TheCellsOwnReplacementWinsOverTheMixs)
{
    FxPGemvane* a = Compose(0, 0, "ambient.gemvane");
    FxPGemvane* b = Compose(1, 2, "rhythmic.gemvane");
    ASSERT_TRUE(a && b);
    const char* mix = "1,0,1,0,1,1,0,1,0,1,0,1";
    const char* own = "1,1,0,1,1,0,1,1,0,1,1,0";
    app->SetMixRule(kScale, mix, 1);
    EXPECT_EQ(mix, Live(a, kScale));
    EXPECT_EQ(mix, Live(b, kScale));
    // SetCellRule returns the composer it reached, here the node of that cell.
    EXPECT_EQ(a, app->SetCellRule(kScale, own, 1, &Cell(0, 0)->vars));
    EXPECT_EQ(own, Live(a, kScale));
    EXPECT_EQ(mix, Live(b, kScale));
    // Only the flag decides. The cell's text is passed again unchanged, yet with flag 0 the mix's
    // rule takes over.
    app->SetCellRule(kScale, own, 0, &Cell(0, 0)->vars);
    EXPECT_EQ(mix, Live(a, kScale)) << "the cell's flag off brings the mix's back";

    app->SetCellRule(kScale, own, 1, &Cell(0, 0)->vars);
    app->SetMixRule(kScale, mix, 0);
    // The mix's rule goes off while the cell's stays on, so the two nodes now differ: one keeps
    // its own text and the other has no replacement at all.
    EXPECT_EQ(own, Live(a, kScale)) << "only the cell with its own flag keeps a replacement";
    EXPECT_EQ("", Live(b, kScale));
    EXPECT_EQ("", Live(a, kHarmony)) << "the other kind is untouched";

    // Turning the mix's rule off keeps its text, so GetMixRule still hands back the scale along
    // with flag 0.
    KxString text;
    int32_t flag = -1;
    app->GetMixRule(kScale, &text, &flag);
    EXPECT_STREQ(mix, text.GetText());
    EXPECT_EQ(0, flag);
}

// Flags 3 and 2 must act like 1, for the mix and for a cell alike. A comparison with exactly 1
// would lose these rules.
TEST_F(CellRules, AnyNonZeroFlagIsInForce)
{
    FxPGemvane* a = Compose(2, 1, "follows.gemvane");
    ASSERT_NE(nullptr, a);
    app->SetMixRule(kHarmony, "0,1,1", 3);  // a preset index from a mix
    EXPECT_EQ("0,1,1", Live(a, kHarmony));
    app->SetCellRule(kHarmony, "1,1,1", 2, &Cell(2, 1)->vars);
    EXPECT_EQ("1,1,1", Live(a, kHarmony));
}

TEST_F(CellRules, TheSameMixRuleTwiceAppliesOnce)
{
    FxPGemvane* a = Compose(0, 0, "ambient.gemvane");
    ASSERT_NE(nullptr, a);
    const char* mix = "1,0,1,0,1,1,0,1,0,1,0,1";
    app->SetMixRule(kScale, mix, 1);
    ASSERT_EQ(mix, Live(a, kScale));
    // Turn the composer's replacement off behind the mixer's back: a second,
    // equal call must not apply again.
    a->SetLiveScaleRule(false, "");
    app->SetMixRule(kScale, mix, 1);
    EXPECT_EQ("", Live(a, kScale));
    // An empty rule in between changes the remembered value, so the same text counts as new
    // afterwards and is applied again. The repeated empty call covers the equal case with the flag
    // off.
    app->SetMixRule(kScale, "", 0);
    app->SetMixRule(kScale, "", 0);
    app->SetMixRule(kScale, mix, 1);
    EXPECT_EQ(mix, Live(a, kScale));
    // Nothing is checked afterwards; an unknown kind just has to return without harm.
    app->SetMixRule(99, mix, 1);  // no such kind
}

TEST_F(CellRules, ADroneMakerIgnoresEveryScaleReplacement)
{
    // The same seed accepts scale rules in other tests, so the folder in the cell's content path
    // is what makes this one a drone maker.
    FxPGemvane* drone = Compose(3, 0, "ambient.gemvane", "KX_DedizIvori1");
    ASSERT_NE(nullptr, drone);
    ASSERT_EQ(drone, app->SetupCellComposer(&Cell(3, 0)->vars));
    app->SetMixRule(kScale, "1,1,1", 1);
    EXPECT_EQ("", Live(drone, kScale));
    // Neither the mix's nor the cell's own scale rule gets through, although the cell's own would
    // normally win.
    app->SetCellRule(kScale, "1,0,1", 1, &Cell(3, 0)->vars);
    EXPECT_EQ("", Live(drone, kScale));
    app->SetCellRule(kHarmony, "1,0,1", 1, &Cell(3, 0)->vars);
    EXPECT_EQ("1,0,1", Live(drone, kHarmony)) << "harmony replacements still apply";
}

TEST_F(CellRules, CellValuesWithoutAComposer)
{
    mm_cellinfo* loop = Cell(4, 1);
    loop->vars.content.Assign("quenvar/brevlin/paks/P/loop.ogg");
    Select(4, 1);
    app->SetCellHarmonizeWithOthers(false);
    app->SetCellOthersHarmonizeWithMe(false);
    // Without a composer both harmonize switches keep their default of true, unlike the root and
    // the pitch offset below, which are stored in any case.
    EXPECT_TRUE(loop->vars.rule.harmonizeWithOthers);
    EXPECT_TRUE(loop->vars.rule.othersHarmonizeWithMe);
    app->SetCellRoot(5);
    app->SetCellPitchOffset(-2);
    EXPECT_EQ(5, loop->vars.rule.root);
    EXPECT_EQ(-2, loop->vars.rule.pitchOffset);
    // A null cell means the selected one, the loop, and null comes back because it has no
    // composer.
    EXPECT_EQ(nullptr, app->SetCellRule(kScale, "1", 1, nullptr));
    EXPECT_EQ(0, loop->vars.rule.scaleRuleOn) << "nothing stored without a composer";
    EXPECT_EQ(nullptr, app->ApplyCellRules(&loop->vars));
    EXPECT_EQ(nullptr, app->SetupCellComposer(&loop->vars));

    // Composer content arrives later: its set-up takes the stored root.
    FxPGemvane* node = Compose(4, 1, "repeatbar.gemvane");
    ASSERT_NE(nullptr, node);
    app->SetupCellComposer(&loop->vars);
    EXPECT_EQ(5, node->GetDocument()->GetRootChoice());
    EXPECT_EQ(-2, node->GetDocument()->GetPitchOffset());
    // The same call that had no effect on the loop now changes both the cell and the document,
    // because the cell has a composer.
    app->SetCellHarmonizeWithOthers(false);
    EXPECT_FALSE(loop->vars.rule.harmonizeWithOthers);
    EXPECT_FALSE(node->GetDocument()->GetHarmonizeWithOthers());
    app->SetCellOthersHarmonizeWithMe(false);
    EXPECT_FALSE(node->GetDocument()->GetOthersHarmonizeWithMe());
}

TEST_F(CellRules, SetUpWritesTempoRootsAndLength)
{
    FxPGemvane* node = Compose(5, 3, "fixedpattern.gemvane");
    ASSERT_NE(nullptr, node);
    app->GetMixerState().tempo = KxTempo(97, 4, 4);
    app->GetMixerState().rootName->Assign("D");
    mm_cellinfo* cell = Cell(5, 3);
    // A length of 0 bars means a length in seconds, 32000 with no range, and the cell's own range
    // is then ignored, as the last row shows with 3. That row also follows the one in bars, so
    // set-up has to switch the units back.
    struct Case
    {
        int32_t bars, range;
        const char* units;
        const char* length;
        const char* lengthRange;
    } cases[] = {{0, 0, "Seconds", "32000", "0"}, {8, 4, "Bars", "8", "4"}, {0, 3, "Seconds", "32000", "0"}};
    for (const Case& c : cases)
    {
        cell->vars.lengthBars = c.bars;
        cell->vars.lengthRangeBars = c.range;
        ASSERT_EQ(node, app->SetupCellComposer(&cell->vars));
        EXPECT_EQ(c.units, PieceValue(node, 324)) << c.bars;
        EXPECT_EQ(c.length, PieceValue(node, 15)) << c.bars;
        EXPECT_EQ(c.lengthRange, PieceValue(node, 16)) << c.bars;
    }
    EXPECT_EQ("97", PieceValue(node, 10));
    EXPECT_EQ("0", PieceValue(node, 11));
    EXPECT_EQ("D", PieceValue(node, 19));
    TKxElementList<Gemvane_File_ObjectInstance>* voices = node->GetDocument()->GetInstanceList(kZnObjectVoice);
    ASSERT_NE(nullptr, voices);
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(*voices);
    int checked = 0;
    while (Gemvane_File_ObjectInstance* voice = it.Next())
    {
        Gemvane_File_ParameterInstance* root = voice->GetParameterInstanceById(303);
        ASSERT_NE(nullptr, root);
        const std::string text = root->GetValueText();
        // Set-up writes the mix's root into voices too, but a voice may hold "?" instead of a
        // fixed root.
        EXPECT_TRUE(text == "D" || text == "?") << text;
        ++checked;
    }
    // Without this an empty voice list would pass the loop unchecked.
    EXPECT_GT(checked, 0);
}

// What a listener hears of the rules: the composed notes follow the scale
// in force, the cell's root and its pitch offset. Scale weights are twelve
// numbers from the root up; "1" keeps the root alone.
TEST_F(CellRules, TheRulesInForceShapeTheNotesTheCellComposes)
{
    app->GetMixerState().tempo = KxTempo(120, 4, 4);
    FxPGemvane* node = Compose(1, 0, "ambient.gemvane");
    ASSERT_NE(nullptr, node);
    CellVariableData& cell = Cell(1, 0)->vars;
    // The null cells passed to SetCellRule below, SetCellRoot and SetCellPitchOffset all rely on
    // this selection.
    Select(1, 0);
    ASSERT_EQ(node, app->SetupCellComposer(&cell));
    const Notes free = Play(node, 40000);
    ASSERT_GT(free.keys.size(), 10u);
    // The seed must use several pitch classes when free; otherwise the single class expected under
    // a rule would prove nothing.
    ASSERT_GT(free.Classes().size(), 1u);

    app->SetMixRule(kScale, "1", 1);
    const Notes mix = Play(node, 80000);
    ASSERT_GT(mix.keys.size(), 10u);
    ASSERT_EQ(1u, mix.Classes().size());
    // The root is taken from what was played, not assumed, and the later expectations are counted
    // from it.
    const int32_t root = mix.Classes()[0];

    // The only weight is the eighth, seven semitones above the root. If the root's class is 9, the
    // notes must all fall in class (9 + 7) % 12 = 4.
    const char* fifth = "0 0 0 0 0 0 0 1 0 0 0 0";
    app->SetCellRule(kScale, fifth, 1, nullptr);
    EXPECT_EQ(std::vector<int32_t>{(root + 7) % 12}, Play(node, 40000).Classes()) << "the cell's own rule wins";
    app->SetCellRule(kScale, fifth, 0, nullptr);
    EXPECT_EQ(std::vector<int32_t>{root}, Play(node, 40000).Classes()) << "the mix's rule is back";

    app->SetCellRoot(3);
    EXPECT_EQ(std::vector<int32_t>{(root + 3) % 12}, Play(node, 40000).Classes());
    // Back to 0, so the next run differs from the mix run by the pitch offset alone.
    app->SetCellRoot(0);

    // Octaves of the root: an offset of 12 lifts them by about one (the
    // composer draws which octave).
    app->SetCellPitchOffset(12);
    const Notes higher = Play(node, 80000);
    ASSERT_GT(higher.keys.size(), 10u);
    EXPECT_EQ(std::vector<int32_t>{root}, higher.Classes());
    // The octaves are drawn at random, so the averages will not differ by exactly 12. Half an
    // octave leaves room for that and still shows the lift.
    EXPECT_GT(higher.Mean(), mix.Mean() + 6);

    app->SetMixRule(kScale, "", 0);
    EXPECT_GT(Play(node, 40000).Classes().size(), 1u) << "no replacement in force any more";
}

// The cell's length reaches a piece that already plays: it ends by it.
TEST_F(CellRules, ALengthSetWhileThePiecePlaysEndsItByTheNewLength)
{
    app->GetMixerState().tempo = KxTempo(120, 4, 4);
    FxPGemvane* node = Compose(2, 0, "rhythmic.gemvane");
    ASSERT_NE(nullptr, node);
    CellVariableData& cell = Cell(2, 0)->vars;
    ASSERT_EQ(node, app->SetupCellComposer(&cell));  // seconds: 32000
    const Notes running = Play(node, 12000);
    ASSERT_GT(running.keys.size(), 10u);
    // Shows that the piece keeps sounding late in the run, so the early end below can only come
    // from the new length.
    ASSERT_GT(running.times.back(), 9000) << "a piece of 32000 s plays on";

    // Two bars, set after a second of play: the piece ends at its second bar.
    int64_t twoBars = 0;
    const Notes cut = Play(node, 12000, 1000, [&] {
        cell.lengthBars = 2;
        app->SetComposerLength(&cell);
        // The length is read in milliseconds right after the change. At 120 bpm a 4/4 bar lasts
        // 2000 ms, so two bars are about 4000 ms, after the change at one second and well within
        // the 12 seconds played.
        twoBars = node->GetInfo(FxPGemvane::kInfoPieceLength);
        EXPECT_EQ(0, node->GetInfo(FxPGemvane::kInfoEnded));
    });
    ASSERT_GT(twoBars, 1000);
    EXPECT_LE(twoBars, 8000) << "two bars at 120 bpm";
    ASSERT_FALSE(cut.times.empty());
    EXPECT_LT(cut.times.back(), twoBars) << "nothing is composed after the end";

    // Four bars are twice as long.
    cell.lengthBars = 4;
    int64_t fourBars = 0;
    // The cell already holds 4 bars when play starts, but the piece takes them over only through
    // SetComposerLength in the callback.
    Play(node, 2000, 500, [&] {
        app->SetComposerLength(&cell);
        fourBars = node->GetInfo(FxPGemvane::kInfoPieceLength);
    });
    EXPECT_EQ(2 * twoBars, fourBars);
}

TEST_F(CellRules, SwitchesReachTheCompositionEngine)
{
    // The Zn getters take no node: they read settings shared by the whole process. The test
    // therefore ends with harmony on and strict off, so later tests do not inherit its changes.
    app->SetGlobalHarmony(false);
    EXPECT_FALSE(ZnGetGlobalHarmony());
    EXPECT_FALSE(app->GetGlobalHarmony());
    app->SetStrict(false);
    EXPECT_FALSE(ZnGetStrictScale());
    app->SetStrict(true);
    EXPECT_TRUE(ZnGetStrictScale());
    app->SetGlobalHarmony(true);
    EXPECT_TRUE(ZnGetGlobalHarmony());
    app->SetStrict(false);  // the engine's own default
}

// Rules change while the documents compose on another thread (as the audio
// thread does); the sanitizer build catches a document changed under it.
TEST_F(CellRules, RulesChangeWhileTheCellsCompose)
{
    FxPGemvane* a = Compose(0, 0, "ambient.gemvane");
    FxPGemvane* b = Compose(0, 1, "rhythmic.gemvane");
    ASSERT_TRUE(a && b);
    VosFxFormat format = {static_cast<int32_t>(sizeof(VosFxFormat)), 22050, 2, 512, 1024, 4096};
    for (FxPGemvane* node : {a, b})
    {
        node->SetFormat(&format);
        node->SetParameter(FxPGemvane::kParamStart, 0);
    }
    // Atomic because this thread sets it while the audio thread reads it before each pair of
    // blocks.
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<int32_t> block(1024);
        VosFxBlockInfo info{};
        info.size = sizeof info;
        while (!stop.load())
            for (FxPGemvane* node : {a, b}) node->Process(block.data(), &info);
    });
    const char* texts[] = {"1,0,1,0,1,1,0,1,0,1,0,1", "1,1,1,1,1,1,1,1,1,1,1,1", "1,0,0,1,0,0,1,0,0,1,0,0"};
    for (int i = 0; i < 300; ++i)
    {
        const char* text = texts[i % 3];
        // Odd rounds set the scale rule, which stays on as an odd number is never a multiple of 4.
        // Even rounds set the harmony rule, which goes off every fourth round.
        app->SetMixRule(i % 2 ? kScale : kHarmony, text, i % 4 != 0);
        // The text is one step ahead of the mix's, so the cell's rule differs from it in every
        // round, and it is on in every third round only.
        app->SetCellRule(kScale, texts[(i + 1) % 3], i % 3 == 0, &Cell(0, 0)->vars);
        app->SetCellRule(kHarmony, texts[(i + 2) % 3], i % 5 == 0, &Cell(0, 1)->vars);
        if (i % 50 == 0)
        {
            // Rounds 0, 100 and 200 set the length to 0 and the ones at 50, 150 and 250 set 4
            // bars, so set-up switches between seconds and bars while the piece composes.
            Cell(0, 1)->vars.lengthBars = i % 100 ? 4 : 0;
            app->SetupCellComposer(&Cell(0, 1)->vars);
        }
    }
    stop = true;
    // The thread must be gone before the nodes are stopped below, as that code calls Process from
    // this thread.
    audio.join();
    for (FxPGemvane* node : {a, b})
    {
        std::vector<int32_t> block(1024);
        VosFxBlockInfo info{};
        info.size = sizeof info;
        node->SetParameter(FxPGemvane::kParamStop, 0);
        node->Process(block.data(), &info);
    }
}
}  // namespace
