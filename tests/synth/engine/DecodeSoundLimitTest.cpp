// A sound of shared content whose header claims far more data than any real
// sample: decoding stops at the named bound instead of filling memory, and
// what it kept is a whole number of frames that plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/VosFxServices.h"
#include "sound/modules/VosMomLimits.h"
#include "synth/engine/VosDecodeSound.h"

namespace {

// A 16-bit stereo WAV whose header claims 4 GB of data and whose body never
// ends before the largest stream position: only a bound stops its reader.
class EndlessWavStream : public KxStream_ReadOnly
{
public:
    EndlessWavStream()
    {
        auto u32 = [this](size_t at, uint32_t v) { std::memcpy(m_header + at, &v, 4); };
        auto u16 = [this](size_t at, uint16_t v) { std::memcpy(m_header + at, &v, 2); };
        std::memcpy(m_header, "RIFF", 4);
        u32(4, 0xFFFFFFFFu);
        std::memcpy(m_header + 8, "WAVEfmt ", 8);
        u32(16, 16);
        u16(20, 1);
        u16(22, 2);
        u32(24, 44100);
        u32(28, 44100 * 4);
        u16(32, 4);
        u16(34, 16);
        std::memcpy(m_header + 36, "data", 4);
        u32(40, 0xFFFFFFF0u);
        for (int i = 0; i < 256; ++i)
            m_pattern[i] = static_cast<uint8_t>(i * 7);
    }
    int32_t Read(void* buffer, int32_t count) override
    {
        if (count < 0)
            return -1;
        const int64_t left = static_cast<int64_t>(INT32_MAX) - m_position;
        const auto n = static_cast<int32_t>(std::min<int64_t>(count, left));
        auto* out = static_cast<uint8_t*>(buffer);
        for (int32_t i = 0; i < n;)
        {
            const int64_t at = m_position + i;
            if (at < 44)
            {
                out[i++] = m_header[at];
                continue;
            }
            // The body repeats every 256 bytes: copy whole runs of the pattern.
            const int32_t run = std::min<int32_t>(n - i, 256 - static_cast<int32_t>(at & 255));
            std::memcpy(out + i, m_pattern + (at & 255), static_cast<size_t>(run));
            i += run;
        }
        m_position += n;
        return n;
    }
    int32_t Tell() override { return static_cast<int32_t>(m_position); }
    int32_t Seek(int32_t offset, int32_t whence) override
    {
        const int64_t base = whence == 0 ? 0 : whence == 1 ? m_position : INT32_MAX;
        const int64_t to = base + offset;
        if (to < 0 || to > INT32_MAX)
            return -1;
        m_position = to;
        return 0;
    }
    int32_t GetStatus() override { return 0; }
    int32_t GetSize() override { return INT32_MAX; }

private:
    uint8_t m_header[44] = {};
    uint8_t m_pattern[256] = {};
    int64_t m_position = 0;
};

}  // namespace

TEST(DecodeSoundLimit, AHeaderClaimingGigabytesStopsAtTheBound)
{
    // The bound itself: a few minutes of CD-quality sound, not gigabytes.
    ASSERT_LE(kVosMaxDecodedSoundBytes, int64_t(128) << 20) << "decoding would be allowed to fill gigabytes";

    auto* stream = new EndlessWavStream();
    ASSERT_TRUE(stream->Init());
    VosSoundFormat format{};
    int32_t frames = 0;
    const intptr_t result = VosDecodeSoundStream(stream, &format, &frames);
    stream->Release();
    ASSERT_FALSE(VosFxIsError(result));
    ASSERT_NE(0, result);
    EXPECT_EQ(16, format.bitsPerSample);
    EXPECT_EQ(2, format.channels);
    const int64_t bytes = static_cast<int64_t>(frames) * 4;
    EXPECT_LE(bytes + 8, kVosMaxDecodedSoundBytes);
    // It kept nearly all it may: cut at the bound, not given up.
    EXPECT_GT(bytes, kVosMaxDecodedSoundBytes - 64 * 1024);
    // The samples are the stream's own, and the spare bytes after them are zero.
    const auto* block = reinterpret_cast<const uint8_t*>(result);
    EXPECT_EQ(static_cast<uint8_t>(44 * 7), block[0]);
    EXPECT_EQ(static_cast<uint8_t>((44 + bytes - 1) * 7), block[bytes - 1]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0, block[bytes + i]);
    KxFree(reinterpret_cast<void*>(result));
}
