/*
 * Checks two helpers that move sound data: KxStreamCopy, which copies a whole stream in blocks of
 * a given size, and DspConvertPcmToNew, which converts PCM into a buffer it allocates. Streams
 * stay owned by the caller and are released here, while returned buffers are freed with KxFree.
 */
#include "sound/dsp/KxStreamCopy.h"

#include <gtest/gtest.h>

#include <string>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/dsp/DspConvertPcmToNew.h"

TEST(KxStreamCopy, CopiesFromTheStartAcrossBlocks)
{
    const std::string text = "0123456789abcdefghij";
    KxStream* source = KxCreateMemoryBlockStream(text.data(), static_cast<int32_t>(text.size()));
    // The copy must rewind the source itself, or the first 7 characters would be lost. Blocks of 3
    // over 20 bytes leave a short last block of 2.
    source->Seek(7, 0);
    KxStream_ReadWrite_Memory* destination = KxCreateMemoryStream(0);
    EXPECT_EQ(KxStreamCopy(source, destination, 3), 0);
    int32_t size = 0;
    char* copy = destination->CopyContents(&size);
    EXPECT_EQ(std::string(copy, static_cast<size_t>(size)), text);
    KxFree(copy);
    destination->Release();
    source->Release();
}

TEST(KxStreamCopy, EmptySourceWritesNothing)
{
    KxStream* source = KxCreateMemoryBlockStream(nullptr, 0);
    KxStream_ReadWrite_Memory* destination = KxCreateMemoryStream(0);
    EXPECT_EQ(KxStreamCopy(source, destination, 16), 0);
    EXPECT_EQ(destination->GetSize(), 0);
    destination->Release();
    source->Release();
}

TEST(KxStreamCopy, FailuresAreReported)
{
    const std::string text(100, 'x');
    KxStream* source = KxCreateMemoryBlockStream(text.data(), 100);
    KxStream_ReadWrite_Memory* small = KxCreateMemoryStream(50);  // a write past 50 bytes fails
    // The first 40 bytes fit, but the second block would reach 80 and pass the limit of 50.
    EXPECT_EQ(KxStreamCopy(source, small, 40), -999);
    EXPECT_EQ(KxStreamCopy(source, small, 0), -999);
    EXPECT_EQ(KxStreamCopy(nullptr, small, 10), -999);
    small->Release();
    source->Release();
}

TEST(DspConvertPcmToNew, ConvertsIntoANewBuffer)
{
    const uint8_t stereo8[] = {0x00, 0xFF, 0x80, 0x80};
    // Stereo to mono keeps the left sample: 0x00 alone gives -32768, while averaging it with 0xFF
    // would land near 0.
    int16_t* mono16 = static_cast<int16_t*>(DspConvertPcmToNew(stereo8, 2, 16, 2, 8, 1));
    ASSERT_NE(mono16, nullptr);
    EXPECT_EQ(mono16[0], -32768);
    EXPECT_EQ(mono16[1], 0);
    KxFree(mono16);

    const int16_t mono[] = {0x7FFF, -0x8000};
    uint8_t* stereo = static_cast<uint8_t*>(DspConvertPcmToNew(mono, 2, 8, 1, 16, 2));
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo[0], 0xFF);
    EXPECT_EQ(stereo[1], 0xFF);
    EXPECT_EQ(stereo[2], 0x00);
    EXPECT_EQ(stereo[3], 0x00);
    KxFree(stereo);

    EXPECT_EQ(DspConvertPcmToNew(mono, 0, 16, 1, 16, 1), nullptr);
    EXPECT_EQ(DspConvertPcmToNew(mono, 2, 24, 1, 16, 1), nullptr);
    EXPECT_EQ(DspConvertPcmToNew(nullptr, 2, 16, 1, 16, 1), nullptr);
}
