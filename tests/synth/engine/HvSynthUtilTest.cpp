// Semitone ratios, the smoothing filter, send levels, fast memory, send buses
// and whole-sound decoding.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/dsp/DspFixedMath.h"
#include "sound/dsp/DspWideKernels.h"
#include "synth/engine/HvSynthUtil.h"
#include "synth/engine/VosDecodeSound.h"
#include "synth/engine/VosFastMem.h"
#include "synth/engine/VosMomRSoftDls1Mixer.h"
#include "synth/fx/VosFxUnit.h"

namespace hv_synth_util_test
{

namespace {

TEST(SemitonesToRatio, TableOfPitches)
{
    // The first two semitone entries, floor(2^20 x 2^(0/12)) and floor(2^20 x 2^(1/12)). Half a
    // semitone is expected on the straight line between them, about 1079751, not on the exact
    // curve at about 1079302, so a more precise formula would fail these cases.
    const int32_t t0 = 1048576, t1 = 1110927;
    struct Case
    {
        int32_t pitch;
        int32_t ratio;
    };
    // Negative pitches must round down to the octave below: -1 semitone is octave -1 plus entry
    // 11, so 1979447 >> 1 = 989723. Going up, 127 is ten octaves plus 7 and still fits as 1571088
    // << 10 = 1608794112. At -400 semitones the ratio is smaller than one unit of 2^-20, hence 0.
    const Case cases[] = {
        {0, 0x100000},
        {12 << 20, 0x200000},
        {-(12 << 20), 0x80000},
        {7 << 20, 1571088},                        // floor(2^20 x 2^(7/12))
        {0x80000, t0 + MulFixed20(t1 - t0, 0x80000)},  // half a semitone
        {-(1 << 20), 1979447 >> 1},                // one below: t[11] an octave down
        {24 << 20, 0x400000},
        {(12 << 20) + 0x80000, (t0 + MulFixed20(t1 - t0, 0x80000)) << 1},
        {-(36 << 20), 0x20000},
        {127 << 20, 1571088 << 10},
        {132 << 20, INT32_MAX},                    // 2^11 does not fit 12.20: saturates
        {-(400 << 20), 0},
        {INT32_MIN, 0},
        {INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ratio, SemitonesToRatio(c.pitch)) << c.pitch;
}

TEST(SemitonesToRatio, RisesWithPitchAcrossOctaves)
{
    int32_t last = 0;
    // Steps of a sixteenth of a semitone from four octaves below to three above. The interesting
    // points are the multiples of 12, where the table entry falls back to the first and the octave
    // shift must make up for it; a mismatch there would show as a drop.
    for (int32_t p = -(48 << 20); p <= (36 << 20); p += 0x10000) {
        const int32_t r = SemitonesToRatio(p);
        EXPECT_GE(r, last) << p;
        last = r;
    }
}

// The expected steps imply four taps of -3/16, 3/4, 3/4 and -3/16: their running sums are -3/16,
// 9/16, 21/16 and 18/16. The gain on a constant is therefore 9/8, not 1, and a full-scale input
// overshoots 1.0, which 8.24 samples have room for.
TEST(SmoothingFir, ConstantGivesNineEighthsFromTheFourthFrame)
{
    // 1.0 from zero history, frame by frame: -3/16, 9/16, 21/16, then 9/8.
    const int32_t expected[] = {-0x300000, 0x900000, 0x1500000, 0x1200000, 0x1200000, 0x1200000};
    for (int32_t channels : {1, 2}) {
        std::vector<int32_t> block(6 * channels, 0x1000000);
        HvSynthSmoothingState state{};
        // All 6 frames fit in the block, so no accumulation buffer is needed and null is passed
        // for it.
        HvSynthSmoothingFir(block.data(), &state, nullptr, 6, 6, channels);
        for (int32_t f = 0; f < 6; ++f)
            for (int32_t c = 0; c < channels; ++c)
                EXPECT_EQ(expected[f], block[f * channels + c]) << "frame " << f << " channels " << channels;
        // The history holds the raw inputs, newest first.
        EXPECT_EQ(0x1000000, state.words[0]);
        EXPECT_EQ(0x1000000, state.words[3]);
        // Mono leaves the fifth history word at zero, while stereo, with twice the samples to
        // remember, has reached it.
        EXPECT_EQ(channels == 2 ? 0x1000000 : 0, state.words[4]);
    }
}

// The filter may start in one buffer and finish in another. The 40 frames are cut after 25, so the
// first frames of the tail depend on inputs from the end of the head, and the result must not show
// where the cut was.
TEST(SmoothingFir, BlockSplitOverTheAccumulationBufferMatchesOneBlock)
{
    std::vector<int32_t> whole(2 * 40);
    // All 80 samples differ, so a displaced frame or swapped channels would change the result.
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = static_cast<int32_t>((i * 7919u) % 0x2000000) - 0x1000000;
    // Copied before the first filter call, because the filter works in place and would otherwise
    // hand its own output to the split run.
    std::vector<int32_t> head(whole.begin(), whole.begin() + 2 * 25);
    std::vector<int32_t> tail(whole.begin() + 2 * 25, whole.end());
    HvSynthSmoothingState one{}, two{};
    HvSynthSmoothingFir(whole.data(), &one, nullptr, 40, 40, 2);
    HvSynthSmoothingFir(head.data(), &two, tail.data(), 25, 40, 2);
    for (int32_t i = 0; i < 2 * 25; ++i)
        EXPECT_EQ(whole[i], head[i]) << i;
    for (int32_t i = 0; i < 2 * 15; ++i)
        EXPECT_EQ(whole[2 * 25 + i], tail[i]) << i;
    // Equal output is not enough: the history left behind feeds the next block, so it must match
    // as well, or a split would be heard one block later.
    EXPECT_EQ(0, std::memcmp(&one, &two, sizeof one));
}

// Below 127 a level scales by level / 128 after the sample is shifted down by 7: for 0x1000000
// that is 131072 a step, so level 64 adds 8388608, exactly half. Level 127 passes the sample
// whole, not at 127/128.
TEST(SendAdd, LevelsTable)
{
    const int32_t sample = 0x1000000;
    struct Case
    {
        int32_t level;
        int32_t added;
    };
    const Case cases[] = {
        {0, 0},
        {1, sample >> 7},
        {64, (sample >> 7) * 64},  // half
        {126, (sample >> 7) * 126},
        {127, sample},             // unchanged, no multiply
        {200, sample},             // held to 127
        {-5, 0},                   // held to 0
    };
    for (const Case& c : cases) {
        const int32_t source[3] = {sample, -sample, 0};
        // The non-zero start shows that the send adds to the destination and does not overwrite
        // it. The negative sample mirrors the positive one exactly because 0x1000000 is a multiple
        // of 128; other negative samples would round down in the shift.
        int32_t destination[3] = {10, 10, 10};
        HvSynthSendAdd(3, source, destination, c.level);
        EXPECT_EQ(10 + c.added, destination[0]) << c.level;
        EXPECT_EQ(10 - c.added, destination[1]) << c.level;
        EXPECT_EQ(10, destination[2]) << c.level;
    }
}

TEST(VosFastMem, ZeroFilledBlocksAndRefusals)
{
    VosFastMem* memory = VosFastMem::Create(nullptr, 0);
    ASSERT_NE(nullptr, memory);
    auto* block = static_cast<int32_t*>(VosFastMem::Alloc(memory, 441, 4, 0));
    ASSERT_NE(nullptr, block);
    for (int32_t i = 0; i < 441; ++i)
        EXPECT_EQ(0, block[i]);
    VosFastMem::Free(memory, block);
    EXPECT_EQ(nullptr, VosFastMem::Alloc(memory, 0, 4, 0));
    EXPECT_EQ(nullptr, VosFastMem::Alloc(memory, -1, 4, 0));
    // Both factors are valid alone but their product is not. In 32 bits it would wrap to 1 and
    // look like a one-byte request, so the size has to be checked without wrapping.
    EXPECT_EQ(nullptr, VosFastMem::Alloc(memory, INT32_MAX, INT32_MAX, 0));
    VosFastMem::Free(memory, nullptr);
    memory->Release();
}

// Frames in a 10 ms tick at 44100 Hz.
constexpr int32_t kTick = 441;

// The bus tracks whether something was sent since the last Process. Without input, Process must
// still leave a zeroed buffer, since the previous tick's output is in it and would otherwise be
// mixed again.
TEST(SendBus, ATickWithoutSendsStaysSilentAndLeavesTheUnitAlone)
{
    for (const char* unit : {"reverb", "chorus"}) {
        VosMomRSoftDls1Mixer* bus = VosMomRSoftDls1Mixer::Create(unit, kTick, 2, 44100, nullptr);
        ASSERT_NE(nullptr, bus) << unit;
        std::vector<int32_t> send(kTick * 2, 0x400000);
        // A tick with a send: the unit runs and replaces the sends by its output.
        bus->AddSend(send.data(), 127);
        EXPECT_EQ(1, bus->HasInput());
        bus->Process();
        // Following ticks without sends: silence, whatever the unit still rings.
        for (int tick = 0; tick < 3; ++tick) {
            bus->Process();
            EXPECT_EQ(0, bus->HasInput());
            for (int32_t i = 0; i < kTick * 2; ++i)
                ASSERT_EQ(0, bus->GetBuffer()[i]) << unit << " tick " << tick;
        }
        // A send at level 0 does not count as input either.
        bus->AddSend(send.data(), 0);
        // With level 0 nothing is added, so counting it as input would run the unit for a silent
        // tick.
        EXPECT_EQ(0, bus->HasInput());
        bus->Process();
        for (int32_t i = 0; i < kTick * 2; ++i)
            ASSERT_EQ(0, bus->GetBuffer()[i]) << unit;
        bus->Release();
    }
}

// One channel, so frames and samples are the same number in the checks below.
TEST(SendBus, SendsAccumulateAndAddToSplitsTheTick)
{
    VosMomRSoftDls1Mixer* bus = VosMomRSoftDls1Mixer::Create("reverb", kTick, 1, 44100, nullptr);
    ASSERT_NE(nullptr, bus);
    std::vector<int32_t> send(kTick, 0x100000);
    bus->AddSend(send.data(), 64);
    bus->AddSend(send.data(), 127);
    // Level 64 adds 8192 x 64 = 524288 and level 127 adds the full 1048576, 1572864 together.
    EXPECT_EQ((0x100000 >> 7) * 64 + 0x100000, bus->GetBuffer()[0]);
    // The buffer's first 100 frames at the position, the rest at the start
    // of the accumulation buffer.
    for (int32_t i = 0; i < kTick; ++i)
        bus->GetBuffer()[i] = i + 1;
    // Different fill values tell the two targets apart and show that AddTo adds to them. The first
    // 100 frames go to the output, so frame 101 lands at accumulation[0] and frame 441 at index
    // 340; index 341 must keep its 7.
    std::vector<int32_t> output(100, 5), accumulation(kTick, 7);
    bus->AddTo(output.data(), 100, accumulation.data());
    EXPECT_EQ(6, output[0]);
    EXPECT_EQ(105, output[99]);
    EXPECT_EQ(7 + 101, accumulation[0]);
    EXPECT_EQ(7 + kTick, accumulation[kTick - 101]);
    EXPECT_EQ(7, accumulation[kTick - 100]);
    // Reset clears the buffer.
    EXPECT_EQ(0, bus->SetUnitParameter(kVosFxParamReset, 0));
    EXPECT_EQ(0, bus->GetBuffer()[5]);
    bus->Release();
}

TEST(SendBus, RefusedWithoutAUnitOrWithAnUnusableTick)
{
    EXPECT_EQ(nullptr, VosMomRSoftDls1Mixer::Create("no such unit", kTick, 2, 44100, nullptr));
    EXPECT_EQ(nullptr, VosMomRSoftDls1Mixer::Create("reverb", 0, 2, 44100, nullptr));
    EXPECT_EQ(nullptr, VosMomRSoftDls1Mixer::Create("reverb", kTick, 3, 44100, nullptr));
    // The tick is positive and the channel count allowed, but frames times channels does not fit
    // in 32 bits.
    EXPECT_EQ(nullptr, VosMomRSoftDls1Mixer::Create("reverb", INT32_MAX, 2, 44100, nullptr));
}

// A 16-bit PCM WAV file in memory.
std::vector<uint8_t> Wav(int32_t frames, int32_t channels, int32_t bits)
{
    // Fields are written low byte first, as WAV requires. The header is exactly 44 bytes, which
    // the tests rely on to find the samples, and the RIFF size is the data size plus the 36 header
    // bytes that follow that field.
    std::vector<uint8_t> f;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) f.push_back((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](uint16_t v) { f.push_back(v & 0xFF); f.push_back(v >> 8); };
    const uint32_t bytes = static_cast<uint32_t>(frames * channels * bits / 8);
    f.insert(f.end(), {'R', 'I', 'F', 'F'});
    u32(36 + bytes);
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(22050);
    u32(22050u * channels * bits / 8);
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(static_cast<uint16_t>(bits));
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    // 37 is odd, so the pattern runs through all 256 byte values before repeating, and a shifted
    // or lost byte shows in a comparison.
    for (uint32_t i = 0; i < bytes; ++i)
        f.push_back(static_cast<uint8_t>(i * 37 + 11));
    return f;
}

TEST(DecodeSoundToMemory, WholeSoundWithSpareBytes)
{
    // Several reads of 1000 frames and a part read.
    const std::vector<uint8_t> wav = Wav(3456, 2, 16);
    VosSoundFormat format{};
    int32_t frames = -1;
    // The result is either an error code or the address of a block the caller owns and returns
    // with KxFree, so it must be tested before it is used as a pointer.
    const intptr_t result = DecodeSoundToMemory(wav.data(), &format, &frames, static_cast<int32_t>(wav.size()));
    ASSERT_FALSE(VosFxIsError(result));
    ASSERT_NE(0, result);
    EXPECT_EQ(16, format.bitsPerSample);
    EXPECT_EQ(22050, format.sampleRate);
    EXPECT_EQ(2, format.channels);
    EXPECT_EQ(3456, frames);
    auto* block = reinterpret_cast<uint8_t*>(result);
    EXPECT_EQ(0, std::memcmp(block, wav.data() + 44, 3456 * 4));
    // Eight zero bytes must follow the 13824 bytes of samples, so the block is larger than the
    // frame count alone suggests.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0, block[3456 * 4 + i]);
    KxFree(block);
}

TEST(DecodeSoundToMemory, RefusalsAndDamage)
{
    VosSoundFormat format{};
    int32_t frames = 0;
    const char garbage[] = "not a sound at all, just text that goes on for a while";
    // Missing data or a size of zero gives -999, while data that is present but not recognised as
    // a sound gives -998.
    EXPECT_EQ(-999, DecodeSoundToMemory(nullptr, &format, &frames, 10));
    EXPECT_EQ(-999, DecodeSoundToMemory(garbage, &format, &frames, 0));
    EXPECT_EQ(-998, DecodeSoundToMemory(garbage, &format, &frames, static_cast<int32_t>(sizeof garbage)));
    // A file cut short keeps what it holds.
    std::vector<uint8_t> wav = Wav(2000, 1, 16);
    // The header still promises 2000 frames but 1500 remain. The check accepts a refusal or a
    // shorter sound; what it rules out is a frame count beyond the bytes present.
    wav.resize(44 + 1500 * 2);
    const intptr_t result = DecodeSoundToMemory(wav.data(), &format, &frames, static_cast<int32_t>(wav.size()));
    if (!VosFxIsError(result) && result != 0) {
        EXPECT_LE(frames, 1500);
        KxFree(reinterpret_cast<void*>(result));
    }
}

TEST(DecodeSoundToMemory, SoundMapsDecodeTheirStream)
{
    const std::vector<uint8_t> wav = Wav(100, 1, 8);
    KxStream* stream = KxCreateMemoryBlockStream(wav.data(), static_cast<int32_t>(wav.size()));
    ASSERT_NE(nullptr, stream);
    VosSoundFormat format{};
    int32_t frames = 0;
    VosDecodeRequest request{};
    request.size = 40;
    const intptr_t result = VosDecodeSoundMapStream(stream, &format, &frames, &request);
    ASSERT_FALSE(VosFxIsError(result));
    EXPECT_EQ(100, frames);
    EXPECT_EQ(8, format.bitsPerSample);
    KxFree(reinterpret_cast<void*>(result));
    // Decoding leaves the test's own reference to the stream in place, so it is released here,
    // apart from the decoded block.
    stream->Release();
    EXPECT_EQ(-999, VosDecodeSoundMapStream(nullptr, &format, &frames, &request));
}

// The line's tick mix, spread to stereo and sends, wide and portable, against
// plain loops: odd lengths, splits anywhere, levels 0, 1, 64, 126, 127 and
// beyond, full-scale samples whose sums and products wrap.
TEST(MixKernels, MatchPlainLoopsExactly)
{
    uint32_t seed = 7;
    const auto next = [&seed] {
        // A fixed seed makes failures repeatable. It is not reset between the wide and portable
        // passes, so they see different data and each is judged against the plain loops, not
        // against the other.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>(seed);
    };
    const auto send = [](int32_t x, int32_t level) {
        // Unsigned arithmetic gives the wrapping result the kernels must match; the same overflow
        // in signed integers would be undefined.
        return level >= 127 ? static_cast<uint32_t>(x) : static_cast<uint32_t>(x >> 7) * static_cast<uint32_t>(level);
    };
    for (const bool wide : {true, false}) {
        DspUseWideKernels(wide);
        for (int32_t samples : {1, 8, 13, 882, 883}) {
            for (int32_t level : {0, 1, 64, 126, 127, 300}) {
                // The split is at most samples - 1, so at least one sample goes to the
                // accumulation buffer; with a single sample it is 0 and the position buffer must
                // stay untouched.
                const int32_t split = samples > 1 ? static_cast<int32_t>(static_cast<uint32_t>(next()) % samples) : 0;
                std::vector<int32_t> tick(static_cast<size_t>(samples)), position(tick.size()), accumulation(tick.size()),
                    reverb(tick.size()), chorus(tick.size());
                for (auto* v : {&tick, &position, &accumulation, &reverb, &chorus})
                    for (int32_t& x : *v)
                        x = next();
                std::vector<int32_t> wantPosition = position, wantAccumulation = accumulation, wantReverb = reverb,
                                     wantChorus = chorus;
                // The chorus gets the rest of the level: 0 pairs with 127, 64 with 63, and 127 or
                // 300 with 0. Each send is thus tried both switched off and at full level.
                const int32_t other = 127 - (level > 127 ? 127 : level);
                for (int32_t i = 0; i < samples; ++i) {
                    const size_t k = static_cast<size_t>(i);
                    int32_t& to = i < split ? wantPosition[k] : wantAccumulation[k - static_cast<size_t>(split)];
                    to = static_cast<int32_t>(static_cast<uint32_t>(to) + static_cast<uint32_t>(tick[k]));
                    if (level > 0)
                        wantReverb[k] = static_cast<int32_t>(static_cast<uint32_t>(wantReverb[k]) + send(tick[k], level));
                    if (other > 0)
                        wantChorus[k] = static_cast<int32_t>(static_cast<uint32_t>(wantChorus[k]) + send(tick[k], other));
                }
                HvSynthMixTick(tick.data(), samples, split, position.data(), accumulation.data(), reverb.data(), level,
                               chorus.data(), other);
                EXPECT_EQ(position, wantPosition) << samples << " " << level;
                EXPECT_EQ(accumulation, wantAccumulation) << samples << " " << level;
                EXPECT_EQ(reverb, wantReverb) << samples << " " << level;
                EXPECT_EQ(chorus, wantChorus) << samples << " " << level;

                // The separate send kernel is checked on top of the mixed chorus, so its expected
                // values continue from wantChorus and do not start afresh.
                std::vector<int32_t> added = chorus;
                HvSynthSendAdd(samples, tick.data(), added.data(), level);
                for (int32_t i = 0; i < samples && level > 0; ++i) {
                    const size_t k = static_cast<size_t>(i);
                    wantChorus[k] = static_cast<int32_t>(static_cast<uint32_t>(wantChorus[k]) + send(tick[k], level));
                }
                EXPECT_EQ(added, wantChorus) << samples << " " << level;
            }
            const int32_t frames = samples;
            std::vector<int32_t> mono(static_cast<size_t>(frames)), stereo(2 * mono.size()), want(stereo.size());
            for (int32_t& x : mono)
                x = next();
            // The shift leaves gains from -16384 to 16383. Multiplied by a sample shifted down by
            // 7 they can far exceed 32 bits, so wrapping is covered here too. The unscaled pass
            // must ignore both gains and copy the sample to each side.
            const int32_t left = next() >> 17, right = next() >> 17;
            for (const bool scaled : {false, true}) {
                for (int32_t i = 0; i < frames; ++i) {
                    const int32_t x = mono[static_cast<size_t>(i)];
                    want[2 * static_cast<size_t>(i)] =
                        scaled ? static_cast<int32_t>(static_cast<uint32_t>(left) * static_cast<uint32_t>(x >> 7)) : x;
                    want[2 * static_cast<size_t>(i) + 1] =
                        scaled ? static_cast<int32_t>(static_cast<uint32_t>(right) * static_cast<uint32_t>(x >> 7)) : x;
                }
                HvSynthMonoToStereo(mono.data(), frames, stereo.data(), scaled, left, right);
                EXPECT_EQ(stereo, want) << frames << (scaled ? " scaled" : "");
            }
        }
    }
    // The kernel choice outlasts this test, so the wide kernels are switched back on for the tests
    // that run after it.
    DspUseWideKernels(true);
}

}  // namespace

}  // namespace hv_synth_util_test
