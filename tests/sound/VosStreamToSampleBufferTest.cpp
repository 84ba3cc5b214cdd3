// The copy of a stream into a sample buffer: the bytes before the stream's position,
// one cleared byte after them, and the buffer handed back through the sound context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/KxContext.h"
#include "base/KxStream.h"
#include "base/KxToolkitServices.h"
#include "sound/VosContext.h"

namespace {

class StreamToSampleBuffer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sound.Init(&app);
        stream = new KxStream_ReadWrite_Memory();
        ASSERT_TRUE(stream->Open(0));
    }
    void TearDown() override { stream->Release(); }

    void Write(const std::string& bytes)
    {
        ASSERT_EQ(stream->Write(bytes.data(), static_cast<int32_t>(bytes.size())),
                  static_cast<int32_t>(bytes.size()));
    }

    KxContext app{"Gemvane", false};
    VosContext sound;
    KxStream_ReadWrite_Memory* stream = nullptr;
};

TEST_F(StreamToSampleBuffer, CopiesTheBytesBeforeThePositionAndEndsThemWithZero)
{
    // Longer than one chunk of the memory stream, with a zero byte inside.
    std::string bytes(3000, 'a');
    bytes[1500] = '\0';
    bytes[2999] = 'z';
    Write(bytes);
    int32_t count = -7;
    VosSampleBuffer buffer{reinterpret_cast<void*>(1), 99};
    EXPECT_EQ(VosStreamToSampleBuffer(&sound, stream, &count, &buffer), 3000);
    EXPECT_EQ(count, 3000);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 3000 + 9);
    EXPECT_EQ(std::memcmp(buffer.data, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(static_cast<const char*>(buffer.data)[3000], '\0');
    EXPECT_EQ(sound.GetLiveBufferCount(), 1);
    sound.FreeSampleBuffer(&buffer);
    EXPECT_EQ(sound.GetLiveBufferCount(), 0);
    // The stream is still the caller's, read to its position again.
    EXPECT_EQ(stream->Tell(), 3000);
}

TEST_F(StreamToSampleBuffer, OnlyWhatLiesBeforeThePositionIsCopied)
{
    Write("abcdef");
    ASSERT_EQ(stream->Seek(4, 0), 0);
    int32_t count = 0;
    VosSampleBuffer buffer{nullptr, 0};
    EXPECT_EQ(VosStreamToSampleBuffer(&sound, stream, &count, &buffer), 4);
    EXPECT_EQ(count, 4);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 13);
    EXPECT_STREQ(static_cast<const char*>(buffer.data), "abcd");
    sound.FreeSampleBuffer(&buffer);
}

TEST_F(StreamToSampleBuffer, NothingBeforeThePositionGivesNoBuffer)
{
    Write("abc");
    ASSERT_EQ(stream->Seek(0, 0), 0);
    int32_t count = -7;
    VosSampleBuffer buffer{reinterpret_cast<void*>(1), 99};
    EXPECT_EQ(VosStreamToSampleBuffer(&sound, stream, &count, &buffer), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0);
    EXPECT_EQ(sound.GetLiveBufferCount(), 0);
    // Missing pieces answer without a buffer and without a crash.
    EXPECT_EQ(VosStreamToSampleBuffer(&sound, nullptr, &count, &buffer), 0);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(VosStreamToSampleBuffer(&sound, stream, nullptr, nullptr), 0);
}

} // namespace
