// Skin descriptions: scanning, choice by surface size, reading the metrics.
#include <gtest/gtest.h>

#include "base/KxMemory.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/skin/KxTextScan.h"
#include "toolkit/skin/SkinBase.h"

namespace
{
// Where the fixture mounts its description. SkinBase finds it there by itself, without
// AddDescription, so the folder the tests expect is this path less "/skin.xml".
const char* kBuiltIn = "quenvar/brevlin/skins/640x920/skin.xml";

// Leaves the skin element open so that a caller can append further elements and then "</skin>", or
// leave it out to test truncated text. The extra text lands inside the screen tag, so it has to
// start with a space.
std::string Screen(const char* size, const char* extra = "")
{
    return std::string("<skin><screen size=\"") + size + "\"" + extra + "></screen>";
}

struct SkinFixture
{
    // The default description matches the default surface exactly. Tests about size pass both so
    // that they differ.
    explicit SkinFixture(std::string builtIn = Screen("640,920") + "<gadgets></gadgets></skin>", int32_t w = 640,
                         int32_t h = 920)
        : surface(w, h)
    {
        files.push_back({kBuiltIn, builtIn});
    }
    // Mounts before constructing, because the constructor already scans: tests look at the
    // descriptions straight after this call. Whatever a test adds to files must therefore be added
    // before Make().
    SkinBase& Make()
    {
        fx.Mount(files);
        skin = std::make_unique<SkinBase>(fx.context.get(), &surface, "test");
        return *skin;
    }
    // Needs Make() first. The caller owns the text that ReadSkinXml hands out, so it is freed here
    // and tests judge a read by its return value and by the state left in the skin.
    int32_t Read(const char* path, const char* prefix = "")
    {
        char* text = nullptr;
        const int32_t n = skin->ReadSkinXml(path, &text, prefix);
        if (n > 0)
        {
            EXPECT_NE(nullptr, text);
        }
        KxFree(text);
        return n;
    }

    ToolkitFixture fx;
    RecordingSurface surface;
    std::vector<std::pair<std::string, std::string>> files;
    // Declared last so that it is destroyed first, while the context and surface it was given
    // pointers to still exist.
    std::unique_ptr<SkinBase> skin;
};

// Only the list entry: the file at d.path must be mounted separately, or a scan drops the entry
// again.
SkinBase::Description Desc(const std::string& folder, int32_t w, int32_t h, const std::string& prefix = "")
{
    SkinBase::Description d;
    d.folder = folder;
    d.path = folder + "/skin.xml";
    d.fileName = "skin.xml";
    d.prefix = prefix;
    d.width = w;
    d.height = h;
    return d;
}
}  // namespace

TEST(SkinBase, ScanFindsTheBuiltInDescriptionOrNothing)
{
    {
        SkinFixture f(Screen("640,920") + "<ad height=\"30\" url=\"x\"></ad></skin>");
        SkinBase& skin = f.Make();
        ASSERT_EQ(1u, skin.GetDescriptions().size());
        const SkinBase::Description& d = skin.GetDescriptions()[0];
        EXPECT_EQ("quenvar/brevlin/skins/640x920", d.folder);
        EXPECT_EQ("", d.prefix);
        EXPECT_EQ(640, d.width);
        EXPECT_EQ(920, d.height);
        EXPECT_EQ(30, d.advertHeight);
        EXPECT_EQ(0, skin.ScanSkins());
        EXPECT_EQ(1u, skin.GetDescriptions().size()) << "scanning twice lists it once";
        // A description whose file is gone is dropped by the next scan.
        skin.AddDescription(Desc("gone", 10, 10));
        EXPECT_EQ(0, skin.ScanSkins());
        EXPECT_EQ(1u, skin.GetDescriptions().size());
    }
    // A description without a screen element and an empty file both count as no description, so
    // the list stays empty and a rescan reports an error instead of 0.
    for (const std::string& text : {std::string("<skin></skin>"), std::string()})
    {
        SkinFixture f(text);
        SkinBase& skin = f.Make();
        EXPECT_TRUE(skin.GetDescriptions().empty());
        EXPECT_EQ(kSkinNotFound, skin.ScanSkins());
    }
}

TEST(SkinBase, ChoiceBySurfaceSize)
{
    struct Case
    {
        int32_t w, h;
        const char* prefix;
        int32_t expected;  // the chosen width, or an error
    };
    // The tolerance in numbers: 638 + 2 reaches 640, so the skin fits; 637 + 2 = 639 does not, and
    // the skin is taken only because nothing else is listed. An unmatched prefix has no such
    // fallback, even at the exact size.
    const Case cases[] = {
        {640, 920, "", 640},           // exact
        {638, 918, "", 640},           // within the 2-pixel tolerance: fits
        {637, 920, "", 640},           // too large, but the only candidate
        {2000, 2000, "", 640},         // smaller fits
        {640, 920, "nope_", kSkinNotFound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.prefix);
        SkinFixture f(Screen("640,920") + "</skin>", c.w, c.h);
        SkinBase& skin = f.Make();
        std::string folder;
        char* text = nullptr;
        const int32_t n = skin.ChooseSkin(c.prefix, folder, &text);
        // A failed choice must leave the text null, so there is nothing to free and no chosen skin
        // to check.
        if (c.expected < 0)
        {
            EXPECT_EQ(c.expected, n);
            EXPECT_EQ(nullptr, text);
            continue;
        }
        ASSERT_GT(n, 0);
        KxFree(text);
        EXPECT_EQ(c.expected, skin.GetScreenWidth());
        EXPECT_EQ("quenvar/brevlin/skins/640x920", folder);
        EXPECT_EQ(folder, skin.GetFolder());
        EXPECT_EQ(kBuiltIn, skin.GetDescriptionPath());
    }
}

TEST(SkinBase, ChoiceAmongSeveralDescriptions)
{
    struct Case
    {
        const char* name;
        int32_t w, h;
        std::vector<SkinBase::Description> extra;
        const char* folder;  // expected, "" for none
    };
    // The built-in 640x920 entry competes in every row. Areas: 320x460 and 460x320 are both
    // 147200, 600x100 is 60000 and 640x920 is 588800, so the built-in wins on 700x1000 but is too
    // large for 500x500. In "fit beats too large", 331 is within tolerance of 330, but 600 exceeds
    // 470, so "b" does not fit.
    const Case cases[] = {
        // The first pass skips an exact description whose file is empty.
        {"first pass reads", 320, 460, {Desc("empty", 320, 460), Desc("b", 320, 460)}, "b"},
        // Largest fitting area wins; the earlier of equal areas stays.
        {"largest fit", 700, 1000, {Desc("a", 320, 460), Desc("b", 460, 320), Desc("c", 600, 100)}, "quenvar/brevlin/skins/640x920"},
        {"equal areas", 500, 500, {Desc("a", 320, 460), Desc("b", 460, 320)}, "a"},
        // Too large only: the nearest; a fitting one seen earlier beats every later too-large one.
        {"nearest too large", 100, 100, {Desc("a", 300, 300), Desc("b", 200, 200)}, "b"},
        {"fit beats too large", 330, 470, {Desc("a", 320, 460), Desc("b", 331, 600)}, "a"},
        {"prefix only", 640, 920, {Desc("p", 640, 920, "Big_")}, "p"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkinFixture f(Screen("640,920") + "</skin>", c.w, c.h);
        // The files say 1x1 while the entries carry the real sizes, which shows that the choice
        // goes by the listed width and height and not by the file's screen element.
        for (const SkinBase::Description& d : c.extra)
            f.files.push_back({d.path, d.folder == "empty" ? std::string() : Screen("1,1") + "</skin>"});
        SkinBase& skin = f.Make();
        // Added after the constructor's scan and in row order, which the equal-area row depends
        // on.
        for (const SkinBase::Description& d : c.extra) skin.AddDescription(d);
        std::string folder;
        char* text = nullptr;
        // Tied to the row's name, so renaming that row changes the request. Asking for "big_"
        // against "Big_" shows that case is ignored; the built-in entry has the same size but no
        // prefix, so it is passed over.
        const bool prefixed = std::string(c.name) == "prefix only";
        const int32_t n = skin.ChooseSkin(prefixed ? "big_" : "", folder, &text);
        ASSERT_GT(n, 0);
        KxFree(text);
        EXPECT_EQ(c.folder, folder);
    }
}

TEST(SkinBase, ReadingTheMetrics)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::pair<int32_t, int32_t>> values;  // id, expected
    };
    // Each text needs this screen element, since a description without one fails to read before
    // any metric is looked at.
    const std::string g = Screen("640,920");
    // A missing gadgets element and an empty one give different defaults: id 25 is 50 in the first
    // case and 5 in the second. "0X10" gives 0 because only a lowercase x marks hexadecimal.
    // Oversized numbers clamp instead of wrapping: 0x123456789 becomes 0xffffffff, which is -1 as
    // int32_t, not 0x23456789. A value without its closing quote is ignored, yet the element still
    // counts as present, so id 25 is 5.
    const Case cases[] = {
        {"no gadgets element", g + "</skin>",
         {{2, 1}, {3, 0xff0000}, {7, 0xffffff}, {9, 0xd6d6d6}, {13, 0x9ca6a5}, {20, 1}, {23, 5}, {24, 0}, {25, 50},
          {26, 50}, {29, 0}, {0, 0}, {1, 0}, {-5, 0}}},
        {"empty gadgets element", g + "<gadgets></gadgets></skin>",
         {{2, 1}, {3, 0xff0000}, {23, 5}, {24, static_cast<int32_t>(0xff000000u)}, {25, 5}, {26, 5}, {29, 0}}},
        {"values", g + "<GADGETS focusc=\"0xAB\" listtc=\"0X10\" dfs=\"18\" sliderkw=\"-3\" masox=\"7\"></Gadgets>",
         {{3, 171}, {5, 0}, {22, 18}, {25, -3}, {26, 5}, {27, 7}}},
        {"colour word", g + "<gadgets listbc=\"0xff123456\"/></skin>", {{7, static_cast<int32_t>(0xff123456u)}}},
        {"saturated", g + "<gadgets dfs=\"99999999999\" listbc=\"0x123456789\"></gadgets>",
         {{22, INT32_MAX}, {7, -1}}},
        {"unclosed element", g + "<gadgets dfs=\"12\"", {{22, 12}}},
        {"unclosed quote", g + "<gadgets dfs=\"12", {{22, 0}, {25, 5}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkinFixture f(c.text);
        SkinBase& skin = f.Make();
        ASSERT_GT(f.Read(kBuiltIn), 0);
        for (const auto& v : c.values) EXPECT_EQ(v.second, skin.GetValue(v.first)) << "id " << v.first;
    }
}

TEST(SkinBase, ReadingAFileOrAFolder)
{
    // The surface has the size of mine/small, not of the built-in skin, so the folder read below
    // also shows that reading a file directly does not make it a candidate for later choices.
    SkinFixture f(Screen("640,920") + "<gadgets showboundary=\"1\"></gadgets></skin>", 320, 460);
    f.files.push_back({"mine/small/skin.xml", Screen("320,460", " genericw=\"300\"") + "<help vx=\"7\" tags=\"a b\"></help></skin>"});
    f.files.push_back({"mine/bad/skin.xml", "<skin></skin>"});
    SkinBase& skin = f.Make();

    // A file: its folder becomes the skin folder; the surface size plays no part.
    ASSERT_GT(f.Read("mine/small/skin.xml"), 0);
    EXPECT_EQ("mine/small", skin.GetFolder());
    // The folder followed by a %s placeholder for a file name.
    EXPECT_EQ("mine/small/%s", skin.GetPathPattern());
    EXPECT_EQ("mine/small/skin.xml", skin.GetDescriptionPath());
    EXPECT_EQ(320, skin.GetScreenWidth());
    EXPECT_EQ(460, skin.GetScreenHeight());
    EXPECT_EQ(300, skin.GetGenericWidth());
    // -1 marks a generic size the screen element does not give; only genericw is set here.
    EXPECT_EQ(-1, skin.GetGenericHeight());
    EXPECT_EQ(7, skin.GetHelp().vx);
    EXPECT_EQ(50, skin.GetHelp().vy);
    EXPECT_EQ("a b", skin.GetHelp().tags);
    EXPECT_FALSE(f.surface.GetShowBoundaries());

    // A folder: a description is chosen (the built-in one, too large but the only one).
    ASSERT_GT(f.Read("quenvar/brevlin/skins"), 0);
    EXPECT_EQ("quenvar/brevlin/skins/640x920", skin.GetFolder());
    EXPECT_EQ(640, skin.GetScreenWidth());
    EXPECT_EQ(920, skin.GetScreenHeight());
    // The earlier read left 7 here, so a leftover value would show.
    EXPECT_EQ(50, skin.GetHelp().vx) << "help values start again from their defaults";
    EXPECT_TRUE(f.surface.GetShowBoundaries());

    // Failures keep the values but empty the folder.
    for (const char* path : {"", "missing/skin.xml", "mine/bad/skin.xml"})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(kSkinNotFound, f.Read(path));
        EXPECT_EQ("", skin.GetFolder());
        // Still the width from the folder read above, the last one that succeeded, so this loop
        // has to come after it.
        EXPECT_EQ(640, skin.GetScreenWidth());
    }
    // A non-null marker, so the check below proves that a failed read resets the pointer. It must
    // not be freed or dereferenced.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(kSkinNotFound, skin.ReadSkinXml(nullptr, &text, ""));
    EXPECT_EQ(nullptr, text);
}

TEST(SkinBase, TheBuiltInDescription)
{
    ToolkitFixture fx;
    KxFileSystem* fs = fx.context->GetFileSystem();
    // Mounts the archives built into the program in place of the fixture's made-up file. This has
    // to precede the SkinBase, whose constructor scans.
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
    {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        ASSERT_NE(nullptr, fs->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size))) << a.name;
    }
    RecordingSurface surface(640, 920);
    SkinBase skin(fx.context.get(), &surface, "brevlin");
    ASSERT_EQ(1u, skin.GetDescriptions().size());
    char* text = nullptr;
    // Names a folder, so the description is chosen by surface size and not read directly.
    ASSERT_GT(skin.ReadSkinXml(SkinBase::kBuiltInFolder, &text, ""), 0);
    KxFree(text);
    EXPECT_EQ(640, skin.GetScreenWidth());
    EXPECT_EQ(920, skin.GetScreenHeight());
    // Ids 22 and 25 are the dfs and sliderkw attributes of the gadgets element.
    EXPECT_EQ(18, skin.GetValue(22));
    EXPECT_NE(0, skin.GetValue(25));
}

TEST(KxTextScan, NumbersAndSpans)
{
    struct Case
    {
        const char* text;
        int32_t expected;
    };
    // Scanning stops at the first character that is not a digit, so "12ab" gives 12 and "x1" gives
    // 0. Decimals clamp at the int32_t limits, while eight hex digits keep their bit pattern,
    // which turns 0xffffffff into -1.
    const Case cases[] = {{"0xAB", 171}, {"0xab", 171}, {"0X10", 0}, {"12ab", 12}, {"-20", -20}, {"+4", 4},
                          {"0x", 0},     {"", 0},       {"x1", 0},   {"-99999999999", INT32_MIN}, {"0xffffffff", -1}};
    for (const Case& c : cases)
    {
        const std::string s(c.text);
        EXPECT_EQ(c.expected, KxScanNumber(s.data(), s.data() + s.size())) << c.text;
    }
    // The scan never reads past the span: the closing text lies outside it.
    const std::string text = "<a k=\"1\"></a>";
    // Seven characters end the span at <a k="1, just before the closing quote. The quote still
    // follows in memory, so a scan running past the end would find it and wrongly report a valid
    // attribute.
    const KxTextSpan cut = {text.data(), text.data() + 7};
    EXPECT_FALSE(KxScanAttribute(KxScanElement(cut, "<a", "</a>"), "k").IsValid());
    // A span of one character is shorter than the opening text "<a", so the comparison itself must
    // stop at the end.
    EXPECT_FALSE(KxScanElement({text.data(), text.data() + 1}, "<a", "</a>").IsValid());
}
