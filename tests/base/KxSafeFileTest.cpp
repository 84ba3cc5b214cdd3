// The one safe file writer: what it does to each kind of target, what a
// writer that never finishes leaves behind, and the umask it reads once.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KxFile.h"
#include "base/KxStream.h"
#include "platform/KxSafeFile.h"
#include "tests/common/TempFolder.h"

namespace kx_safe_file_test
{

namespace {

void WriteWhole(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(KxSafeFile, EachKindOfTarget)
{
    TempFolder t;
    WriteWhole(t / "other.txt", "keep me");
    WriteWhole(t / "old.wav", "old");
    chmod((t / "old.wav").c_str(), 0640);
    ASSERT_EQ(0, symlink((t / "other.txt").c_str(), (t / "link.wav").c_str()));
    ASSERT_EQ(0, mkdir((t / "folder.wav").c_str(), 0755));
    const int before = CountEntries(t.Path());

    struct Case
    {
        const char* name;
        int32_t result;
        const char* content;  // what the target reads after the write (null: not a file)
    } cases[] = {
        {"new.wav", KxSafeFile::kOk, "new"},
        {"old.wav", KxSafeFile::kOk, "new"},
        {"link.wav", KxSafeFile::kNotRegular, nullptr},
        {"folder.wav", KxSafeFile::kNotRegular, nullptr},
        {"no/such/folder.wav", KxSafeFile::kFailed, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, KxSafeWriteFile(t / c.name, "new", 3));
        if (c.content)
        {
            EXPECT_EQ(c.content, ReadWhole(t / c.name));
        }
    }
    EXPECT_EQ("keep me", ReadWhole(t / "other.txt")) << "a link's target is never written";
    struct stat st;
    ASSERT_EQ(0, lstat((t / "link.wav").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(0, stat((t / "old.wav").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777) << "a replaced file keeps its mode";
    ASSERT_EQ(0, stat((t / "new.wav").c_str(), &st));
    EXPECT_EQ(KxNewFileMode(), st.st_mode & 0777);
    EXPECT_EQ(before + 1, CountEntries(t.Path())) << "only new.wav was added";
}

TEST(KxSafeFile, AWriterThatNeverCommitsLeavesTheTargetAsItWas)
{
    TempFolder t;
    WriteWhole(t / "out.wav", "complete old render");
    {
        KxSafeFile file;
        ASSERT_EQ(KxSafeFile::kOk, file.Open(t / "out.wav"));
        ASSERT_TRUE(file.Write("half", 4));
        // Killed or failed here: no commit.
    }
    EXPECT_EQ("complete old render", ReadWhole(t / "out.wav"));
    EXPECT_EQ(1, CountEntries(t.Path()));
    {
        KxSafeFile file;
        ASSERT_EQ(KxSafeFile::kOk, file.Open(t / "fresh.wav"));
        ASSERT_TRUE(file.Write("half", 4));
    }
    EXPECT_NE(0, access((t / "fresh.wav").c_str(), F_OK)) << "no truncated new file either";

    // A target that turns into a link before the commit is still refused.
    KxSafeFile late;
    ASSERT_EQ(KxSafeFile::kOk, late.Open(t / "late.wav"));
    ASSERT_TRUE(late.Write("x", 1));
    ASSERT_EQ(0, symlink((t / "out.wav").c_str(), (t / "late.wav").c_str()));
    EXPECT_EQ(KxSafeFile::kNotRegular, late.Commit());
    EXPECT_EQ("complete old render", ReadWhole(t / "out.wav"));
}

TEST(KxSafeFile, TheUmaskIsReadWithoutChangingIt)
{
    const mode_t saved = umask(027);
    KxSafeFileReadUmask();
    EXPECT_EQ(0640u, KxNewFileMode());
    // Reading it left it as it was (no moment of umask 0 for other threads).
    const mode_t now = umask(saved);
    EXPECT_EQ(027u, now);
    KxSafeFileReadUmask();
}

TEST(KxSafeFile, FileStreamsAndCopiesGoThroughIt)
{
    TempFolder t;
    WriteWhole(t / "other.txt", "keep me");
    WriteWhole(t / "source.txt", "copied bytes");
    ASSERT_EQ(0, symlink((t / "other.txt").c_str(), (t / "link.txt").c_str()));

    // A write stream on a link does not open; on a file it replaces it on release.
    EXPECT_EQ(nullptr, KxCreateFileWriteStream(KxFile(nullptr, (t / "link.txt").c_str())));
    WriteWhole(t / "doc.txt", "old");
    KxStream* w = KxCreateFileWriteStream(KxFile(nullptr, (t / "doc.txt").c_str()));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(3, w->Write("new", 3));
    EXPECT_EQ("old", ReadWhole(t / "doc.txt")) << "nothing in place before the stream ends";
    w->Release();
    EXPECT_EQ("new", ReadWhole(t / "doc.txt"));

    // CopyTo answers the truth and never writes through a link or over a folder.
    const KxFile source(nullptr, (t / "source.txt").c_str());
    EXPECT_TRUE(source.CopyTo(KxFile(nullptr, (t / "copy.txt").c_str())));
    EXPECT_EQ("copied bytes", ReadWhole(t / "copy.txt"));
    EXPECT_FALSE(source.CopyTo(KxFile(nullptr, (t / "link.txt").c_str())));
    EXPECT_EQ("keep me", ReadWhole(t / "other.txt"));
    ASSERT_EQ(0, mkdir((t / "folder").c_str(), 0755));
    EXPECT_FALSE(source.CopyTo(KxFile(nullptr, (t / "folder").c_str())));
    EXPECT_FALSE(source.CopyTo(KxFile(nullptr, (t / "no/such/copy.txt").c_str())));
}

}  // namespace

}  // namespace kx_safe_file_test
