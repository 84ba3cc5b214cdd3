/*
 * Exercises the file, folder and process helpers against real files. Apart from the process check,
 * each test builds its own TempFolder tree, calls the helpers by full path and then looks at the
 * disk again through KxStat, ReadWhole or a scan, so a wrong side effect shows up as well as a
 * wrong return value. Failures are answers to compare, null or a non-zero result, and nothing is
 * expected to throw.
 */
#include "platform/KxFolderScan.h"
#include "platform/KxPlatform.h"
#include "platform/KxPlatformFiles.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Drains one listing to its end and closes it, copying each name into a string of its own. When
// given, folders receives the isFolder values in step with the returned names. A scan that gives
// null comes back as the single name "<null>", so a comparison fails with readable text instead of
// a crash.
std::vector<std::string> ScanNames(const std::string& folder, std::vector<int>* folders = nullptr)
{
    std::vector<std::string> names;
    KxFolderListing* l = KxScanFolder(folder.c_str());
    if (!l) return {"<null>"};
    while (KxFolderEntry* e = KxScanFolderNext(l))
    {
        names.push_back(e->name);
        if (folders) folders->push_back(e->isFolder);
    }
    EXPECT_EQ(0, KxScanFolderClose(l));
    return names;
}
} // namespace

TEST(KxPlatform, ProcessIdAndTickAreLive)
{
    EXPECT_EQ(static_cast<int32_t>(getpid()), KxGetProcessId());
    uint32_t a = KxGetTickCount();
    uint32_t b = KxGetTickCount();
    // Unsigned subtraction survives a wrap between the two reads: a = 0xFFFFFFFE and b = 3 give 5.
    // A tick that ran back by one would give 4294967295 and fail.
    EXPECT_LT(static_cast<uint32_t>(b - a), 1000u);  // monotonic, modulo wrap
}

TEST(KxScanFolder, FilesFirstThenFoldersInCaseInsensitiveOrder)
{
    TempFolder t;
    t.Write("b.txt", "b");
    t.Write("A.txt", "a");
    t.MakeFolder("c");
    t.MakeFolder("B_dir");
    std::vector<int> folders;
    auto names = ScanNames(t.Path(), &folders);
    // Both groups were created in reverse, b before A and c before B_dir, so a listing in creation
    // order would not match. The dot entries are expected twice each and count as folders.
    std::vector<std::string> want = {"A.txt", "b.txt", ".", ".", "..", "..", "B_dir", "c"};
    EXPECT_EQ(want, names);
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1}), folders);
}

TEST(KxScanFolder, MissingOrTooLongFolderGivesNull)
{
    TempFolder t;
    EXPECT_EQ(nullptr, KxScanFolder((t / "missing").c_str()));
    std::string longPath = t.Path() + "/" + std::string(300, 'x');
    EXPECT_EQ(nullptr, KxScanFolder(longPath.c_str()));
    EXPECT_EQ(0, KxScanFolderClose(nullptr));
}

TEST(KxScanFolder, FolderNameInOtherCaseFallsBack)
{
    TempFolder t;
    t.Write("Sub/x.txt", "x");
    auto names = ScanNames(t / "SUB");
    ASSERT_FALSE(names.empty());
    // Files come before the dot entries, so the file is at index 0. Had the fallback failed, this
    // would read "<null>".
    EXPECT_EQ("x.txt", names[0]);
}

TEST(KxStat, ModeSizeAndCaseFallback)
{
    TempFolder t;
    t.Write("Folder/File.TXT", "12345");
    // A size of -1 means the size is not compared, and kind matters only where result is 0.
    struct Case { std::string rel; int result; uint16_t kind; int32_t size; };
    const Case cases[] = {
        {"Folder/File.TXT", 0, KX_STAT_REGULAR, 5},
        {"folder/file.txt", 0, KX_STAT_REGULAR, 5},
        {"FOLDER", 0, KX_STAT_FOLDER, -1},
        {"Folder/missing", -1, 0, -1},
        {"Folder/File.TXT/x", -1, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rel);
        KxStatRecord r;
        EXPECT_EQ(c.result, KxStat((t / c.rel).c_str(), &r));
        if (c.result == 0)
        {
            // The mask keeps the top four bits and drops the permissions: 0x81A4 becomes 0x8000.
            EXPECT_EQ(c.kind, r.mode & 0xF000);
            if (c.size >= 0)
            {
                EXPECT_EQ(c.size, r.size);
            }
        }
    }
    KxStatRecord r;
    EXPECT_EQ(-1, KxStat("", &r));
    EXPECT_EQ(-1, KxStat(nullptr, &r));
}

TEST(KxOpenFile, ReadFallsBackToOtherCaseButWriteDoesNot)
{
    TempFolder t;
    t.Write("Data/Name.bin", "abc");
    FILE* f = KxOpenFile((t / "data/NAME.BIN").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    // Four zeroed bytes for a read of three leave the terminator that the string comparison needs.
    char buf[4] = {};
    EXPECT_EQ(3u, fread(buf, 1, 3, f));
    fclose(f);
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ(nullptr, KxOpenFile((t / "data/other.bin").c_str(), "rb"));
}

TEST(KxPlatformCreateFolder, CreatesParentsAndAcceptsExisting)
{
    TempFolder t;
    EXPECT_EQ(0, KxPlatformCreateFolder((t / "a/b/c/").c_str()));
    KxStatRecord r;
    ASSERT_EQ(0, KxStat((t / "a/b/c").c_str(), &r));
    EXPECT_TRUE(r.mode & KX_STAT_FOLDER);
    EXPECT_EQ(0, KxPlatformCreateFolder((t / "a/b").c_str()));
    // An existing file of that name answers 0 and stays a file.
    t.Write("file", "x");
    EXPECT_EQ(0, KxPlatformCreateFolder((t / "file").c_str()));
    ASSERT_EQ(0, KxStat((t / "file").c_str(), &r));
    EXPECT_FALSE(r.mode & KX_STAT_FOLDER);
    // A file in the way of a parent is an error.
    EXPECT_NE(0, KxPlatformCreateFolder((t / "file/sub").c_str()));
}

TEST(KxPlatformDeletePath, FilesAndEmptyFoldersOnly)
{
    TempFolder t;
    t.Write("full/x", "x");
    t.MakeFolder("empty");
    t.Write("f", "f");
    EXPECT_EQ(-1, KxPlatformDeletePath((t / "full").c_str()));
    EXPECT_EQ(0, KxPlatformDeletePath((t / "empty").c_str()));
    EXPECT_EQ(0, KxPlatformDeletePath((t / "f").c_str()));
    EXPECT_EQ(-1, KxPlatformDeletePath((t / "f").c_str()));
    KxStatRecord r;
    // The refused delete must not have emptied the folder on its way to failing.
    EXPECT_EQ(0, KxStat((t / "full/x").c_str(), &r));
}

TEST(KxPlatformRename, MovesButNeverReplaces)
{
    TempFolder t;
    t.Write("old", "old");
    t.Write("taken", "keep");
    // POSIX rename would silently replace the target, so the refusal has to come from the helper.
    // Both files are read back to show that neither was touched.
    EXPECT_EQ(-1, KxPlatformRename((t / "old").c_str(), (t / "taken").c_str()));
    EXPECT_EQ("keep", ReadWhole(t / "taken"));
    EXPECT_EQ("old", ReadWhole(t / "old"));
    t.MakeFolder("sub");
    EXPECT_EQ(0, KxPlatformRename((t / "old").c_str(), (t / "sub/new").c_str()));
    EXPECT_EQ("old", ReadWhole(t / "sub/new"));
    // The source has already moved to sub/new, so this is the missing-source case.
    EXPECT_EQ(-1, KxPlatformRename((t / "old").c_str(), (t / "again").c_str()));
}
