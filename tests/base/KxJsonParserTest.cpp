/*
 * Feeds JSON text one byte at a time through the KxJsonParser functions and checks the events that
 * come out, the error code and the index of the byte that was refused. Parse does the shared work:
 * it sets up a configuration whose callback is Recorder::OnEvent, pushes bytes until one is
 * refused, asks Done only if none was, and hands everything back as an Outcome. The tests are
 * largely tables of texts run through Parse. The last two call the parser functions directly,
 * because they need a null configuration, a character outside the byte range or no callback.
 */
#include "base/KxJsonParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Records every event as one short text, e.g. "{", "k:a", "i:1", "f:-2500".
struct Recorder
{
    std::vector<std::string> events;
    // Number of events after which OnEvent returns 0 to stop the parser; a negative value never
    // stops it.
    int stopAfter = -1;

    // Static so that it fits the plain function pointer in the configuration; ctx is the Recorder
    // that Parse stored as callbackContext. Texts are copied with v->length, so no terminating
    // zero is relied on.
    static int OnEvent(void* ctx, int32_t type, const KxJsonValue* v)
    {
        auto* self = static_cast<Recorder*>(ctx);
        char num[64];
        switch (type) {
        case KX_JSON_T_ARRAY_BEGIN: self->events.push_back("["); break;
        case KX_JSON_T_ARRAY_END: self->events.push_back("]"); break;
        case KX_JSON_T_OBJECT_BEGIN: self->events.push_back("{"); break;
        case KX_JSON_T_OBJECT_END: self->events.push_back("}"); break;
        case KX_JSON_T_INTEGER:
            std::snprintf(num, sizeof num, "i:%d", v->integer);
            self->events.push_back(num);
            break;
        case KX_JSON_T_FLOAT:
            // With handleFloatsManually set the number arrives as its source text, otherwise as a
            // converted value. The separate prefixes "ft:" and "f:" let a test see which of the
            // two happened.
            if (v->text)
                self->events.push_back("ft:" + std::string(v->text, v->length));
            else {
                std::snprintf(num, sizeof num, "f:%g", v->floatValue);
                self->events.push_back(num);
            }
            break;
        case KX_JSON_T_NULL: self->events.push_back("null"); break;
        case KX_JSON_T_TRUE: self->events.push_back("true"); break;
        case KX_JSON_T_FALSE: self->events.push_back("false"); break;
        case KX_JSON_T_STRING: self->events.push_back("s:" + std::string(v->text, v->length)); break;
        case KX_JSON_T_KEY: self->events.push_back("k:" + std::string(v->text, v->length)); break;
        default: self->events.push_back("?"); break;
        }
        // Checked after the push, so the event that reaches the limit is still recorded: stopAfter
        // 2 leaves exactly two events.
        if (self->stopAfter >= 0 && static_cast<int>(self->events.size()) >= self->stopAfter)
            return 0;
        return 1;
    }
};

struct Outcome
{
    bool ok;          // every byte accepted and Done said complete
    int32_t error;    // the parser's error code
    size_t failedAt;  // index of the byte that failed, or the text length
    std::vector<std::string> events;
};

// Runs one text through a fresh parser. The defaults suit the plain grammar tests: comments on,
// floats converted, no early stop. With maxText at 0 even the 10000-byte string of
// LongStringGrowsBuffer passes.
Outcome Parse(const std::string& text, int depth = 19, bool comments = true, bool manualFloats = false,
              int stopAfter = -1, int maxText = 0)
{
    Recorder rec;
    rec.stopAfter = stopAfter;
    KxJsonConfig cfg;
    // Must come before the assignments below, because it overwrites fields already set;
    // DefaultConfig checks that for depth and allowComments.
    KxJsonInitConfig(&cfg);
    cfg.callback = &Recorder::OnEvent;
    cfg.callbackContext = &rec;
    cfg.depth = depth;
    cfg.allowComments = comments ? 1 : 0;
    cfg.handleFloatsManually = manualFloats ? 1 : 0;
    cfg.maxTextBytes = maxText;
    KxJsonParser* jp = KxJsonParserNew(&cfg);
    EXPECT_NE(jp, nullptr);
    // failedAt starts as the text length, so it keeps that value on success and also when only
    // Done fails. The loop replaces it when a byte is refused.
    Outcome out{true, 0, text.size(), {}};
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes above 0x7F positive. Where char is signed, 0xE2 would otherwise
        // arrive as -30, and negative values are not characters to the parser.
        if (!KxJsonParserChar(jp, static_cast<unsigned char>(text[i]))) {
            out.ok = false;
            out.failedAt = i;
            break;
        }
    }
    // Done is asked only when every byte went in, so after a refused byte the code read below is
    // the one that byte caused.
    if (out.ok && !KxJsonParserDone(jp))
        out.ok = false;
    // Has to be read before the parser is deleted.
    out.error = KxJsonParserGetError(jp);
    out.events = rec.events;
    KxJsonParserDelete(jp);
    return out;
}

// Nest(3) gives "[[[]]]". The brackets balance, so the depth limit is the only thing that can
// refuse the text.
std::string Nest(int levels)
{
    return std::string(levels, '[') + std::string(levels, ']');
}

using Events = std::vector<std::string>;

struct EventCase
{
    const char* name;
    std::string text;
    Events events;
};

TEST(KxJsonParser, EventSequences)
{
    const EventCase cases[] = {
        {"mixed values", "{\"a\":1,\"b\":[true,null,-2.5e3,\"x\\u00e9\"]}",
         {"{", "k:a", "i:1", "k:b", "[", "true", "null", "f:-2500", "s:x\xC3\xA9", "]", "}"}},
        {"empty collections", " [ {} , [ ] ] ", {"[", "{", "}", "[", "]", "]"}},
        {"escapes", "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", {"[", "s:\"\\/\b\f\n\r\t", "]"}},
        {"surrogate pair", "[\"\\ud83d\\ude00\"]", {"[", "s:\xF0\x9F\x98\x80", "]"}},
        {"raw utf8 and DEL", "[\"\xE2\x82\xAC\x7F\"]", {"[", "s:\xE2\x82\xAC\x7F", "]"}},
        {"numbers", "[0,-0,12,1.5,1e2,1E+2,-3e-1,0.25]",
         {"[", "i:0", "i:0", "i:12", "f:1.5", "f:100", "f:100", "f:-0.3", "f:0.25", "]"}},
        {"int saturates", "[2147483648,-2147483649,99999999999999999999]",
         {"[", "i:2147483647", "i:-2147483648", "i:2147483647", "]"}},
        {"keywords", "[false , true\n,null]", {"[", "false", "true", "null", "]"}},
        {"comment between values", "[1/* c */,2 /**/]", {"[", "i:1", "i:2", "]"}},
        {"comment with stars", "/***/{/* a ** b */\"k\"/**/:/**/0}/* end */", {"{", "k:k", "i:0", "}"}},
        {"empty input", "", {}},
        {"white space only", " \t\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Parse(c.text);
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(o.error, 0);
        EXPECT_EQ(o.events, c.events);
    }
}

// Scalars wait for their delimiter: white space after them does not report.
TEST(KxJsonParser, ScalarReportedAtDelimiterOnly)
{
    // The text ends before any comma or bracket, so 12 is never reported, and Done fails because
    // the array is still open.
    Outcome o = Parse("[12 ");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, KX_JSON_E_UNBALANCED);
    EXPECT_EQ(o.events, (Events{"["}));

    // The bracket is the delimiter here: it first reports the waiting 12 and then its own event.
    o = Parse("[12 ]");
    EXPECT_EQ(o.events, (Events{"[", "i:12", "]"}));
}

TEST(KxJsonParser, ManualFloatsKeepText)
{
    // The zero in 2.50 survives only in the source text; a converted value would print as -2500.
    // Integers are unaffected by the setting, so 7 still arrives as "i:7".
    Outcome o = Parse("[-2.50e3,7]", 19, true, true);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.events, (Events{"[", "ft:-2.50e3", "i:7", "]"}));
}

struct ErrorCase
{
    const char* name;
    std::string text;
    int32_t error;
    size_t failedAt; // byte index that fails; npos: Done fails
    bool comments;
};

TEST(KxJsonParser, ErrorCodes)
{
    // Marks the rows where every byte is accepted and Done fails. The last check in the loop swaps
    // it for the text length, which is what Parse reports then.
    const size_t done = std::string::npos;
    const ErrorCase cases[] = {
        {"top-level integer", "42", KX_JSON_E_INVALID_CHAR, 0, true},
        {"top-level string", "\"a\"", KX_JSON_E_INVALID_CHAR, 0, true},
        {"top-level keyword", "true", KX_JSON_E_INVALID_CHAR, 0, true},
        {"closing without opening", "]", KX_JSON_E_UNBALANCED, 0, true},
        {"wrong closing bracket", "[1}", KX_JSON_E_UNBALANCED, 2, true},
        {"wrong closing brace", "{\"a\":1]", KX_JSON_E_UNBALANCED, 6, true},
        {"unterminated object", "{\"a\":1", KX_JSON_E_UNBALANCED, done, true},
        {"unterminated string", "[\"abc", KX_JSON_E_UNBALANCED, done, true},
        {"unterminated comment", "[]/* x", KX_JSON_E_UNBALANCED, done, true},
        {"misspelt true", "[trux]", KX_JSON_E_INVALID_KEYWORD, 4, true},
        {"misspelt null", "[nul]", KX_JSON_E_INVALID_KEYWORD, 4, true},
        {"bad escape", "[\"\\x\"]", KX_JSON_E_INVALID_ESCAPE, 3, true},
        {"bad hex digit", "[\"\\u12g4\"]", KX_JSON_E_INVALID_UNICODE, 6, true},
        {"high surrogate alone", "[\"\\ud83dx\"]", KX_JSON_E_INVALID_UNICODE, 8, true},
        {"high surrogate then non-low", "[\"\\ud83d\\u0041\"]", KX_JSON_E_INVALID_UNICODE, 13, true},
        {"low surrogate alone", "[\"\\ude00\"]", KX_JSON_E_INVALID_UNICODE, 7, true},
        {"leading zero", "[01]", KX_JSON_E_INVALID_NUMBER, 2, true},
        {"bare minus", "[-]", KX_JSON_E_INVALID_NUMBER, 2, true},
        {"point without digits", "[1.]", KX_JSON_E_INVALID_NUMBER, 3, true},
        {"exponent without digits", "[1e]", KX_JSON_E_INVALID_NUMBER, 3, true},
        {"plus sign", "[+1]", KX_JSON_E_INVALID_CHAR, 1, true},
        {"key not a string", "{a:1}", KX_JSON_E_EXPECTED_KEY, 1, true},
        {"trailing comma in object", "{\"a\":1,}", KX_JSON_E_EXPECTED_KEY, 7, true},
        {"missing colon", "{\"a\" 1}", KX_JSON_E_EXPECTED_COLON, 5, true},
        {"trailing comma in array", "[1,]", KX_JSON_E_INVALID_CHAR, 3, true},
        {"raw tab in string", "[\"a\tb\"]", KX_JSON_E_INVALID_CHAR, 3, true},
        {"raw control byte in string", std::string("[\"a\x01\"]"), KX_JSON_E_INVALID_CHAR, 3, true},
        {"text after the top-level value", "{} x", KX_JSON_E_INVALID_CHAR, 3, true},
        {"second top-level value", "[][]", KX_JSON_E_INVALID_CHAR, 2, true},
        {"line comment", "[1//c\n]", KX_JSON_E_INVALID_CHAR, 3, true},
        // Without comments a slash is refused with a reason, not a bare 0.
        {"comment not allowed", "[1/**/]", KX_JSON_E_INVALID_CHAR, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Parse(c.text, 19, c.comments);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.failedAt, c.failedAt == done ? c.text.size() : c.failedAt);
    }
}

TEST(KxJsonParser, DepthLimit)
{
    struct Case { int depth; int levels; bool ok; };
    // A depth of n admits n nested arrays, except that 0 still admits one, and -1 lets 3000 levels
    // through.
    const Case cases[] = {
        {19, 19, true}, {19, 20, false}, {0, 1, true}, {0, 2, false},
        {127, 127, true}, {127, 128, false}, {200, 200, true}, {200, 201, false}, {-1, 3000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " levels " << c.levels);
        Outcome o = Parse(Nest(c.levels), c.depth);
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.error, c.ok ? 0 : KX_JSON_E_NESTING_DEPTH);
        if (!c.ok) {
            // The first bracket too many is number depth + 1, which sits at index depth: with
            // depth 19 and 20 levels, byte 19 is refused. Depth 0 admits one bracket, so there it
            // is byte 1.
            EXPECT_EQ(o.failedAt, static_cast<size_t>(c.depth == 0 ? 1 : c.depth));
        }
    }
}

TEST(KxJsonParser, LongStringGrowsBuffer)
{
    std::string body(5000, 'q');
    // A different last byte makes a cut or shifted copy visible, since a run of equal letters
    // could hide it. In the doubled string it also marks the middle.
    body[4999] = 'z';
    Outcome o = Parse("[\"" + body + "\",\"" + body + body + "\"]");
    ASSERT_TRUE(o.ok);
    // An ASSERT, because the lines below index into events: two brackets and two strings make
    // four.
    ASSERT_EQ(o.events.size(), 4u);
    EXPECT_EQ(o.events[1], "s:" + body);
    EXPECT_EQ(o.events[2], "s:" + body + body);
}

TEST(KxJsonParser, TextsPastTheirBoundStopAtTheFirstByteOver)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool ok;
        size_t failedAt;
    };
    const std::string eight(8, 'a'), nine(9, 'a');
    // All rows run with a bound of 8 bytes. The text starts at index 2, behind the bracket and the
    // quote, so bytes 2 to 9 fit and the ninth letter, at index 10, is refused. The accepted rows
    // report their full lengths, 12 and 14. The unclosed row shows that the parser refuses at the
    // bound and does not wait for a closing quote.
    const Case cases[] = {
        {"a string at the bound", "[\"" + eight + "\"]", true, 12},
        {"a key at the bound", "{\"" + eight + "\":1}", true, 14},
        {"a string one byte over", "[\"" + nine + "\"]", false, 10},
        {"a key one byte over", "{\"" + nine + "\":1}", false, 10},
        {"a string that never closes", "[\"" + std::string(1 << 16, 'a'), false, 10},
    };
    for (const Case& c : cases) {
        const Outcome out = Parse(c.text, 19, true, false, -1, 8);
        EXPECT_EQ(out.ok, c.ok) << c.name;
        EXPECT_EQ(out.failedAt, c.failedAt) << c.name;
        EXPECT_EQ(out.error, c.ok ? KX_JSON_E_NONE : KX_JSON_E_TEXT_TOO_LONG) << c.name;
    }
}

TEST(KxJsonParser, CallbackZeroStops)
{
    Outcome o = Parse("[1,2,3]", 19, true, false, 2);
    EXPECT_FALSE(o.ok);
    // A stop asked for by the callback leaves the error code at 0, which tells it apart from a
    // syntax error.
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.failedAt, 2u); // the comma that reports 1
    EXPECT_EQ(o.events, (Events{"[", "i:1"}));
}

TEST(KxJsonParser, RefusesOutOfRangeCharsAndFeedingAfterFailure)
{
    // A null configuration is accepted and gives a working parser.
    KxJsonParser* jp = KxJsonParserNew(nullptr);
    ASSERT_NE(jp, nullptr);
    EXPECT_EQ(KxJsonParserChar(jp, '['), 1);
    EXPECT_EQ(KxJsonParserChar(jp, -1), 0);
    EXPECT_EQ(KxJsonParserGetError(jp), KX_JSON_E_INVALID_CHAR);
    // The bracket would have closed the array, but after a failure the parser refuses every
    // further call here, Done included.
    EXPECT_EQ(KxJsonParserChar(jp, ']'), 0);
    EXPECT_EQ(KxJsonParserDone(jp), 0);
    KxJsonParserDelete(jp);
    KxJsonParserDelete(nullptr);
}

TEST(KxJsonParser, DefaultConfig)
{
    KxJsonConfig cfg;
    // Set to values other than the defaults, so that the checks below prove KxJsonInitConfig wrote
    // them.
    cfg.depth = 5;
    cfg.allowComments = 1;
    KxJsonInitConfig(&cfg);
    EXPECT_EQ(cfg.depth, 127);
    EXPECT_EQ(cfg.allowComments, 0);
    EXPECT_EQ(cfg.callback, nullptr);
    // No callback: parsing still checks the grammar.
    KxJsonParser* jp = KxJsonParserNew(&cfg);
    for (char c : std::string("{\"a\":[1,2.5]}"))
        ASSERT_EQ(KxJsonParserChar(jp, c), 1);
    EXPECT_EQ(KxJsonParserDone(jp), 1);
    KxJsonParserDelete(jp);
}

} // namespace
