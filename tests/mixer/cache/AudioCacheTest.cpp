// The audio cache: entries shared by path without regard to case, counted by
// reference, the three kinds, decoding into 16 KB chunks, fitting to bars,
// and an empty cache after a format change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "mixer/app/KxTempo.h"
#include "mixer/cache/AudioCache.h"
#include "tests/mixer/engine/EngineTestSupport.h"

using namespace engine_test;

namespace
{

// Stands in for the disk: tests put bytes here under a path, and the fixture's cache reaches them
// through CacheReadHook, while CacheDecideHook picks disk or memory and CacheLengthHook sets the
// frames to fit to. Keys match exactly, case included. Both globals outlive a fixture, so its
// constructor resets them before building the cache.
std::map<std::string, std::vector<uint8_t>> g_cacheFiles;
int32_t g_cacheLengthTarget = -1;  // -1: no change

// Each call allocates a fresh buffer and keeps no pointer to it, so the caller owns it. A missing
// path gives null and -999 and leaves *size untouched.
uint8_t* CacheReadHook(void*, const char* path, int32_t* size, int32_t* result)
{
    auto it = g_cacheFiles.find(path);
    if (it == g_cacheFiles.end())
    {
        *result = -999;
        return nullptr;
    }
    *size = static_cast<int32_t>(it->second.size());
    // The extra byte keeps the allocation non-zero for an empty file, which therefore comes back
    // as a buffer of size 0 and not as a missing file.
    auto* bytes = static_cast<uint8_t*>(KxMalloc(it->second.size() + 1));
    // data() of an empty vector may be null, and memcpy must not be given null even for zero
    // bytes.
    if (!it->second.empty()) std::memcpy(bytes, it->second.data(), it->second.size());
    return bytes;
}

int32_t CacheDecideHook(void*, const char* path, int32_t, int32_t)
{
    // 0 leaves the audio on disk, 1 has it decoded into memory; a path picks the first by
    // containing "stream".
    return std::strstr(path, "stream") ? 0 : 1;
}

int32_t CacheLengthHook(void*, const KxTempo*, const char*, int32_t frames, int32_t)
{
    // Zero is passed on as a real target, which is why "no change" needs a negative value.
    return g_cacheLengthTarget < 0 ? frames : g_cacheLengthTarget;
}

class Cache : public ::testing::Test
{
protected:
    Cache()
    {
        g_cacheFiles.clear();
        g_cacheLengthTarget = -1;
        AudioCacheConfig config;
        config.read = &CacheReadHook;
        config.decide = &CacheDecideHook;
        config.length = &CacheLengthHook;
        // 16 bits and two channels make a frame 4 bytes, the factor behind the sizes expected
        // below.
        config.format[0] = 16;
        config.format[1] = kRate;
        config.format[2] = 2;
        cache = std::make_unique<AudioCache>(config);
    }
    std::unique_ptr<AudioCache> cache;
};

std::vector<int16_t> CacheRamp(int32_t frames)
{
    std::vector<int16_t> pcm(size_t(frames) * 2);
    // Runs from -10000 at frame 0 to 9999 at frame 19999, then wraps, so it stays within 16 bits.
    // Up to 20000 frames no value repeats, and a lost, doubled or swapped chunk shows in a
    // comparison.
    for (int32_t f = 0; f < frames; ++f) pcm[size_t(f) * 2] = pcm[size_t(f) * 2 + 1] = int16_t(f % 20000 - 10000);
    return pcm;
}

TEST_F(Cache, OnePathInTwoCasesIsOneEntryCountedTwice)
{
    g_cacheFiles["loops/Beat.wav"] = WavBytes(CacheRamp(1000), kRate, 2);
    AudioCacheEntry* a = cache->Load("loops/Beat.wav", 0, nullptr, 0, 0);
    // The read hook knows only the first spelling, so this load can succeed only by finding the
    // entry already there.
    AudioCacheEntry* b = cache->Load("LOOPS/beat.WAV", 0, nullptr, 0, 0);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(2, a->refs);
    EXPECT_EQ(1, cache->GetCount());
    EXPECT_EQ(a, cache->Find("LoOpS/BeAt.WaV"));
    EXPECT_EQ(nullptr, cache->Load("", 0, nullptr, 0, 0));
}

TEST_F(Cache, DecodedAudioIsKeptInChunksOfSixteenKilobytes)
{
    const std::vector<int16_t> pcm = CacheRamp(10000);
    g_cacheFiles["a.wav"] = WavBytes(pcm, kRate, 2);
    AudioCacheEntry* e = cache->Load("a.wav", 0, nullptr, 0, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(AudioCacheEntry::kDecoded, e->kind);
    EXPECT_EQ(40000, e->size);
    EXPECT_EQ(2, e->channels);
    // 40000 bytes fill two chunks of 16384 and leave 7232 for a third.
    ASSERT_EQ(3, e->chunkCount);
    std::vector<int16_t> back;
    for (int32_t i = 0; i < e->chunkCount; ++i)
    {
        EXPECT_LE(e->chunks[i].bytes, 16384);
        // The count is in bytes but data points to 16-bit samples, hence the halving.
        back.insert(back.end(), e->chunks[i].data, e->chunks[i].data + e->chunks[i].bytes / 2);
    }
    EXPECT_EQ(pcm, back);
}

TEST_F(Cache, AMidiFileIsItsImageAndAnEmptyFileIsRefused)
{
    // A header of 14 bytes that announces one track with none following: the image is kept as it
    // is, whatever it lacks.
    g_cacheFiles["song.mid"] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    g_cacheFiles["empty.mid"] = {};
    AudioCacheEntry* e = cache->Load("song.mid", 0, nullptr, 0, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(AudioCacheEntry::kImage, e->kind);
    EXPECT_EQ(14, e->size);
    EXPECT_EQ(0, std::memcmp(e->image, g_cacheFiles["song.mid"].data(), 14));
    int32_t result = 0;
    EXPECT_EQ(nullptr, cache->Load("empty.mid", 0, nullptr, 0, 0, &result));
    // The read hook never sets -998, so the cache itself tells an empty file from a missing one.
    EXPECT_EQ(-998, result);
    EXPECT_EQ(nullptr, cache->Load("missing.mid", 0, nullptr, 0, 0, &result));
    EXPECT_EQ(-999, result);
    EXPECT_EQ(nullptr, cache->Load("damaged.wav", 0, nullptr, 0, 0, &result));
    EXPECT_EQ(-999, result);
    // Failed loads leave no entry behind; only song.mid counts.
    EXPECT_EQ(1, cache->GetCount());
}

TEST_F(Cache, AudioToStreamIsReadFromDiskLater)
{
    // No bytes are registered for this path, so a read during Load would fail with -999.
    AudioCacheEntry* e = cache->Load("stream.ogg", 0, nullptr, 0, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(AudioCacheEntry::kDisk, e->kind);
    EXPECT_EQ(1, e->size);
    EXPECT_EQ(nullptr, e->chunks);
}

TEST_F(Cache, ReleaseWithPurgeFreesAtOnceOtherwiseAtThePurge)
{
    g_cacheFiles["a.mid"] = {1, 2, 3};
    g_cacheFiles["b.mid"] = {4, 5};
    AudioCacheEntry* a = cache->Load("a.mid", 0, nullptr, 0, 0);
    AudioCacheEntry* b = cache->Load("b.mid", 0, nullptr, 0, 0);
    EXPECT_EQ(0, cache->Release(a, 1));
    EXPECT_EQ(nullptr, cache->Find("a.mid"));
    EXPECT_EQ(0, cache->Release(b, 0));
    EXPECT_EQ(b, cache->Find("b.mid")) << "kept until the purge";
    EXPECT_EQ(b, cache->Load("b.mid", 0, nullptr, 0, 0)) << "and found again without a read";
    // The load just above took a reference again, which must be given back before the purge can
    // find the entry unused.
    EXPECT_EQ(0, cache->Release(b, 0));
    cache->Purge();
    EXPECT_EQ(0, cache->GetCount());
}

TEST_F(Cache, AFormatChangeEmptiesTheCacheAndOldEntriesAreUnknown)
{
    g_cacheFiles["a.wav"] = WavBytes(CacheRamp(100), kRate, 2);
    AudioCacheEntry* a = cache->Load("a.wav", 0, nullptr, 0, 0);
    ASSERT_NE(nullptr, a);
    const int32_t format[4] = {16, 22050, 1, 0};
    cache->SetFormat(format);
    EXPECT_EQ(0, cache->GetCount());
    // The format change dropped the entry although a reference was still held, so the old pointer
    // is stale and Release answers -999 for it.
    EXPECT_EQ(-999, cache->Release(a, 1));
    AudioCacheEntry* again = cache->Load("a.wav", 0, nullptr, 0, 0);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, again->channels) << "decoded to the new format";
    // 100 frames at twice the new rate become about 50, of 2 bytes each in mono; the tolerance of
    // 4 bytes allows two frames of rounding.
    EXPECT_NEAR(50 * 2, again->size, 4);
}

TEST_F(Cache, AudioIsStretchedToTheTargetOrLeftEmptyForNone)
{
    g_cacheFiles["loop.wav"] = WavBytes(CacheRamp(30000), kRate, 2);
    g_cacheLengthTarget = 44100;
    AudioCacheEntry* e = cache->Load("loop.wav", 0, nullptr, 0, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(44100 * 4, e->size);
    // Purged at once so that the next load of the path decodes again under the new target.
    cache->Release(e, 1);
    // A target below a frame keeps the length, with a transposition or
    // without, down to a sound shorter than the stretch's segments.
    g_cacheLengthTarget = 0;
    g_cacheFiles["tick.wav"] = WavBytes(CacheRamp(64), kRate, 2);
    for (const auto& [name, frames] : {std::pair<const char*, int32_t>{"loop.wav", 30000}, {"tick.wav", 64}})
        for (int32_t ratio : {0x1200000, 0})
        {
            // The ratio is in units of kOne: 0x1200000 is 1.125, and 0 asks for no transposition.
            e = cache->Load(name, ratio, nullptr, 0, 0);
            ASSERT_NE(nullptr, e) << name;
            EXPECT_EQ(frames * 4, e->size) << name << " " << ratio;
            cache->Release(e, 1);
        }
    // A target past the decoded-audio bound is not made (it would take 8 GB).
    g_cacheLengthTarget = 1 << 30;
    e = cache->Load("loop.wav", 0, nullptr, 0, 0);
    ASSERT_NE(nullptr, e);
    // The entry still exists, so a caller learns of the refusal from the size and not from a null
    // pointer.
    EXPECT_EQ(0, e->size);
}

// Short sounds at every transposition: never silent, and sounding over the
// length they keep, or over the shorter length a higher pitch resamples
// them to.
TEST_F(Cache, EveryShortSoundIsHeardTransposedAtEveryRoot)
{
    std::vector<int32_t> lengths = {1, 2, 3, 4, 8, 16, 32, 64, 128, 200, 250};
    for (int32_t n = 255; n <= 700; n += 5) lengths.push_back(n);
    // 1763 and 1764 lie either side of 2 * (44100 / 50) frames, below which the companion test
    // expects resampling in place of stretching.
    for (int32_t n : {512, 750, 882, 1000, 1200, 1500, 1763, 1764, 1800, 2000}) lengths.push_back(n);
    g_cacheLengthTarget = 0;  // under half a bar: the length is kept
    // A fixed seed makes the same noise on every run.
    uint32_t seed = 12345;
    for (int32_t frames : lengths)
        for (const bool noise : {false, true})
        {
            std::vector<int16_t> pcm(size_t(frames) * 2);
            for (int32_t f = 0; f < frames; ++f)
            {
                seed = seed * 1664525u + 1013904223u;
                // Noise of random sign, never near zero, so that every block of it is heard.
                const double v = noise ? ((seed >> 31) ? 1 : -1) * (0.15 + 0.35 * ((seed >> 8) & 0xffff) / 65536.0)
                                       : 0.5 * std::cos(2.0 * M_PI * 1000.0 * f / kRate);
                pcm[size_t(f) * 2] = pcm[size_t(f) * 2 + 1] = int16_t(v * 32767);
            }
            const std::string path = std::to_string(frames) + (noise ? "noise.wav" : "sine.wav");
            g_cacheFiles[path] = WavBytes(pcm, kRate, 2);
            for (int32_t shift = -6; shift <= 6; ++shift)
            {
                // Six semitones either way: ratios from about 0.707 to 1.414. Shift 0 passes kOne
                // itself, not 0.
                const double pitch = std::pow(2.0, shift / 12.0);
                AudioCacheEntry* e = cache->Load(path.c_str(), int32_t(pitch * kOne), nullptr, 0, 0);
                ASSERT_NE(nullptr, e) << path << " " << shift;
                ASSERT_EQ(frames * 4, e->size) << path << " " << shift;
                std::vector<int16_t> out;
                for (int32_t i = 0; i < e->chunkCount; ++i)
                    out.insert(out.end(), e->chunks[i].data, e->chunks[i].data + e->chunks[i].bytes / 2);
                // Blocks of the expected length whose peak is above 0.05.
                const int32_t expected = std::min(frames, std::max(1, int32_t(frames / pitch)));
                // An eighth of the expected length, held between 4 and 32 frames. For 1000 frames
                // at shift 6, expected is 707, and 88 is cut to 32.
                const int32_t block = std::max(4, std::min(32, expected / 8));
                int32_t blocks = 0, heard = 0;
                for (int32_t at = 0; at < expected; at += block, ++blocks)
                {
                    int32_t peak = 0;
                    for (int32_t f = at; f < std::min(at + block, expected); ++f)
                        peak = std::max({peak, std::abs(int32_t(out[size_t(f) * 2])), std::abs(int32_t(out[size_t(f) * 2 + 1]))});
                    // 1638 is 0.05 of the 16-bit full scale of 32767.
                    heard += peak > 1638 ? 1 : 0;
                }
                // At least four blocks in five, in whole numbers: of 23 blocks 19 must be heard,
                // and a single block must be.
                EXPECT_GE(heard * 5, blocks * 4) << path << " shift " << shift << ": " << heard << " of " << blocks
                                                 << " blocks of " << block << " heard";
                cache->Release(e, 1);
            }
        }
}

TEST(CacheNormalise, APeakAboveOneIsScaledToOne)
{
    std::vector<int32_t> s = {kOne / 2, -kOne * 3 / 2, kOne * 3 / 4};
    AudioCacheNormalise(s.data(), int64_t(s.size()));
    EXPECT_NEAR(kOne / 3, s[0], 2);
    EXPECT_EQ(-kOne, s[1]);
    EXPECT_NEAR(kOne / 2, s[2], 2);
    std::vector<int32_t> quiet = {kOne / 2, -kOne};
    AudioCacheNormalise(quiet.data(), 2);
    EXPECT_EQ((std::vector<int32_t>{kOne / 2, -kOne}), quiet);
}

TEST_F(Cache, APathLongerThanTheEntryFieldIsRefused)
{
    const std::string path(300, 'a');
    // The file is readable under this 304-character path, so the -999 comes from the cache's own
    // length check and not from the read hook.
    g_cacheFiles[path + ".mid"] = {1};
    int32_t result = 0;
    EXPECT_EQ(nullptr, cache->Load((path + ".mid").c_str(), 0, nullptr, 0, 0, &result));
    EXPECT_EQ(-999, result);
}

}  // namespace
