/*
 * Exercises the sound context and its helpers: options, audio device, lock, dialog and application
 * stacks, cached sound maps, shared records, sample buffers, result codes, heap and base effect
 * node. Tests that need an application build a Contexts pair, which runs Init before the test
 * body; the others use a bare VosContext. Options count only until the first GetAudioDevice call,
 * which makes the device from them. Sound maps pass through a process-wide decoder that the
 * Sndmaps fixture installs and removes, so tests outside that fixture see no decoder.
 */
#include "sound/VosContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/StringResource.h"
#include "platform/KxWave.h"
#include "sound/KxDeviceAudioWin32.h"
#include "sound/MruList.h"
#include "sound/VosFxServices.h"
#include "sound/VosHeap.h"
#include "sound/VosHostMenuClass.h"
#include "sound/VosResult.h"
#include "sound/VosSharedRecord.h"
#include "sound/VosSndmap.h"
#include "tests/common/TempFolder.h"

namespace vos_context_test
{

namespace {

// A sound context bound to its application context, as the application makes them.
struct Contexts
{
    // Declared before the sound context, so it is destroyed after it and the bound pointer stays
    // valid for the sound context's whole life.
    KxContext app{"Gemvane", false};
    VosContext sound;
    Contexts() { sound.Init(&app); }
};

// GetAudioDevice makes the device when there is none yet, so a call to this helper also fixes the
// block options for that context.
KxDeviceAudioWin32* Device(VosContext& c)
{
    return static_cast<KxDeviceAudioWin32*>(c.GetAudioDevice());
}

}  // namespace

TEST(VosContext, InitBindsTheApplicationContext)
{
    Contexts c;
    EXPECT_EQ(&c.app, c.sound.GetAppContext());
    EXPECT_EQ(&c.sound, c.app.GetSoundContext());
    EXPECT_EQ(1, c.sound.GetState());
    ASSERT_NE(nullptr, c.sound.GetRecentFiles());
    EXPECT_STREQ("quenvar/sylbrin/mru.xml", c.sound.GetRecentFiles()->GetPath().GetText());
    ASSERT_NE(nullptr, c.sound.GetHostMenu());
    // No host handler installed: the call reaches nobody.
    EXPECT_FALSE(c.sound.CallHostMenuHandler(VosHostMenuKeys{nullptr, nullptr, 0, "", 0, ""}));
    c.sound.SetStringResource(new StringResource());  // owned from here on
    EXPECT_NE(nullptr, c.sound.GetStringResource());
}

TEST(VosContext, OptionLimits)
{
    VosContext c;
    // The rows run in order on one context, and a refused value leaves the previous one in place.
    // Accepted are 256 to 8192: 255 and 8193 leave the initial 0, 100000 leaves 256, and -1 leaves
    // 8192.
    const struct
    {
        int32_t value;
        int32_t framesAfter;
    } frames[] = {{255, 0}, {8193, 0}, {256, 256}, {100000, 256}, {8192, 8192}, {-1, 8192}, {512, 512}};
    for (const auto& f : frames)
    {
        c.SetBlockFrames(f.value);
        EXPECT_EQ(f.framesAfter, c.GetAudioBlockFrames()) << f.value;
    }
    // The same rule with the limits 2 and 32: 1 and 33 leave the initial 0, then 0 is refused and
    // leaves the 2 set just before.
    const struct
    {
        int32_t value;
        int32_t countAfter;
    } counts[] = {{1, 0}, {33, 0}, {2, 2}, {0, 2}, {32, 32}, {8, 8}};
    for (const auto& b : counts)
    {
        c.SetBlockCount(b.value);
        EXPECT_EQ(b.countAfter, c.GetBlockCount()) << b.value;
    }
}

TEST(VosContext, DeviceIsMadeOnFirstUseWithTheOptionsSetBeforeIt)
{
    // Set before either context exists, because the device is made later, on first use, and must
    // find the variable then.
    ScopedEnv offline;
    offline.Set("GEMVANE_AUDIO", "offline");
    {
        Contexts c;
        // Before there is a device the rate reads 22050. Once Device has made one, the same call
        // answers 44100.
        EXPECT_EQ(22050, c.sound.GetSampleRate());
        EXPECT_FALSE(c.sound.HasAudioInput());  // does not create the device
        KxDeviceAudioWin32* d = Device(c.sound);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(d, c.sound.GetAudioDevice());
        EXPECT_EQ(44100, c.sound.GetSampleRate());
        EXPECT_EQ(1024, d->GetFramesPerBlock());
        EXPECT_EQ(4, d->GetBlockCount());
        EXPECT_EQ(2, d->GetOutputChannels());
        EXPECT_FALSE(c.sound.HasAudioInput()) << "the offline input without a signal records nothing";
        // The signal belongs to the wave layer and not to this context, so it is set back to zero
        // below before the next context is made.
        kxwave::SetInputSignal(440.0, 0.5);
        EXPECT_TRUE(c.sound.HasAudioInput());
        kxwave::SetInputSignal(0.0, 0.0);
    }
    {
        Contexts c;
        // Both options must come before the first Device call. The later 2048 and 16 do not change
        // the device, which keeps its 512 frames and 8 blocks.
        c.sound.SetBlockFrames(512);
        c.sound.SetBlockCount(8);
        KxDeviceAudioWin32* d = Device(c.sound);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(512, d->GetFramesPerBlock());
        EXPECT_EQ(8, d->GetBlockCount());
        c.sound.SetBlockFrames(2048);  // too late for the device in use
        c.sound.SetBlockCount(16);
        EXPECT_EQ(512, Device(c.sound)->GetFramesPerBlock());
        EXPECT_EQ(8, Device(c.sound)->GetBlockCount());
    }
}

TEST(VosContext, SoundLockDepth)
{
    VosContext c;
    c.Lock();
    // A second Lock on the same thread returns at once instead of blocking, and each one needs its
    // own Unlock.
    c.Lock();
    EXPECT_EQ(2, c.GetLockDepth());
    c.Unlock();
    c.Unlock();
    EXPECT_EQ(0, c.GetLockDepth());
    c.Unlock();  // unmatched: depth back to 0, the mutex is left alone
    EXPECT_EQ(0, c.GetLockDepth());
    EXPECT_EQ(0, VosLockContext(&c));
    // The depth is 1 here only because the unmatched Unlock above did not leave it at -1.
    EXPECT_EQ(1, c.GetLockDepth());
    VosUnlockContext(&c);
    // Another thread can take the lock, so it was released as often as taken.
    std::thread other([&] {
        c.Lock();
        c.Unlock();
    });
    // If the mutex were still held by the main thread, the other thread would wait in Lock and
    // this join would never return.
    other.join();
    EXPECT_EQ(0, c.GetLockDepth());
}

TEST(VosContext, DialogStackKeepsTheLastPushedOnTop)
{
    // How the soft keys follow the stack: tests/sound/VosHostMenuClassTest.cpp.
    Contexts c;
    // These addresses point to no widget, so the test holds only while the stack compares and
    // returns the pointers without reading through them.
    auto* a = reinterpret_cast<KxWidget*>(0x10);
    auto* b = reinterpret_cast<KxWidget*>(0x20);
    EXPECT_EQ(nullptr, c.sound.TopDialog());
    c.sound.PopDialog(a);  // empty stack: nothing happens
    c.sound.PushDialog(a);
    c.sound.PushDialog(b);
    EXPECT_EQ(b, c.sound.TopDialog());
    c.sound.PopDialog(b);
    EXPECT_EQ(a, c.sound.TopDialog());
    c.sound.PopDialog(a);
    EXPECT_EQ(nullptr, c.sound.TopDialog());

    // Applications have a stack of their own. The addresses of two local integers are enough as
    // entries, since only their identity is checked.
    int x = 0, y = 0;
    EXPECT_EQ(nullptr, c.sound.TopApplication());
    c.sound.PushApplication(&x);
    c.sound.PushApplication(&y);
    EXPECT_EQ(&y, c.sound.TopApplication());
    c.sound.RemoveApplication(&y);
    EXPECT_EQ(&x, c.sound.TopApplication());
}

namespace {

// Tells a cache hit from a new decode: it grows with each call of the decoder and stays the same
// when a cached map is handed out.
int g_decodes = 0;

// A decoder stand-in: data is a text "frames"; mono 16-bit at 8000 Hz.
intptr_t FakeDecoder(const void* data, VosSoundFormat* format, int32_t* frames, const VosDecodeRequest* request)
{
    ++g_decodes;
    EXPECT_EQ(40, request->size);
    const char* text = static_cast<const char*>(data);
    // The failure leaves before format and frames are written, so a caller must not read them
    // after a negative result.
    if (std::strcmp(text, "bad") == 0)
        return -998;
    *format = VosSoundFormat{16, 8000, 1, 0};
    *frames = static_cast<int32_t>(std::strlen(text));
    // One return value carries either a negative error code or the buffer's address as an integer.
    // Each mono 16-bit frame takes 2 bytes and 8 more are added, so "abcd" gets 4 * 2 + 8 = 16
    // zeroed bytes.
    return reinterpret_cast<intptr_t>(KxCalloc(static_cast<uint64_t>(*frames) * 2 + 8, 1));
}

// The decoder is set for the whole process, not per context, so it must be removed after each
// test; otherwise the test that expects no decoder would find this one.
class Sndmaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_decodes = 0;
        VosSetSoundDecoder(&FakeDecoder);
    }
    void TearDown() override { VosSetSoundDecoder(nullptr); }
};

}  // namespace

TEST_F(Sndmaps, SharedByNameWithoutRegardToCase)
{
    Contexts c;
    VosSndmap* piano = c.sound.OpenSndmap("abcd", "Piano.wav");
    ASSERT_NE(nullptr, piano);
    // Found in the cache under the other spelling: the decode count stays at 1, a second reference
    // is taken, and the map keeps the name from its first opening.
    VosSndmap* again = c.sound.OpenSndmap("abcd", "PIANO.WAV");
    EXPECT_EQ(piano, again);
    EXPECT_EQ(1, g_decodes);
    EXPECT_EQ(2, piano->GetState());
    EXPECT_STREQ("Piano.wav", piano->GetName());
    EXPECT_EQ(4, piano->GetFrameCount());
    // 4 frames of one 16-bit channel make 8 bytes; the 8 extra bytes the decoder allocated are not
    // counted.
    EXPECT_EQ(8, piano->GetByteSize());
    EXPECT_EQ(&c.sound, piano->GetOwner());
    EXPECT_EQ(1, c.sound.GetSndmapCount());
    piano->Release();
    EXPECT_EQ(1, c.sound.GetSndmapCount());
    again->Release();  // the last reference: out of the cache and deleted
    EXPECT_EQ(0, c.sound.GetSndmapCount());
    // The name was freed with the last reference, so this decodes again, and the 3 frames come
    // from the new data "abc".
    VosSndmap* fresh = c.sound.OpenSndmap("abc", "piano.wav");
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(2, g_decodes);
    EXPECT_EQ(3, fresh->GetFrameCount());
    // Left cached with one reference: the context deletes it.
}

TEST_F(Sndmaps, UnnamedFailedAndUncachedMaps)
{
    Contexts c;
    // An empty name still puts the map in the cache and in the count, but each opening makes a new
    // one with its own data.
    VosSndmap* u1 = c.sound.OpenSndmap("ab", "");
    VosSndmap* u2 = c.sound.OpenSndmap("ab", "");
    ASSERT_NE(nullptr, u1);
    ASSERT_NE(nullptr, u2);
    EXPECT_NE(u1, u2);  // never found by an empty name
    EXPECT_EQ(nullptr, u1->GetName());
    EXPECT_EQ(2, c.sound.GetSndmapCount());
    u1->Release();
    EXPECT_EQ(1, c.sound.GetSndmapCount());

    // A failed decode, a null name and an overlong name each give null and add nothing to the
    // cache, so the count stays at the 1 left by u2.
    EXPECT_EQ(nullptr, c.sound.OpenSndmap("bad", "broken.wav"));
    EXPECT_EQ(nullptr, c.sound.OpenSndmap("ab", nullptr));
    EXPECT_EQ(1, c.sound.GetSndmapCount());
    EXPECT_EQ(nullptr, c.sound.OpenSndmap("ab", std::string(300, 'n').c_str()));  // name too long

    // Without a context the data is decoded but the map is not cached: it has no owner and does
    // not keep the name it was given.
    VosSndmap* loose = VosContext::GetSndmap("xyz", "named.wav", nullptr);
    ASSERT_NE(nullptr, loose);
    EXPECT_EQ(nullptr, loose->GetOwner());
    EXPECT_EQ(nullptr, loose->GetName());
    loose->Release();  // an uncached map is released as any object
    EXPECT_EQ(1, c.sound.GetSndmapCount());

    VosSndmap* held = c.sound.OpenSndmap("ab", "held.wav");
    ASSERT_NE(nullptr, held);
    held->AddRef();  // the context deletes it whatever its count
}

TEST(VosSndmapDecoder, WithoutADecoderNothingOpens)
{
    Contexts c;
    VosSoundFormat f{};
    int32_t frames = 0;
    // Missing data is answered with -999 and a missing decoder with -998, the same code the fake
    // decoder gives for bad data.
    EXPECT_EQ(-999, DecodeSoundToMemory(nullptr, &f, &frames, nullptr));
    EXPECT_EQ(-998, DecodeSoundToMemory("x", &f, &frames, nullptr));
    EXPECT_EQ(nullptr, c.sound.OpenSndmap("x", "a.wav"));
}

TEST(VosSharedRecords, RegisterFindRelease)
{
    Contexts c;
    // 30 words of 4 bytes are the 120 bytes given as the record's size below.
    int32_t words[30] = {};
    char name[16];
    // The result is the number of characters written without the closing zero: 6 for the prefix
    // and 2 for "42".
    EXPECT_EQ(8, VosMakeRecordName(name, sizeof name, "AOMSes", 42));
    EXPECT_STREQ("AOMSes42", name);
    EXPECT_EQ(12, VosMakeRecordName(name, sizeof name, "AOMBuf", -12345));
    EXPECT_STREQ("AOMBuf-12345", name);
    char tiny[5];
    // Five bytes hold four characters and the zero. The result is what was written, 4, and not the
    // 7 that "AOMBuf7" would need.
    EXPECT_EQ(4, VosMakeRecordName(tiny, sizeof tiny, "AOMBuf", 7));
    EXPECT_STREQ("AOMB", tiny);

    ASSERT_NE(nullptr, VosRegisterSharedRecord(&c.sound, words, "AOM", 120));
    EXPECT_EQ(nullptr, VosRegisterSharedRecord(&c.sound, words, "AOM", 120));  // name taken
    // The caller's own address comes back, so the record is not copied and must live as long as it
    // is registered. Unlike sound map names, record names are matched with regard to case.
    EXPECT_EQ(words, VosFindSharedRecord(&c.sound, "AOM"));
    EXPECT_EQ(nullptr, VosFindSharedRecord(&c.sound, "aom"));
    VosReleaseSharedRecord(&c.sound, "AOM");
    EXPECT_EQ(nullptr, VosFindSharedRecord(&c.sound, "AOM"));
    VosReleaseSharedRecord(&c.sound, "AOM");  // nothing left: nothing happens
    // Init was never called, so there is no application context to register with.
    VosContext unbound;
    EXPECT_EQ(nullptr, VosRegisterSharedRecord(&unbound, words, "AIM", 4));
}

TEST(VosResult, FailureRange)
{
    // Only -1024 to -1 count as failures. Everything else, even INT64_MIN or a large address-like
    // value, is a success, which lets one integer carry an error code or a pointer.
    const struct
    {
        int64_t result;
        bool failed;
    } cases[] = {{-1024, true}, {-1025, false}, {0, false}, {-1, true}, {-999, true}, {1, false},
                 {INT64_MIN, false}, {0x7fff12345678, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.failed, VosFailed(c.result)) << c.result;
        EXPECT_EQ(c.failed, VosIsError(c.result)) << c.result;
    }
    EXPECT_EQ(0, VosStrICmp("Piano.wav", "PIANO.WAV"));
    EXPECT_NE(0, VosStrICmp("Piano.wav", "Piano.wa"));
    EXPECT_NE(0, VosStrICmp(nullptr, "a"));
}

TEST(VosContext, SampleBuffersAreCounted)
{
    VosContext c;
    VosSampleBuffer a{}, b{}, empty{nullptr, 0};
    // 10 items of 4 bytes give 40 bytes, all cleared. Init is not needed for buffers.
    c.AllocSampleBuffer(10, 4, &a);
    ASSERT_NE(nullptr, a.data);
    EXPECT_EQ(40, a.size);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(0, static_cast<char*>(a.data)[i]);
    c.AllocRawBuffer(9, &b);
    EXPECT_EQ(9, b.size);
    EXPECT_EQ(2, c.GetLiveBufferCount());
    c.FreeSampleBuffer(&a);
    EXPECT_EQ(nullptr, a.data);
    EXPECT_EQ(0, a.size);
    // The first free set data to null, so this one finds nothing and the live count drops only
    // once.
    c.FreeSampleBuffer(&a);      // already freed
    c.FreeSampleBuffer(&empty);  // never allocated
    EXPECT_EQ(1, c.GetLiveBufferCount());
    c.FreeSampleBuffer(&b);
    EXPECT_EQ(0, c.GetLiveBufferCount());
    VosSampleBuffer huge{};
    // 2^20 times 2^20 is 2^40. The refusal leaves data null and the live count unchanged.
    c.AllocSampleBuffer(1 << 20, 1 << 20, &huge);  // beyond a 32-bit size: refused
    EXPECT_EQ(nullptr, huge.data);
    EXPECT_EQ(0, c.GetLiveBufferCount());
}

TEST(VosHeap, NodeSizeAndCount)
{
    VosHeap* h = VosHeap::Create(24, 2400);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(24, h->GetNodeSize());
    EXPECT_EQ(2400, h->GetNodeCount());
    void* n = h->Alloc();
    ASSERT_NE(nullptr, n);
    // Writes the whole node, since a node must offer all 24 bytes that were asked for.
    std::memset(n, 0xAB, 24);
    h->Free(n);
    h->Release();
    EXPECT_EQ(nullptr, VosHeap::Create(0, 1));
}

TEST(VosFxP, BaseNodeBehaviour)
{
    Contexts c;
    VosFxP node;
    VosFxInitRecord record{};
    // The number of bytes the record claims to hold. Init takes the context only if that field
    // lies within them.
    record.size = 40;
    record.context = &c.sound;
    ASSERT_TRUE(node.Init(&record));
    EXPECT_EQ(&c.sound, node.GetContext());
    EXPECT_EQ(reinterpret_cast<intptr_t>(&c.sound), node.GetInfo(20));
    EXPECT_EQ(0, node.GetInfo(0));
    // Parameter 1 is a fixed-point number with 24 fraction bits: 0x1000000 is 1.0, and "0.5"
    // becomes half of it, 0x800000. Parameter 0 is a plain integer, so "3" stays 3.
    EXPECT_EQ(0x1000000, node.GetInfo(1));
    node.SetParameterText(1, "0.5");
    EXPECT_EQ(0x800000, node.GetInfo(1));
    node.SetParameterText(0, "3");
    EXPECT_EQ(3, node.GetInfo(0));
    // The base node stores nothing under this index: the call is accepted and the value still
    // reads as 0.
    node.SetParameter(7, 99);
    EXPECT_EQ(0, node.GetInfo(7));
    EXPECT_EQ(0, node.Process(nullptr, nullptr));

    VosFxP shortRecord;
    // The context field is still filled in, but a size of 8 ends before it. Init succeeds all the
    // same and leaves the node without a context.
    record.size = 8;  // the context lies beyond what the record says it holds
    ASSERT_TRUE(shortRecord.Init(&record));
    EXPECT_EQ(nullptr, shortRecord.GetContext());
    VosFxP noRecord;
    ASSERT_TRUE(noRecord.Init(static_cast<const VosFxInitRecord*>(nullptr)));
    EXPECT_EQ(nullptr, noRecord.GetContext());
}

}  // namespace vos_context_test
