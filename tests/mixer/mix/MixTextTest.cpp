/*
 * Pins down the text conversions a mix goes through when it is written and read: effect XML
 * squeezed and restored, entities and escapes, and the volume found for an older mix's gain. The
 * squeeze, restore, decode and JSON functions change the string they are given, so each case works
 * on its own KxString copy. The effect texts are checked one way by tables and then once through
 * both steps together.
 */
#include "mixer/mix/BrevlinMixText.h"

#include <gtest/gtest.h>

#include "base/KxString.h"
#include "sound/dsp/VosDspTables.h"

namespace
{
// Besides line breaks, the space after a closing quote and the one between two tags go, and double
// quotes become single ones. Backslashes are doubled and a tab becomes a backslash and a t.
TEST(MixText, EffectTextsAreSqueezedForTheCompactMix)
{
    struct Case
    {
        const char* text;
        const char* squeezed;
    } cases[] = {
        {"<fxm><unit t=\"reverb\" p=\"1024=32;0=1.\"/></fxm>", "<fxm><unit t='reverb'p='1024=32;0=1.'/></fxm>"},
        {"<fxm>\r\n  <unit t=\"delay\"/> <unit t=\"amp\"/>\n</fxm>", "<fxm><unit t='delay'/><unit t='amp'/></fxm>"},
        {"a    b", "a  b"},  // one pass: four spaces become two
        {"back\\slash\ttab", "back\\\\slash\\ttab"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        KxString text(c.text);
        SqueezeFxText(text);
        EXPECT_STREQ(c.squeezed, text.GetText()) << c.text;
    }
}

// Versions 0 and 1 write braces for angle brackets and version 2 writes entities. From version 3
// plain text needs only its quotes changed, but a text from an attribute still has its entities
// decoded at version 4.
TEST(MixText, EffectTextsAreRestoredByTheirVersion)
{
    struct Case
    {
        const char* text;
        bool attribute;
        int32_t version;
        const char* restored;
    } cases[] = {
        {"<fxm><unit t='reverb'p='1'/></fxm>", false, 3, "<fxm><unit t=\"reverb\"p=\"1\"/></fxm>"},
        {"<fxm><unit t='reverb'/></fxm>", false, 4, "<fxm><unit t=\"reverb\"/></fxm>"},
        {"&lt;fxm&gt;&lt;unit t=&quot;delay&quot;/&gt;&lt;/fxm&gt;", false, 2, "<fxm><unit t=\"delay\"/></fxm>"},
        {"&lt;fxm&gt;", true, 4, "<fxm>"},
        {"{fxm}{unit t='delay'/}{/fxm}", false, 0, "<fxm><unit t=\"delay\"/></fxm>"},
        {"{fxm}{unit t='delay'/}{/fxm}", false, 1, "<fxm><unit t=\"delay\"/></fxm>"},
    };
    for (const Case& c : cases)
    {
        KxString text(c.text);
        RestoreFxText(text, c.attribute, c.version);
        EXPECT_STREQ(c.restored, text.GetText()) << c.text << " v" << c.version;
    }
    // Written, then read back at version 3: the double quotes return, the
    // line breaks and doubled spaces stay gone.
    KxString round("<fxm>\n<unit  t=\"chorus\"> <x/></unit></fxm>");
    SqueezeFxText(round);
    RestoreFxText(round, false, 3);
    EXPECT_STREQ("<fxm><unit t=\"chorus\"><x/></unit></fxm>", round.GetText());
}

TEST(MixText, EntitiesAndEscapesInPlace)
{
    KxString text("a \"q\" & <b>");
    KxString encoded;
    XmlEncodeForAttribute(text.GetText(), encoded);
    EXPECT_STREQ("a &quot;q&quot; &amp; &lt;b&gt;", encoded.GetText());
    XmlDecodeInPlace(encoded);
    EXPECT_STREQ(text.GetText(), encoded.GetText());
    KxString json("line\nquote\"");
    JsonEscapeInPlace(json);
    EXPECT_STREQ("line\\nquote\\\"", json.GetText());
}

TEST(MixText, VolumeFromAnOlderMixsGain)
{
    const int32_t* gains = GetMidiGainTable();
    ASSERT_NE(nullptr, gains);
    const int32_t half = MidiValueFromGain(0x800000);
    // Must hold before gains[half - 1] is read below.
    ASSERT_GT(half, 0);
    EXPECT_GE(gains[half], 0x800000);
    EXPECT_LT(gains[half - 1], 0x800000) << "the first volume that reaches half";
    EXPECT_EQ(127, MidiValueFromGain(0x1000000));
    EXPECT_EQ(127, MidiValueFromGain(0x7FFFFFFF));
    EXPECT_EQ(0, MidiValueFromGain(0));
    EXPECT_EQ(0, MidiValueFromGain(-5));
    // Neighbouring volumes may share a gain, and the lookup answers the first of them, so only
    // volumes where the table rises can come back unchanged.
    for (int32_t v = 1; v < 127; ++v)
        if (gains[v] > gains[v - 1]) EXPECT_EQ(v, MidiValueFromGain(gains[v])) << v;
}
}  // namespace
