// Ids whose value is an address or a handle (note records, samples, banks,
// edit records) are only for code: a parameter text, a marker or a control
// link never gets a number taken for an address, for any kind of the unit
// factory. A wild number here is an unmapped, misaligned address, so a unit
// that took it would fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "../network/NetworkTestSupport.h"
#include "../tonegen/ToneTestSupport.h"
#include "synth/fx/VosFxFactory.h"

namespace address_parameters_test {

using network_test::MakeFromText;
using network_test::Ptr;

namespace {

constexpr const char* kWild = "4097";

// Ids a text can name: past every unit's own ids, and the far ends.
std::vector<int32_t> TextIds()
{
    std::vector<int32_t> ids{INT32_MIN, -1024, INT32_MAX};
    for (int32_t id = -16; id < 4096; ++id)
        ids.push_back(id);
    return ids;
}

// Networks and sets are made around a tone generator, whose ids they pass on.
std::string SetUpText(const char* className)
{
    const std::string name = className;
    if (name == "VosFxM")
        return "<fxm><unit t=\"tg/dsynth\"/><unit t=\"filter\"/></fxm>";
    if (name == "VosFxMS")
        return "<fxms l=\"0\" p=\"2\"><fxm><unit t=\"tg/osc\"/></fxm></fxms>";
    return std::string();
}

Ptr<VosFxP> MakeKind(const VosFxClassInfo& row)
{
    const intptr_t made = MakeFromText(row.identifiers[0], SetUpText(row.className));
    if (VosFxIsError(made) || made == 0)
        return Ptr<VosFxP>();
    return Ptr<VosFxP>(reinterpret_cast<VosFxP*>(made));
}

} // namespace

TEST(AddressParameters, NoKindTakesANumberFromTextForAnAddress)
{
    int32_t count = 0;
    const VosFxClassInfo* table = VosFxGetClassTable(&count);
    ASSERT_NE(nullptr, table);
    int32_t kinds = 0;
    for (int32_t row = 0; row < count; ++row)
    {
        if (!VosFxGetConstructor(table[row].identifiers[0]))
            continue;
        Ptr<VosFxP> unit = MakeKind(table[row]);
        ASSERT_TRUE(unit) << table[row].className;
        ++kinds;
        const VosFxFormat format = network_test::Format(8000, 2, 16);
        unit->SetFormat(&format);
        for (int32_t id : TextIds())
        {
            const bool address = unit->TakesAddress(id);
            const int32_t result = unit->SetParameterText(id, kWild);
            if (address)
                EXPECT_EQ(-999, result) << table[row].className << " id " << id;
            const std::string text = std::to_string(id) + "=" + kWild + ";";
            EXPECT_EQ(0, unit->SetParametersText(text.c_str()));
        }
        // Code still passes a real record, and the unit still runs.
        VOS_FXSYNTH_NOTEINFO note = tone_test::Note(60, 100);
        unit->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
        tone_test::Render(*unit, 4);
        unit->SetParameter(kVosFxParamNoteOff, reinterpret_cast<intptr_t>(&note));
    }
    EXPECT_GE(kinds, 20);
}

// The ids whose values are addresses or handles, kind by kind.
TEST(AddressParameters, EveryAddressIdIsKnown)
{
    struct Case
    {
        const char* classId;
        std::vector<int32_t> address;
    };
    const std::vector<int32_t> shared{131, 132, 133, 512, 513, 517, 518};
    std::vector<int32_t> toneGenerator = shared;
    toneGenerator.insert(toneGenerator.end(), {22, 1060});
    const Case cases[] = {
        {"filter", shared},       {"c/envelope", shared},   {"tg", toneGenerator},
        {"tg/osc", toneGenerator}, {"c/lfo", toneGenerator}, {"tg/dsynth", toneGenerator},
        {"tg/particle", toneGenerator},
    };
    for (const Case& c : cases)
    {
        const intptr_t made = MakeFromText(c.classId, "");
        ASSERT_FALSE(VosFxIsError(made) || made == 0) << c.classId;
        Ptr<VosFxP> unit(reinterpret_cast<VosFxP*>(made));
        for (int32_t id = -16; id < 4096; ++id)
        {
            const bool expected = std::find(c.address.begin(), c.address.end(), id) != c.address.end();
            EXPECT_EQ(expected, unit->TakesAddress(id)) << c.classId << " id " << id;
        }
    }
}

// A network passes other ids on to its units, so their address ids are its own.
TEST(AddressParameters, NetworksAndSetsRefuseTheirUnitsAddressIds)
{
    Ptr<VosFxM> network = network_test::MakeNetwork(SetUpText("VosFxM"));
    ASSERT_TRUE(network);
    Ptr<VosFxMS> set = network_test::MakeSet(SetUpText("VosFxMS"));
    ASSERT_TRUE(set);
    for (VosFxP* unit : {static_cast<VosFxP*>(network.get()), static_cast<VosFxP*>(set.get())})
        for (int32_t id : {22, 131, 512, 1060})
        {
            EXPECT_TRUE(unit->TakesAddress(id)) << id;
            EXPECT_EQ(-999, unit->SetParameterText(id, kWild)) << id;
        }
}

class AddressParametersInNetworks : public network_test::ProbeUnits
{
};

TEST_F(AddressParametersInNetworks, ControlLinksAndEditsFeedNoAddressId)
{
    Ptr<VosFxM> network = network_test::MakeNetwork(
        "<fxm><unit t=\"c/random\" p=\"1024=.5\"/><unit t=\"distortion\" c=\"1#512,1.;1#2000,1.\"/></fxm>");
    ASSERT_TRUE(network);
    const VosFxFormat format = network_test::Format(8000, 1, 4);
    network->SetFormat(&format);
    std::vector<int32_t> block(4, 0);
    network->Process(block.data(), nullptr);
    auto* target = network_test::UnitOf<network_test::Recorder>(network.get(), 2);
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(network_test::Fix(0.5), target->seen[2000]);
    EXPECT_EQ(0u, target->calls.count(512));

    // The edit a parameter marker makes: numbers only.
    VosFxMUnitParameterEdit edit{sizeof edit, 2, 512, 0, 4097};
    EXPECT_EQ(-999, network->SetParameter(kVosFxParamUnitParameter, reinterpret_cast<intptr_t>(&edit)));
    EXPECT_EQ(0u, target->calls.count(512));
    edit.parameterId = 1024;
    EXPECT_EQ(0, network->SetParameter(kVosFxParamUnitParameter, reinterpret_cast<intptr_t>(&edit)));
    EXPECT_EQ(4097, target->gain_);
}

} // namespace address_parameters_test
