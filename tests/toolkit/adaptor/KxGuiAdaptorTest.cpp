/*
 * Checks how the adaptor turns written paths into resource paths, how it finds, shares and frees
 * images and fonts, and how a skin becomes the current one. Fixtures are not shared between tests,
 * so caches and counters start empty. The fake adaptor's attempts, loads and fontsMade show
 * whether a request reached a loader or was served from a cache. Skins are declared after their
 * fixture, so they are destroyed while the adaptor still exists.
 */
#include "toolkit/adaptor/KxGuiAdaptor.h"

#include <gtest/gtest.h>

#include "base/KxToolkitServices.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxToolkitLimits.h"

namespace
{
const char* const kRefused = "<refused>";

// Folds the success flag and the output into one string, so refusals fit in the same table as
// results. Whatever a refused call left in the output is ignored.
std::string Resolve(KxGuiAdaptor* adaptor, const char* path, bool asIs)
{
    std::string out;
    return adaptor->ResolvePath(path, out, asIs) ? out : kRefused;
}

TEST(KxGuiAdaptorPaths, ResolvePathCases)
{
    // Exactly at the limit, so one more character or a skin folder in front makes the path too
    // long.
    const std::string longName(kKxMaxResourcePath, 'a');
    // A user path is normalised but may not leave the user folder: in "<user>/a/../../x" the first
    // ".." returns to the folder and the second steps out, so it is refused. Skin and plain paths
    // get the skin folder, if there is one, and native separators. The as-is flag skips both
    // changes but not the length limit.
    const struct
    {
        const char* name;
        const char* separator;
        const char* skinFolder;  // null: no skin registered
        std::string path;
        bool asIs;
        std::string expected;
    } cases[] = {
        {"skin path, backslash native", "\\", "quenvar/brevlin/skins/320x480", "[skin]/buttons/ok.png", false,
         "quenvar\\brevlin\\skins\\320x480\\buttons\\ok.png"},
        {"skin path, slash native", "/", "quenvar/brevlin/skins/320x480", "[skin]/buttons/ok.png", false,
         "quenvar/brevlin/skins/320x480/buttons/ok.png"},
        {"<skin> form", "/", "skins/a", "<skin>/x\\y.png", false, "skins/a/x/y.png"},
        {"no skin: the rest", "/", nullptr, "[skin]/a.png", false, "a.png"},
        {"user path", "/", nullptr, "<user>/my.png", false, "/home/u/Documents/my.png"},
        {"user path, backslash written", "/", nullptr, "<user>\\sub\\my.png", false, "/home/u/Documents/sub/my.png"},
        {"user path normalised", "/", nullptr, "<user>/./a//b/my.png", false, "/home/u/Documents/a/b/my.png"},
        {"user path climbing out", "/", nullptr, "<user>/../x", false, kRefused},
        {"user path climbing out later", "/", nullptr, "<user>/a/../../x", false, kRefused},
        {"user path, absolute rest", "/", nullptr, "<user>//etc/passwd", false, kRefused},
        {"user path, device rest", "/", nullptr, "<user>/c:/x", false, kRefused},
        {"user prefix alone", "/", nullptr, "<user>", false, kRefused},
        {"user prefix glued to a name", "/", nullptr, "<user>x.png", false, kRefused},
        {"as-is flag", "/", "skins/a", "icons/x.png", true, "icons/x.png"},
        {"as-is flag keeps foreign separators", "/", "skins/a", "icons\\x.png", true, "icons\\x.png"},
        {"plain path gets the skin folder", "/", "skins/a", "icons/x.png", false, "skins/a/icons/x.png"},
        {"plain path without skin", "/", nullptr, "icons\\x.png", false, "icons/x.png"},
        {"over-long is refused, never cut", "/", nullptr, longName + "x", true, kRefused},
        {"at the limit passes", "/", nullptr, longName, true, longName},
        {"over-long after the skin folder", "/", "skins/a", "[skin]/" + longName, false, kRefused},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The separator is fixed when the adaptor is set up, so each case needs its own fixture,
        // with a user folder written in the same style.
        ToolkitFixture fx(c.separator, c.separator[0] == '\\' ? "C:\\Users\\u\\Documents" : "/home/u/Documents");
        // Stays null for cases without a skin folder, so nothing is registered and the skin prefix
        // is simply dropped.
        std::unique_ptr<FakeSkin> skin;
        if (c.skinFolder)
        {
            skin = std::make_unique<FakeSkin>(fx.adaptor, c.skinFolder, 320, 480);
            ASSERT_TRUE(skin->Register());
        }
        EXPECT_EQ(c.expected, Resolve(fx.adaptor, c.path.c_str(), c.asIs));
    }
}

TEST(KxGuiAdaptorPaths, UserFolderEndsWithTheNativeSeparator)
{
    ToolkitFixture fx("/", "/home/u/Documents");
    EXPECT_EQ("/home/u/Documents/", fx.adaptor->GetUserFolder());
    // With no user folder there is nothing to resolve against, so the path is refused instead of
    // becoming relative.
    ToolkitFixture noFolder("/", nullptr);
    EXPECT_EQ(kRefused, Resolve(noFolder.adaptor, "<user>/my.png", false));
}

TEST(KxGuiAdaptorImages, GenericSkinIsTriedBeforeTheCurrentSkin)
{
    ToolkitFixture fx;
    // The files differ in size, so the width of a loaded image tells which file was chosen: bg.png
    // is 4 wide in the generic skin and 8 in the sized one.
    fx.Mount({{"quenvar/brevlin/skins/generic/bg.png", "4 4"},
              {"quenvar/brevlin/skins/320x480/bg.png", "8 8"},
              {"quenvar/brevlin/skins/320x480/only.png", "2 2"},
              {"quenvar/brevlin/skins/generic/icons/go.png", "3 3"},
              {"quenvar/brevlin/skins/generic/go.png", "6 6"}});
    FakeSkin skin(fx.adaptor, "quenvar/brevlin/skins/320x480", 320, 480);
    ASSERT_TRUE(skin.Register());
    // The order tried is the full rest under the generic skin, then the bare file name there, then
    // the current skin. For "[skin]/only.png" the first two are the same path, so it is listed
    // twice. "[skin]/deep/go.png" succeeds on the bare name and never reaches the current skin. A
    // rest that already begins with "generic/" does not get that folder twice, and a refused path
    // is not tried at all.
    const struct
    {
        const char* path;
        int32_t width;  // 0: nothing loads
        std::vector<std::string> attempts;
    } cases[] = {
        {"[skin]/bg.png", 4, {"quenvar/brevlin/skins/generic/bg.png"}},
        {"<skin>/bg.png", 4, {"quenvar/brevlin/skins/generic/bg.png"}},
        {"[skin]/only.png", 2,
         {"quenvar/brevlin/skins/generic/only.png", "quenvar/brevlin/skins/generic/only.png",
          "quenvar/brevlin/skins/320x480/only.png"}},
        {"[skin]/generic/icons/go.png", 3, {"quenvar/brevlin/skins/generic/icons/go.png"}},
        {"[skin]/deep/go.png", 6,
         {"quenvar/brevlin/skins/generic/deep/go.png", "quenvar/brevlin/skins/generic/go.png"}},
        {"[skin]/none.png", 0,
         {"quenvar/brevlin/skins/generic/none.png", "quenvar/brevlin/skins/generic/none.png",
          "quenvar/brevlin/skins/320x480/none.png"}},
        {"<user>/../bg.png", 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The fixture is shared by the cases, so paths from the previous one must go.
        fx.adaptor->attempts.clear();
        KxImage* image = fx.adaptor->LoadSkinImage(c.path, false);
        if (c.width == 0)
        {
            EXPECT_EQ(nullptr, image);
        }
        else
        {
            ASSERT_NE(nullptr, image);
            EXPECT_EQ(c.width, image->GetWidth());
            image->Release();
        }
        EXPECT_EQ(c.attempts, fx.adaptor->attempts);
    }
}

TEST(KxGuiAdaptorImages, CachedImagesAreSharedAndFreedAfterTheLastRelease)
{
    ToolkitFixture fx;
    fx.Mount({{"icons/x.png", "5 5"}});
    KxImage* a = fx.adaptor->GetImage("icons/x.png", true);
    KxImage* b = fx.adaptor->GetImage("icons/x.png", true);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(2, a->GetState());
    EXPECT_EQ(1, fx.adaptor->loads);
    EXPECT_EQ(1, fx.adaptor->GetCachedImageCount());
    EXPECT_STREQ("icons/x.png", a->GetKey());
    // Each GetImage gave its own reference. The entry survives this release because b still holds
    // the image, and disappears with the next one, which is why c has to be loaded afresh.
    a->Release();
    EXPECT_EQ(1, fx.adaptor->GetCachedImageCount());
    b->Release();
    EXPECT_EQ(0, fx.adaptor->GetCachedImageCount());
    KxImage* c = fx.adaptor->GetImage("icons/x.png", true);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(2, fx.adaptor->loads);
    // The key is compared exactly: another spelling is another entry.
    KxImage* d = fx.adaptor->GetImage("ICONS/x.png", true);
    // The upper-case spelling still finds the mounted file, so this is a third successful load,
    // not a failure.
    ASSERT_NE(nullptr, d);
    EXPECT_NE(c, d);
    EXPECT_EQ(2, fx.adaptor->GetCachedImageCount());
    // A failed load leaves no entry behind, so the count stays at 2.
    EXPECT_EQ(nullptr, fx.adaptor->GetImage("icons/missing.png", true));
    EXPECT_EQ(2, fx.adaptor->GetCachedImageCount());
    KxImage* held = c;  // c's reference passes to the holder
    EXPECT_TRUE(fx.adaptor->ReplaceImage("icons/x.png", &held, true));
    ASSERT_NE(nullptr, held);
    EXPECT_STREQ("icons/x.png", held->GetKey());
    EXPECT_EQ(4, fx.adaptor->loads) << "the held image was the last reference: released first, then loaded again";
    // On failure the old image has still been given up and the holder set to null, so there is
    // nothing left to release through held. Only d remains in the cache.
    EXPECT_FALSE(fx.adaptor->ReplaceImage("icons/missing.png", &held, true));
    EXPECT_EQ(nullptr, held);
    d->Release();
    EXPECT_EQ(0, fx.adaptor->GetCachedImageCount());
}

TEST(KxGuiAdaptorFonts, SizesAreNormalisedAndCachedFontsShared)
{
    ToolkitFixture fx;
    // A marker of 1000 is taken off the size, and results under 10 are raised to 10: -1012 gives
    // 12, and 1004 gives 4 and then 10. Exactly 1000 is kept as a size.
    const struct { int32_t asked, size; } cases[] = {{-1012, 12}, {12, 12}, {4, 10}, {1004, 10}, {1000, 1000}, {-5, 10}};
    for (const auto& c : cases)
    {
        KxFont* f = fx.adaptor->GetFont(c.asked, false);
        ASSERT_NE(nullptr, f) << c.asked;
        EXPECT_EQ(c.size, f->GetSize()) << c.asked;
        EXPECT_FALSE(f->IsCached());
        f->Release();
    }
    // Sizes are normalised before the cache is searched, so -1012 and 12 find the same font.
    KxFont* a = fx.adaptor->GetFont(-1012, true);
    KxFont* b = fx.adaptor->GetFont(12, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(7, fx.adaptor->fontsMade) << "six uncached, one cached";
    KxFont* c = fx.adaptor->GetFont(4, true);
    EXPECT_EQ(10, c->GetSize());
    KxFont* like = fx.adaptor->GetFontLike(c, true);
    EXPECT_EQ(c, like);
    EXPECT_EQ(2, fx.adaptor->GetCachedFontCount());
    // Four references to two fonts: a and b are the size 12 font, c and like the size 10 one. Each
    // must be released for the cache to empty.
    for (KxFont* f : {a, b, c, like}) f->Release();
    EXPECT_EQ(0, fx.adaptor->GetCachedFontCount());
}

TEST(KxGuiAdaptorFonts, WithoutAnyFontFilesNoFontIsMade)
{
    // Nothing is mounted, so once platform fonts are off the bitmap font finds no files either.
    // The failure must not be cached.
    ToolkitFixture fx;
    fx.adaptor->platformFonts = false;
    EXPECT_EQ(nullptr, fx.adaptor->GetFont(12, true));
    EXPECT_EQ(0, fx.adaptor->GetCachedFontCount());
}

TEST(KxGuiAdaptorFiles, SkinFilesAreReadByTheResolvedPathThenUnchanged)
{
    ToolkitFixture fx;
    fx.Mount({{"skins/a/gui.xml", "skinned"}, {"lib/plain.txt", "plain"}});
    FakeSkin skin(fx.adaptor, "skins/a", 320, 480);
    ASSERT_TRUE(skin.Register());
    // The buffer belongs to the caller, so it is copied and then freed with KxFree.
    auto read = [&](const char* path) {
        int32_t size = 0;
        unsigned char* data = fx.adaptor->ReadSkinFile(path, &size);
        if (!data) return std::string(kRefused);
        std::string s(reinterpret_cast<char*>(data), static_cast<size_t>(size));
        KxFree(data);
        return s;
    };
    EXPECT_EQ("skinned", read("[skin]/gui.xml"));
    EXPECT_EQ("skinned", read("gui.xml"));
    // This resolves to "skins/a/lib/plain.txt", which is not in the archive, so the path is tried
    // again as written.
    EXPECT_EQ("plain", read("lib/plain.txt"));
    EXPECT_EQ(kRefused, read("<user>/../lib/plain.txt"));
}

TEST(KxSkinRegistration, OneSkinIsPublishedAsSkinclass)
{
    ToolkitFixture fx;
    KxContext* context = fx.context.get();
    {
        FakeSkin first(fx.adaptor, "skins/a", 320, 480);
        ASSERT_TRUE(first.Register());
        EXPECT_EQ(&first, context->GetSkin());
        EXPECT_EQ(&first, fx.adaptor->FindContextObject(kKxSkinNdaName));
        {
            FakeSkin second(fx.adaptor, "skins/b", 320, 480);
            ASSERT_TRUE(second.Register());
            EXPECT_EQ(&second, context->GetSkin());
            EXPECT_EQ(&second, fx.adaptor->FindContextObject(kKxSkinNdaName));
            first.Unregister(true);  // not the registered one: nothing changes
            EXPECT_EQ(&second, context->GetSkin());
        }
        // Destroying the second skin clears the registration; the first is not put back although
        // it still exists.
        EXPECT_EQ(nullptr, context->GetSkin());
        EXPECT_EQ(nullptr, fx.adaptor->FindContextObject(kKxSkinNdaName));
    }
    EXPECT_EQ(nullptr, context->GetSkin());
}
} // namespace
