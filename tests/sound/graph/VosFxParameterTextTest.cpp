// Parameter texts: values, whole texts with the mended entry handling, and the
// two writers, as tables of cases; numbers ignore the process locale.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "base/KxString.h"
#include "sound/graph/VosFxParameterText.h"
#include "tests/common/CommaLocale.h"

namespace {

struct ValueCase
{
    const char* text;
    int32_t forceReal;
    int32_t expected;
};

const ValueCase kValues[] = {
    {"4.0", 0, 0x4000000},             // a real: 4.0 in 8.24
    {"4", 0, 4},                       // an integer stays an integer
    {" 4.0", 0, 4},                    // the blank ends the search for the point
    {"-20.", 0, -20 * 0x1000000},
    {"-2.", 0, -2 * 0x1000000},
    {".022", 0, 369098},               // truncated
    {"-0.442", 0, -7415529},
    {"2.6", 0, 43620761},
    {".5", 0, 0x800000},
    {"+.5", 0, 0x800000},
    {"-.5", 0, -0x800000},
    {"0.5", 0, 0x800000},
    {"8388608", 0, 8388608},
    {"1.5e1", 0, 15 * 0x1000000},      // exponent on a real
    {"1e3", 0, 1000},                  // exponent without a point: an integer
    {"-7", 0, -7},
    {"1.", 0, 0x1000000},
    {"1.;", 0, 0x1000000},
    {"1.e3", 0, 0x1000000},            // "1." before a non-digit is exactly 1.0
    {"0.", 0, 0},
    {"0.e5", 0, 0},
    {"4;1025=.5", 0, 4},               // the point of the next entry does not count
    {"4\t.5", 0, 4},
    {"", 0, 0},
    {"abc", 0, 0},
    {"-", 0, 0},
    {".", 0, 0},
    {"nan", 0, 0},
    {"128.", 0, INT32_MAX},            // beyond 8.24: saturates
    {"-128.5", 0, INT32_MIN},
    {"1e20", 0, INT32_MAX},
    {"-1e20", 0, INT32_MIN},
    {"4", 1, 0x4000000},               // forced real
    {"-2", 1, -2 * 0x1000000},
    {" 4.0", 1, 0x4000000},
    {"1", 1, 0x1000000},
};

TEST(ParseFxValue, TableOfCases)
{
    for (const ValueCase& c : kValues)
        EXPECT_EQ(c.expected, ParseFxValue(c.text, c.forceReal)) << "'" << c.text << "' force " << c.forceReal;
    EXPECT_EQ(0, ParseFxValue(nullptr, 0));
    EXPECT_EQ(0, ParseFxValue(nullptr, 1));
}

// Records every call of the setter with its value read as a unit would.
struct Recorder
{
    std::vector<std::pair<int32_t, int32_t>> entries;
    static int32_t Set(void* self, int32_t id, const char* valueText)
    {
        static_cast<Recorder*>(self)->entries.emplace_back(id, ParseFxValue(valueText, 0));
        return 0;
    }
};

using Entries = std::vector<std::pair<int32_t, int32_t>>;

struct TextCase
{
    const char* text;
    Entries expected;
};

const TextCase kTexts[] = {
    {"1024=0;1025=.022;1026=.344;1027=2.6;1028=-20.;1029=-2.;1030=6.4;1031=6.4",
     {{1024, 0}, {1025, 369098}, {1026, 5771362}, {1027, 43620761}, {1028, -335544320}, {1029, -33554432},
      {1030, 107374182}, {1031, 107374182}}},
    {"1024=4.0", {{1024, 0x4000000}}},
    {"p=1024=4.0", {{1024, 0x4000000}}},
    {"P=1024=4.0;", {{1024, 0x4000000}}},
    {"  p=1024=4.0; 1025=3", {{1024, 0x4000000}, {1025, 3}}},
    {"1024=4", {{1024, 4}}},
    {"1024= 4.0", {{1024, 4}}},
    {"0=.5;1=.25", {{0, 0x800000}, {1, 0x400000}}},
    {"1024=5;\t\n 1025=6 ;1026=7", {{1024, 5}, {1025, 6}, {1026, 7}}},
    {"1024=1;;1025=2", {{1024, 1}, {1025, 2}}},
    {";;1024=1", {{1024, 1}}},
    {" 1024 = 5", {{1024, 5}}},
    {"-1=7", {{-1, 7}}},
    {"99999999999=1", {{INT32_MAX, 1}}},
    // Mended: an empty value no longer swallows the entry after it.
    {"1024=;1025=3", {{1024, 0}, {1025, 3}}},
    // Mended: the closing ";" is looked for inside the text only.
    {"1024=", {{1024, 0}}},
    {"1024=5", {{1024, 5}}},
    // Mended: an id that is not a number sets nothing (it used to set the dry level).
    {"x=5;1025=3", {{1025, 3}}},
    {"=5;1025=3", {{1025, 3}}},
    {"p=p=1024=1", {}},  // only one prefix: "p" is no id
    // An entry without "=" takes no value from the next entry.
    {"1024 5;1025=3", {{1025, 3}}},
    {"1024", {}},
    {"", {}},
    {"p=", {}},
    {"   ", {}},
    {";", {}},
    {"==", {}},
    {"1024==5", {{1024, 0}}},  // a value that is not a number gives 0
};

TEST(ParseFxParameterText, TableOfCases)
{
    for (const TextCase& c : kTexts)
    {
        Recorder recorder;
        EXPECT_EQ(0, ParseFxParameterText(&recorder, c.text, Recorder::Set));
        EXPECT_EQ(c.expected, recorder.entries) << "'" << c.text << "'";
    }
    Recorder recorder;
    EXPECT_EQ(0, ParseFxParameterText(&recorder, nullptr, Recorder::Set));
    EXPECT_EQ(0, ParseFxParameterText(&recorder, "1024=1", nullptr));
    EXPECT_TRUE(recorder.entries.empty());
}

// The text ends right after "=": the reader must stop at the terminator
// (shown by the sanitizers on an exactly sized copy).
TEST(ParseFxParameterText, StopsAtTheEndOfAnExactlySizedText)
{
    for (const char* text : {"1024=", "1024=4", "p=", "1024=4;", "1024=4; ", "1024"})
    {
        const std::string s = text;
        std::vector<char> exact(s.begin(), s.end());
        exact.push_back('\0');
        Recorder recorder;
        ParseFxParameterText(&recorder, exact.data(), Recorder::Set);
        EXPECT_LE(recorder.entries.size(), 1u) << text;
    }
}

struct FixedCase
{
    int32_t value;
    int32_t decimals;
    const char* expected;
};

const FixedCase kFixed[] = {
    {369098, 3, ".022"},
    {0x1000000, 3, "1."},
    {0, 3, "0."},
    {-7415529, 3, "-0.442"},
    {-20 * 0x1000000, 3, "-20."},
    {-2 * 0x1000000, 3, "-2."},
    {43620761, 3, "2.6"},
    {0x800000, 3, ".5"},
    {0x4000000, 3, "4."},
    {0x64000000, 3, "100."},
    {5771362, 3, ".344"},
    {5771362, 9, ".343999982"},  // single precision, as the dialogs print it
    // Mended: without decimals the point is still written, or the text would
    // read back as an integer.
    {0x800000, 0, "0."},  // 0.5 rounds to even
    {0x1800000, 0, "2."},
    {-0x1800000, 0, "-2."},
};

TEST(FormatFxFixed, TableOfCases)
{
    for (const FixedCase& c : kFixed)
    {
        char text[64];
        FormatFxFixed(text, sizeof text, c.value, c.decimals);
        EXPECT_STREQ(c.expected, text) << c.value << " with " << c.decimals;
    }
}

TEST(AppendFxParameter, FullAndNonDefaultTexts)
{
    KxString full;
    KxString nonDefault;
    AppendFxParameterInt(&nonDefault, &full, 1024, 0, 0);
    AppendFxParameterFixed(&nonDefault, &full, 1025, 369098, 3, 369098);
    AppendFxParameterFixed(&nonDefault, &full, 1026, 0x800000 + 6711, 3, 0x800000);  // 0.5004 prints as .5
    AppendFxParameterFixed(&nonDefault, &full, 1028, -20 * 0x1000000, 3, -10 * 0x1000000);
    AppendFxParameterInt(&nonDefault, &full, 1029, 3, 1);
    AppendFxParameterFixed(&nonDefault, &full, 1030, 0x800000 + 6711, 4, 0x800000);  // .5004 differs at 4
    EXPECT_STREQ("1024=0;1025=.022;1026=.5;1028=-20.;1029=3;1030=.5004;", full.GetText());
    EXPECT_STREQ("1028=-20.;1029=3;1030=.5004;", nonDefault.GetText());

    // Either text may be missing.
    KxString only;
    AppendFxParameterInt(nullptr, &only, 1, 2, 2);
    AppendFxParameterFixed(&only, nullptr, 2, 0x1000000, 3, 0);
    EXPECT_STREQ("1=2;2=1.;", only.GetText());
}

TEST(AppendFxParameter, RealsWithoutDecimalsStayReals)
{
    KxString full;
    AppendFxParameterFixed(nullptr, &full, 1024, 0x2800000, 0, 0);  // 2.5 prints "2."
    EXPECT_STREQ("1024=2.;", full.GetText());
    Recorder recorder;
    ParseFxParameterText(&recorder, full.GetText(), Recorder::Set);
    EXPECT_EQ((Entries{{1024, 0x2000000}}), recorder.entries);
}

TEST(AppendFxParameter, WrittenTextReadsBack)
{
    const int32_t values[] = {0, 0x1000000, -20 * 0x1000000, 0x2800000, -0x800000, 0x7F000000};
    KxString full;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(values)); ++i)
        AppendFxParameterFixed(nullptr, &full, 1024 + i, values[i], 3, 0);
    AppendFxParameterInt(nullptr, &full, 2000, -17, 0);
    Recorder recorder;
    ParseFxParameterText(&recorder, full.GetText(), Recorder::Set);
    ASSERT_EQ(std::size(values) + 1, recorder.entries.size()) << full.GetText();
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(values[i], recorder.entries[i].second) << full.GetText();
    EXPECT_EQ(-17, recorder.entries.back().second);
}

TEST(ParameterText, IgnoresADecimalCommaLocale)
{
    CommaLocale comma;
    if (comma.LocaledefMissing())
        GTEST_SKIP() << CommaLocale::kSkipReason;
    ASSERT_TRUE(comma.FormatsDecimalComma());
    EXPECT_EQ(0x800000, ParseFxValue(".5", 0));
    EXPECT_EQ(43620761, ParseFxValue("2.6", 0));
    KxString full;
    AppendFxParameterFixed(nullptr, &full, 1027, 43620761, 3, 0);
    AppendFxParameterInt(nullptr, &full, 1028, 1000, 0);
    EXPECT_STREQ("1027=2.6;1028=1000;", full.GetText());
}

} // namespace
