// The FX slot editor's network scan and rebuild over a table of texts; a
// fixed lookup stands in for the unit factory ("reverb", "delay" and "c/lfo"
// have dialogs).
#include <gtest/gtest.h>

#include <string>

#include "mixer/app/BrevlinFxNetworkScan.h"
#include "mixer/app/BrevlinLimits.h"

namespace
{
// Checks how the first unit with a dialog is found in an effect network text and how the text is
// rebuilt with new parameters. BrevlinFindEditableFxUnit walks the units and asks the lookup about
// their types; the span it returns is then handed, with the same text, to BrevlinBuildNetworkText.
// The lookup counts its calls in a global, which the table test sets to 0 before each case.
int g_fxScanLookups = 0;
bool FxScanTestLookup(const char* type, void*, std::string& layout)
{
    // Counted before the type is judged, so refused types count too: "eq" then "delay" makes 2.
    ++g_fxScanLookups;
    const std::string t = type;
    if (t != "reverb" && t != "delay" && t != "c/lfo")
        return false;
    layout = "layout/" + t;
    return true;
}
}  // namespace

TEST(FxNetworkScan, FirstEditableUnitAndItsParameters)
{
    // unitIndex counts from 1 and includes the units passed over, so a "reverb" after one junction
    // is unit 2. Parameters whose closing quote is missing read as empty, and an unclosed type
    // ends the scan without a lookup.
    struct Case
    {
        const char* text;
        bool found;
        const char* type;
        int32_t unitIndex;
        const char* parameters;
        int lookups;  // junctions and empty types are never looked up
        const char* rebuilt;  // with parameters "P"
    };
    const Case cases[] = {
        {"<fxm><unit t=\"j\"/><unit t=\"reverb\" p=\"1024=1;\"/><unit t=\"c/lfo\"/></fxm>", true, "reverb", 2,
         "1024=1;", 1, "<fxm><unit t=\"j\"/><unit t=\"reverb\" p=\"P\"/><unit t=\"c/lfo\"/></fxm>"},
        {"<fxm><unit t=\"j\"/><unit t=\"j/c\"/></fxm>", false, "", 0, "", 0, nullptr},
        // Without p= the parameters go right after the type; a later unit's
        // p= is not this unit's.
        {"<fxm><unit t=\"reverb\"/><unit t=\"delay\" p=\"9=1;\"/></fxm>", true, "reverb", 1, "", 1,
         "<fxm><unit t=\"reverb\" p=\"P\"/><unit t=\"delay\" p=\"9=1;\"/></fxm>"},
        {"<fxm><unit t=\"\"/><unit t=\"eq\"/><unit t=\"delay\"/></fxm>", true, "delay", 3, "", 2,
         "<fxm><unit t=\"\"/><unit t=\"eq\"/><unit t=\"delay\" p=\"P\"/></fxm>"},
        {"<unit t=\"delay\" xp=\"1\" p=\"2\"/>", true, "delay", 1, "2", 1, "<unit t=\"delay\" xp=\"1\" p=\"P\"/>"},
        {"<unit t=\"reverb\" p=\"cut", true, "reverb", 1, "", 1, "<unit t=\"reverb\" p=\"P\" p=\"cut"},
        {"<unit t=\"reverb", false, "", 0, "", 0, nullptr},
        {"", false, "", 0, "", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        g_fxScanLookups = 0;
        const int32_t length = static_cast<int32_t>(std::string(c.text).size());
        const BrevlinFxUnitSpan span = BrevlinFindEditableFxUnit(c.text, length, &FxScanTestLookup, nullptr);
        EXPECT_EQ(c.found, span.found) << c.text;
        EXPECT_EQ(c.lookups, g_fxScanLookups) << c.text;
        if (!c.found)
            continue;
        EXPECT_EQ(c.type, span.type) << c.text;
        EXPECT_EQ("layout/" + std::string(c.type), span.layout);
        EXPECT_EQ(c.unitIndex, span.unitIndex) << c.text;
        EXPECT_EQ(c.parameters, span.parameters) << c.text;
        // The span describes positions in this very text, so both calls get the same text and
        // length.
        EXPECT_EQ(c.rebuilt, BrevlinBuildNetworkText(c.text, length, span, "P")) << c.text;
    }
}

TEST(FxNetworkScan, BoundsOnUnitsAndTextLength)
{
    std::string junctions = "<fxm>";
    for (int i = 0; i < kBrevlinMaxFxScanUnits; ++i)
        junctions += "<unit t=\"j\"/>";
    // The junctions use up the whole unit limit, which leaves the editable unit one past it.
    const std::string beyond = junctions + "<unit t=\"reverb\"/></fxm>";
    EXPECT_FALSE(BrevlinFindEditableFxUnit(beyond.data(), int32_t(beyond.size()), &FxScanTestLookup, nullptr).found);
    std::string big(static_cast<size_t>(kBrevlinMaxFxTextBytes), ' ');
    // The unit is 18 characters long and replaces 18 spaces, so the text stays exactly at the byte
    // limit; the space added below takes it one over.
    big.replace(0, 18, "<unit t=\"reverb\"/>");
    EXPECT_TRUE(BrevlinFindEditableFxUnit(big.data(), int32_t(big.size()), &FxScanTestLookup, nullptr).found);
    big += " ";
    EXPECT_FALSE(BrevlinFindEditableFxUnit(big.data(), int32_t(big.size()), &FxScanTestLookup, nullptr).found);
}
