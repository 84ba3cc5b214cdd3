/*
 * Checks how the built-in archives reach a context's file system: what content each one holds, how
 * often a group mounts, and which copy of a path is read when several archives hold it. The first
 * test works on the raw archive images and needs no context; the others build a KxContext inside a
 * temporary home and compare mount counts or the text read back. Mount order carries the meaning:
 * the archive mounted first supplies a shared path, so the tests differ in which mount call comes
 * first.
 */
#include "resources/GemvaneMountArchives.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "resources/GemvaneArchiveGroups.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "tests/common/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
const char kSkinPath[] = "quenvar/brevlin/skins/640x920/skin.xml";
const char kSeedPath[] = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";

// Parent folders are made first because zipOpen does not create them. The ASSERT macros need a
// void function, and a failing one leaves just this helper: the test is marked failed, but its
// caller runs on.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    fs::create_directories(fs::path(path).parent_path());
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zf) << path;
    for (const auto& [name, body] : members)
    {
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zf, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                              Z_DEFAULT_COMPRESSION));
        zipWriteInFileInZip(zf, body.data(), static_cast<unsigned>(body.size()));
        zipCloseFileInZip(zf);
    }
    // Closing writes the ZIP's central directory, without which the file cannot be opened as an
    // archive.
    zipClose(zf, nullptr);
}

// Gives a path's content as a string, or "(none)" when the file system has no such path, which
// keeps a missing file apart from an empty one. The string is built from the reported size, so
// zero bytes do not cut it short, and the buffer is the caller's to release with KxFree.
std::string Read(KxContext& ctx, const char* name)
{
    int32_t size = 0;
    unsigned char* bytes = ctx.GetFileSystem()->ReadFile(name, &size, true);
    if (!bytes)
        return "(none)";
    std::string s(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
    KxFree(bytes);
    return s;
}

// Counts from the archive table itself, so the mount counts expected below follow the table when
// an archive is added.
int CountGroup(GemvaneArchiveGroup group)
{
    int n = 0;
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        n += GemvaneGetBuiltInArchiveGroup(i) == group ? 1 : 0;
    return n;
}

class BuiltInArchivesTest : public ::testing::Test
{
protected:
    // The home and both XDG folders are redirected before a test body creates its context, which
    // keeps the user's own folders out of the results.
    void SetUp() override
    {
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", m_home.MakeFolder("Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", m_home.MakeFolder("config").c_str());
    }
    TempFolder m_home;
    ScopedEnv m_env;
};

// The mounted archives in their order, each named by a path it holds (ZIP
// member names are stored as they are, so a search of the image finds them).
TEST(BuiltInArchiveOrder, EachMountedArchiveHoldsItsContentInOrder)
{
    const struct
    {
        GemvaneArchiveGroup group;
        const char* holds;
    } order[] = {
        {GemvaneArchiveGroup::Skin, "quenvar/brevlin/skins/640x920/skin.xml"},
        {GemvaneArchiveGroup::Data, "quenvar/brevlin/data/kx_gm.dls"},
        {GemvaneArchiveGroup::Data, "quenvar/brevlin/strings.xml"},
        {GemvaneArchiveGroup::Data, "quenvar/brevlin/paks/KX_Gemvane_Seed/pak.xml"},
        {GemvaneArchiveGroup::Data, "quenvar/brevlin/paks/ZZZ_Rests/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_BellsMetalsArps/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_DedizIvori1/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_ZN_RizArure1/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RizArure1_OWt/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_ZN_RizArure2/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RizArure2_OWt/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/data/GenDrumWtable/36 Bass Drum 1.ogg"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_ZN_VozAroriviz1/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_VozAroriviz1_Synth/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RarAre1_DMaj/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RarAre2_DMaj/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RarAre3_DMaj/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RarAre4_DMaj/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RarAre5_DMaj/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RarAre6/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RarAre7/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RuviZured1/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/KX_RuviZured2/pak.xml"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/fx/Reverb-Light ambience.fxm"},
        {GemvaneArchiveGroup::Paks, "quenvar/gadgets/edittextdialog/gui.xml"},
        {GemvaneArchiveGroup::Paks, "lib/gui/2d/font/fonts/"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/data/VAVadiv/Sine.wav"},
        {GemvaneArchiveGroup::Paks, "quenvar/brevlin/paks/User_Content/pak.xml"},
    };
    // Holds table indexes, not archives: embedded ones are left out, so mounted[k] is the archive
    // that row k of the table above describes.
    std::vector<int> mounted;
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        if (GemvaneGetBuiltInArchiveGroup(i) != GemvaneArchiveGroup::Embedded)
            mounted.push_back(i);
    // This has to stop the test on a mismatch, since the loop below uses k for both lists.
    ASSERT_EQ(std::size(order), mounted.size());
    for (size_t k = 0; k < mounted.size(); ++k)
    {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(mounted[k]);
        // The size is passed because a ZIP image contains zero bytes, at which a plain C string
        // would end.
        const std::string image(reinterpret_cast<const char*>(a.data), a.size);
        EXPECT_EQ(order[k].group, GemvaneGetBuiltInArchiveGroup(mounted[k])) << a.name;
        EXPECT_NE(std::string::npos, image.find(order[k].holds)) << a.name << " " << order[k].holds;
        // A content pack's archive holds that pack alone: no other row's pak.xml.
        for (size_t other = 0; other < std::size(order); ++other)
            if (other != k && std::string(order[other].holds).find("/paks/KX_") != std::string::npos)
                EXPECT_EQ(std::string::npos, image.find(order[other].holds)) << a.name << " " << order[other].holds;
    }
}

TEST_F(BuiltInArchivesTest, EachGroupMountsOncePerContext)
{
    // The mount counts below take the skin to be exactly one archive.
    ASSERT_EQ(1, CountGroup(GemvaneArchiveGroup::Skin));
    const int data = CountGroup(GemvaneArchiveGroup::Data) + CountGroup(GemvaneArchiveGroup::Paks);
    KxContext ctx("Brevlin", false);
    EXPECT_FALSE(AreContentPaksMounted(&ctx));
    mountSkinArchive(&ctx);
    mountSkinArchive(&ctx);
    EXPECT_EQ(1, ctx.GetFileSystem()->GetMountCount());
    mountBuiltInArchives(&ctx);
    mountBuiltInArchives(&ctx);
    // The repeated calls add nothing. With the 28 rows of the order test this is 1 skin + 4 data +
    // 23 paks = 28 mounts.
    EXPECT_EQ(1 + data, ctx.GetFileSystem()->GetMountCount());
    EXPECT_TRUE(IsSkinArchiveMounted(&ctx));
    EXPECT_TRUE(AreDataArchivesMounted(&ctx));
    EXPECT_TRUE(AreContentPaksMounted(&ctx));
    // The editor's name for the skin call finds the flag set too.
    mountBuiltInSkin(&ctx);
    EXPECT_EQ(1 + data, ctx.GetFileSystem()->GetMountCount());
}

TEST_F(BuiltInArchivesTest, DataArchivesAloneLeaveTheSkinUnmounted)
{
    KxContext ctx("Brevlin", false);
    mountBuiltInArchives(&ctx);
    EXPECT_FALSE(IsSkinArchiveMounted(&ctx));
    EXPECT_EQ("(none)", Read(ctx, kSkinPath));
    // Mounting the skin after the data archives still works; the order matters just for paths that
    // several archives hold.
    mountSkinArchive(&ctx);
    EXPECT_NE(std::string::npos, Read(ctx, kSkinPath).find("<screen size=\"640,920\""));
}

TEST_F(BuiltInArchivesTest, TheSkinArchiveMountedFirstWinsOverALaterArchive)
{
    KxContext ctx("Brevlin", false);
    mountSkinArchive(&ctx);
    // Read before a rival exists, so this is certainly the built-in text that the last line
    // compares with.
    const std::string builtIn = Read(ctx, kSkinPath);
    ASSERT_NE("(none)", builtIn);
    const std::string other = m_home / "other.zip";
    // The rival archive holds the very same path with a different body, so whichever copy is read
    // can be told by its text.
    WriteZip(other, {{kSkinPath, "<skin>other</skin>"}});
    ASSERT_NE(nullptr, ctx.GetFileSystem()->MountZipFile(KxFile(&ctx, other.c_str()), KxFile(&ctx)));
    mountBuiltInArchives(&ctx);
    EXPECT_EQ(builtIn, Read(ctx, kSkinPath));
}

TEST_F(BuiltInArchivesTest, ABuiltInPathWinsOverAContentFolderZip)
{
    KxContext ctx("Brevlin", false);
    const std::string docs = m_home / "Documents";
    // One member collides with a built-in path and the other exists nowhere else. The second is
    // needed to show that the ZIP was mounted at all; otherwise the first check would also pass
    // with the ZIP ignored.
    WriteZip(docs + "/quenvar/brevlin/paks/copy.zip", {{kSeedPath, "not the built-in copy"}, {"quenvar/own.txt", "own"}});
    mountSkinArchive(&ctx);
    mountBuiltInArchives(&ctx);
    ctx.MountContentFolders(docs.c_str(), false);
    // The expected bytes come from the source tree, so the whole file is compared and not merely
    // found to differ from the ZIP's text.
    EXPECT_EQ(ReadWhole(GEMVANE_SOURCE_DIR "/resources/archives/gemvane_seed/" + std::string(kSeedPath)),
              Read(ctx, kSeedPath));
    // The content folder's archive is mounted: its own names resolve.
    EXPECT_EQ("own", Read(ctx, "quenvar/own.txt"));
}
}  // namespace
