/*
 * Checks the ZIP writer and reader against each other, against the zip, unzip and zipinfo
 * commands, and against images built by hand with one thing wrong. Archive bytes come from
 * WriteZip, BuildRawZip or the zip command, go into a KxZipFile, and come back by entry name
 * through ReadName. A KxZipFile made here is given up through Release, by the Reader pointer or by
 * hand, even when opening it failed. The tests that run commands work in a temporary folder and
 * need those commands installed.
 */
#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"
#include "tests/base/ZipTestUtil.h"
#include "tests/common/TempFolder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace kx_zip_file_test
{

namespace
{
struct ReaderDeleter
{
    void operator()(KxZipFile* z) const { z->Release(); }
};
using Reader = std::unique_ptr<KxZipFile, ReaderDeleter>;

Reader OpenBytes(const std::string& bytes)
{
    auto* z = new KxZipFile();
    if (!z->OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size())))
    {
        // No Reader owns the object yet, so a failed open has to release it here; the caller sees
        // a null Reader.
        z->Release();
        return nullptr;
    }
    return Reader(z);
}

// An entry could itself contain "<null>", so a test for absence looks at found. The returned
// buffer belongs to the caller and has a zero byte just past size, which is checked before it is
// freed.
std::string ReadName(KxZipFile& z, const char* name, bool* found = nullptr)
{
    int32_t size = -1;
    unsigned char* data = z.ReadEntry(KxFile(nullptr, name), &size);
    if (found) *found = data != nullptr;
    if (!data) return "<null>";
    std::string out(reinterpret_cast<char*>(data), static_cast<size_t>(size));
    EXPECT_EQ(0, data[size]);
    KxFree(data);
    return out;
}

// Only standard output is captured, so commands add 2>&1 where error text matters. The exit status
// is dropped and a failed popen looks like a silent command, so callers judge by the text or by
// the files produced.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The order matters, as tests compare it with the archive's. z.bin passes its length, 4, because
// without it the string would end at the leading zero byte.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"quenvar/a.txt", "alpha"},
    {"quenvar/sub/B.xml", std::string(5000, 'b') + "end"},
    {"empty.txt", ""},
    {"z.bin", std::string("\x00\x01\x02\xff", 4)},
};
} // namespace

TEST(KxZipWriteArchive, ReadsBackInOrderWithNamesAndSizes)
{
    bool ok = false;
    std::string bytes = WriteZip(kFiles, &ok);
    ASSERT_TRUE(ok);
    Reader z = OpenBytes(bytes);
    ASSERT_TRUE(z);
    ASSERT_EQ(4, z->GetItemCount());
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(kFiles[i].first);
        EXPECT_STREQ(kFiles[i].first.c_str(), z->GetItem(i)->GetStoredName().GetText());
        EXPECT_EQ(static_cast<int32_t>(kFiles[i].second.size()), z->GetItem(i)->GetSize());
        EXPECT_EQ(kFiles[i].second, ReadName(*z, kFiles[i].first.c_str()));
    }
    // Lookup ignores case, although the stored name keeps it.
    EXPECT_EQ(kFiles[1].second, ReadName(*z, "QUENVAR/SUB/b.XML"));
    bool found = true;
    ReadName(*z, "missing", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(nullptr, z->GetItem(4));
}

TEST(KxZipWriteArchive, StandardUnzipListsTestsAndExtractsTheSameBytes)
{
    TempFolder t;
    std::string zipPath = t.Write("w.zip", WriteZip(kFiles));
    std::string test = RunCommand("unzip -t '" + zipPath + "' 2>&1");
    EXPECT_NE(std::string::npos, test.find("No errors detected")) << test;
    // zipinfo -1 prints bare names in archive order, so this one comparison covers both names and
    // order.
    std::string list = RunCommand("zipinfo -1 '" + zipPath + "' 2>&1");
    EXPECT_EQ("quenvar/a.txt\nquenvar/sub/B.xml\nempty.txt\nz.bin\n", list);
    RunCommand("cd '" + t.Path() + "' && mkdir out && cd out && unzip -q ../w.zip 2>&1");
    for (const auto& f : kFiles) EXPECT_EQ(f.second, ReadWhole(t / ("out/" + f.first))) << f.first;
}

TEST(KxZipWriteArchive, RefusesUnsafeNamesAndUnseekableStreams)
{
    for (const char* bad : {"../x", "/abs", "a/../../b", "C:/x", "", "a\x01"})
    {
        // The bad name follows a good one, so a single refused name must fail the whole archive.
        SCOPED_TRACE(bad);
        bool ok = true;
        WriteZip({{"fine.txt", "x"}, {bad, "y"}}, &ok);
        EXPECT_FALSE(ok);
    }
    bool ok = false;
    WriteZip({}, &ok);
    EXPECT_TRUE(ok);  // an archive with no entries is still an archive

    // A memory block stream cannot be written.
    static const char kBytes[4] = {};
    KxStream* ro = KxCreateMemoryBlockStream(kBytes, 4);
    KxMemoryBufferBase<unsigned char> content;
    content.Assign(reinterpret_cast<const unsigned char*>("x"), 1);
    const char* names[] = {"a"};
    const KxMemoryBufferBase<unsigned char>* contents[] = {&content};
    EXPECT_FALSE(KxZipWriteArchive(ro, "x", 1, names, contents));
    ro->Release();
}

TEST(KxZipFile, ReadsArchivesMadeByTheZipTool)
{
    TempFolder t;
    t.Write("src/Dir/One.txt", "one");
    t.Write("src/two.txt", std::string(3000, 'x'));
    // Running inside src keeps the stored names relative. Naming Dir first puts its folder entry
    // at index 0.
    RunCommand("cd '" + t.Path() + "/src' && zip -q -r ../made.zip Dir two.txt");
    auto* z = new KxZipFile();
    ASSERT_TRUE(z->OpenFile(KxFile(nullptr, (t / "made.zip").c_str())));
    EXPECT_EQ("one", ReadName(*z, "dir/one.TXT"));
    EXPECT_EQ(std::string(3000, 'x'), ReadName(*z, "two.txt"));
    // The folder entry is listed as the tool stored it.
    EXPECT_STREQ("Dir/", z->GetItem(0)->GetStoredName().GetText());
    z->Release();

    auto* missing = new KxZipFile();
    EXPECT_FALSE(missing->OpenFile(KxFile(nullptr, (t / "none.zip").c_str())));
    missing->Release();
}

TEST(KxZipFile, CreateOnCallersStreamAndItemNames)
{
    RawZip raw = BuildRawZip({{"/Lead\\Sep.txt", "lead"}, {"plain/x.txt", "x"}});
    KxStream* s = KxCreateMemoryBlockStream(raw.bytes.data(), static_cast<int32_t>(raw.bytes.size()));
    KxZipFile* z = KxZipFile::Create(nullptr, s);
    ASSERT_NE(nullptr, z);
    EXPECT_STREQ("/Lead\\Sep.txt", z->GetItem(0)->GetStoredName().GetText());
    // The matching name loses the leading slash and turns "\" into "/", but keeps its capitals.
    // The lookup below succeeds with the stored separators and other case.
    EXPECT_STREQ("Lead/Sep.txt", z->GetItem(0)->GetMatchingName().GetText());
    EXPECT_STREQ("plain/x.txt", z->GetItem(1)->GetMatchingName().GetText());
    EXPECT_EQ("lead", ReadName(*z, "/lead\\sep.txt"));
    z->Release();
    s->Release();
    EXPECT_EQ(nullptr, KxZipFile::Create(nullptr, nullptr));
}

// Damaged and hostile archives: opening fails cleanly or the entry read gives
// null; nothing crashes and nothing is read past the data.
TEST(KxZipFile, DamagedArchives)
{
    // The undamaged image must open, or the failures below would prove nothing. Each entry takes
    // 30 + 5 + 5 = 40 bytes, so the central directory starts at 80; its two 51-byte records put
    // the end record at 182.
    const RawZip good = BuildRawZip({{"a.txt", "hello"}, {"b.txt", "world"}});
    ASSERT_TRUE(OpenBytes(good.bytes));

    struct Case
    {
        const char* what;
        std::string bytes;
        bool opens;
        const char* entry;  // read when it opens; must give null
    };
    std::vector<Case> cases;
    // Leaves 20 of the directory's 102 bytes, while the end record still declares 102.
    cases.push_back({"truncated central directory",
                     good.bytes.substr(0, good.centralOffset + 20) + good.bytes.substr(good.endOffset), false, nullptr});
    cases.push_back({"cut before the end record", good.bytes.substr(0, good.endOffset + 10), false, nullptr});
    cases.push_back({"empty", "", false, nullptr});
    cases.push_back({"not a zip", "PK\x03\x04 this is not an archive", false, nullptr});
    // One record exists where the end record promises 65000.
    cases.push_back({"huge entry count", BuildRawZip({{"a.txt", "hello"}}, 65000).bytes, false, nullptr});
    cases.push_back({"declared size beyond the data", BuildRawZip({{"a.txt", "hello", 0, 1000000}}).bytes, true, "a.txt"});
    // Held in a signed 32-bit integer, this size would turn into -16.
    cases.push_back({"declared size near 4 GiB", BuildRawZip({{"a.txt", "hello", 0, 0xFFFFFFF0u}}).bytes, true, "a.txt"});
    // Opening does not notice a wrong checksum; reading the entry does.
    cases.push_back({"CRC mismatch", BuildRawZip({{"a.txt", "hello", 1}}).bytes, true, "a.txt"});
    {
        std::string cut = good.bytes;
        // A local header is 30 bytes, so this removes "a.t" from the first name. The directory
        // moves from 80 to 77, but the end record still says 80.
        cut.erase(30, 3);  // entry data shortened: every offset after it is wrong
        cases.push_back({"shifted data", cut, false, nullptr});
    }
    {
        // The central directory says stored but the local data is garbage for deflate.
        RawZip z = BuildRawZip({{"a.txt", "hello"}});
        // 8 means deflate. Read that way, "hello" begins a stored block whose length and
        // complement fields disagree, so inflating fails.
        z.bytes[z.centralOffset + 10] = 8;  // method in the central record
        z.bytes[8] = 8;                     // and in the local header
        cases.push_back({"wrong method", z.bytes, true, "a.txt"});
    }
    {
        RawZip z = BuildRawZip({{"a.txt", "hello"}});
        // The offset fills bytes 42 to 45, low byte first, so changing the last one gives
        // 0x7F000000.
        z.bytes[z.centralOffset + 45] = 0x7F;  // local header offset far beyond the data
        cases.push_back({"local header beyond the data", z.bytes, true, "a.txt"});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reader z = OpenBytes(c.bytes);
        EXPECT_EQ(c.opens, static_cast<bool>(z));
        if (z && c.entry)
        {
            bool found = true;
            ReadName(*z, c.entry, &found);
            EXPECT_FALSE(found);
        }
    }
}

TEST(KxZipFile, OverlongNamesAreSkippedNotCut)
{
    // The skipped entry is not counted either, so short.txt moves up to index 0.
    std::string longName(600, 'n');
    RawZip raw = BuildRawZip({{longName, "long"}, {"short.txt", "short"}});
    Reader z = OpenBytes(raw.bytes);
    ASSERT_TRUE(z);
    ASSERT_EQ(1, z->GetItemCount());
    EXPECT_STREQ("short.txt", z->GetItem(0)->GetStoredName().GetText());
}

}  // namespace kx_zip_file_test
