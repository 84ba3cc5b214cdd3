// The network editor's model: kinds it registers and how it sorts and names
// them, the edit operations with their renumbering, the import from a
// network object, and the bounds it keeps.
#include <algorithm>
#include <functional>
#include <cstring>
#include <map>

#include "base/KxStr.h"
#include "synth/network/VosFxNetworkLimits.h"
#include "tests/sound_dialogs/fxm/FxmTestSupport.h"

namespace fxm_editor_model_test
{

using namespace fxmtest;

namespace {

// Sorts the ids with the model's own comparison, so the tests check the order CompareKinds defines
// and not the order of registration.
std::vector<std::string> SortedKinds(const VosFxmEditorModel& model)
{
    std::vector<std::string> ids;
    for (int32_t k = 0; k < model.GetKindCount(); ++k)
        ids.push_back(model.GetKind(k)->classId);
    std::sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
        return model.CompareKinds(a.c_str(), b.c_str()) < 0;
    });
    return ids;
}

// The order follows display names within groups, not ids: "fastreverb" stands after "reverb"
// because it is shown as "Reverb (Fast)". Audio effects come first, then the audio junction, then
// the control kinds, whose names begin with "Ctrl-".
const std::vector<std::string> kEffectKinds = {
    "amplifier", "chorus", "compressor", "delay", "distortion", "equaliser", "filter", "overdrive",
    "reverb", "fastreverb", "j", "c/amplifier", "c/envelope", "c/lfo", "c/random", "j/c"};

} // namespace

TEST_F(FxmTest, EffectNetworkRegistersItsKindsInListOrder)
{
    VosFxmEditorModel model(true);
    model.RegisterKinds();
    EXPECT_EQ(kEffectKinds, SortedKinds(model));
}

TEST_F(FxmTest, SynthNetworkAddsTheToneGeneratorsFirst)
{
    VosFxmEditorModel model(false);
    model.RegisterKinds();
    std::vector<std::string> expected = {"tg/dsynth", "tg/osc", "tg/particle", "tg"};  // by display name
    // The effect kinds follow unchanged, so a synth network differs from an effect network only by
    // the four entries in front.
    expected.insert(expected.end(), kEffectKinds.begin(), kEffectKinds.end());
    EXPECT_EQ(expected, SortedKinds(model));
}

TEST_F(FxmTest, HiddenKindsAreNeverOffered)
{
    // Eleven offers leave one record. The tone generators are turned away because this is an
    // effect network, "MOM" and "Tg/Osc" show that letter case does not get an id through, and
    // "REVERB" adds no second record beside "reverb".
    VosFxmEditorModel model(true);
    for (const char* id : {"gemvane", "MOM", "observer", "c", "p", "timepitch", "tg/sine", "TG", "Tg/Osc", "reverb",
                           "REVERB"})
        model.OfferKind(id);
    ASSERT_EQ(1, model.GetKindCount());
    EXPECT_EQ("reverb", model.GetKind(0)->classId);
}

TEST_F(FxmTest, KindsOfALoadedNetworkAreRegisteredEvenWhenHidden)
{
    VosFxmEditorModel model(true);
    Load(model, "<fxm><unit t=\"tg/sine\"/><unit t=\"com/orla_group/reverb\"/><unit t=\"reverb\"/></fxm>");
    ASSERT_NE(nullptr, model.FindKind("tg/sine"));
    ASSERT_NE(nullptr, model.FindKind("com/orla_group/reverb"));
    // The two ids share a display name but stay separate kinds, so a kind has to be looked up by
    // its id and not by the name shown.
    EXPECT_NE(model.FindKind("reverb"), model.FindKind("com/orla_group/reverb"));
    EXPECT_EQ("Reverb", model.KindDisplayName("com/orla_group/reverb"));
    EXPECT_EQ("Reverb", model.KindDisplayName("reverb"));
    EXPECT_EQ("tg/sine", model.KindDisplayName("tg/sine"));  // no class makes it: its id is its name
    EXPECT_EQ(0, model.FindKind("tg/sine")->controlRate);
    // No object could be made for this id, so the record has no probe and counts as audio rate.
    EXPECT_EQ(nullptr, model.FindKind("tg/sine")->probe);
    // The usual 16 effect kinds are there as well, plus the two that only the loaded text brings
    // in, which makes 18. The plain "reverb" was already among the 16 and is not added twice.
    EXPECT_EQ(kEffectKinds.size() + 2, static_cast<size_t>(model.GetKindCount()));
}

TEST_F(FxmTest, KindRecords)
{
    VosFxmEditorModel model(false);
    model.RegisterKinds();
    struct Row
    {
        const char* id;
        const char* name;
        int32_t control, acceptsInputs;
        bool table;
    };
    // Among these rows only the junctions accept inputs. The table column says whether the kind
    // has at least one controllable parameter, which "c/random" and "compressor" lack. "J/C" finds
    // the record of "j/c", so the lookup ignores letter case.
    const Row rows[] = {
        {"j", "Junction", 0, 1, false},          {"J/C", "Ctrl-Junction", 1, 1, false},
        {"c/lfo", "Ctrl-LFO", 1, 0, true},       {"c/amplifier", "Ctrl-Amplifier", 1, 0, true},
        {"c/random", "Ctrl-Random", 1, 0, false}, {"fastreverb", "Reverb (Fast)", 0, 0, true},
        {"compressor", "Compressor", 0, 0, false},
        {"tg/osc", "Tone: Osc", 0, 0, true},     {"filter", "Filter", 0, 0, true},
    };
    for (const Row& r : rows)
    {
        const VosFxmEditorKind* kind = model.FindKind(r.id);
        ASSERT_NE(nullptr, kind) << r.id;
        EXPECT_EQ(r.name, kind->displayName) << r.id;
        EXPECT_EQ(r.control, kind->controlRate) << r.id;
        EXPECT_EQ(r.acceptsInputs, kind->acceptsInputs) << r.id;
        EXPECT_EQ(r.table, VosFxmEditorModel::ControlInputCount(kind) > 0) << r.id;
    }
    // An id without a record comes back as its own name, so callers need not check for an unknown
    // kind first.
    EXPECT_EQ("nothing", model.KindDisplayName("nothing"));
}

TEST_F(FxmTest, ShortUnitNames)
{
    VosFxmEditorModel model(false);
    model.RegisterKinds();
    struct Row
    {
        const char* kind;
        const char* name;
    };
    const Row rows[] = {
        {"c/lfo", "LFO"},   {"tg/osc", "Osc"},         {"reverb", "Reverb"},  {"j/c", "Junction"},
        {"j", "Junction"}, {"C/lfo", "Ctrl-LFO"},     // inserted at audio rate: keeps its "Ctrl-"
        {"nothing", "nothing"},
    };
    for (const Row& r : rows)
    {
        // Index -1 inserts in front of all units, so the unit just made is unit 0 on each pass,
        // however many earlier rows have left behind it. The short name drops the group prefix:
        // "Ctrl-LFO" becomes "LFO" and "Tone: Osc" becomes "Osc".
        ASSERT_EQ(kVosFxmEditDone, model.InsertUnit(-1, r.kind));
        EXPECT_EQ(r.name, model.ShortUnitName(*model.GetUnit(0))) << r.kind;
    }
    // Without a kind the unit is shown as "?", even though its kind text is still stored.
    model.GetUnit(0)->hasKind = false;
    EXPECT_EQ("?", model.ShortUnitName(*model.GetUnit(0)));
}

TEST_F(FxmTest, ControlRateOfInsertedUnits)
{
    // The rate depends on the spelling of the id. The control junction is recognised in either
    // case, but the "c/" prefix only in lower case, so "J/C" gives 1 and "C/lfo" gives 0. A bare
    // "c" has no slash and stays at audio rate.
    const std::pair<const char*, int32_t> rows[] = {
        {"c/lfo", 1}, {"J/C", 1}, {"j/c", 1}, {"C/lfo", 0}, {"reverb", 0}, {"j", 0}, {"c", 0}};
    for (auto [kind, control] : rows)
    {
        // Each row gets a fresh model on which RegisterKinds was not called, so inserting does not
        // depend on it.
        VosFxmEditorModel model;
        ASSERT_EQ(kVosFxmEditDone, model.InsertUnit(-1, kind));
        EXPECT_EQ(control, model.GetUnit(0)->controlRate) << kind;
        // Imported units carry node numbers from 1 up, so 0 marks a unit that was inserted by
        // hand.
        EXPECT_EQ(0, model.GetUnit(0)->importNode);
        EXPECT_FALSE(model.GetUnit(0)->hasParameters);
    }
}

namespace {

// One edit on a freshly loaded network. The whole network is compared afterwards, so an edit that
// reports nothing done must also have left every unit and connection alone.
struct EditCase
{
    // Free text for failure messages. It cannot serve as the test's name because gtest does not
    // allow spaces there, so the suite uses "case" and the index.
    const char* name;
    const char* start;
    // New connections get a default source and a factor of 1. An audio junction takes source 0; a
    // control junction takes the first control unit before it, so with reverb, c/random, c/lfo and
    // j/c the source is 2. A controller also takes the first non-zero parameter id of its unit, 1
    // for the filter and 1024 for the amplifier.
    std::function<int32_t(VosFxmEditorModel&)> edit;
    // Nothing is the answer to a bad index, an unsuitable kind or a missing control source.
    // Refused belongs to the size bounds, which have a test of their own.
    int32_t result;
    const char* expected;
};

class FxmEdit : public FxmTest, public ::testing::WithParamInterface<EditCase>
{
};

// In these texts c="1#1,1." means source unit 1, parameter id 1, scale 1, and i="2,.5" means
// source unit 2 with gain one half. Sources count units from 1; source 0 names no unit and keeps
// its value when units are renumbered.
const char* const kThree = "<fxm><unit t=\"c/lfo\"/><unit t=\"filter\" c=\"1#1,1.\"/><unit t=\"j\" i=\"0,1.;2,.5\"/></fxm>";
// Units 3 and 4 both draw on unit 2, and unit 4 also on the units either side of it, so deleting
// unit 2 shows dropped, shifted and untouched sources at once.
const char* const kFour = "<fxm><unit t=\"c/lfo\"/><unit t=\"c/random\"/><unit t=\"j/c\" i=\"1,1.;2,.5\"/>"
                          "<unit t=\"filter\" c=\"3#1,1.;2#1,.5;1#1,2.\"/></fxm>";

} // namespace

TEST_P(FxmEdit, Case)
{
    const EditCase& c = GetParam();
    VosFxmEditorModel model(true);
    Load(model, c.start);
    // Most edits take indexes from 0, with -1 for the place before the first, while
    // SetUnitParameters takes unit numbers from 1. Two cases chain several calls and return -1 if
    // an earlier one answers wrongly, which matches no expected result.
    EXPECT_EQ(c.result, c.edit(model)) << c.name;
    // The writer adds r="c" to control-rate units and ends with a newline, so the expected text
    // differs from the start text even where the edit did nothing.
    EXPECT_EQ(c.expected, Written(model)) << c.name;
}

// Insertion raises only the sources at or behind the new place: a reverb put first turns source 2
// into 3, while a delay put after unit 2 leaves it at 2. Deletion drops connections from the
// deleted unit and lowers the later ones. With unit 2 gone from the four-unit network, the
// junction's "1,1.;2,.5" becomes "1,1." and the filter's sources 3, 2, 1 become 2, 1: the old 3 is
// now 2, the old 2 is gone and 1 stays.
INSTANTIATE_TEST_SUITE_P(
    Edits, FxmEdit,
    ::testing::Values(
        EditCase{"insert before the first of three", kThree, [](auto& m) { return m.InsertUnit(-1, "reverb"); },
                 kVosFxmEditDone,
                 "<fxm><unit t=\"reverb\"/><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"2#1,1.\"/>"
                 "<unit t=\"j\" i=\"0,1.;3,.5\"/></fxm>\n"},
        EditCase{"insert after the second", kThree, [](auto& m) { return m.InsertUnit(1, "delay"); },
                 kVosFxmEditDone,
                 "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"1#1,1.\"/><unit t=\"delay\"/>"
                 "<unit t=\"j\" i=\"0,1.;2,.5\"/></fxm>\n"},
        EditCase{"insert beyond the last unit", kThree, [](auto& m) { return m.InsertUnit(3, "delay"); },
                 kVosFxmEditNothing,
                 "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"1#1,1.\"/><unit t=\"j\" i=\"0,1.;2,.5\"/>"
                 "</fxm>\n"},
        EditCase{"insert into an empty network", "<fxm></fxm>", [](auto& m) { return m.InsertUnit(-1, "reverb"); },
                 kVosFxmEditDone, "<fxm><unit t=\"reverb\"/></fxm>\n"},
        EditCase{"delete unit 2", kFour, [](auto& m) { return m.DeleteUnit(1); }, kVosFxmEditDone,
                 "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"j/c\" r=\"c\" i=\"1,1.\"/>"
                 "<unit t=\"filter\" c=\"2#1,1.;1#1,2.\"/></fxm>\n"},
        EditCase{"delete the first unit", kThree, [](auto& m) { return m.DeleteUnit(0); }, kVosFxmEditDone,
                 "<fxm><unit t=\"filter\"/><unit t=\"j\" i=\"0,1.;1,.5\"/></fxm>\n"},
        EditCase{"delete past the end", kThree, [](auto& m) { return m.DeleteUnit(3); }, kVosFxmEditNothing,
                 "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"1#1,1.\"/><unit t=\"j\" i=\"0,1.;2,.5\"/>"
                 "</fxm>\n"},
        EditCase{"input of an audio junction first in the network", "<fxm><unit t=\"j\"/></fxm>",
                 [](auto& m) { return m.AddInput(0, -1); }, kVosFxmEditDone,
                 "<fxm><unit t=\"j\" i=\"0,1.\"/></fxm>\n"},
        EditCase{"input inserted after the given input", "<fxm><unit t=\"j\" i=\"0,.5;0,.25\"/></fxm>",
                 [](auto& m) { return m.AddInput(0, 0); }, kVosFxmEditDone,
                 "<fxm><unit t=\"j\" i=\"0,.5;0,1.;0,.25\"/></fxm>\n"},
        EditCase{"control junction without a control unit before it",
                 "<fxm><unit t=\"reverb\"/><unit t=\"j/c\"/><unit t=\"c/lfo\"/></fxm>",
                 [](auto& m) { return m.AddInput(1, -1); }, kVosFxmEditNothing,
                 "<fxm><unit t=\"reverb\"/><unit t=\"j/c\" r=\"c\"/><unit t=\"c/lfo\" r=\"c\"/></fxm>\n"},
        EditCase{"control junction takes the first control unit before it",
                 "<fxm><unit t=\"reverb\"/><unit t=\"c/random\"/><unit t=\"c/lfo\"/><unit t=\"j/c\"/></fxm>",
                 [](auto& m) { return m.AddInput(3, -1); }, kVosFxmEditDone,
                 "<fxm><unit t=\"reverb\"/><unit t=\"c/random\" r=\"c\"/><unit t=\"c/lfo\" r=\"c\"/>"
                 "<unit t=\"j/c\" r=\"c\" i=\"2,1.\"/></fxm>\n"},
        EditCase{"no input on a unit that is not a junction", "<fxm><unit t=\"reverb\"/></fxm>",
                 [](auto& m) { return m.AddInput(0, -1); }, kVosFxmEditNothing, "<fxm><unit t=\"reverb\"/></fxm>\n"},
        EditCase{"filter with no control unit before it", "<fxm><unit t=\"filter\"/><unit t=\"c/lfo\"/></fxm>",
                 [](auto& m) { return m.AddController(0, -1); }, kVosFxmEditNothing,
                 "<fxm><unit t=\"filter\"/><unit t=\"c/lfo\" r=\"c\"/></fxm>\n"},
        EditCase{"controller takes the first non-zero id", "<fxm><unit t=\"c/lfo\"/><unit t=\"filter\"/></fxm>",
                 [](auto& m) { return m.AddController(1, -1); }, kVosFxmEditDone,
                 "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"1#1,1.\"/></fxm>\n"},
        EditCase{"controller after the given one",
                 "<fxm><unit t=\"c/lfo\"/><unit t=\"amplifier\" c=\"1#1025,.5;1#1028,.25\"/></fxm>",
                 [](auto& m) { return m.AddController(1, 0); }, kVosFxmEditDone,
                 "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"amplifier\" c=\"1#1025,.5;1#1024,1.;1#1028,.25\"/>"
                 "</fxm>\n"},
        EditCase{"no controller on a junction", "<fxm><unit t=\"c/lfo\"/><unit t=\"j/c\"/></fxm>",
                 [](auto& m) { return m.AddController(1, -1); }, kVosFxmEditNothing,
                 "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"j/c\" r=\"c\"/></fxm>\n"},
        EditCase{"no controller on a unit without controllable parameters",
                 "<fxm><unit t=\"c/lfo\"/><unit t=\"compressor\"/></fxm>",
                 [](auto& m) { return m.AddController(1, -1); }, kVosFxmEditNothing,
                 "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"compressor\"/></fxm>\n"},
        EditCase{"delete an input", "<fxm><unit t=\"j\" i=\"0,.5;0,.25\"/></fxm>",
                 [](auto& m) { return m.DeleteInput(0, 1); }, kVosFxmEditDone,
                 "<fxm><unit t=\"j\" i=\"0,.5\"/></fxm>\n"},
        EditCase{"delete an input that is not there", "<fxm><unit t=\"j\" i=\"0,.5\"/></fxm>",
                 [](auto& m) { return m.DeleteInput(0, 1) == kVosFxmEditNothing && m.DeleteInput(0, -1) ==
                                      kVosFxmEditNothing ? m.DeleteInput(1, 0) : -1; },
                 kVosFxmEditNothing, "<fxm><unit t=\"j\" i=\"0,.5\"/></fxm>\n"},
        EditCase{"delete a controller", "<fxm><unit t=\"c/lfo\"/><unit t=\"filter\" c=\"1#1,.5;1#1024,.25\"/></fxm>",
                 [](auto& m) { return m.DeleteController(1, 0); }, kVosFxmEditDone,
                 "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"1#1024,.25\"/></fxm>\n"},
        EditCase{"unit parameters replace the stored text", "<fxm><unit t=\"filter\" p=\"1024=2;\"/></fxm>",
                 [](auto& m) { return m.SetUnitParameters(1, "1025=900;", "1024=1;1025=900;"); }, kVosFxmEditDone,
                 "<fxm><unit t=\"filter\" p=\"1025=900;\"/></fxm>\n"},
        EditCase{"unit parameters for a number of no unit", "<fxm><unit t=\"filter\"/></fxm>",
                 [](auto& m) { return m.SetUnitParameters(2, "1025=900;", "") == kVosFxmEditNothing
                                          ? m.SetUnitParameters(0, "1025=900;", "") : -1; },
                 kVosFxmEditNothing, "<fxm><unit t=\"filter\"/></fxm>\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return "case" + std::to_string(info.index); });

namespace {

// Overrides the model's hook to keep each report as number|nonDefault|all, so a test can check how
// many reports came as well as what they held.
class Reporting : public VosFxmEditorModel
{
public:
    std::vector<std::string> reports;

protected:
    void OnUnitParameters(int32_t number, const char* nonDefault, const char* all) override
    {
        reports.push_back(std::to_string(number) + "|" + nonDefault + "|" + all);
    }
};

} // namespace

TEST_F(FxmTest, UnitParametersAreReportedWithBothTexts)
{
    Reporting model;
    Load(model, "<fxm><unit t=\"reverb\"/><unit t=\"filter\"/></fxm>");
    EXPECT_EQ(kVosFxmEditDone, model.SetUnitParameters(2, "1025=900;", "1024=1;1025=900;"));
    // The network has two units, so number 3 matches none; the comparison below shows that such a
    // call sends no report either.
    EXPECT_EQ(kVosFxmEditNothing, model.SetUnitParameters(3, "1025=900;", "1024=1;1025=900;"));
    // The unit stores only the non-default text, but the hook receives both, unchanged and with
    // the unit number counted from 1.
    EXPECT_EQ(std::vector<std::string>{"2|1025=900;|1024=1;1025=900;"}, model.reports);
}

TEST_F(FxmTest, ImportKeepsWholeConnectionRecords)
{
    VosFxmEditorModel model;
    Load(model, "<fxm><unit t=\"c/lfo\" p=\"1028=2;\"/><unit t=\"reverb\"/>"
                "<unit t=\"filter\" c=\"1#1,.5\"/><unit t=\"j\" i=\"0,1.;3,.25\"/></fxm>");
    ASSERT_EQ(4, model.GetUnitCount());
    const VosFxmEditorUnit& lfo = *model.GetUnit(0);
    EXPECT_EQ("c/lfo", lfo.kind);
    EXPECT_EQ(1, lfo.controlRate);
    // Node numbers start at 1 although GetUnit counts from 0, so the filter at index 2 has node 3
    // and the junction at index 3 has node 4.
    EXPECT_EQ(1, lfo.importNode);
    EXPECT_TRUE(lfo.hasParameters);
    EXPECT_EQ("1028=2;", lfo.parameters);
    EXPECT_FALSE(model.GetUnit(1)->hasParameters);
    const VosFxmControllerInfo& c = model.GetUnit(2)->controllers.at(0);
    // The size field holds the size of the record itself, so it has to be filled in on import as
    // well.
    EXPECT_EQ(static_cast<int32_t>(sizeof c), c.size);
    EXPECT_EQ(3, c.importNode);
    // The position within the unit's own list, counted from 0, whereas source is a unit number
    // counted from 1.
    EXPECT_EQ(0, c.index);
    EXPECT_EQ(1, c.source);
    EXPECT_EQ(1, c.parameterId);
    // Factors are fixed-point numbers with kOne for 1, so ".5" in the text is read as kOne / 2 and
    // ".25" below as kOne / 4.
    EXPECT_EQ(kOne / 2, c.scale);
    const VosFxmInputInfo& i = model.GetUnit(3)->inputs.at(1);
    EXPECT_EQ(static_cast<int32_t>(sizeof i), i.size);
    EXPECT_EQ(4, i.importNode);
    EXPECT_EQ(1, i.index);
    EXPECT_EQ(3, i.source);
    EXPECT_EQ(kOne / 4, i.gain);
    EXPECT_EQ(4, i.unitNumber);
}

TEST_F(FxmTest, UnreadableTextsGiveAnEmptyNetwork)
{
    std::string huge = "<fxm><unit t=\"reverb\"/>";
    // Padding with spaces makes the text one byte longer than the limit even before the end tag is
    // added. It is well formed otherwise, so its length alone makes it unreadable.
    huge.resize(kVosFxMaxNetworkTextBytes + 1, ' ');
    huge += "</fxm>";
    // Besides the empty and the oversized text, these have an input on a unit that is no junction,
    // a source number 5 where only one unit exists, and a tag that breaks off.
    const std::string texts[] = {"", "<fxm><unit t=\"reverb\" i=\"0,1.\"/></fxm>", "<fxm><unit t=\"j\" i=\"5,1.\"/>",
                                 "<fxm><unit t=\"reverb\"", huge};
    for (const std::string& text : texts)
    {
        const intptr_t made = CreateNetworkFromText(text.c_str(), static_cast<int32_t>(text.size()), nullptr);
        // The result is either an error code or an object pointer in the same integer, so it must
        // be tested before the cast.
        ASSERT_FALSE(VosFxIsError(made)) << text.substr(0, 60);
        VosFxP* network = reinterpret_cast<VosFxP*>(made);
        // An empty network still counts one record, so a count of 1 here means that no unit was
        // taken over, not even the readable ones before the fault in the text.
        EXPECT_EQ(1, network->GetInfo(kVosFxInfoRecordCount)) << text.substr(0, 60);
        // The caller owns the network it was given and has to release it on each pass.
        network->Release();
    }
    EXPECT_EQ("<fxm></fxm>\n", Loaded(nullptr));
}

TEST_F(FxmTest, InsertsAndConnectionsStopAtTheNetworkBounds)
{
    VosFxmEditorModel model;
    model.RegisterKinds();
    // Junctions fill the network because AddInput works on no other kind, and the second half of
    // the test needs inputs on every unit.
    for (int32_t k = 0; k < kVosFxMaxNetworkUnits; ++k)
        ASSERT_EQ(kVosFxmEditDone, model.InsertUnit(-1, "j"));
    EXPECT_EQ(kVosFxmEditRefused, model.InsertUnit(-1, "reverb"));
    EXPECT_EQ(kVosFxMaxNetworkUnits, model.GetUnitCount());
    // The remainder deals the inputs out to the units in turn, so the bound is reached as a total
    // over the network and not on a single unit.
    for (int32_t k = 0; k < kVosFxMaxNetworkConnections; ++k)
        ASSERT_EQ(kVosFxmEditDone, model.AddInput(k % kVosFxMaxNetworkUnits, -1));
    // Unit 0 accepted inputs until now; it is refused because the whole network is full, and the
    // count below stays at the bound.
    EXPECT_EQ(kVosFxmEditRefused, model.AddInput(0, -1));
    EXPECT_EQ(kVosFxMaxNetworkConnections, model.GetConnectionCount());
    // What the model holds at its bounds reads back whole.
    const std::string text = Written(model);
    VosFxmEditorModel again;
    Load(again, text.c_str());
    EXPECT_EQ(kVosFxMaxNetworkUnits, again.GetUnitCount());
    EXPECT_EQ(text, Written(again));
}

namespace {

// A network object whose answers claim far more than it has.
class Boasting : public VosFxP
{
public:
    intptr_t GetInfo(int32_t selector) override
    {
        // The claimed count needs more than 32 bits. Cut down to an int32_t it would become 0 and
        // the import would come out empty, so the bound has to be applied to the full value.
        return selector == kVosFxInfoRecordCount ? (intptr_t{1} << 40) : VosFxP::GetInfo(selector);
    }
    intptr_t Query(int32_t selector, void* record) override
    {
        // Counts failed queries too, so the test can limit the total work and not just the size of
        // the result.
        ++queries;
        if (selector == kVosFxMQueryDescription)
        {
            auto* d = static_cast<VosFxmUnitInfo*>(record);
            // Each description gets blocks of its own from KxMalloc, two bytes for "j" with its
            // terminator and one for an empty text, since string literals could not be passed to
            // KxFree.
            d->kind = static_cast<char*>(KxMalloc(2));
            std::memcpy(d->kind, "j", 2);
            d->parameters = static_cast<char*>(KxMalloc(1));
            d->parameters[0] = 0;
            // One count is far too large and the other negative, so both ends of the range are
            // tried on each unit.
            d->audioInputs = INT32_MAX;
            d->controlInputs = -5;
            return 0;
        }
        if (selector == kVosFxMQueryAudioInput)
        {
            // Each single input is valid, with source 0 and gain 1, so only the bound on
            // connections can end the reading.
            auto* q = static_cast<VosFxMAudioInputQuery*>(record);
            q->source = 0;
            q->gain = kOne;
            return 0;
        }
        return -999;
    }
    int64_t queries = 0;
};

// Stands in for "overdrive": a control-input table whose stride is smaller
// than an entry.
const VosFxControlInput kShortEntries[] = {{1024, 1025, "Drive", 1, 0, kOne, 0}, {1026, 1027, "X", 1, 0, kOne, 0}};
// Two entries at a stride of 4 bytes: an entry holds a pointer and several numbers, so a reader
// that followed the stride would take the second entry from the middle of the first.
const VosFxControlInputTable kShortStride = {2, 4, kShortEntries};
class ShortStride : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord*) { return new ShortStride(); }
    intptr_t GetInfo(int32_t selector) override
    {
        // The table is passed as an integer holding its address, so it must outlive the object; as
        // a namespace constant it does.
        return selector == kVosFxInfoControlInputs ? reinterpret_cast<intptr_t>(&kShortStride)
                                                   : VosFxP::GetInfo(selector);
    }
};

} // namespace

TEST_F(FxmTest, ImportTrustsAnswersOnlyWithinTheBounds)
{
    Boasting network;
    VosFxmEditorModel model;
    model.ReadNetwork(&network);
    EXPECT_EQ(kVosFxMaxNetworkUnits, model.GetUnitCount());
    EXPECT_EQ(kVosFxMaxNetworkConnections, model.GetConnectionCount());
    // At most one query for each unit and each connection kept. Asking for all the claimed inputs
    // and dropping the surplus afterwards would break this limit.
    EXPECT_LE(network.queries, kVosFxMaxNetworkUnits + kVosFxMaxNetworkConnections);
    // A count of -5 is treated as no controllers.
    EXPECT_TRUE(model.GetUnit(0)->controllers.empty());
}

TEST_F(FxmTest, ATableWithAShortStrideGivesNoControllableParameters)
{
    // The class registry is shared by all tests in the process, so the real constructor is kept
    // here to be registered again at the end.
    const VosFxConstructor saved = VosFxGetConstructor("overdrive");
    // Has to come before RegisterKinds, so that the model's record for "overdrive" is built from
    // the replaced class.
    ASSERT_EQ(0, VosFxRegisterClass("overdrive", &ShortStride::Construct));
    VosFxmEditorModel model;
    model.RegisterKinds();
    // The control unit goes in first and the overdrive after it, so a usable source exists.
    // AddController can then fail only for lack of a controllable parameter.
    ASSERT_EQ(kVosFxmEditDone, model.InsertUnit(-1, "c/lfo"));
    ASSERT_EQ(kVosFxmEditDone, model.InsertUnit(0, "overdrive"));
    EXPECT_EQ(0, VosFxmEditorModel::ControlInputCount(model.FindKind("overdrive")));
    EXPECT_EQ(kVosFxmEditNothing, model.AddController(1, -1));
    VosFxRegisterClass("overdrive", saved);
}

}  // namespace fxm_editor_model_test
