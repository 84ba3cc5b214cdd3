/*
 * Checks the fixed tables that describe a document's parameters, object types and choice texts,
 * together with the parsers that read their value texts. The tables are walked row by row until a
 * row without a name or text, and the lookups are compared with what the walk finds. Default texts
 * are read by the parser for their kind and written out again, so a default that its own syntax
 * cannot express fails here. The note spec tests cover the program, drum and bank forms, first on
 * chosen inputs and then on the patch texts of the vocabulary.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/ZnValueText.h"

namespace {

// The table has no stored length: a row with a null name ends it. The count therefore comes from
// the rows themselves and can be compared with the constant.
int RowCount()
{
    int n = 0;
    for (const ZnParameterRow* row = ZnObjectParameterTable(); row->name; ++row)
        ++n;
    return n;
}

bool VocabularyHasTextInRange(const char* text, int32_t minimum, int32_t maximum)
{
    // Both ends of the range belong to it. Codes without a text give null and are skipped, and the
    // compare is exact, so a default in other letter case is not found.
    for (int32_t code = minimum; code <= maximum; ++code)
    {
        const char* t = GemvaneChoiceText(code);
        if (t && strcmp(t, text) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(GemvaneParameterTable, HasRowsPerTypeWithUniqueIds)
{
    EXPECT_EQ(RowCount(), kZnParameterRowCount);
    std::map<int32_t, int> perType;
    std::set<int32_t> ids;
    for (const ZnParameterRow* row = ZnObjectParameterTable(); row->name; ++row)
    {
        ++perType[row->objectType];
        EXPECT_TRUE(ids.insert(row->id).second) << "duplicate id " << row->id;
        // The pointers are compared, so the lookup has to return the table's own row and not an
        // equal one elsewhere.
        EXPECT_EQ(ZnFindParameterRow(row->id), row);
        ASSERT_NE(row->defaultText, nullptr) << row->id;
        if (row->objectType == kZnObjectFile)
        {
            EXPECT_FALSE(row->live) << "File has no runtime object: " << row->name;
        }
    }
    // The counts add up to 176 rows. Whole maps are compared, so a row with a type outside 1 to 7
    // fails as well.
    std::map<int32_t, int> expected{{1, 10}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 22}, {7, 140}};
    EXPECT_EQ(perType, expected);
    EXPECT_EQ(ZnFindParameterRow(0), nullptr);
    EXPECT_EQ(ZnFindParameterRow(9999), nullptr);
}

TEST(GemvaneParameterTable, SpotRowsMatchTheSchema)
{
    // A null shortLabel is an expectation too: the row must then have no short label at all.
    struct Case { int32_t id; int32_t type; const char* name; const char* dflt; int32_t kind;
                  int32_t minimum; int32_t maximum; bool live; const char* shortLabel; };
    const Case cases[] = {
        {3, 1, "Title", "?", 1, 0, 0, false, nullptr},
        {5, 3, "Value", ".0469 0 0 .079 .1099 .127 .079 .079 .079 .0149 .012 0 0", 9, 0, 0, true, nullptr},
        {11, 6, "Tempo Range", "40", 2, 0, 400, true, "Range"},
        {312, 6, "Script_Start", "", 20, 0, 0, false, "Start"},
        {34, 7, "Ambient Gap Min", "2000", 2, 0, 32000, true, "Gap Minimum"},
        {48, 7, "Patch", "098-FX 2 (soundtrack)", 6, 32, 220, true, nullptr},
        {55, 7, "Portamento (65)", "-1", 2, -1, 127, true, "Portamento (84)"},
        {140, 7, "Pitch Bend Offset", "0", 2, -8192, 8191, true, "Pitch Bend Offset"},
        {303, 7, "Voice Root", "?", 7, 243, 260, true, nullptr},
        {324, 6, "Length Units", "Seconds", 5, 261, 262, true, nullptr},
        {328, 7, "Articulation Change Range", "0", 2, 0, 100, true, "Change Range"},
    };
    for (const Case& c : cases)
    {
        const ZnParameterRow* row = ZnFindParameterRow(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->objectType, c.type) << c.id;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_STREQ(row->defaultText, c.dflt);
        EXPECT_EQ(row->kind, c.kind) << c.id;
        EXPECT_EQ(row->minimum, c.minimum) << c.id;
        EXPECT_EQ(row->maximum, c.maximum) << c.id;
        EXPECT_EQ(row->live, c.live) << c.id;
        if (c.shortLabel)
            EXPECT_STREQ(row->shortLabel, c.shortLabel);
        else
            EXPECT_EQ(row->shortLabel, nullptr) << c.id;
    }
    // Table order is the writers' order: Length Units (Piece) sits among the Voice rows.
    const ZnParameterRow* table = ZnObjectParameterTable();
    // Index 175 is the last of the 176 rows. Moving a row would change the order in which
    // documents are written, even with all ids intact.
    EXPECT_EQ(table[0].id, 3);
    EXPECT_EQ(table[171].id, 324);
    EXPECT_EQ(table[175].id, 328);
}

// Every default text must read back as itself in its own syntax.
TEST(GemvaneParameterTable, DefaultTextsParseBackToThemselves)
{
    char buffer[kZnValueTextBufferSize];
    for (const ZnParameterRow* row = ZnObjectParameterTable(); row->name; ++row)
    {
        SCOPED_TRACE(row->name);
        const char* d = row->defaultText;
        switch (row->kind)
        {
        // For these kinds the minimum and maximum are codes of the choice vocabulary. The patch
        // default "098-FX 2 (soundtrack)" has code 129, which lies within 32 to 220.
        case kZnKindChoice:
        case kZnKindPatch:
        case kZnKindRoots:
        case kZnKindVoiceType:
            EXPECT_TRUE(VocabularyHasTextInRange(d, row->minimum, row->maximum));
            break;
        case kZnKindInteger:
        case kZnKindFactor:
        case kZnKindPitch:
        case kZnKindControllerNumber:
        {
            // Printing the number again catches forms that read correctly but are not plain, such
            // as "05" or "+5".
            snprintf(buffer, sizeof buffer, "%d", ZnReadInt(d));
            EXPECT_STREQ(buffer, d);
            // Controller numbers only have to read back; their default is not held to the row's
            // range.
            if (row->kind != kZnKindControllerNumber)
            {
                EXPECT_GE(ZnReadInt(d), row->minimum);
                EXPECT_LE(ZnReadInt(d), row->maximum);
            }
            break;
        }
        case kZnKindEnvelope:
        {
            int32_t points[kZnEnvelopePoints];
            ZnParseEnvelope(d, points);
            ZnFormatEnvelope(points, buffer, sizeof buffer);
            EXPECT_STREQ(buffer, d);
            break;
        }
        case kZnKindValueList:
        {
            // Formatting normalises the list; the formatted form is then stable.
            int32_t first[kZnMaxRuleElements], second[kZnMaxRuleElements];
            // Parameter 8 has nine elements and the other value lists have twelve.
            int32_t count = row->id == 8 ? 9 : 12;
            ZnParseRuleWeights(d, first, count);
            FormatValueList(first, count, buffer, sizeof buffer);
            ZnParseRuleWeights(buffer, second, count);
            // The weights are scaled so that the largest is 1: with .127 as the largest, .0469
            // becomes about .369. Writing that as decimal text may round it, hence the tolerance
            // of a ten-thousandth of one.
            for (int32_t i = 0; i < count; ++i)
                EXPECT_NEAR(first[i], second[i], kZnFixedOne / 10000) << i;
            char again[kZnValueTextBufferSize];
            FormatValueList(second, count, again, sizeof again);
            EXPECT_STREQ(again, buffer);
            break;
        }
        default:
            break;
        }
    }
}

TEST(GemvaneParameterTable, ObjectTypes)
{
    struct Case { const char* text; int32_t type; };
    // Type 2 answers to two labels and to the form without spaces. Letter case counts, so "next
    // note rule" gives 0, as do empty and null names.
    const Case cases[] = {
        {"Frequency Jump Rule", 2}, {"Next Note Rule", 2}, {"FrequencyJumpRule", 2},
        {"next note rule", 0}, {"File", 1}, {"ScaleRule", 5}, {"Voice", 7}, {"", 0}, {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GemvaneObjectTypeFromName(c.text), c.type) << (c.text ? c.text : "(null)");
    // The way back gives a single label, so "Next Note Rule" turned into a type and back becomes
    // "Frequency Jump Rule".
    EXPECT_STREQ(GemvaneObjectTypeName(2), "Frequency Jump Rule");
    EXPECT_EQ(GemvaneObjectTypeName(0), nullptr);
    EXPECT_EQ(GemvaneObjectTypeName(8), nullptr);
    int n = 0;
    // The types must run 1, 2, 3 and so on in table order, without a gap.
    for (const ZnObjectTypeRow* row = ZnObjectTypeTable(); row->name; ++row)
        EXPECT_EQ(row->type, ++n);
    EXPECT_EQ(n, kZnObjectTypeCount);
}

TEST(GemvaneChoiceVocabulary, EveryCodeOnceAndStoredOrder)
{
    std::set<int32_t> codes;
    std::string order;
    int n = 0;
    for (const ZnChoiceRow* row = ZnChoiceVocabularyTable(); row->text; ++row, ++n)
    {
        EXPECT_TRUE(codes.insert(row->code).second) << row->code;
        // Rows are not sorted by code: counted from 0, row 22 has code 23 and row 23 has code 30.
        // A code can therefore not serve as a row index.
        if (n >= 22 && n <= 28)
            order += std::to_string(row->code) + " ";
    }
    // 299 rows without a repeated code, the lowest 1 and the highest 299, leave no gap in between.
    EXPECT_EQ(n, 299);
    EXPECT_EQ(*codes.begin(), 1);
    EXPECT_EQ(*codes.rbegin(), 299);
    EXPECT_EQ(order, "23 30 31 24 25 26 27 ");
}

TEST(GemvaneChoiceVocabulary, Lookups)
{
    struct Case { int32_t code; const char* text; };
    // Codes outside the vocabulary give an empty text, but 0 gives null, so callers must be ready
    // for both.
    const Case byCode[] = {
        {129, "098-FX 2 (soundtrack)"}, {32, "001-Acoustic Grand Piano"}, {159, "128-Gunshot"},
        {160, "D027-High Q"}, {168, "D035-Kick Drum 2"}, {220, "D087-Open Surto"},
        {242, "Ab A Bb B C Db D Eb E F Gb G"}, {284, "Out to MIDI Yoke:  1"}, {300, ""}, {-5, ""},
    };
    for (const Case& c : byCode)
        EXPECT_STREQ(GemvaneChoiceText(c.code), c.text) << c.code;
    EXPECT_EQ(GemvaneChoiceText(0), nullptr);

    // Matching is exact, so "Yes" gives 2 and "yes" gives -1, the answer for anything unknown,
    // empty or null.
    const Case byText[] = {
        {3, "Seconds (thousandths of a)"}, {15, "Chordal Harmony"}, {221, "?"},
        {4, "Beats (60ths of a)"}, {5, "Full seconds"}, {1, "No"}, {2, "Yes"},
        {-1, "unknown"}, {-1, ""}, {-1, "yes"},
    };
    for (const Case& c : byText)
        EXPECT_EQ(GemvaneChoiceCodeFromText(c.text), c.code) << c.text;
    EXPECT_EQ(GemvaneChoiceCodeFromText(nullptr), -1);
}

TEST(GemvaneNoteSpec, ProgramDrumAndBankForms)
{
    struct Case { const char* text; int32_t program; int32_t msb; bool hasMsb; int32_t lsb; bool hasLsb; bool drum; };
    // Programs are written from 1 and returned from 0, so "5.121.1" gives program 4 with bank
    // bytes 121 and 1. Drum notes keep their number: D035 is 35. Parts are clamped to 0 to 127, so
    // "999.500.-4" becomes 127, 127 and 0. The last two inputs check that taking off one, or
    // reading too many digits, does not wrap round.
    const Case cases[] = {
        {"098-FX 2 (soundtrack)", 97, 0, false, 0, false, false},
        {"D035-Kick Drum 2", 35, 0, false, 0, false, true},
        {"d36", 36, 0, false, 0, false, true},
        {"0", 0, 0, false, 0, false, false},          // -1 clamped
        {"5.121.1", 4, 121, true, 1, true, false},
        {"33.1.2", 32, 1, true, 2, true, false},
        {"  \t7.3", 6, 3, true, 0, false, false},
        {"999.500.-4", 127, 127, true, 0, true, false},
        {"D", 0, 0, false, 0, false, true},
        {"", 0, 0, false, 0, false, false},
        {nullptr, 0, 0, false, 0, false, false},
        {"abc", 0, 0, false, 0, false, false},
        {"-2147483648", 0, 0, false, 0, false, false},
        {"99999999999999999999", 127, 0, false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // No case expects -7, and most cases expect some flag to be false, so an output that the
        // parser leaves unwritten shows up.
        int32_t program = -7, msb = -7, lsb = -7;
        bool hasMsb = true, hasLsb = true, drum = true;
        ParseNoteSpec(c.text, &program, &msb, &hasMsb, &lsb, &hasLsb, &drum);
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(msb, c.msb);
        EXPECT_EQ(hasMsb, c.hasMsb);
        EXPECT_EQ(lsb, c.lsb);
        EXPECT_EQ(hasLsb, c.hasLsb);
        EXPECT_EQ(drum, c.drum);
    }
}

// Every patch text of the vocabulary reads back to its own program or drum note.
TEST(GemvaneNoteSpec, VocabularyPatchesReadBack)
{
    for (int32_t code = 32; code <= 220; ++code)
    {
        int32_t program, msb, lsb;
        bool hasMsb, hasLsb, drum;
        ParseNoteSpec(GemvaneChoiceText(code), &program, &msb, &hasMsb, &lsb, &hasLsb, &drum);
        EXPECT_EQ(drum, code >= 160) << code;
        // Code 129 is program 129 - 32 = 97, and code 160 is drum note 160 - 133 = 27, which its
        // text "D027-High Q" confirms.
        EXPECT_EQ(program, code >= 160 ? code - 133 : code - 32) << code;
        EXPECT_FALSE(hasMsb) << code;
    }
}
