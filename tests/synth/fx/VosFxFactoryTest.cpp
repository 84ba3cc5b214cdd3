// The unit factory: every identifier of the class table, case folding, near
// misses, probes, failed set-ups and the sound system's entry point.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "sound/VosFxServices.h"
#include "synth/fx/VosFxFactory.h"

namespace {

// Checks the class table, the lookup by identifier, and the making of units through the factory.
// The plain tests compare the table with the list below and try wrong names. The fixture tests put
// a counting unit on one row, so they can see whether a created, probed or failed unit is left
// alive. The table of constructors is shared by the whole program, so the fixture saves the row's
// constructor before a test and restores it afterwards.
struct IdentifierCase
{
    const char* identifier;
    const char* className;
};

// Holds each identifier of the table once, 40 in all. An identifier added to a row must be added
// here too, or the count in the first test fails.
const IdentifierCase kIdentifiers[] = {
    {"vos/fx/m/class", "VosFxM"},
    {"quenvar/sylbrin/m/class", "VosFxM"},
    {"j", "VosFxMJ"},
    {"vos/fx/m/j/class", "VosFxMJ"},
    {"quenvar/sylbrin/m/j/class", "VosFxMJ"},
    {"j/c", "VosFxMJC"},
    {"vos/fx/m/j/c/class", "VosFxMJC"},
    {"quenvar/sylbrin/m/j/c/class", "VosFxMJC"},
    {"vos/fx/m/s/class", "VosFxMS"},
    {"quenvar/sylbrin/m/s/class", "VosFxMS"},
    {"com/orla_group/chorus", "VosFxPChorus"},
    {"chorus", "VosFxPChorus"},
    {"com/orla_group/filter", "VosFxPFilter"},
    {"filter", "VosFxPFilter"},
    {"com/orla_group/reverb", "VosFxPReverb"},
    {"reverb", "VosFxPReverb"},
    {"com/orla_group/fastreverb", "VosFxPFastReverb"},
    {"fastreverb", "VosFxPFastReverb"},
    {"c/amplifier", "VosFxPCAmplifier"},
    {"c/envelope", "VosFxPCEnvelope"},
    {"vos/fx/p/c/envelope/class", "VosFxPCEnvelope"},
    {"quenvar/sylbrin/p/c/envelope/class", "VosFxPCEnvelope"},
    {"c/lfo", "VosFxPCLfo"},
    {"c/random", "VosFxPCRandom"},
    {"amplifier", "VosFxPAmplifier"},
    {"compressor", "VosFxPCompressor"},
    {"delay", "VosFxPDelay"},
    {"distortion", "VosFxPDistortion"},
    {"equaliser", "VosFxPEqualiser"},
    {"mom", "VosFxPEqualiser"},
    {"vos/fx/p/observer/class", "VosFxPObserver"},
    {"quenvar/sylbrin/p/observer/class", "VosFxPObserver"},
    {"overdrive", "VosFxPOverdrive"},
    {"tg", "VosFxPTg"},
    {"vos/fx/p/tg/class", "VosFxPTg"},
    {"quenvar/sylbrin/p/tg/class", "VosFxPTg"},
    {"tg/dsynth", "VosFxPTgDsynth"},
    {"tg/osc", "VosFxPTgOsc"},
    {"tg/particle", "VosFxPTgParticle"},
    {"vos/fx/p/gemvane/class", "FxPGemvane"},
};

std::string Upper(const char* text)
{
    std::string s = text;
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Raises the letters at even positions only, so a name mixes both cases: "tg/osc" becomes
// "Tg/oSc".
std::string Alternating(const char* text)
{
    std::string s = text;
    for (size_t i = 0; i < s.size(); i += 2)
        if (s[i] >= 'a' && s[i] <= 'z')
            s[i] = static_cast<char>(s[i] - 'a' + 'A');
    return s;
}

TEST(VosFxFactory, EveryIdentifierFindsItsRowInAnyCase)
{
    int32_t rows = 0;
    const VosFxClassInfo* table = VosFxGetClassTable(&rows);
    EXPECT_EQ(24, rows);
    int identifiers = 0;
    for (int32_t r = 0; r < rows; ++r)
        for (const char* id : table[r].identifiers)
            identifiers += id != nullptr;
    // Empty identifier slots are null and not counted. The equal totals catch an identifier that
    // is in the table but not in the list; the lookups below catch the reverse.
    EXPECT_EQ(static_cast<int>(std::size(kIdentifiers)), identifiers);

    for (const IdentifierCase& c : kIdentifiers)
    {
        for (const std::string& spelling : {std::string(c.identifier), Upper(c.identifier), Alternating(c.identifier)})
        {
            const VosFxClassInfo* info = VosFxFindClass(spelling.c_str());
            ASSERT_NE(nullptr, info) << spelling;
            EXPECT_STREQ(c.className, info->className) << spelling;
        }
    }
}

TEST(VosFxFactory, NearMissesMatchNoRow)
{
    // The lookup folds case but must match the whole name: no trimming of spaces or tabs, no
    // prefixes, no missing "/class" and no other spelling such as "equalizer".
    const char* misses[] = {"reverb ", " reverb", "reverbs", "rever", "", "com/orla_group/reverb/",
                            "orla_group/reverb", "tg/", "tg/osc2", "j/", "c/", "vos/fx/p/tg", "equalizer",
                            "reverb\t", "chorus;"};
    for (const char* miss : misses)
    {
        EXPECT_EQ(nullptr, VosFxFindClass(miss)) << "'" << miss << "'";
        EXPECT_EQ(-999, CreateFxUnitByClass(miss, nullptr)) << "'" << miss << "'";
        // Registration fails for the same names, so it cannot add a row; it only fills in the
        // constructor of one that exists.
        EXPECT_EQ(-999, VosFxRegisterClass(miss, nullptr)) << "'" << miss << "'";
    }
    EXPECT_EQ(nullptr, VosFxFindClass(nullptr));
    EXPECT_EQ(-999, CreateFxUnitByClass(nullptr, nullptr));
}

TEST(VosFxFactory, RowsNameTheirUnitsAndLayouts)
{
    struct NameCase
    {
        const char* id;
        const char* displayName;
        const char* layout;
    };
    // "mom" is a second identifier of the equaliser's row and so gives that row's name and layout.
    // "j" has neither, which the table holds as null.
    const NameCase cases[] = {
        {"reverb", "Reverb (Quenvar)", "quenvar/sylbrin/p/reverb/gui2"},
        {"fastreverb", "Reverb (Fast)", "quenvar/sylbrin/p/fastreverb/gui2"},
        {"c/random", "Control: Random", nullptr},
        {"tg", "Tone: Wavetable", "quenvar/sylbrin/p/tg/wavetable/gui"},
        {"mom", "Equaliser", "quenvar/sylbrin/p/equaliser/gui2"},
        {"j", nullptr, nullptr},
    };
    for (const NameCase& c : cases)
    {
        const VosFxClassInfo* info = VosFxFindClass(c.id);
        ASSERT_NE(nullptr, info) << c.id;
        // EXPECT_STREQ takes two nulls as equal and a null against a text as different, so the
        // null cases need no branch of their own.
        EXPECT_STREQ(c.displayName, info->displayName) << c.id;
        EXPECT_STREQ(c.layout, info->layout) << c.id;
    }
}

// A unit that counts how many of it live and can be told to fail its Init.
class LiveUnit : public VosFxP
{
public:
    LiveUnit() { ++live; }
    ~LiveUnit() override { --live; }
    // The base set-up runs first even when the unit is told to fail, so the factory has to dispose
    // of a unit that is already partly set up.
    bool Init(const VosFxInitRecord* record) override { return VosFxP::Init(record) && !failInit; }
    intptr_t GetInfo(int32_t selector) override
    {
        if (selector == kVosFxInfoDisplayName)
            return reinterpret_cast<intptr_t>("Live");
        return VosFxP::GetInfo(selector);
    }
    // Only constructs; the record is left for the factory to hand to Init.
    static VosFxP* Construct(const VosFxInitRecord*) { return new LiveUnit; }
    // Stands for a failed allocation, which the factory must turn into an error code instead of
    // letting the exception out.
    static VosFxP* ConstructOutOfMemory(const VosFxInitRecord*) { throw std::bad_alloc(); }
    // Static because the factory takes a plain function pointer and makes the objects itself; a
    // test has no instance to set up beforehand.
    static int live;
    static bool failInit;
};
int LiveUnit::live = 0;
bool LiveUnit::failInit = false;

// Registers a test class on one row and puts back what was there.
class FactoryRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the registration, or TearDown would put LiveUnit back instead of the
        // row's own class.
        saved = VosFxGetConstructor(kId);
        ASSERT_EQ(0, VosFxRegisterClass(kId, LiveUnit::Construct));
        // Statics outlive a test, so both are set afresh in case an earlier test left failInit on.
        LiveUnit::live = 0;
        LiveUnit::failInit = false;
    }
    // Without this, any later test in the same process would get a LiveUnit for "tg/osc", and its
    // name "Live" would not match the row.
    void TearDown() override { VosFxRegisterClass(kId, saved); }

    static constexpr const char* kId = "tg/osc";
    VosFxConstructor saved = nullptr;
};

TEST_F(FactoryRow, CreatesAnInitialisedUnitThroughTheSoundEntryPoint)
{
    VosFxInitRecord record{};
    record.size = sizeof record;
    for (const char* spelling : {"tg/osc", "TG/OSC", "Tg/Osc"})
    {
        const intptr_t result = CreateFxUnitByClass(spelling, &record);
        ASSERT_FALSE(VosFxIsError(result)) << spelling;
        ASSERT_NE(0, result);
        VosFxP* unit = reinterpret_cast<VosFxP*>(result);
        // The unit comes back with Init already done; the caller makes no set-up call of its own.
        EXPECT_EQ(1, unit->GetState());
        // 0x1000000 is 1.0 in 8.24 fixed point: a new unit starts fully wet.
        EXPECT_EQ(0x1000000, unit->GetInfo(kVosFxInfoWet));
        EXPECT_STREQ("Live", unit->GetDisplayName());
        // The caller owns the unit it was given. This Release is the last one and destroys it,
        // which brings the live count back to 0 in each round.
        unit->Release();
    }
    EXPECT_EQ(0, LiveUnit::live);
    // Both entry points must give the same error for an unknown name.
    EXPECT_EQ(VosFxCreateUnit("no/such/unit", &record), VosCreateFxUnit("no/such/unit", &record));
}

TEST_F(FactoryRow, ProbeLeavesNoObject)
{
    VosFxInitRecord record{};
    record.size = sizeof record;
    record.probeOnly = 1;
    // For a probe 0 means the class exists, not that a null unit was made; an unknown name still
    // gives -999.
    EXPECT_EQ(0, CreateFxUnitByClass("tg/osc", &record));
    EXPECT_EQ(0, LiveUnit::live);
    EXPECT_EQ(-999, CreateFxUnitByClass("tg/oscillator", &record));
    // A record too short to hold the flag is no probe.
    record.size = 8;
    // probeOnly is still 1 here, but a size of 8 says the record ends before that field, so the
    // flag is ignored and a real unit is made, which the test has to release.
    const intptr_t result = CreateFxUnitByClass("tg/osc", &record);
    ASSERT_FALSE(VosFxIsError(result));
    reinterpret_cast<VosFxP*>(result)->Release();
    EXPECT_EQ(0, LiveUnit::live);
}

TEST_F(FactoryRow, FailedSetUpLeavesNothing)
{
    LiveUnit::failInit = true;
    // The unit was constructed before Init refused, so a live count of 0 shows that the factory
    // destroyed it.
    EXPECT_EQ(-999, CreateFxUnitByClass("tg/osc", nullptr));
    EXPECT_EQ(0, LiveUnit::live);
    ASSERT_EQ(0, VosFxRegisterClass(kId, LiveUnit::ConstructOutOfMemory));
    // Running out of memory has its own code, -998, apart from the -999 of an unknown name or a
    // failed Init.
    EXPECT_EQ(-998, CreateFxUnitByClass("tg/osc", nullptr));
    EXPECT_TRUE(VosFxIsError(-998));
}

// Every identifier answers: once its class is registered a probe finds it and
// a unit named as its row says is made; before that -999.
TEST(VosFxFactory, EveryIdentifierAnswers)
{
    VosFxInitRecord probe{};
    probe.size = sizeof probe;
    probe.probeOnly = 1;
    VosFxInitRecord plain{};
    plain.size = sizeof plain;
    for (const IdentifierCase& c : kIdentifiers)
    {
        // Which classes are registered depends on what the test program has set up, so an empty
        // row is checked for its error and not counted as a failure.
        if (!VosFxGetConstructor(c.identifier))
        {
            EXPECT_EQ(-999, CreateFxUnitByClass(c.identifier, &probe)) << c.identifier;
            EXPECT_EQ(-999, CreateFxUnitByClass(c.identifier, &plain)) << c.identifier;
            continue;
        }
        EXPECT_EQ(0, CreateFxUnitByClass(c.identifier, &probe)) << c.identifier;
        // Networks and sets need their text, the composer node its context.
        const VosFxClassInfo* info = VosFxFindClass(c.identifier);
        const std::string className = info->className;
        // These three have had their probe checked above; only the making of a unit is left out.
        if (className == "VosFxM" || className == "VosFxMS" || className == "FxPGemvane")
            continue;
        const intptr_t result = CreateFxUnitByClass(c.identifier, &plain);
        ASSERT_FALSE(VosFxIsError(result)) << c.identifier;
        VosFxP* unit = reinterpret_cast<VosFxP*>(result);
        // A row without a display name, such as "j", makes a unit that calls itself "Unknown".
        EXPECT_STREQ(info->displayName ? info->displayName : "Unknown", unit->GetDisplayName()) << c.identifier;
        EXPECT_STREQ(info->layout, reinterpret_cast<const char*>(unit->GetInfo(kVosFxInfoLayout))) << c.identifier;
        unit->Release();
    }
}

} // namespace
