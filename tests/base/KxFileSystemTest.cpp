/*
 * Checks how KxFileSystem answers reads, stats, listings and mounts when the same name can live on
 * disk and in several zip archives. The fixture points the environment at a temporary folder, then
 * binds a file system to a fake context. Tests fill the Documents folder and mount archives, whose
 * order matters because the earliest mount holding a name answers for it. Read and List turn a
 * null result into the text "<null>", so tables can compare plain strings. Calls made through
 * KxFile or ReadFileToMemory reach the same file system through the context it was bound to.
 */
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "base/KxStream.h"
#include "tests/base/ZipTestUtil.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

class KxContext;

namespace kx_file_system_test
{

namespace
{
// A file system bound to a stand-in context, with HOME and the XDG folders
// relocated into a temporary folder whose documents folder starts empty.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With XDG_DOCUMENTS_DIR given as null, the documents folder resolves to Documents under
        // HOME. That is why files written below as "Documents/..." are found by relative names.
        m_env.Set("HOME", m_tmp.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", (m_tmp / "config").c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", nullptr);
        m_docs = m_tmp.MakeFolder("Documents");
        m_fs.SetContext(Context());
    }
    // KxContext is only declared in this file, so the address of an int serves as the pointer. It
    // works purely as an identity: code under test that read through it would read past an int.
    KxContext* Context() { return reinterpret_cast<KxContext*>(&m_contextStandIn); }

    // Mounts an archive built from name and content pairs. The archive gets a pointer into the
    // string's buffer, so each string sits behind a unique_ptr: when the vector grows, the strings
    // themselves do not move. The ASSERT leaves just this helper, so after a failed mount the
    // calling test still runs on.
    void MountMemory(const std::vector<std::pair<std::string, std::string>>& files)
    {
        m_archives.push_back(std::make_unique<std::string>(WriteZip(files)));
        const std::string& bytes = *m_archives.back();
        ASSERT_NE(nullptr, m_fs.MountMemoryZip("label", bytes.data(), static_cast<int32_t>(bytes.size())));
    }
    // Takes the length from the reported size and not from a NUL, so a wrong size shows up as
    // wrong text. The buffer belongs to the caller and is freed here after copying.
    std::string Read(const char* name)
    {
        int32_t size = -1;
        unsigned char* data = m_fs.ReadFile(name, &size, true);
        if (!data) return "<null>";
        std::string out(reinterpret_cast<char*>(data), static_cast<size_t>(size));
        KxFree(data);
        return out;
    }
    // Returns one "<null>" name when the folder can't be opened, which keeps that case apart from
    // an opened folder with no entries. Flags are appended to the vector passed in, so a caller
    // that reuses it must clear it first.
    std::vector<std::string> List(const char* folder, std::vector<int>* flags = nullptr)
    {
        std::vector<std::string> names;
        KX_DIR* dir = m_fs.OpenDir(folder);
        if (!dir) return {"<null>"};
        while (KxDirEntry* e = dir->NextEntry())
        {
            names.push_back(e->name);
            if (flags) flags->push_back(e->isFolder);
        }
        dir->Release();
        return names;
    }

    // Members are destroyed in reverse order, so the temporary folder is the last to go, after the
    // file system that reads from it.
    TempFolder m_tmp;
    ScopedEnv m_env;
    std::string m_docs;
    int m_contextStandIn = 0;
    KxFileSystem m_fs;
    // Holds the bytes of the memory archives at fixed addresses while a test runs.
    std::vector<std::unique_ptr<std::string>> m_archives;
};
} // namespace

TEST_F(FileSystemTest, LookupPrecedenceAndCase)
{
    // Mount order decides the answers below: a.txt is in the first two archives under different
    // case, each of the two has one name of its own, and shadow.txt is both on disk and in the
    // third.
    MountMemory({{"quenvar/data/a.txt", "first"}, {"quenvar/only1.txt", "one"}});
    MountMemory({{"QUENVAR/DATA/A.TXT", "second"}, {"quenvar/only2.txt", "two"}});
    m_tmp.Write("Documents/quenvar/shadow.txt", "disk");
    MountMemory({{"quenvar/shadow.txt", "archive"}});

    struct Case { const char* name; const char* want; };
    // For a lower-case http prefix the expected data is the name itself: ReadFile hands back the
    // text it was given and fetches nothing.
    const Case cases[] = {
        {"quenvar/data/a.txt", "first"},      // first mounted wins
        {"Quenvar/Data/A.Txt", "first"},      // case ignored
        {"/quenvar/data/a.txt", "first"},     // one leading separator dropped
        {"\\quenvar\\data\\a.txt", "first"},  // "\" accepted
        {"quenvar/only2.txt", "two"},         // later archives still answer
        {"quenvar/shadow.txt", "disk"},       // the documents folder shadows archives
        {"quenvar/missing.txt", "<null>"},
        {"quenvar/data", "<null>"},           // a folder is not a file
        {"http://gemvane.org/?gmv2x", "http://gemvane.org/?gmv2x"},
        {"HTTP://x", "<null>"},               // the prefix test respects case
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, Read(c.name));
    }
    // This query looks at the archives alone, so it is true even though a read of the same name
    // gets the disk file.
    EXPECT_TRUE(m_fs.HasArchiveEntry("quenvar/shadow.txt"));
    EXPECT_TRUE(m_fs.HasArchiveEntry("\\QUENVAR\\only1.txt"));
    // The archive holds files below this folder but no entry for the folder itself, so the answer
    // is false.
    EXPECT_FALSE(m_fs.HasArchiveEntry("quenvar"));

    // An absolute path reads the disk directly.
    std::string abs = m_tmp.Write("elsewhere/x.txt", "abs");
    EXPECT_EQ("abs", Read(abs.c_str()));
}

TEST_F(FileSystemTest, RelativeNamesDoNotClimbOutOfDocuments)
{
    // The file really exists one level above the documents folder, so a null result can't be put
    // down to a missing file.
    m_tmp.Write("secret.txt", "outside");
    EXPECT_EQ("<null>", Read("../secret.txt"));
    KxStatRecord r;
    EXPECT_EQ(-1, m_fs.Stat("../secret.txt", &r));
    EXPECT_EQ((std::vector<std::string>{"<null>"}), List(".."));
}

// The first archive that holds a name settles the lookup. If its entry can't be read, the search
// does not go on to the good copy in the second archive.
TEST_F(FileSystemTest, DamagedFirstMatchHidesLaterArchives)
{
    RawZip bad = BuildRawZip({{"x.txt", "hello", 1}});  // CRC mismatch
    m_archives.push_back(std::make_unique<std::string>(bad.bytes));
    // The mount itself must succeed: the bad checksum comes to light when the entry is read, not
    // when the archive is added.
    ASSERT_NE(nullptr, m_fs.MountMemoryZip("bad", m_archives.back()->data(), static_cast<int32_t>(bad.bytes.size())));
    MountMemory({{"x.txt", "good"}});
    EXPECT_EQ("<null>", Read("x.txt"));
}

TEST_F(FileSystemTest, StatOfArchiveFilesAndFolders)
{
    MountMemory({{"a/b/c.txt", "12345"}});
    m_tmp.Write("Documents/disk.txt", "123");
    struct Case { const char* name; int result; uint16_t folderBit; int32_t size; };
    // Matching works on whole path components. "a/b/c" is a prefix of the text "a/b/c.txt" but
    // names nothing, and a file can't have children. Case and one trailing slash are ignored, for
    // files as well as folders. A folder's size here is that of the one file below it, 5.
    const Case cases[] = {
        {"a", 0, KX_STAT_FOLDER, 5},
        {"A/B/", 0, KX_STAT_FOLDER, 5},
        {"a/b/c.txt", 0, 0, 5},
        {"a/b/c.txt/", 0, 0, 5},
        {"a/b/c", -1, 0, 0},
        {"a/b/c.txt/d", -1, 0, 0},
        {"disk.txt", 0, 0, 3},
        {"nothing", -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxStatRecord r;
        // All bits start set, so a Stat that forgot to write the mode would leave the folder bit
        // on and fail the file cases.
        r.mode = 0xFFFF;
        // The ASSERT ends the test on a wrong result, so the record is not examined after an
        // unexpected failure.
        ASSERT_EQ(c.result, m_fs.Stat(c.name, &r));
        if (c.result == 0)
        {
            EXPECT_EQ(c.folderBit, r.mode & KX_STAT_FOLDER);
            EXPECT_EQ(c.size, r.size);
        }
    }
    KxStatRecord r;
    ASSERT_EQ(0, m_fs.Stat("a/b/c.txt", &r));
    EXPECT_EQ(0, r.mode);  // archive files carry no mode bits
    // The second argument picks the kind: 1 asks for a file, 2 for a folder, and 0 accepts a file
    // too.
    EXPECT_TRUE(m_fs.Exists("a", 2));
    EXPECT_FALSE(m_fs.Exists("a", 1));
    EXPECT_TRUE(m_fs.Exists("a/b/c.txt", 1));
    EXPECT_TRUE(m_fs.Exists("a/b/c.txt", 0));
    EXPECT_FALSE(m_fs.Exists("a/b/c.txt", 2));
}

TEST_F(FileSystemTest, MergedListings)
{
    // Folder y holds two files and must still be listed once under a. The second archive repeats
    // x.txt in upper case and adds one new name.
    MountMemory({{"a/x.txt", "xx"}, {"a/y/z.txt", "zzz"}, {"a/y/w.txt", "w"}, {"top.txt", "t"}});
    MountMemory({{"A/X.TXT", "dup"}, {"a/later.txt", "l"}});

    std::vector<int> flags;
    // Archive names keep mount order, then entry order. X.TXT is dropped as a repeat of x.txt,
    // later.txt follows from the second archive, and the two dot entries close the list.
    EXPECT_EQ((std::vector<std::string>{"x.txt", "y", "later.txt", ".", ".."}), List("a", &flags));
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 1}), flags);
    EXPECT_EQ(List("a"), List("A/"));
    // z.txt before w.txt shows that archive entries are not sorted.
    EXPECT_EQ((std::vector<std::string>{"z.txt", "w.txt", ".", ".."}), List("a/y"));
    EXPECT_EQ((std::vector<std::string>{"<null>"}), List("a/x.txt"));
    EXPECT_EQ((std::vector<std::string>{"<null>"}), List("nothing"));

    // Disk entries come first, in the platform's order, and hide archive names of any case.
    m_tmp.Write("Documents/a/X.txt", "disk");
    m_tmp.Write("Documents/a/b.txt", "disk");
    m_tmp.MakeFolder("Documents/a/sub");
    // Without this the new flags would be added after the five from the first listing.
    flags.clear();
    auto names = List("a", &flags);
    // After the disk entries come just the archive names that disk does not hold: X.txt on disk
    // hides x.txt and X.TXT, which leaves y and later.txt.
    EXPECT_EQ((std::vector<std::string>{"b.txt", "X.txt", ".", ".", "..", "..", "sub", "y", "later.txt"}), names);
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 0}), flags);

    // The root listing merges the documents folder and every archive's top level.
    names = List("");
    EXPECT_NE(std::find(names.begin(), names.end(), "top.txt"), names.end());
    // Folder a now exists on disk as well as in the archives, yet it must appear once.
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "a"));
}

TEST_F(FileSystemTest, ListingSizes)
{
    // The files under f/sub have 2 and 3 bytes, so taking the first size, the last size or the sum
    // would give 2, 3 or 5, and the check below can tell them apart.
    MountMemory({{"f/one.txt", "1"}, {"f/sub/two.txt", "22"}, {"f/sub/three.txt", "333"}});
    KX_DIR* dir = m_fs.OpenDir("f");
    ASSERT_NE(nullptr, dir);
    KxDirEntry* e = dir->NextEntry();
    EXPECT_EQ(1, e->size);
    e = dir->NextEntry();
    EXPECT_STREQ("sub", e->name);
    EXPECT_EQ(2, e->size);  // a folder takes the size of the first entry seen under it
    dir->Release();
}

TEST_F(FileSystemTest, MountFailuresLeaveTheListUnchanged)
{
    const char junk[] = "not an archive at all";
    EXPECT_EQ(nullptr, m_fs.MountMemoryZip("x", junk, sizeof(junk)));
    // Null data must be refused even when the length claims there are bytes.
    EXPECT_EQ(nullptr, m_fs.MountMemoryZip("x", nullptr, 10));
    EXPECT_EQ(0, m_fs.GetMountCount());
    KxFile missing(Context(), (m_tmp / "missing.zip").c_str());
    EXPECT_EQ(nullptr, m_fs.MountZipFile(missing, KxFile(Context())));
    std::string zip = m_tmp.Write("pack.zip", WriteZip({{"p.txt", "pack"}}));
    // The archive is valid here, so the relative second path alone makes the mount fail. An empty
    // second path is accepted, as the next test shows.
    EXPECT_EQ(nullptr, m_fs.MountZipFile(KxFile(Context(), zip.c_str()), KxFile(Context(), "relative")));
    EXPECT_EQ(0, m_fs.GetMountCount());
}

TEST_F(FileSystemTest, DiskMountsRemountAtTheEnd)
{
    std::string first = m_tmp.Write("first.zip", WriteZip({{"same.txt", "first"}}));
    std::string second = m_tmp.Write("second.zip", WriteZip({{"same.txt", "second"}}));
    KxFile none(Context());
    // Both archives hold same.txt, so its content tells which archive is searched first.
    ASSERT_NE(nullptr, m_fs.MountZipFile(KxFile(Context(), first.c_str()), none));
    ASSERT_NE(nullptr, m_fs.MountZipFile(KxFile(Context(), second.c_str()), none));
    EXPECT_EQ("first", Read("same.txt"));
    // Mounting the first again (other case in the path is the same archive) moves it last.
    std::string upper = first;
    // "first.zip" has 9 characters, so this replaces the 5 letters before the extension and gives
    // "FIRST.zip".
    upper.replace(upper.size() - 9, 5, "FIRST");
    // The file is renamed too, since on a case-sensitive disk the new spelling would otherwise
    // name nothing.
    ASSERT_EQ(0, rename(first.c_str(), upper.c_str()));
    ASSERT_NE(nullptr, m_fs.MountZipFile(KxFile(Context(), upper.c_str()), none));
    // Two and not three: the remount replaced the older mount of that path.
    EXPECT_EQ(2, m_fs.GetMountCount());
    EXPECT_EQ("second", Read("same.txt"));
    // With the second archive gone, the remounted first one answers again. A repeated unmount
    // finds nothing and returns false.
    EXPECT_TRUE(m_fs.UnmountPath(KxFile(Context(), second.c_str())));
    EXPECT_EQ("first", Read("same.txt"));
    EXPECT_FALSE(m_fs.UnmountPath(KxFile(Context(), second.c_str())));
}

TEST_F(FileSystemTest, StreamsAndWholeFileReads)
{
    MountMemory({{"doc.txt", "archived"}});
    KxStream* s = m_fs.OpenStream("doc.txt");
    ASSERT_NE(nullptr, s);
    // A stream from an archive owns its data, while a disk stream does not. The last check of this
    // test uses that to tell where a stream came from.
    EXPECT_TRUE(s->OwnsData());
    EXPECT_EQ(8, s->GetSize());
    s->Release();
    EXPECT_EQ(nullptr, m_fs.OpenStream("none"));

    int32_t size = -1;
    unsigned char* data = ReadFileToMemory("DOC.TXT", &size, Context());
    // The pointer is tested as a failure code as well as for null before anything reads through
    // it.
    ASSERT_FALSE(KxFailed(reinterpret_cast<intptr_t>(data)));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(8, size);
    // The string compare relies on a NUL after the 8 bytes, which the reported size does not
    // count.
    EXPECT_STREQ("archived", reinterpret_cast<char*>(data));
    KxFree(data);
    // The file system is found through the context, so a null context finds no archive, although
    // the name exists in one.
    EXPECT_EQ(nullptr, ReadFileToMemory("doc.txt", &size, nullptr));
    EXPECT_EQ(nullptr, ReadFileToMemory("none", &size, Context()));

    // An empty disk file gives a one-byte buffer holding NUL, not null.
    m_tmp.Write("Documents/empty.txt", "");
    data = ReadFileToMemory("empty.txt", &size, Context());
    ASSERT_NE(nullptr, data);
    ASSERT_FALSE(KxFailed(reinterpret_cast<intptr_t>(data)));
    EXPECT_EQ(0, size);
    EXPECT_EQ(0, data[0]);
    KxFree(data);

    // A caller's stream is read whole and left open.
    KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(0);
    m->Write("from stream", 11);
    // The write has moved the position past the text, yet all 11 bytes come back, so the read does
    // not start from the current position. The name plays no part when a stream is passed.
    data = ReadFileToMemory("ignored", &size, Context(), m);
    ASSERT_NE(nullptr, data);
    EXPECT_STREQ("from stream", reinterpret_cast<char*>(data));
    KxFree(data);
    // The caller still owns the stream and must release it.
    EXPECT_EQ(11, m->Tell());
    m->Release();

    // KxFile reads relative names through the file system, absolute ones from disk.
    KxStream* viaFile = KxFile(Context(), "doc.txt").OpenForReading();
    ASSERT_NE(nullptr, viaFile);
    viaFile->Release();
    std::string abs = m_tmp.Write("abs.txt", "a");
    viaFile = KxFile(Context(), abs.c_str()).OpenForReading();
    ASSERT_NE(nullptr, viaFile);
    EXPECT_FALSE(viaFile->OwnsData());
    viaFile->Release();
}

TEST_F(FileSystemTest, CopyToWritesTheBytes)
{
    MountMemory({{"src.txt", "copy me"}});
    std::string dest = m_tmp / "copied.txt";
    EXPECT_TRUE(KxFile(Context(), "src.txt").CopyTo(KxFile(Context(), dest.c_str())));
    EXPECT_EQ("copy me", ReadWhole(dest));
    EXPECT_FALSE(KxFile(Context(), "none.txt").CopyTo(KxFile(Context(), dest.c_str())));
    // The source is good here. The copy fails because it does not create the missing folders of
    // the destination.
    EXPECT_FALSE(KxFile(Context(), "src.txt").CopyTo(KxFile(Context(), (m_tmp / "no/such/dir.txt").c_str())));
}

TEST(KxFileSystemBinding, ContextFindsItsFileSystemUntilDestroyed)
{
    // Two separate ints give two distinct context pointers, and both outlive the inner block, so
    // they can still be looked up after the file systems are gone.
    int a = 0, b = 0;
    auto* ca = reinterpret_cast<KxContext*>(&a);
    auto* cb = reinterpret_cast<KxContext*>(&b);
    {
        KxFileSystem fa, fb;
        fa.SetContext(ca);
        fb.SetContext(cb);
        EXPECT_EQ(&fa, KxFileSystem::ForContext(ca));
        EXPECT_EQ(&fb, KxFileSystem::ForContext(cb));
        EXPECT_EQ(ca, fa.GetContext());
    }
    // Destroying a file system must remove its binding, or the lookup would return a dangling
    // pointer.
    EXPECT_EQ(nullptr, KxFileSystem::ForContext(ca));
    EXPECT_EQ(nullptr, KxFileSystem::ForContext(cb));
}

TEST_F(FileSystemTest, DiskLookupFallsBackToOtherCase)
{
    // Both folders and the file differ in case from the names asked for, so the fallback has to
    // work for each path component.
    m_tmp.Write("Documents/Quenvar/Sub/File.TXT", "disk");
    MountMemory({{"quenvar/sub/file.txt", "archive"}});
    // The archive has the exact spelling, and the disk file still wins.
    EXPECT_EQ("disk", Read("quenvar/sub/file.txt"));
    KxStatRecord r;
    ASSERT_EQ(0, m_fs.Stat("QUENVAR/SUB", &r));
    EXPECT_TRUE(r.mode & KX_STAT_FOLDER);
    auto names = List("quenvar/sub");
    EXPECT_EQ("File.TXT", names.front());
    // The archive's file.txt must be hidden by the disk's File.TXT, so the two spellings together
    // count once.
    EXPECT_EQ(1, std::count_if(names.begin(), names.end(),
                               [](const std::string& n) { return n == "File.TXT" || n == "file.txt"; }));
}

// Disk names that are not plain files, or are over the caller's bound, are
// refused at once and unread: a pipe with no writer never blocks the read, a
// huge sparse file is never allocated, and the archives still answer for a
// refused disk file (as for a missing one).
TEST_F(FileSystemTest, SpecialAndOversizedDiskFilesAreRefusedWithoutBlocking)
{
    MountMemory({{"quenvar/pipe.txt", "archived pipe"}});
    m_tmp.MakeFolder("Documents/quenvar");
    const std::string pipe = m_docs + "/quenvar/pipe.txt";
    // Opening a pipe for reading normally waits until some process opens it for writing, and no
    // writer exists here.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    const std::string sparse = m_docs + "/sparse.txt";
    {
        const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // The size is 2147483646, which still fits in an int32_t even with one byte added for a
        // NUL. So the bound has to refuse it, not an overflowed size.
        ASSERT_EQ(0, ftruncate(fd, (int64_t(2) << 30) - 2));  // about 2 GB, no blocks
        close(fd);
    }
    m_tmp.Write("Documents/ten.txt", "0123456789");
    m_tmp.MakeFolder("Documents/folder.txt");

    struct Case
    {
        const char* name;
        int32_t bound;
        const char* want;
    };
    // The bound is inclusive: ten bytes pass with 10 and are refused with 9. It covers archive
    // entries as well, as "archived pipe" has 13 bytes and fails with 12. The pipe's relative name
    // falls back to the archive, but its absolute path has no archive entry to fall back on.
    const Case cases[] = {
        {"quenvar/pipe.txt", kKxMaxWholeFileBytes, "archived pipe"},  // the archive's entry, not the pipe
        {pipe.c_str(), kKxMaxWholeFileBytes, "<null>"},
        {"/dev/zero", kKxMaxWholeFileBytes, "<null>"},
        {"sparse.txt", 64 << 10, "<null>"},
        {"folder.txt", kKxMaxWholeFileBytes, "<null>"},
        {"ten.txt", 10, "0123456789"},
        {"ten.txt", 9, "<null>"},
        {"quenvar/pipe.txt", 12, "<null>"},  // an archive entry over the bound
    };
    for (const Case& c : cases)
    {
        // A read that waited on the pipe is let go by the watch, and fails the case.
        std::string got;
        const PipeWatch::Result watched = PipeWatch::Run({pipe}, [&] {
            int32_t size = -1;
            unsigned char* data = m_fs.ReadFile(c.name, &size, true, c.bound);
            got = data ? std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)) : "<null>";
            KxFree(data);
        });
        EXPECT_EQ(0, watched.waitedOn) << c.name << " blocked";
        EXPECT_EQ(c.want, got) << c.name << " bound " << c.bound;
    }
    int32_t size = -1;
    unsigned char* data = nullptr;
    // Calling the disk reader directly must refuse the pipe as well. It returns null and sets the
    // size to 0 instead of leaving the -1.
    EXPECT_EQ(0, PipeWatch::Run({pipe}, [&] { data = KxReadDiskFile(Context(), pipe.c_str(), &size); }).waitedOn);
    EXPECT_EQ(nullptr, data);
    KxFree(data);
    EXPECT_EQ(0, size);
}

}  // namespace kx_file_system_test
