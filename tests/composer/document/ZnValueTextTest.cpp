/*
 * Checks the conversion between document value texts and fixed-point integers: plain number
 * reading, rule weight lists and percent envelopes. Weights carry 24 fraction bits and envelope
 * levels 16, so expected values are written as decimals and compared after scaling. The parse
 * tests feed odd and broken texts, the format tests pin the exact characters, and the round trips
 * join both directions. Several arrays and buffers hold a marker past the size given, so a write
 * beyond it shows up.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "composer/document/ZnValueText.h"
#include "tests/common/CommaLocale.h"

namespace {

// Scales to 8.24 fixed point and cuts towards zero, so 0.5 becomes 8388608 and a value with no
// exact binary form can end slightly nearer to zero.
int32_t Fixed(double v) { return ZnTruncToInt32(v * kZnFixedOne); }

std::string FormatList(const std::vector<int32_t>& elements)
{
    // An empty list must still terminate the buffer, because the return builds the string by
    // looking for the zero byte.
    char buffer[kZnValueTextBufferSize];
    FormatValueList(elements.data(), static_cast<int32_t>(elements.size()), buffer, sizeof buffer);
    return buffer;
}

std::string FormatEnvelope(const int32_t* points)
{
    char buffer[kZnValueTextBufferSize];
    ZnFormatEnvelope(points, buffer, sizeof buffer);
    return buffer;
}

} // namespace

TEST(ZnValueText, NumberReaders)
{
    struct IntCase { const char* text; int32_t value; int consumed; };
    // consumed counts from the start of the text: two blanks, "-" and "7" make 4. Without a digit
    // the end goes back to the start, and an overflowing number saturates with its digits all used
    // up.
    const IntCase ints[] = {
        {"42", 42, 2}, {"  -7x", -7, 4}, {"+3", 3, 2}, {"x", 0, 0}, {"-", 0, 0}, {"", 0, 0},
        {"99999999999", INT32_MAX, 11}, {"-99999999999", INT32_MIN, 12},
    };
    for (const IntCase& c : ints)
    {
        const char* end = nullptr;
        EXPECT_EQ(ZnReadInt(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
    }
    struct DoubleCase { const char* text; double value; int consumed; };
    // The reader takes the longest valid decimal prefix: "1e" has no exponent digits, so only the
    // 1 is used, and "0x10" stops after the 0. A huge exponent gives the largest finite double
    // instead of infinity.
    const DoubleCase doubles[] = {
        {".5", 0.5, 2}, {"1.25e2x", 125.0, 6}, {"-0.0379", -0.0379, 7}, {"3.", 3.0, 2},
        {"1e", 1.0, 1}, {"inf", 0.0, 0}, {"nan", 0.0, 0}, {"0x10", 0.0, 1}, {".", 0.0, 0},
        {"1e999999", 1.7976931348623157e308, 8}, {"1e-999999", 0.0, 9},
    };
    for (const DoubleCase& c : doubles)
    {
        const char* end = nullptr;
        EXPECT_DOUBLE_EQ(ZnReadDouble(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
    }
    // Casting an out-of-range double to int32_t is undefined in C++, so the limits have to be
    // applied before the cast.
    EXPECT_EQ(ZnTruncToInt32(1e300), INT32_MAX);
    EXPECT_EQ(ZnTruncToInt32(-1e300), INT32_MIN);
    EXPECT_EQ(ZnTruncToInt32(-2.9), -2);
}

// Documents must never read or write "0,5", whatever the process locale.
TEST(ZnValueText, IndependentOfTheLocale)
{
    CommaLocale comma;
    if (comma.LocaledefMissing())
        GTEST_SKIP() << CommaLocale::kSkipReason;
    // Without a locale that really prints a comma, the checks below would pass and prove nothing.
    ASSERT_TRUE(comma.FormatsDecimalComma());
    EXPECT_DOUBLE_EQ(ZnReadDouble("0.5"), 0.5);
    EXPECT_EQ(FormatList({Fixed(0.5)}), ".5");
}

TEST(ZnValueText, RuleWeightsParse)
{
    struct Case { const char* text; int32_t count; std::vector<double> expected; };
    // The largest weight decides the scaling: near .127, or above 1, all weights are divided by
    // it, otherwise they stay. Numbers past the count are ignored and missing ones read as 0.
    const Case cases[] = {
        // 13 numbers, 12 read; the 0.127 scale is normalised so .127 becomes 1.
        {".0469 0 0 .079 .1099 .127 .079 .079 .079 .0149 .012 0 0", 12,
         {0.0469 / 0.127, 0, 0, 0.079 / 0.127, 0.1099 / 0.127, 1, 0.079 / 0.127, 0.079 / 0.127,
          0.079 / 0.127, 0.0149 / 0.127, 0.012 / 0.127, 0}},
        {"1 0 .5", 12, {1, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"0 0 .05", 12, {0, 0, 0.05, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"2 1", 9, {1, 0.5, 0, 0, 0, 0, 0, 0, 0}},                  // above 1: scaled down
        {"-3 .5", 9, {0, 0.5, 0, 0, 0, 0, 0, 0, 0}},                // negatives become 0
        {"  \t.128\n.064", 3, {1, 0.5, 0}},                          // upper edge of the band
        {".129 .064", 2, {0.129, 0.064}},                            // outside: kept
        {"abc 1", 3, {0, 0, 0}},                                     // unreadable reads as 0
        {"1e40 1", 2, {1, 1.0 / 128}},                               // saturated, then scaled
        {"", 4, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int32_t elements[kZnMaxRuleElements + 4];
        // The fill is about 85.3 in 8.24, so an element the parser leaves unwritten cannot pass
        // for an expected 0.
        for (int32_t& e : elements)
            e = 0x55555555;
        ZnParseRuleWeights(c.text, elements, c.count);
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_NEAR(elements[i] / double(kZnFixedOne), c.expected[i], 2e-6) << i;
        EXPECT_EQ(elements[c.count], 0x55555555) << "wrote past the count";
    }
    // A rule never gets more elements than its kind allows.
    int32_t guard[kZnMaxRuleElements + 1];
    guard[kZnMaxRuleElements] = 77;
    ZnParseRuleWeights("1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", guard, 40);
    EXPECT_EQ(guard[kZnMaxRuleElements], 77);
}

TEST(ZnValueText, ValueListFormat)
{
    struct Case { std::vector<int32_t> elements; const char* text; };
    // At most four decimals are printed, and a positive fraction loses its leading 0 while a
    // negative one keeps it. The element 1 is about 0.00000006 and rounds to 0; INT32_MAX is just
    // under 128 and rounds up to it.
    const Case cases[] = {
        {{Fixed(1.0), Fixed(0.5), 0, Fixed(0.0379)}, "1 .5 0 .0379"},
        {{Fixed(0.12345)}, ".1234"},                  // 0.12344998 after truncation to 8.24
        {{1 << 19}, ".0312"},                   // exact tie 0.03125 rounds to even
        {{3 << 19}, ".0938"},                   // exact tie 0.09375 rounds to even
        {{Fixed(10.0)}, "10"},
        {{Fixed(100.25)}, "100.25"},
        {{Fixed(-0.5)}, "-0.5"},
        {{1}, "0"},
        {{INT32_MAX, INT32_MIN}, "128 -128"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatList(c.elements), c.text);
    // A short buffer is filled and terminated, never overrun.
    int32_t e[3] = {Fixed(0.5), Fixed(0.5), Fixed(0.5)};
    // The size passed is 5 of the 6 bytes: four characters and the terminator fit, which cuts the
    // second number.
    char small[6];
    memset(small, 'x', sizeof small);
    FormatValueList(e, 3, small, 5);
    EXPECT_STREQ(small, ".5 .");
    EXPECT_EQ(small[5], 'x');
}

TEST(ZnValueText, ValueListRoundTrip)
{
    // Each text has 1 as its largest weight, so parsing does not rescale it and the formatter can
    // give back the same characters.
    const char* texts[] = {"1 .5 0 .0379", "1 0 .5 0 1 .5 0 1 0 .5 0 .5", "1 1 1 1 1 1 1 1 1",
                           ".3693 0 0 .622 .8654 1 .622 .622 .622 .1173 .0945 0"};
    for (const char* text : texts)
    {
        int32_t elements[kZnMaxRuleElements];
        int32_t count = 0;
        // Counts the starts of numbers; the test for the first character comes before *(p - 1),
        // which would otherwise read in front of the text.
        for (const char* p = text; *p; ++p)
            count += (p == text || *(p - 1) == ' ') && *p != ' ';
        ZnParseRuleWeights(text, elements, count);
        EXPECT_EQ(FormatList(std::vector<int32_t>(elements, elements + count)), text);
    }
}

TEST(ZnValueText, EnvelopeParse)
{
    struct Case { const char* text; std::vector<std::pair<int, double>> points; };
    // Each expected pair is (point, level); unnamed points are 0.
    const Case cases[] = {
        {"0-100%=64", {{0, 64}, {50, 64}, {100, 64}}},
        {"0-49%=10 50-100%=200", {{0, 10}, {49, 10}, {50, 127}, {100, 127}}},
        {"0-98%=5 99%=7 100%=9", {{0, 5}, {98, 5}, {99, 7}, {100, 9}}},
        {"0%=5 x", {{0, 5}, {1, 0}}},
        {"90-150%=3", {{89, 0}, {90, 3}, {100, 3}}},
        {"10%=12.5", {{10, 12.5}, {11, 0}}},
        // Percents are whole numbers: a fraction ends the number and is skipped.
        {"10.7%=4", {{10, 4}, {11, 0}}},
        {"0-50.5%=3 60%=9", {{0, 3}, {50, 3}, {51, 0}, {60, 9}}},
        {"0.5-2%=1", {{0, 1}, {2, 1}, {3, 0}}},
        {"20-10%=4", {{20, 4}, {10, 0}, {21, 0}}},                 // end raised to start
        {"-5-3%=6", {{0, 6}, {3, 6}, {4, 0}}},                     // negative start clipped
        {"-9%=6", {{0, 0}}},
        {"0-2147483647%=1", {{0, 1}, {100, 1}}},
        {"0-99999999999999%=1", {{0, 1}, {100, 1}}},
        {"101%=5 0%=9", {{0, 0}}},                                 // beyond 100 stops
        {"0-100%=-5", {{0, 0}, {100, 0}}},
        {"5%=1e300", {{5, 127}}},
        {"1%=2 3%4 5%=6", {{1, 2}, {3, 6}, {5, 0}}},              // '=' found in the next item
        {"", {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The points start out undefined, so the parser has to write the zeros too, even for an
        // empty text.
        int32_t points[kZnEnvelopePoints + 2];
        points[kZnEnvelopePoints] = points[kZnEnvelopePoints + 1] = 0x5A5A5A5A;
        ZnParseEnvelope(c.text, points);
        // Levels are 16.16, where 12.5 is 819200, so the division is exact.
        for (auto [index, level] : c.points)
            EXPECT_DOUBLE_EQ(points[index] / 65536.0, level) << "point " << index;
        EXPECT_EQ(points[kZnEnvelopePoints], 0x5A5A5A5A);
    }
}

TEST(ZnValueText, EnvelopeRoundTripAndFormat)
{
    // These texts are already in the formatter's own form: neighbouring points of equal level
    // share one range and a lone point has no dash.
    const char* texts[] = {"0-100%=64", "0-98%=5 99%=7 100%=9", "0-49%=10 50-100%=127",
                           "0%=1 1-99%=0 100%=127", "0-100%=0"};
    for (const char* text : texts)
    {
        int32_t points[kZnEnvelopePoints];
        ZnParseEnvelope(text, points);
        EXPECT_EQ(FormatEnvelope(points), text);
    }
    int32_t points[kZnEnvelopePoints] = {};
    // 3 << 14 is 0.75 in 16.16; the formatter drops the fraction instead of rounding to 11.
    for (int i = 0; i < kZnEnvelopePoints; ++i)
        points[i] = (10 << 16) + (3 << 14);             // 10.75 prints as 10
    EXPECT_EQ(FormatEnvelope(points), "0-100%=10");
    // Alternating levels keep neighbours from merging, so all 101 points are written singly.
    for (int i = 0; i < kZnEnvelopePoints; ++i)
        points[i] = (126 + i % 2) << 16;               // the longest text
    std::string longest = FormatEnvelope(points);
    // Points 0 to 9 take 6 characters, 10 to 99 take 7 and 100 takes 8, which is 698, plus 100
    // blanks between them.
    EXPECT_EQ(longest.size(), 798u);
    EXPECT_LT(longest.size(), kZnValueTextBufferSize);
    char small[10];
    ZnFormatEnvelope(points, small, sizeof small);
    EXPECT_STREQ(small, "0%=126 1%");
}
