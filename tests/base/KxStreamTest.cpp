/*
 * Checks the growing memory stream, the fixed memory block stream and the file streams through
 * their shared calls for reading, writing, seeking and printing. A test builds its own stream,
 * drives it to a known position, then compares return counts, status, size and position. Memory
 * stream results are mostly compared through one helper that copies the content out and moves the
 * position to the end. Heap streams end with Release, while buffers handed out by a stream are
 * freed separately: KxFree for copied and detached blocks, delete[] for the result of ReadAll.
 */
#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "tests/common/CommaLocale.h"
#include "tests/common/TempFolder.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Builds the string from the reported size, not from a terminator, so NUL bytes inside the stream
// survive. The copied block belongs to the caller and goes back through KxFree.
std::string Contents(KxStream_ReadWrite_Memory* s)
{
    int32_t size = 0;
    char* text = s->CopyContents(&size);
    std::string out(text, static_cast<size_t>(size));
    KxFree(text);
    return out;
}
} // namespace

TEST(KxStreamMemory, NewStreamStateAndChunking)
{
    // A new stream reports status -1, and Open alone does not change that; the first write in the
    // cases below brings it to 0. One chunk exists even while the size is 0.
    KxStream_ReadWrite_Memory* s = new KxStream_ReadWrite_Memory();
    EXPECT_EQ(0, s->GetSize());
    EXPECT_EQ(0, s->Tell());
    EXPECT_EQ(-1, s->GetStatus());
    ASSERT_TRUE(s->Open(0));
    EXPECT_EQ(-1, s->GetStatus());
    EXPECT_EQ(1, s->GetChunkCount());
    s->Release();

    struct Case { int32_t bytes; int32_t chunks; };
    // Chunks hold 1024 bytes and the count rounds up, with a minimum of one: 1025 bytes need 2,
    // and 100000 / 1024 = 97.7 needs 98.
    const Case cases[] = {{0, 1}, {1, 1}, {1024, 1}, {1025, 2}, {2048, 2}, {2049, 3}, {100000, 98}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(0);
        ASSERT_NE(nullptr, m);
        std::vector<unsigned char> data(static_cast<size_t>(c.bytes));
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
        EXPECT_EQ(c.bytes, m->Write(data.data(), c.bytes));
        EXPECT_EQ(0, m->GetStatus());
        EXPECT_EQ(c.chunks, m->GetChunkCount());
        EXPECT_EQ(c.bytes, m->GetSize());
        // One byte more than was written is requested, so the read has to stop at the stream's
        // size. The extra byte also gives the zero-length case a real buffer; it is cut off again
        // before the comparison.
        std::vector<unsigned char> back(data.size() + 1);
        ASSERT_EQ(0, m->Seek(0, 0));
        EXPECT_EQ(c.bytes, m->Read(back.data(), c.bytes + 1));
        back.resize(data.size());
        EXPECT_EQ(data, back);
        m->Release();
    }
}

TEST(KxStreamMemory, ByteWritesAcrossChunkBoundariesAndOverwrite)
{
    KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(0);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(1, m->WriteChar(i));
    // Bytes 1020 to 1027 straddle the chunk boundary at 1024, four on either side. Writing inside
    // existing content replaces bytes without growing or truncating the stream.
    ASSERT_EQ(0, m->Seek(1020, 0));
    EXPECT_EQ(8, m->Write("ABCDEFGH", 8));
    EXPECT_EQ(3000, m->GetSize());
    EXPECT_EQ(1028, m->Tell());
    std::string all = Contents(m);
    EXPECT_EQ("ABCDEFGH", all.substr(1020, 8));
    // WriteChar stored the low byte of i, so the neighbours of the overwritten range must still be
    // 251 (1019 & 0xFF) and 4 (1028 & 0xFF).
    EXPECT_EQ(static_cast<char>(1019 & 0xFF), all[1019]);
    EXPECT_EQ(static_cast<char>(1028 & 0xFF), all[1028]);
    EXPECT_EQ(3000, m->Tell());  // CopyContents leaves the position at the end
    m->Release();
}

TEST(KxStreamMemory, SizeLimitCutsWritesSilently)
{
    // The argument caps the size at 10 bytes. After 8 bytes just 2 more fit, then none, and the
    // status stays 0; a caller notices the cut only by comparing the returned count with the
    // requested one.
    KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(10);
    EXPECT_EQ(8, m->Write("12345678", 8));
    EXPECT_EQ(2, m->Write("abcdefgh", 8));
    EXPECT_EQ(0, m->Write("xyz", 3));
    EXPECT_EQ(0, m->GetStatus());
    EXPECT_EQ("12345678ab", Contents(m));
    m->Release();
}

TEST(KxStreamMemory, SeeksFromEachOrigin)
{
    struct Case { int32_t start; int32_t offset; int32_t whence; int32_t result; int32_t position; };
    // For origin 2 the offset is subtracted from the size: 10 - 3 = 7. A refused seek returns -1
    // and leaves the position at the start value, 5.
    const Case cases[] = {
        {5, 3, 2, 0, 7},    // from the end counts back
        {5, 0, 2, 0, 10},
        {5, -1, 2, -1, 5},  // past the end
        {5, 10, 2, 0, 0},
        {5, 11, 2, -1, 5},
        {5, 10, 0, 0, 10},  // exactly the size is allowed
        {5, 11, 0, -1, 5},
        {5, -1, 0, -1, 5},
        {5, 2, 1, 0, 7},
        {5, -5, 1, 0, 0},
        {5, -6, 1, -1, 5},
        {5, 0, 3, -1, 5},   // unknown origin
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.offset << "," << c.whence);
        KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(0);
        m->Write("0123456789", 10);
        ASSERT_EQ(0, m->Seek(c.start, 0));
        EXPECT_EQ(c.result, m->Seek(c.offset, c.whence));
        EXPECT_EQ(c.result, m->GetStatus());
        EXPECT_EQ(c.position, m->Tell());
        m->Release();

        // The block stream has to follow the same seek table as the growing stream.
        static const char kData[] = "0123456789";
        KxStream* b = KxCreateMemoryBlockStream(kData, 10);
        ASSERT_EQ(0, b->Seek(c.start, 0));
        EXPECT_EQ(c.result, b->Seek(c.offset, c.whence));
        EXPECT_EQ(c.position, b->Tell());
        b->Release();
    }
    KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(0);
    m->Write("0123456789", 10);
    ASSERT_EQ(0, m->Seek(10, 0));
    char c;
    // Reading at the end gives 0 bytes, which is distinct from the -1 of a failure.
    EXPECT_EQ(0, m->Read(&c, 1));
    m->Release();
}

TEST(KxStreamMemoryBlock, BorrowedAndOwnedBlocks)
{
    static const char kData[] = "hello";
    KxStream* s = KxCreateMemoryBlockStream(kData, 5);
    EXPECT_FALSE(s->OwnsData());
    // Preset to a non-zero value to prove that a refused detach still writes 0 to the size.
    int32_t size = 7;
    EXPECT_EQ(nullptr, s->DetachBuffer(&size));
    EXPECT_EQ(0, size);
    EXPECT_EQ(-1, s->Write("x", 1));
    char buf[8] = {};
    EXPECT_EQ(5, s->Read(buf, 8));
    EXPECT_EQ(0, s->Read(buf, 8));
    s->Release();

    auto* owned = new KxStream_ReadOnly_MemoryBlock();
    auto* block = static_cast<unsigned char*>(KxMalloc(4));
    std::memcpy(block, "abc", 4);
    // The third argument hands the block to the stream. The size is 3 although 4 bytes were
    // allocated, so the terminator is not part of the content.
    ASSERT_TRUE(owned->Open(block, 3, true));
    EXPECT_TRUE(owned->OwnsData());
    // Detaching moves ownership to the caller and leaves the stream empty: size 0, reads of 0
    // bytes, and null on a second detach. The block outlives Release and must be freed here.
    unsigned char* taken = owned->DetachBuffer(&size);
    EXPECT_EQ(block, taken);
    EXPECT_EQ(3, size);
    EXPECT_FALSE(owned->OwnsData());
    EXPECT_EQ(nullptr, owned->DetachBuffer(&size));
    EXPECT_EQ(0, owned->Read(buf, 8));
    EXPECT_EQ(0, owned->GetSize());
    owned->Release();
    KxFree(taken);
}

TEST(KxStream, PrintfGrowsAndWritesNoNul)
{
    KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(0);
    std::string longText(100, 'z');
    // 100 letters plus the 7 characters of "-42-0.5"; the count leaves out the terminator.
    EXPECT_EQ(107, m->Printf("%s-%d-%.1f", longText.c_str(), 42, 0.5));
    EXPECT_EQ(3, m->Printf("abc"));
    EXPECT_EQ(longText + "-42-0.5abc", Contents(m));
    EXPECT_EQ(2, m->WriteString("de"));
    // The low byte, 0x66, is stored and the stream itself is returned. The total becomes 107 + 3 +
    // 2 + 1 = 113.
    EXPECT_EQ(1, KxStreamPutChar(m, 0x166) == m ? 1 : 0);
    std::string all = Contents(m);
    EXPECT_EQ(113u, all.size());
    EXPECT_EQ('\x66', all.back());
    m->Release();
}

TEST(KxStream, ReadAllKeepsPositionAndHandlesEmpty)
{
    KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(0);
    int32_t size = 5;
    EXPECT_EQ(nullptr, m->ReadAll(&size));
    EXPECT_EQ(0, size);
    KxMemoryBufferBase<unsigned char> buf;
    // Unlike ReadAll, which gives null for an empty stream, this fills the buffer object with an
    // owned, non-null block of size 0.
    EXPECT_EQ(0, m->ReadAllInto(buf));
    ASSERT_NE(nullptr, buf.GetData());
    EXPECT_EQ(0, buf.GetSize());
    EXPECT_TRUE(buf.OwnsData());

    m->Write("abcdef", 6);
    m->Seek(2, 0);
    unsigned char* all = m->ReadAll(&size);
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(6, size);
    EXPECT_STREQ("abcdef", reinterpret_cast<char*>(all));
    EXPECT_EQ(2, m->Tell());
    delete[] all;
    EXPECT_EQ(6, m->ReadAllInto(buf));
    // Seven bytes are compared so that the NUL after the six content bytes is covered too.
    EXPECT_EQ(0, std::memcmp("abcdef", buf.GetData(), 7));

    KxStream_ReadWrite_Memory* copy = KxCreateMemoryStream(0);
    m->Seek(0, 0);
    EXPECT_EQ(6, KxStream::CopyFrom(copy, m));
    EXPECT_EQ("abcdef", Contents(copy));
    copy->Release();
    m->Release();
}

TEST(KxStreamFile, WriteReadSizeAndFailures)
{
    TempFolder t;
    KxFile path(nullptr, (t / "new/sub/out.bin").c_str());
    EXPECT_EQ(nullptr, KxCreateFileWriteStream(path));  // folders are not made
    // With true as second argument the missing parent folders are created, which the plain factory
    // above refuses to do.
    KxStream* w = KxFile::OpenForWriting(path, true);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(-1, w->Read(nullptr, 1));
    EXPECT_EQ(10, w->Write("0123456789", 10));
    EXPECT_EQ(0, w->Flush());
    w->Release();

    // This path differs from the written one in letter case alone and must still open the same
    // file.
    KxStream* r = KxCreateFileReadStream(KxFile(nullptr, (t / "NEW/Sub/OUT.bin").c_str()));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(-1, r->Write("x", 1));
    ASSERT_EQ(0, r->Seek(4, 0));
    EXPECT_EQ(10, r->GetSize());
    EXPECT_EQ(4, r->Tell());
    // 10 - 3 = 7, so the read yields "789". The memory streams would refuse a negative offset from
    // the end.
    ASSERT_EQ(0, r->Seek(-3, 2));  // file streams keep the standard meaning
    char buf[4] = {};
    EXPECT_EQ(3, r->Read(buf, 3));
    EXPECT_STREQ("789", buf);
    EXPECT_EQ(-1, r->Seek(0, 7));
    EXPECT_EQ(-1, r->GetStatus());
    r->Release();

    EXPECT_EQ(nullptr, KxCreateFileReadStream(KxFile(nullptr, (t / "missing").c_str())));
    std::string tooLong = t.Path() + "/" + std::string(260, 'a');
    EXPECT_EQ(nullptr, KxCreateFileReadStream(KxFile(nullptr, tooLong.c_str())));
    EXPECT_EQ(nullptr, KxCreateFileWriteStream(KxFile(nullptr, tooLong.c_str())));

    // A stream that never opened reports -1 everywhere.
    KxStream_ReadOnly_File closed;
    char c;
    EXPECT_EQ(-1, closed.Read(&c, 1));
    EXPECT_EQ(-1, closed.GetStatus());
    EXPECT_EQ(-1, closed.Tell());
    EXPECT_FALSE(closed.Init());
}

TEST(KxStream, PrintfIgnoresTheProcessLocale)
{
    CommaLocale comma;
    if (comma.LocaledefMissing())
        GTEST_SKIP() << CommaLocale::kSkipReason;
    // Proves that the process locale really prints a comma; otherwise the check below would pass
    // without testing anything.
    ASSERT_TRUE(comma.FormatsDecimalComma());
    KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(0);
    m->Printf("%.1f", 0.5);
    EXPECT_EQ("0.5", Contents(m));
    m->Release();
}
