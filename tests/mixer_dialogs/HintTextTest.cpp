// The hint line: which text a cell gets (precedence and the kind table, on
// plain inputs), the number places of the formatted messages, and the
// ticker drawing (centred when it fits, scrolling when it does not).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <juce_core/juce_core.h>

#include "mixer/app/KxTextMarquee.h"
#include "mixer_dialogs/hint/BrevlinHintText.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGraphicsContext.h"

namespace hint_text_test
{
// Every message is "m<number>" except the two formats.
const char* Message(void*, int32_t number)
{
    // The map is static, so the returned pointer outlives the call, and a std::map does not move
    // its entries when texts for other numbers are added.
    static std::map<int32_t, std::string> texts;
    if (number == 49)
        return "%0d:%02d %dk";
    if (number == 1142)
        return "Record in %d...";
    std::string& text = texts[number];
    text = "m" + std::to_string(number);
    return text.c_str();
}

// The callback's first argument is null because Message ignores it. Callers that check only the
// text leave the length pointer null.
std::string Hint(const BrevlinHintInputs& in, int32_t* length = nullptr)
{
    return BrevlinChooseHintText(in, &Message, nullptr, length);
}

BrevlinHintInputs Kind(int32_t kind)
{
    BrevlinHintInputs in;
    in.kind = kind;
    return in;
}

TEST(HintText, TheKindTableAndItsVariants)
{
    struct Case
    {
        const char* name;
        BrevlinHintInputs in;
        std::string text;
        int32_t length;
    };
    // Changes a fresh copy, so no row can affect another. The parameter is auto because each
    // lambda in the table has its own type.
    auto with = [](int32_t kind, auto change) {
        BrevlinHintInputs in = Kind(kind);
        change(in);
        return in;
    };
    // The length is 0 in every row but "effect file". There the text keeps its ".fxm" while the
    // length, 21, covers just "Reverb-Light ambience".
    const Case cases[] = {
        {"stopped", Kind(2), "m112", 0},
        {"playing", with(2, [](BrevlinHintInputs& i) { i.playing = true; }), "m111", 0},
        {"audible", Kind(14), "m130", 0},
        {"silent", with(14, [](BrevlinHintInputs& i) { i.muteSolo = 1; }), "m131", 0},
        {"muted", with(14, [](BrevlinHintInputs& i) { i.muteSolo = 2; }), "m132", 0},
        {"soloed", with(14, [](BrevlinHintInputs& i) { i.muteSolo = 3; }), "m133", 0},
        {"no effect", Kind(11), "m121", 0},
        {"inline effect", with(11, [](BrevlinHintInputs& i) { i.cellText = "<fxm>x</fxm>"; }), "m122", 0},
        {"effect file",
         with(11, [](BrevlinHintInputs& i) { i.cellText = "quenvar/brevlin/fx/Reverb-Light ambience.fxm"; }),
         "Reverb-Light ambience.fxm", 21},
        {"track effect", Kind(17), "m125", 0},
        {"track inline", with(17, [](BrevlinHintInputs& i) { i.cellText = "<fxm/>"; }), "m126", 0},
        {"empty cell", Kind(15), "m101", 0},
        {"content", with(15, [](BrevlinHintInputs& i) { i.cellText = "c_120-Pad-k.sylbrin"; }), "Pad", 0},
        {"content of a pak",
         with(15,
              [](BrevlinHintInputs& i) {
                  // The folders, the leading "c_" and the trailing "-k" all drop out, while the
                  // spaces and the digits inside the name stay. In the "content" row above, the
                  // "120-" after the prefix goes too.
                  i.cellText = "quenvar/brevlin/paks/KX_RarAre1_DMaj/c_EP 4ths chord circle-k";
              }),
         "EP 4ths chord circle", 0},
        {"audio of a pak",
         with(15, [](BrevlinHintInputs& i) { i.cellText = "quenvar/brevlin/paks/KX_Pak.1/l_90-Drum loop-a.ogg"; }),
         "Drum loop", 0},
        {"unnamed file of a pak",
         with(15, [](BrevlinHintInputs& i) { i.cellText = "quenvar/brevlin/paks/KX_Pak/noextension"; }),
         "noextension", 0},
        {"copy", with(15, [](BrevlinHintInputs& i) { i.tool = 1; }), "m102", 0},
        {"paste",
         with(15,
              [](BrevlinHintInputs& i) {
                  // Tool 1 alone gives m102, as the row above shows. Here a source is also held,
                  // and its kind is the cell's own kind 15, which gives m103.
                  i.tool = 1;
                  i.copySourceHeld = true;
                  i.copiedKind = 15;
              }),
         "m103", 0},
        {"copy effect", with(17, [](BrevlinHintInputs& i) { i.tool = 1; }), "m127", 0},
        {"skip tool", with(15, [](BrevlinHintInputs& i) { i.tool = 6; }), "m108", 0},
        {"level", Kind(13), "m129", 0},
        {"pan", with(13, [](BrevlinHintInputs& i) { i.panView = true; }), "m1123", 0},
        {"track settings", with(16, [](BrevlinHintInputs& i) { i.trackSettings = true; }), "m136", 0},
        {"equaliser", Kind(12), "m120", 0},
        {"track volumes", Kind(29), "m1305", 0},
        {"unknown", Kind(21), "", 0},
        {"out of table", Kind(4000), "", 0},
        {"mix list", with(15, [](BrevlinHintInputs& i) { i.gridMode = 1; }), "m71", 0},
        {"delete list",
         with(15,
              [](BrevlinHintInputs& i) {
                  i.gridMode = 1;
                  i.mixListDelete = true;
              }),
         "m70", 0},
        {"tools list", with(15, [](BrevlinHintInputs& i) { i.gridMode = 3; }), "m79", 0},
        {"saving", with(15, [](BrevlinHintInputs& i) { i.savingMix = true; }), "m52", 0},
        {"recording first",
         with(15,
              [](BrevlinHintInputs& i) {
                  // Both flags are set on purpose: saving alone gives m52 in the row above, so m50
                  // shows that recording takes precedence.
                  i.savingMix = true;
                  i.recording = true;
              }),
         "m50", 0},
    };
    for (const Case& c : cases)
    {
        // Starts at a value no row expects, so a call that leaves the length unwritten fails even
        // where 0 is expected.
        int32_t length = -1;
        EXPECT_EQ(c.text, Hint(c.in, &length)) << c.name;
        EXPECT_EQ(c.length, length) << c.name;
    }
}

TEST(HintText, TheCaptureShowsItsCountInThenTimeAndSize)
{
    BrevlinHintInputs in = Kind(15);
    in.captureOpen = true;
    in.countIn = true;
    in.countInStep = 3;
    EXPECT_EQ("Record in 3...", Hint(in));
    in.countIn = false;
    // 125000 ms are 125 seconds, so 2 minutes and 5 seconds. The seconds are padded to two digits
    // and the minutes are not.
    in.captureMs = 125000;
    EXPECT_EQ("2:05 0k", Hint(in)) << "no recording file yet";
    // The size is in units of 1024 bytes, rounded down: 5000 / 1024 is 4.88, so 4k. Units of 1000
    // would give 5k.
    in.recordingBytes = 5000;
    EXPECT_EQ("2:05 4k", Hint(in));
    in.captureMs = -3000;
    EXPECT_EQ("0:00 4k", Hint(in)) << "seconds never below 0";
}

TEST(HintText, OnlyNumberPlacesAreFilled)
{
    const int64_t values[] = {7, 42};
    EXPECT_EQ("7:42", BrevlinFillNumberPlaces("%0d:%02d", values, 2));
    // Only one value is passed, so the second %d becomes 0 rather than 42. The %s, %n and %% come
    // through unchanged.
    EXPECT_EQ("%s %n %% 7 0", BrevlinFillNumberPlaces("%s %n %% %d %d", values, 1));
    EXPECT_EQ("100%", BrevlinFillNumberPlaces("100%", values, 2));
    EXPECT_EQ("%999d", BrevlinFillNumberPlaces("%999d", values, 2)) << "no width of three digits";
    // The result is capped: 1000 characters go in and at most 199 may come out.
    EXPECT_LE(BrevlinFillNumberPlaces(std::string(1000, 'x').c_str(), values, 2).size(), 199u);
}

class TickerTest : public ::testing::Test
{
public:
    // Draws the text in the box (x 10, width 100) and answers the draw.
    FakeFont::Draw Draw(const char* text)
    {
        // Forgets earlier draws, so the answer can only come from this call.
        font.draws.clear();
        KxGraphicsContext ctx(nullptr, &surface, 640, 100);
        BrevlinDrawTickerText(&ctx, &font, 0x123456, text, -1, 10, 0, 100, 20, ticker);
        // When nothing was drawn the answer has x -1, which no test expects. This also avoids
        // calling back() on an empty list.
        return font.draws.empty() ? FakeFont::Draw{-1, -1, "", 0} : font.draws.back();
    }
    // The ticker steps once its quarter second is over.
    static void NextStep() { juce::Thread::sleep(300); }

    RecordingSurface surface{640, 100};
    FakeFont font;
    // Kept between Draw calls, so the scroll position carries over within a test. Each test gets a
    // new fixture and so a new ticker.
    KxTextMarquee ticker;
};

TEST_F(TickerTest, AFittingTextIsCentredAndNeverScrolls)
{
    // The wait after each draw makes a step due, so a ticker that scrolled a fitting text would
    // show it on the second or third pass.
    for (int i = 0; i < 3; ++i)
    {
        const FakeFont::Draw draw = Draw("abc");
        EXPECT_EQ(45, draw.x) << "10 + (100 - 30) / 2";
        EXPECT_EQ(4, draw.y);
        EXPECT_EQ("abc", draw.text);
        EXPECT_EQ(0x123456u, draw.colour);
        NextStep();
    }
}

TEST_F(TickerTest, ALongTextScrollsAndANewTextOfTheSameLengthRestarts)
{
    const char* text = "abcdefghijklmnopqrst";  // 200 pixels
    EXPECT_EQ(10, Draw(text).x) << "from the box's left edge";
    NextStep();
    const FakeFont::Draw second = Draw(text);
    // Scrolling goes by whole characters: the x stays at the box's edge and the first letter is
    // dropped.
    EXPECT_EQ(10, second.x);
    EXPECT_EQ("bcdefghijklmnopqrst", second.text);
    // Makes another step due, so carrying on with the old position would drop letters from the new
    // text as well. Both texts have 20 characters, so a comparison by length alone would miss the
    // change.
    NextStep();
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRST", Draw("ABCDEFGHIJKLMNOPQRST").text) << "other bytes start again";
}
}  // namespace hint_text_test
