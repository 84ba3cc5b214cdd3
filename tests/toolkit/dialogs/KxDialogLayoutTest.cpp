// Layout files: the tag scanner, variant choice and item scaling.
#include <gtest/gtest.h>

#include "resources/GemvaneBuiltInArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogLayout.h"

namespace
{
bool Parse(const std::string& text, std::vector<KxDialogLayout>& layouts, const KxLayoutCallback* callbacks = nullptr,
           KxSkin* skin = nullptr)
{
    // Each call also checks the parser's contract that the error text is empty exactly when the
    // parse succeeds, so tests using this helper need not look at it.
    std::string error;
    const bool ok = KxParseDialogLayouts(text.data(), text.size(), callbacks, skin, layouts, error);
    EXPECT_EQ(ok, error.empty()) << error;
    return ok;
}

std::string Dialog(const std::string& attrs, const std::string& items)
{
    return "<dialog " + attrs + ">" + items + "</dialog>";
}

// Written with a separate closing tag because the scanner does not accept <item .../> as a
// complete element.
std::string Item(const std::string& attrs) { return "<item " + attrs + "></item>"; }

// One variant of 640x480 holding one item.
KxLayoutItem OneItem(const std::string& attrs, bool* ok = nullptr)
{
    std::vector<KxDialogLayout> layouts;
    const bool parsed = Parse(Dialog("dw=\"640\" dh=\"480\"", Item(attrs)), layouts);
    // The flag tells a refused file from a parsed one, since a failure returns a default item that
    // looks like a valid value. Indexing is allowed after success because a file without a dialog
    // or an item is refused.
    if (ok) *ok = parsed;
    return parsed ? layouts[0].items[0] : KxLayoutItem();
}

// The bodies are empty because the callbacks are not called; the tests compare their addresses.
void CallbackA(KxGadget*, void*) {}
void CallbackB(KxGadget*, void*) {}
}  // namespace

TEST(KxDialogLayout, VariantChoice)
{
    const std::string three = "<?xml version=\"1.0\"?><gui>"
                              + Dialog("sw=\"300\" sh=\"300\" dw=\"300\" dh=\"300\"", Item("type=\"t\""))
                              + Dialog("sw=\"176\" sh=\"180\" dw=\"176\" dh=\"180\"", Item("type=\"t\""))
                              + Dialog("sw=\"240\" sh=\"268\" dw=\"240\" dh=\"268\"", Item("type=\"t\"")) + "</gui>";
    std::vector<KxDialogLayout> layouts;
    ASSERT_TRUE(Parse(three, layouts));
    ASSERT_EQ(3u, layouts.size());
    struct Case
    {
        int32_t w, h, expected;
    };
    // The distance is the difference in width plus the difference in height. For 250 x 250 the
    // variant 240 x 268 is 10 + 18 = 28 away, 300 x 300 is 100 and 176 x 180 is 144. For 0 x 0 the
    // smallest variant wins with 356.
    const Case cases[] = {
        {240, 268, 2}, {250, 250, 2},  // 28 against 100 and 144
        {300, 300, 0}, {176, 180, 1}, {238, 240, 2}, {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, KxChooseLayoutVariant(layouts, c.w, c.h)) << c.w << "x" << c.h;

    // Equal distances: the earlier wins; sw 0 takes no part; none taking part: the first.
    ASSERT_TRUE(Parse(Dialog("sw=\"100\" sh=\"100\" dw=\"1\" dh=\"1\"", Item("type=\"t\""))
                          + Dialog("sw=\"120\" sh=\"120\" dw=\"1\" dh=\"1\"", Item("type=\"t\""))
                          + Dialog("sw=\"0\" sh=\"110\" dw=\"1\" dh=\"1\"", Item("type=\"t\"")),
                      layouts));
    // 100 x 100 and 120 x 120 are both 20 away, so the order in the file decides.
    EXPECT_EQ(0, KxChooseLayoutVariant(layouts, 110, 110));
    ASSERT_TRUE(Parse(Dialog("dw=\"1\" dh=\"1\"", Item("type=\"t\"")) + Dialog("dw=\"1\" dh=\"1\"", Item("type=\"t\"")),
                      layouts));
    EXPECT_EQ(0, KxChooseLayoutVariant(layouts, 500, 500));
    // Without layouts the answer is -1, which a caller must check before using it as an index.
    EXPECT_EQ(-1, KxChooseLayoutVariant({}, 500, 500));
}

TEST(KxDialogLayout, ItemKindsAndValues)
{
    struct Case
    {
        const char* attrs;
        bool ok;
        int32_t kind;
    };
    // Types match as whole words without regard to case, with short forms such as t and b. An
    // unknown, empty or missing type fails the parse, so the kind in those rows is not compared.
    const Case kinds[] = {
        {"type=\"t\"", true, KX_KIND_TEXT},           {"type=\"Text\"", true, KX_KIND_TEXT},
        {"type=\"textedit\"", true, KX_KIND_EDITTEXT}, {"type=\"e\"", true, KX_KIND_EDITTEXT},
        {"type=\"TEXTAREA\"", true, KX_KIND_TEXTAREA}, {"type=\"b\"", true, KX_KIND_BUTTON},
        {"type=\"x\"", true, KX_KIND_XYPAD},           {"type=\"pic\"", true, KX_KIND_PICTURE},
        {"type=\"label\"", false, 0},                  {"type=\"\"", false, 0},
        {"name=\"a\"", false, 0},                      {"type=\"texts\"", false, 0},
    };
    for (const Case& c : kinds)
    {
        bool ok = false;
        const KxLayoutItem item = OneItem(c.attrs, &ok);
        EXPECT_EQ(c.ok, ok) << c.attrs;
        if (ok)
        {
            EXPECT_EQ(c.kind, item.kind) << c.attrs;
        }
    }

    struct Value
    {
        const char* attrs;
        // A pointer to member lets one table check different integer fields of the item.
        int32_t KxLayoutItem::*field;
        int32_t expected;
    };
    // Colours accept hexadecimal with a lower-case 0x; 0X gives 0. c5 and x are read as decimal up
    // to the first character that does not fit, so 0x4 gives 0 and "  -3x" gives -3. Defaults
    // depend on the kind: c4 is white for a text, 0 for a list and 0xEEEEEE for a frame. A text
    // ignores lbordercolour and keeps its default.
    const Value values[] = {
        {"type=\"t\" c1=\"0xFF0000\"", &KxLayoutItem::c1, 0xFF0000},
        {"type=\"t\" c1=\"0XFF0000\"", &KxLayoutItem::c1, 0},
        {"type=\"t\" c5=\"0x4\"", &KxLayoutItem::c5, 0},
        {"type=\"t\" c5=\"  -3x\"", &KxLayoutItem::c5, -3},
        {"type=\"t\" x=\"0x10\"", &KxLayoutItem::x, 0},
        {"type=\"t\"", &KxLayoutItem::c3, 0xFFFFFF},
        {"type=\"t\"", &KxLayoutItem::c4, 0xFFFFFF},
        {"type=\"list\"", &KxLayoutItem::c4, 0},
        {"type=\"list\" lbordercolour=\"0x12\"", &KxLayoutItem::lbordercolour, 0x12},
        {"type=\"t\" lbordercolour=\"0x12\"", &KxLayoutItem::lbordercolour, static_cast<int32_t>(0xFF000000u)},
        {"type=\"frame\"", &KxLayoutItem::c4, 0xEEEEEE},
        {"type=\"frame\"", &KxLayoutItem::value, 2},
        {"type=\"slider\"", &KxLayoutItem::value, 100},
        {"type=\"knob\" value=\"7\"", &KxLayoutItem::value, 7},
        {"type=\"slider\" sliderbackgroundcolour=\"0xff\"", &KxLayoutItem::sliderbackgroundcolour, 255},
        {"type=\"t\" c1=\"1\" c3=\"\"", &KxLayoutItem::presence, KX_ITEM_HAS_C1},
        {"type=\"t\" c2=\"1\" c4=\"2\"", &KxLayoutItem::presence, KX_ITEM_HAS_C2 | KX_ITEM_HAS_C4},
        {"type=\"t\" c3=\"\"", &KxLayoutItem::c3, 0xFFFFFF},  // empty counts as absent
        {"type=\"t\" max=\"9\"", &KxLayoutItem::x, 9},         // the tail of a longer name is found
        {"type=\"t\" hidden=\"1\"", &KxLayoutItem::hidden, 1},
    };
    for (const Value& v : values)
    {
        bool ok = false;
        const KxLayoutItem item = OneItem(v.attrs, &ok);
        ASSERT_TRUE(ok) << v.attrs;
        EXPECT_EQ(v.expected, item.*v.field) << v.attrs;
    }
}

TEST(KxDialogLayout, ElementsAndTexts)
{
    std::vector<KxDialogLayout> layouts;
    // The table ends with a null entry, as no count is passed. The two names differ only in case,
    // so the item "ok" fits both and the order decides.
    const KxLayoutCallback callbacks[] = {{"OK", CallbackA}, {"ok", CallbackB}, {nullptr, nullptr}};
    ASSERT_TRUE(Parse(Dialog("sw=\"640\" sh=\"920\" dw=\"640\" dh=\"920\" cat=\"quenvar/x/messages.asm\" df=\"12\"",
                             Item("type=\"b\" name=\"okButton\" text=\"6\"") + Item("type=\"t\" name=\"ok\"")
                                 + Item("type=\"t\" text=\"&amp;\"") + "<item/>" + Item("type=\"t\" title=\"T\"")),
                      layouts, callbacks));
    ASSERT_EQ(1u, layouts.size());
    const KxDialogLayout& L = layouts[0];
    EXPECT_EQ("quenvar/x/messages.asm", L.cat);
    EXPECT_EQ(12, L.df);
    EXPECT_TRUE(L.hasTitle) << "dialog attributes are found inside its items too";
    EXPECT_EQ("T", L.title);
    // "<item/>" is not an element of its own: it runs to the next closing text.
    ASSERT_EQ(4u, L.items.size());
    // okButton begins with ok but gets no callback: the whole name has to match.
    EXPECT_EQ(nullptr, L.items[0].callback);
    EXPECT_EQ(CallbackA, L.items[1].callback) << "first entry whose name matches, case ignored";
    EXPECT_TRUE(L.items[0].hasText);
    EXPECT_EQ("6", L.items[0].text);
    EXPECT_EQ("&amp;", L.items[2].text) << "texts are verbatim";
    EXPECT_FALSE(L.items[1].hasText);
}

TEST(KxDialogLayout, DamagedFilesAreRefused)
{
    const std::string ok = Item("type=\"t\"");
    // The limits are tested from both sides: 100 dialogs, 1000 items and 255 bytes of cat pass,
    // and one more of each is refused.
    std::string many;
    for (int i = 0; i < 101; ++i) many += Dialog("dw=\"1\" dh=\"1\"", ok);
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += Dialog("dw=\"1\" dh=\"1\"", ok);
    std::string items;
    for (int i = 0; i < kKxMaxLayoutItems; ++i) items += ok;
    struct Case
    {
        const char* name;
        std::string text;
        bool ok;
    };
    // Elements have to nest: an item whose closing tag comes after </dialog> does not count, which
    // leaves the dialog without items. One bad item refuses the whole file, even if the items
    // before it were good.
    const Case cases[] = {
        {"no dialog", "<gui>" + ok + "</gui>", false},
        {"no items", Dialog("dw=\"1\" dh=\"1\"", ""), false},
        {"only a self-closing item", Dialog("dw=\"1\" dh=\"1\"", "<item type=\"t\"/>"), false},
        {"item closed after its dialog", "<dialog dw=\"1\" dh=\"1\"><item type=\"t\"></dialog></item>", false},
        {"dialog not closed", "<dialog dw=\"1\" dh=\"1\">" + ok, false},
        {"dw 0", Dialog("dw=\"0\" dh=\"1\"", ok), false},
        {"dh missing", Dialog("dw=\"1\"", ok), false},
        {"cat over 255 bytes", Dialog("dw=\"1\" dh=\"1\" cat=\"" + std::string(256, 'a') + "\"", ok), false},
        {"cat of 255 bytes", Dialog("dw=\"1\" dh=\"1\" cat=\"" + std::string(255, 'a') + "\"", ok), true},
        {"101 dialogs", many, false},
        {"100 dialogs", hundred, true},
        {"1000 items", Dialog("dw=\"1\" dh=\"1\"", items), true},
        {"1001 items", Dialog("dw=\"1\" dh=\"1\"", items + ok), false},
        {"a later item fails the file", Dialog("dw=\"1\" dh=\"1\"", ok + Item("type=\"label\"")), false},
        {"unclosed quote", Dialog("dw=\"1\" dh=\"1\"", Item("type=\"t")), false},
    };
    for (const Case& c : cases)
    {
        std::vector<KxDialogLayout> layouts;
        std::string error;
        EXPECT_EQ(c.ok, KxParseDialogLayouts(c.text.data(), c.text.size(), nullptr, nullptr, layouts, error)) << c.name;
        // A refused file leaves no layouts behind, not even those read before the damage, so
        // callers cannot pick up half a file.
        EXPECT_EQ(c.ok, !layouts.empty()) << c.name;
        EXPECT_EQ(c.ok, error.empty()) << c.name << ": " << error;
    }
    // The scan keeps inside the given length.
    const std::string text = Dialog("dw=\"1\" dh=\"1\"", ok);
    std::vector<KxDialogLayout> layouts;
    std::string error;
    // One byte less cuts the '>' of </dialog>. That byte is still in memory, so a scan that ran
    // past the given length would find it and succeed.
    EXPECT_FALSE(KxParseDialogLayouts(text.data(), text.size() - 1, nullptr, nullptr, layouts, error));
}

TEST(KxDialogLayout, ItemScaling)
{
    struct Case
    {
        const char* name;
        int32_t x, y, w, h, dw, dh, aw, ah;
        int32_t font;
        int32_t ex, ey, ew, eh, efont;
    };
    // A width or height equal to the design size takes the actual size directly, so 640 becomes
    // 300. At half size x = 1 becomes 0, and a font of 10 would be 5 but is raised to 7. A
    // negative size keeps its absolute value unscaled, and in that row the font stays 28 too.
    const Case cases[] = {
        {"full width", 0, 10, 640, 20, 640, 920, 300, 920, 0, 0, 10, 300, 20, 0},
        {"x 1 is scaled", 1, 0, 640, 920, 640, 920, 320, 460, 0, 0, 0, 320, 460, 0},
        {"w -20 keeps 20", 100, 100, -20, -20, 640, 920, 320, 460, 28, 50, 50, 20, 20, 28},
        {"half size", 100, 200, 300, 40, 640, 920, 320, 460, 28, 50, 100, 150, 20, 14},
        {"scale 1.0 takes absolute values", -5, -6, -7, -8, 640, 920, 640, 920, 28, 5, 6, 7, 8, 28},
        {"font floor 7", 0, 10, 10, 10, 640, 920, 320, 460, 10, 0, 5, 5, 5, 7},
        {"font 0 stays 0", 0, 10, 10, 10, 640, 920, 320, 460, 0, 0, 5, 5, 5, 0},
        {"doubling", 10, 10, 100, 100, 320, 460, 640, 920, 12, 20, 20, 200, 200, 24},
    };
    for (const Case& c : cases)
    {
        // The scaling changes its arguments in place, so the row's values are copied first.
        int32_t x = c.x, y = c.y, w = c.w, h = c.h, font = c.font;
        // Scales are whole numbers with 4096 standing for 1.0: from 640 to 320 gives 2048. The
        // cast drops any fraction.
        const int32_t sx = static_cast<int32_t>(4096.0 * c.aw / c.dw);
        const int32_t sy = static_cast<int32_t>(4096.0 * c.ah / c.dh);
        KxScaleItemRect(x, y, w, h, c.dw, c.dh, c.aw, c.ah, sx, sy, &font);
        EXPECT_EQ(c.ex, x) << c.name;
        EXPECT_EQ(c.ey, y) << c.name;
        EXPECT_EQ(c.ew, w) << c.name;
        EXPECT_EQ(c.eh, h) << c.name;
        EXPECT_EQ(c.efont, font) << c.name;
    }
    // Four times INT32_MAX does not fit, and INT32_MIN has no positive counterpart in 32 bits, so
    // both must stop at INT32_MAX instead of wrapping. The font pointer may be null.
    int32_t x = 1, y = 1, w = INT32_MAX, h = INT32_MIN;
    KxScaleItemRect(x, y, w, h, 1, 1, 4, 4, 4096 * 4, 4096 * 4, nullptr);
    EXPECT_EQ(INT32_MAX, w);
    EXPECT_EQ(INT32_MAX, h);
}

TEST(KxDialogLayout, TheBuiltInFixture)
{
    ToolkitFixture fx;
    KxFileSystem* fs = fx.context->GetFileSystem();
    // The layout is read from a built-in archive, so the archives are mounted before ReadFile.
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
    {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        ASSERT_NE(nullptr, fs->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size))) << a.name;
    }
    int32_t size = 0;
    unsigned char* data = fs->ReadFile("quenvar/gadgets/fixture/gui.xml", &size);
    ASSERT_NE(nullptr, data);
    std::vector<KxDialogLayout> layouts;
    const bool ok = Parse(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)), layouts);
    // Freed before the assertion below, which would leave the test on failure and leak the buffer.
    // The layouts are read after this point, so they must not point into it.
    KxFree(data);
    ASSERT_TRUE(ok);
    ASSERT_EQ(3u, layouts.size());
    struct Case
    {
        int32_t w, h, variant;
    } cases[] = {
        {640, 920, 0},
        {320, 460, 0},  // 780 from 640 x 920 and from 920 x 640: the earlier wins
        {1280, 720, 1},
        {1000, 700, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.variant, KxChooseLayoutVariant(layouts, c.w, c.h)) << c.w << "x" << c.h;
    for (const KxDialogLayout& L : layouts)
    {
        // The three variants list the same items in the same order, so fixed indices can be used
        // on each. The count is asserted first because index 7 is read.
        ASSERT_EQ(8u, L.items.size());
        EXPECT_EQ(KX_KIND_PICTURE, L.items[0].kind);
        EXPECT_EQ(KX_KIND_EDITTEXT, L.items[3].kind);
        EXPECT_EQ(KX_KIND_SLIDER, L.items[5].kind);
        EXPECT_EQ("cancelbutton", L.items[7].name);
        EXPECT_EQ("quenvar/gadgets/fixture/messages.asm", L.cat);
    }
}

