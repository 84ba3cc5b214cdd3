// The plug-in build's own device over JUCE's device manager, without a sound
// card (GEMVANE_AUDIO=offline): the ring of rendered blocks, the defaults it
// stores, the device list and the context's device factory.
#include "plugin/KxDeviceAudio_Juce.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "base/KxContext.h"
#include "sound/KxAudioDeviceSetUp.h"
#include "sound/VosContext.h"

namespace kx_device_audio_juce_test
{

namespace {

// The variable belongs to the process and nothing here restores it, so it outlives the object.
// Tests declare this first so that the setting is in place before a device is created.
struct Offline
{
    Offline() { setenv("GEMVANE_AUDIO", "offline", 1); }
};

// Output client whose samples encode their position: the first channel counts frames upward and
// the others hold the negated count, so a lost, repeated or swapped sample shows in the value
// itself.
struct RampClient
{
    int32_t channels = 2;
    // Stays 0 until Opened delivers the format, and Render sizes its loop from it, so a render
    // before opening would write nothing.
    int32_t frames = 0;
    int64_t next = 0;
    int renders = 0;
    static int32_t Opened(void* self, const KxDeviceAudioFormat* format)
    {
        static_cast<RampClient*>(self)->frames = format->framesPerBlock;
        static_cast<RampClient*>(self)->channels = format->channels;
        return 0;
    }
    static int32_t Render(void* self, int32_t* block, KxDeviceAudioStatus*)
    {
        auto* c = static_cast<RampClient*>(self);
        ++c->renders;
        // The counter carries on from block to block. With 256-frame blocks the second one starts
        // at 256, and in stereo frame 3 of a block lands at indices 6 and 7.
        for (int32_t f = 0; f < c->frames; ++f, ++c->next)
            for (int32_t ch = 0; ch < c->channels; ++ch)
                block[f * c->channels + ch] = static_cast<int32_t>(ch == 0 ? c->next : -c->next);
        return 0;
    }
};

// Input client that keeps the left channel alone, joined across blocks into one stream. The step
// of 2 in Capture relies on stereo interleaved blocks.
struct CaptureClient
{
    std::vector<int32_t> left;
    int32_t frames = 0;
    static int32_t Opened(void* self, const KxDeviceAudioFormat* format)
    {
        static_cast<CaptureClient*>(self)->frames = format->framesPerBlock;
        return 0;
    }
    static int32_t Capture(void* self, int32_t* block, KxDeviceAudioStatus*, int32_t)
    {
        auto* c = static_cast<CaptureClient*>(self);
        for (int32_t f = 0; f < c->frames; ++f)
            c->left.push_back(block[f * 2]);
        return 0;
    }
};

// Stands in for the sound card by calling JUCE's callback directly. The frame count comes from
// out[0], so out needs at least one channel, and a given input must be as long as the output.
void Callback(KxDeviceAudio_Juce& device, std::vector<std::vector<float>>& out, const std::vector<std::vector<float>>* in)
{
    std::vector<float*> outPointers;
    for (auto& channel : out)
        outPointers.push_back(channel.data());
    // Without input the device gets a null pointer array and a count of 0, as from a card with no
    // inputs open.
    std::vector<const float*> inPointers;
    if (in)
        for (auto& channel : *in)
            inPointers.push_back(channel.data());
    device.audioDeviceIOCallbackWithContext(in ? inPointers.data() : nullptr, in ? static_cast<int>(in->size()) : 0,
                                            outPointers.data(), static_cast<int>(out.size()),
                                            static_cast<int>(out[0].size()), {});
}

}  // namespace

// Runs before any device is made in this process (each test runs alone under CTest).
TEST(KxDeviceAudioJuce, DefaultsBeforeTheFirstDeviceAnd6BlocksOf1024)
{
    // Starting from 0 makes an output that is never written fail its check, because no expected
    // value is 0.
    int32_t rate = 0, channels = 0, inRate = 0, inChannels = 0, frames = 0, blocks = 0;
    KxGetDefaultAudioSettings(&rate, &channels, &inRate, &inChannels, &frames, &blocks);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(inRate, 44100);
    EXPECT_EQ(inChannels, 2);
    EXPECT_EQ(frames, 1024);
    EXPECT_EQ(blocks, 6);
}

TEST(KxDeviceAudioJuce, CreateStoresItsSettingsAsTheDefaults)
{
    Offline offline;
    KxContext context("Gemvane", false);
    // The arguments are block count, frames per block, context, rate and channels, as the checks
    // below read them back. The single rate becomes the default for both output and input.
    std::unique_ptr<KxDeviceAudio_Juce> device(KxDeviceAudio_Juce::Create(3, 512, &context, 48000, 2));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetDeviceManager(), nullptr);  // no sound card asked for
    int32_t rate = 0, channels = 0, inRate = 0, frames = 0, blocks = 0;
    // A null pointer skips a setting the caller does not want, here the input channel count.
    KxGetDefaultAudioSettings(&rate, &channels, &inRate, nullptr, &frames, &blocks);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(inRate, 48000);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(frames, 512);
    EXPECT_EQ(blocks, 3);
}

TEST(KxDeviceAudioJuce, RingPlaysTheOldestBlockAndRendersAheadAcrossOddCallbackLengths)
{
    Offline offline;
    KxContext context("Gemvane", false);
    std::unique_ptr<KxDeviceAudio_Juce> device(KxDeviceAudio_Juce::Create(4, 256, &context, 44100, 2));
    RampClient ramp;
    // The client goes in before the start because opening tells it the block size, which it needs
    // for the first renders.
    device->SetOutputCallbacks(&ramp, &RampClient::Opened, &RampClient::Render);
    EXPECT_TRUE(device->StartOutput());
    ASSERT_TRUE(device->IsOpen());
    EXPECT_EQ(ramp.renders, 4);  // the whole ring ahead

    std::vector<float> left;
    // The lengths add up to 1357 frames: they cover an exact block, part of one, a run over
    // several block edges and a single frame.
    for (int size : {256, 100, 700, 1, 300})
    {
        // The 9.0 fill exposes samples the device leaves untouched: 9 is not the negative of 9, so
        // the channel check below would fail.
        std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(size), 9.0f));
        Callback(*device, out, nullptr);
        for (int i = 0; i < size; ++i)
            EXPECT_EQ(out[1][static_cast<size_t>(i)], -out[0][static_cast<size_t>(i)]);
        left.insert(left.end(), out[0].begin(), out[0].end());
    }
    // One step in 8.24 is 1/16777216, so scaling by that gives back the frame number, exact in a
    // float at this size. Starting at 0 proves that the oldest block plays first.
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i] * 16777216.0f, static_cast<float>(i)) << "frame " << i;
    // Every played block was rendered again: the ring stays full.
    EXPECT_EQ(ramp.renders, 4 + static_cast<int>(left.size()) / 256);

    // One stop matches the one start, so the device closes. The 9.0 fill below must then be
    // overwritten with zeros rather than left in the buffer.
    device->StopOutput();
    EXPECT_FALSE(device->IsOpen());
    std::vector<std::vector<float>> out(2, std::vector<float>(64, 9.0f));
    Callback(*device, out, nullptr);
    EXPECT_EQ(out[0][0], 0.0f);  // a closed device plays silence
}

TEST(KxDeviceAudioJuce, CapturedInputReachesTheInputClientInOrder)
{
    Offline offline;
    KxContext context("Gemvane", false);
    std::unique_ptr<KxDeviceAudio_Juce> device(KxDeviceAudio_Juce::Create(4, 128, &context, 44100, 2));
    CaptureClient capture;
    device->SetInputCallbacks(&capture, &CaptureClient::Opened, &CaptureClient::Capture);
    device->StartInput();
    int64_t frame = 0;
    for (int size : {128, 50, 300, 6})
    {
        std::vector<std::vector<float>> in(2, std::vector<float>(static_cast<size_t>(size)));
        // Each left sample is its frame number in 8.24 steps, so the client should read back the
        // plain integers 0, 1, 2 and so on.
        for (int i = 0; i < size; ++i, ++frame)
            in[0][static_cast<size_t>(i)] = static_cast<float>(frame) / 16777216.0f;
        std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(size)));
        Callback(*device, out, &in);
    }
    // The remaining 100 frames do not fill a block, so the client must not have seen them.
    ASSERT_EQ(capture.left.size(), 3u * 128u);  // 484 frames: three whole blocks
    for (size_t i = 0; i < capture.left.size(); ++i)
        ASSERT_EQ(capture.left[i], static_cast<int32_t>(i));
}

TEST(KxDeviceAudioJuce, StartingOneListedDeviceStopsTheOthers)
{
    Offline offline;
    KxContext first("Gemvane", false), second("Gemvane", false);
    // Listing is switched on for each context before its device is created, and both devices are
    // then counted.
    KxEnableAudioDeviceList(&first, true);
    KxEnableAudioDeviceList(&second, true);
    {
        // The inner scope destroys both devices before the list is counted again, while their
        // contexts still exist.
        std::unique_ptr<KxDeviceAudio_Juce> a(KxDeviceAudio_Juce::Create(2, 256, &first, 44100, 2));
        std::unique_ptr<KxDeviceAudio_Juce> b(KxDeviceAudio_Juce::Create(2, 256, &second, 44100, 2));
        EXPECT_EQ(KxListedAudioDeviceCount(), 2);
        a->StartOutput();
        EXPECT_TRUE(a->IsOpen());
        b->StartOutput();
        EXPECT_TRUE(b->IsOpen());
        EXPECT_FALSE(a->IsOpen());
        // Nobody called StopOutput on the first device: starting the second one closed it and also
        // cleared its start count.
        EXPECT_EQ(a->GetStartCount(), 0);
    }
    EXPECT_EQ(KxListedAudioDeviceCount(), 0);  // destroyed devices leave the list
    KxEnableAudioDeviceList(&first, false);
    KxEnableAudioDeviceList(&second, false);
}

TEST(KxDeviceAudioJuce, ContextMakesItWhenNothingWasInstalledAndKeepsAnInstalledDevice)
{
    Offline offline;
    {
        // Declared before the sound context, so it is destroyed after it and outlives the device
        // made for it.
        KxContext application("Gemvane", false);
        VosContext sound;
        ASSERT_TRUE(sound.Init(&application));
        // This request fills the empty slot. The second half of the test shows that Init alone
        // leaves it free.
        KxDeviceAudio* device = sound.GetAudioDevice();
        EXPECT_NE(dynamic_cast<KxDeviceAudio_Juce*>(device), nullptr);
        // The slot is full: an install is refused and the caller keeps its device.
        std::unique_ptr<KxDeviceAudio_Juce> other(KxDeviceAudio_Juce::Create(2, 256, &application, 44100, 2));
        // The unique_ptr keeps ownership through get(). If a refused install took the pointer
        // anyway, the device would be deleted twice.
        EXPECT_FALSE(VosInstallAudioDevice(&sound, other.get()));
        EXPECT_EQ(sound.GetAudioDevice(), device);
    }
    {
        KxContext application("Gemvane", false);
        VosContext sound;
        ASSERT_TRUE(sound.Init(&application));
        // A raw pointer on purpose, since a successful install hands ownership over. It must come
        // before the first GetAudioDevice, which would otherwise fill the slot with a device of
        // its own.
        KxDeviceAudio_Juce* mine = KxDeviceAudio_Juce::Create(2, 256, &application, 44100, 2);
        EXPECT_TRUE(VosInstallAudioDevice(&sound, mine));
        EXPECT_EQ(sound.GetAudioDevice(), mine);  // owned and deleted by the context from here
    }
}

}  // namespace kx_device_audio_juce_test
