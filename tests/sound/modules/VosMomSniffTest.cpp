/*
 * Tests how music data is recognised from its bytes, and what happens to the handler created for
 * it. VosMomAnalyseFile runs on whole buffers, first without handlers and then with a fake one
 * registered per kind. VosMomDocumentSniff has to reach the same answer as the whole-file tests
 * when its input arrives in pieces, which is checked on a table and on generated input. The bank
 * select state of HvSynthNoteState is tested here as well. Handler registration outlives a test,
 * so the test that registers handlers also clears them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomR.h"
#include "sound/modules/VosMomSniff.h"

namespace {

// A literal reaches the std::string parameter through const char*, so it ends at its first NUL:
// "SYL2\x01\0\0\0" yields five bytes.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The tag occupies offsets 1080 to 1083, so 1084 bytes is the smallest size that can hold it; a
// smaller buffer stays all zero.
std::vector<uint8_t> Mod(size_t size, const char* tag)
{
    std::vector<uint8_t> bytes(size, 0);
    if (size >= 1084)
        memcpy(bytes.data() + 1080, tag, 4);
    return bytes;
}

TEST(VosMomSniff, KindsAndResultsWithoutHandlers)
{
    struct Case
    {
        const char* label;
        std::vector<uint8_t> data;
        int32_t result;
        int32_t kind;
    };
    // A recognised kind without a handler gives -999 with its number, and unknown data gives -996
    // with the kind left at -1. Two rows differ: fewer than four bytes give -999 without a kind,
    // and MThd succeeds with kind 0 and no handler. For RTTTL two colons alone are not enough, as
    // "a:b:c" fails while "a::b" passes.
    const Case cases[] = {
        {"three bytes", Bytes("MTh"), -999, -1},
        {"MThd alone", Bytes("MThd"), 0, 0},
        {"composer share text", Bytes("http://gemvane.org/?gmv2abc"), -999, 4},
        {"composer xml", Bytes("<?xml version=\"1.0\"?><gemvane></gemvane>"), -999, 4},
        {"xml without gemvane", Bytes("<?xml version=\"1.0\"?><other/>"), -996, -1},
        {"container", Bytes("SYL2\x01\0\0\0"), -999, 1},
        {"old container", Bytes("VRD2\x01\0\0\0"), -999, 1},
        {"synth share text", Bytes("http://sylbrin.org/?sbn3AAAA"), -999, 1},
        {"old synth share text", Bytes("http://sylbrin.org/?sbn2AAAA"), -996, -1},
        {"smaf", Bytes("MMMD...."), -999, 2},
        {"mfi", Bytes("melo...."), -999, 9},
        {"xmf 1", Bytes("XMF_1.00"), -999, 7},
        {"xmf 2", Bytes("XMF_2.00"), -999, 8},
        {"mod 1084", Mod(1084, "M.K."), -999, 3},
        {"mod 1083", Mod(1083, "M.K."), -996, -1},
        {"mod 16CH", Mod(2000, "16CH"), -999, 3},
        {"rtttl", Bytes("name:d=4,o=5,b=100:c,e,g"), -999, 5},
        {"rtttl double colon", Bytes("a::b"), -999, 5},
        {"not rtttl", Bytes("a:b:c"), -996, -1},
        {"imelody", Bytes("BEGIN:IMELODY\nEND:IMELODY"), -999, 6},
        {"imelody 13 bytes", Bytes("BEGIN:IMELODY"), -996, -1},
        {"nothing", Bytes("just some bytes"), -996, -1},
    };
    for (const Case& c : cases)
    {
        VosMomMetaAnalyse record;
        // Preset, so that a kind the analysis did not assign shows up as -1.
        record.kind = -1;
        const int32_t result = VosMomAnalyseFile(&record, static_cast<int32_t>(c.data.size()), c.data.data(),
                                                 nullptr, nullptr);
        EXPECT_EQ(result, c.result) << c.label;
        EXPECT_EQ(record.kind, c.kind) << c.label;
        EXPECT_EQ(record.handler, nullptr) << c.label;
    }
}

TEST(VosMomSniff, ShareTextTests)
{
    struct Case
    {
        std::string text;
        bool gemvane;
        int32_t gemvaneFlag;
        bool sylbrin;
        int32_t sylbrinFlag;
    };
    // The gemvane flag tells a share link, 1, from XML, 0. For sylbrin the older sbn2 prefix is
    // still recognised but with flag 0, and without a version digit the text is refused.
    const Case cases[] = {
        {"http://gemvane.org/?gmv2xyz", true, 1, false, 0},
        {"<?xml?>\n<gemvane>", true, 0, false, 0},
        {"<?xml?>\n<gemvan", false, 0, false, 0},
        {"http://sylbrin.org/?sbn3xyz", false, 0, true, 1},
        {"http://sylbrin.org/?sbn2xyz", false, 0, true, 0},
        {"http://sylbrin.org/?sbn", false, 0, false, 0},
        {"", false, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        // The value -1 is neither expected result, so the test also sees that the flag is written
        // when the answer is false.
        int32_t flag = -1;
        EXPECT_EQ(IsGemvaneText(c.text.data(), static_cast<int32_t>(c.text.size()), &flag), c.gemvane) << c.text;
        EXPECT_EQ(flag, c.gemvaneFlag) << c.text;
        flag = -1;
        EXPECT_EQ(IsSylbrinShareText(c.text.data(), static_cast<int32_t>(c.text.size()), &flag), c.sylbrin) << c.text;
        EXPECT_EQ(flag, c.sylbrinFlag) << c.text;
    }
    int32_t flag = -1;
    EXPECT_FALSE(IsGemvaneText(nullptr, 10, &flag));
    EXPECT_EQ(flag, 0);
    // "<gemvane>" after a NUL, or past the length, does not count.
    const char hidden[] = "<?xml?>\0<gemvane>";
    // The length, 17, spans the embedded NUL, so the text really contains the tag and must be
    // refused because of the NUL.
    EXPECT_FALSE(IsGemvaneText(hidden, sizeof hidden - 1, nullptr));
    // Twelve bytes end the input after "<gemv", although the whole tag lies in memory behind it.
    EXPECT_FALSE(IsGemvaneText("<?xml?><gemvane>", 12, nullptr));
}

// The document sniff answers as IsGemvaneText and the container signatures
// would for the whole file, whatever pieces the file comes in, and stops at
// what decides it.
TEST(VosMomSniff, TheDocumentSniffAgreesWithTheLoadersTestsInAnyPieces)
{
    using Sniff = VosMomDocumentSniff;
    struct Case
    {
        const char* label;
        std::string bytes;
        Sniff::Verdict verdict;
    };
    // A NUL has to be added as a string of its own, because a literal holding one would be cut
    // there when appended.
    const std::string nul(1, '\0');
    // Tab text means a line that is exactly "File" in any case, ended by LF or CR LF, with a TAB
    // starting the next line; "Files", "File CR CR LF" or a later TAB do not count. A NUL before
    // that point rules it out. The doubled "<" before the far-in root checks that a failed match
    // can start again on the very byte that broke it.
    const Case cases[] = {
        {"empty", "", Sniff::kNot},
        {"composer share text", "http://gemvane.org/?gmv2abc", Sniff::kMay},
        {"share prefix cut short", "http://gemvane.org/?gmv", Sniff::kNot},
        {"compact JSON", "{\"n\":[", Sniff::kMay},
        {"compact JSON damaged later", "{\"n\":[{\"F\":[3," + nul + "xx", Sniff::kMay},
        {"JSON of another kind", "{\"x\":1}", Sniff::kNot},
        {"ZIP", "PK\x03\x04" + nul + nul + "rest", Sniff::kMay},
        {"container", "SYL2\x01" + nul, Sniff::kMay},
        {"old container", "VRD2", Sniff::kMay},
        {"synth share text", "http://sylbrin.org/?sbn3AAAA", Sniff::kMay},
        {"old synth share text", "http://sylbrin.org/?sbn2AAAA", Sniff::kNot},
        {"XML", "<?xml version=\"1.0\"?>\n<gemvane>", Sniff::kMay},
        {"XML, the root far in", "<?xml?>" + std::string(5000, ' ') + "<<gemvane>", Sniff::kMay},
        {"XML of another kind", "<?xml version=\"1.0\"?><other/>", Sniff::kNot},
        {"XML, the root after a NUL", "<?xml?>" + nul + "<gemvane>", Sniff::kNot},
        {"tab text", "File\n\tx", Sniff::kMay},
        {"tab text, CR LF, any case", "fILE\r\n\t", Sniff::kMay},
        {"tab text after other lines", "notes\nfile\r\nFile\n\t", Sniff::kMay},
        {"tab text after 100 KB of text", std::string(100000, 'x') + "\nFile\n\t", Sniff::kMay},
        {"a File line, no TAB line", "File\nx\tFile\n", Sniff::kNot},
        {"File with more on its line", "Files\n\t", Sniff::kNot},
        {"File CR CR LF", "File\r\r\n\t", Sniff::kNot},
        {"File ending the bytes", "File\n", Sniff::kNot},
        {"tab text after a NUL", "x" + nul + "File\n\t", Sniff::kNot},
        {"a MIDI file holding tab text", "MThd\nFile\n\t", Sniff::kMay},
        {"a MIDI file", "MThd" + nul + nul + nul + "\x06", Sniff::kNot},
        {"plain text", "just some words", Sniff::kNot},
        {"three bytes", "Fil", Sniff::kNot},
    };
    // The reference answer, computed over the whole input with the loader's own tests. It knows
    // nothing of ZIP, so both users below treat that signature apart.
    auto loads = [](const std::string& b) {
        const auto* p = reinterpret_cast<const uint8_t*>(b.data());
        const int32_t n = static_cast<int32_t>(b.size());
        auto starts = [&](const char* s, size_t k) { return b.size() >= k && b.compare(0, k, s, k) == 0; };
        return IsGemvaneText(p, n, nullptr) || starts("VRD2", 4) || starts("SYL2", 4) ||
               starts(kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The table itself holds to the loader's tests (a ZIP without a member is the one it lets through).
        if (c.verdict == Sniff::kNot)
            EXPECT_FALSE(loads(c.bytes));
        else if (c.bytes.compare(0, 2, "PK") != 0)
            EXPECT_TRUE(loads(c.bytes));
        // The share prefixes are 24 bytes long, so pieces of 23 split them before their last byte
        // and pieces of 24 end exactly on it. Pieces of 1 split everything, 4096 cuts the longest
        // inputs, and size + 1 delivers the whole input at once while staying nonzero for the
        // empty one.
        for (size_t piece : {size_t(1), size_t(7), size_t(23), size_t(24), size_t(4096), c.bytes.size() + 1})
        {
            Sniff sniff;
            Sniff::Verdict verdict = Sniff::kUndecided;
            // Feeding stops at the first decision, so End() must repeat that decision; for input
            // still undecided it settles the answer.
            for (size_t at = 0; at < c.bytes.size() && verdict == Sniff::kUndecided; at += piece)
                verdict = sniff.Feed(reinterpret_cast<const uint8_t*>(c.bytes.data()) + at,
                                     std::min(piece, c.bytes.size() - at));
            EXPECT_EQ(sniff.End(), c.verdict) << "in pieces of " << piece;
        }
    }
    // Inputs made of the pieces the tests look at, in any order and any pieces: the same answers.
    const char* const words[] = {"file", "File", "fil", "\r", "\n", "\t", "\n\t", "\r\n", "x", "<?xml", "<gemvane>",
                                 "<gemvan", "<", "{\"n\":", "PK\x03\x04", "SYL2", "http://gemvane.org/?gmv2", " "};
    constexpr size_t kWords = sizeof words / sizeof words[0];
    // A fixed start value makes the generated inputs the same on every run, so a failure can be
    // repeated.
    uint32_t seed = 1;
    // The multiplication wraps modulo 2^32, which is well defined for unsigned values. The low 8
    // bits are dropped because they repeat after short periods in a generator of this type.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    int differ = 0;
    for (int i = 0; i < 20000; ++i)
    {
        std::string bytes;
        for (uint32_t n = next() % 10; n > 0; --n)
        {
            // The extra number past the last word stands for a NUL, which cannot be an entry in a
            // list of C strings. With 18 words the pick runs from 0 to 18, and 18 adds the NUL.
            const uint32_t pick = next() % (kWords + 1);
            if (pick == kWords)
                bytes += nul;
            else
                bytes += words[pick];
        }
        Sniff sniff;
        const size_t piece = 1 + next() % 29;
        // Unlike the loop over the table, this one keeps feeding after a decision, so a verdict
        // must not change with later bytes.
        for (size_t at = 0; at < bytes.size(); at += piece)
            sniff.Feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(piece, bytes.size() - at));
        const bool zip = bytes.compare(0, 4, "PK\x03\x04") == 0;
        // Mismatches are summed and checked once after the loop, instead of reporting up to 20000
        // separate failures.
        differ += sniff.End() != (loads(bytes) || zip ? Sniff::kMay : Sniff::kNot);
    }
    EXPECT_EQ(differ, 0);
    // Random bytes are told after their first NUL, and a signature at its end: the rest is never needed.
    std::string random(1 << 20, '\xA7');
    random[300] = '\0';
    Sniff sniff;
    // The first 4096 bytes of the megabyte include the NUL at 300, and that must settle the
    // verdict without End().
    EXPECT_EQ(sniff.Feed(reinterpret_cast<const uint8_t*>(random.data()), 4096), Sniff::kNot);
    Sniff json;
    EXPECT_EQ(json.Feed(reinterpret_cast<const uint8_t*>("{\"n\":[{\"F\":[3,10,4,\"aaaaa"), 24), Sniff::kMay);
}

TEST(HvSynthNoteState, BankSelectTakesEffectAtTheProgramChange)
{
    struct Step
    {
        int32_t controller;  // 0, 32, or -1 for a program change
        uint8_t value;
    };
    struct Case
    {
        std::vector<Step> steps;
        uint8_t drum;
        uint8_t program, high, low, drumAfter;
    };
    // Bank values wait until the program change. An MSB alone ends up in bankLow, so MSB 1 gives
    // 0/1; an LSB after it moves it up, so MSB 1 and LSB 2 give 1/2.
    const Case cases[] = {
        {{{0, 1}, {-1, 5}}, 0, 5, 0, 1, 0},
        {{{0, 1}, {32, 2}, {-1, 5}}, 0, 5, 1, 2, 0},
        {{{32, 2}, {0, 1}, {-1, 5}}, 0, 5, 0, 1, 0},  // the MSB clears a pending LSB
        {{{0, 3}}, 0, 0, 0, 0, 0},                    // bank select alone changes nothing
        {{{0, 0}, {32, 0}, {-1, 9}}, 1, 9, 0, 0, 1},  // drum channel keeps its drum flag
    };
    for (const Case& c : cases)
    {
        HvSynthNoteState state;
        state.Init(c.drum);
        for (const Step& step : c.steps)
        {
            if (step.controller == 0)
                state.SetBankMsb(step.value);
            else if (step.controller == 32)
                state.SetBankLsb(step.value);
            else
                state.SetProgram(step.value);
        }
        EXPECT_EQ(state.program, c.program);
        EXPECT_EQ(state.bankHigh, c.high);
        EXPECT_EQ(state.bankLow, c.low);
        EXPECT_EQ(state.drum, c.drumAfter);
    }
}

// A handler that plays everything it is given and records how it was opened.
class FakeHandler : public VosMomMidifileMeta
{
public:
    // Lets a test make Open fail after Init has already succeeded.
    static bool openSucceeds;
    // Counts living handlers, so that one not released is noticed.
    static int32_t live;
    FakeHandler() { ++live; }
    ~FakeHandler() override { --live; }
    bool Open(const uint8_t*, int32_t, VosMom* output, VosMomMetaAnalyse* record) override
    {
        // Init runs first even when failure is requested, so the failing path also has a handler
        // that is already attached to its output.
        if (!Init(output, record) || !openSucceeds)
            return false;
        // Filled only on success; the test compares it with record.handler to see that the opened
        // object is the one recorded.
        record->outputObject = this;
        return true;
    }
    int32_t Sequence() override { return 0; }
    static VosMomMidifileMeta* Create(KxContext*) { return new FakeHandler(); }
};
bool FakeHandler::openSucceeds = true;
int32_t FakeHandler::live = 0;

TEST(VosMomSniff, HandlersAreCreatedOpenedAndReleasedOnFailure)
{
    for (int32_t kind : {1, 3, 4})
        VosMomRegisterMetaHandler(kind, &FakeHandler::Create);
    VosMomR* output = VosMomR::CreateAndOpen(nullptr, nullptr);
    const std::vector<uint8_t> composer = Bytes("<?xml?><gemvane></gemvane>");
    {
        VosMomMetaAnalyse record;
        EXPECT_EQ(VosMomAnalyseFile(&record, static_cast<int32_t>(composer.size()), composer.data(), output, nullptr),
                  0);
        EXPECT_EQ(record.kind, 4);
        ASSERT_NE(record.handler, nullptr);
        EXPECT_EQ(record.outputObject, record.handler);
        EXPECT_EQ(record.handlerPlays, 1);
        // Reset must destroy the handler itself, as the count is checked while the record is still
        // in scope.
        record.Reset();
        EXPECT_EQ(FakeHandler::live, 0);
    }
    FakeHandler::openSucceeds = false;
    {
        VosMomMetaAnalyse record;
        EXPECT_EQ(VosMomAnalyseFile(&record, static_cast<int32_t>(composer.size()), composer.data(), output, nullptr),
                  -999);
        // The kind survives a failed open, but the handler does not: it is destroyed inside the
        // analysis and its pointer cleared, and the result is the same -999 as with no handler
        // registered.
        EXPECT_EQ(record.kind, 4);
        EXPECT_EQ(record.handler, nullptr);
        EXPECT_EQ(FakeHandler::live, 0);
    }
    FakeHandler::openSucceeds = true;
    // The registrations are not bound to this test, and the test without handlers expects none for
    // these kinds.
    for (int32_t kind : {1, 3, 4})
        VosMomRegisterMetaHandler(kind, nullptr);
    output->Release();
}

}  // namespace
