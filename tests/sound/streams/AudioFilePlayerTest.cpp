// The sound-file player: what its loader answers decides the status, a named
// file opens through the application's file system, and a loaded file plays.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "sound/VosResult.h"
#include "sound/streams/AudioFilePlayer.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/streams/StreamTestSupport.h"

namespace audio_file_player_test
{

using namespace stream_test;

namespace {

// What the loader hands back, by name.
struct LoaderAnswer
{
    // An empty list makes the loader hand back no block and report size 0, so the "missing" case
    // needs nothing but default-like values.
    std::vector<uint8_t> bytes;  // copied into a KxMalloc block
    intptr_t special = 0;        // when not 0: this pointer value instead
    int32_t size = -1;           // when not -1: this size instead of the bytes'
    int calls = 0;
};

// The context is the LoaderAnswer of the running case, so each case counts its own calls. With no
// bytes the answer is `special` cast to a pointer: 0 gives null, and VOSMOM_BAD_INPUT gives an
// error code in the place of an address.
void* Loader(void* context, const char*, int32_t* size)
{
    auto* answer = static_cast<LoaderAnswer*>(context);
    ++answer->calls;
    if (answer->special != 0 || answer->bytes.empty())
    {
        *size = 0;
        return reinterpret_cast<void*>(answer->special);
    }
    void* data = KxMalloc(answer->bytes.size());
    std::memcpy(data, answer->bytes.data(), answer->bytes.size());
    *size = answer->size != -1 ? answer->size : static_cast<int32_t>(answer->bytes.size());
    return data;
}

TEST(AudioFilePlayer, TheLoadersAnswerGivesTheStatus)
{
    // Declared first, so it is destroyed last, after the contexts and the players below.
    ScopedEnv env;
    env.Set("GEMVANE_AUDIO", "offline");
    Contexts c;
    // 4410 frames at 44100 Hz last 100 ms, the length the client must report below.
    const std::vector<uint8_t> wav = ConstantWav(44100, 2, 4410, 8192);
    struct Case
    {
        const char* name;
        LoaderAnswer answer;
        int32_t status;
        bool client;
    };
    // The "size 0" case still hands over a real block and reports 0 for it, which sets it apart
    // from "missing". Bytes of no kind give kOk without a client: the status tells how loading
    // went, not whether the bytes could be opened as a stream.
    Case cases[] = {
        {"missing", {{}, 0, -1, 0}, AudioFilePlayer::kNotFound, false},
        {"error result", {{}, VOSMOM_BAD_INPUT, -1, 0}, AudioFilePlayer::kFailed, false},
        {"size 0", {wav, 0, 0, 0}, AudioFilePlayer::kFailed, false},
        {"a WAV file", {wav, 0, -1, 0}, AudioFilePlayer::kOk, true},
        {"bytes of no kind", {std::vector<uint8_t>(300, 0x42), 0, -1, 0}, AudioFilePlayer::kOk, false},
    };
    for (Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        AudioFilePlayerRecord record{"tone.wav", &c.sound, &Loader, &k.answer, nullptr};
        AudioFilePlayer player(record);
        // The constructor has already run the loader, once.
        EXPECT_EQ(1, k.answer.calls);
        EXPECT_EQ(k.status, player.GetStatus());
        EXPECT_EQ(k.client, player.GetClient() != nullptr);
        if (k.client)
        {
            EXPECT_EQ(100, player.GetClient()->GetLength());
            EXPECT_EQ(0, player.Play());
            // The output server pulls blocks from it.
            for (int wait = 0; wait < 2000 && player.GetClient()->GetFilledBlocks() == 0; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The wait above gives up after 2000 sleeps of at least 1 ms, so a server that pulls
            // nothing ends in a failure here and not in a hang.
            EXPECT_GT(player.GetClient()->GetFilledBlocks(), 0);
            player.Poll();
            player.GetClient()->Stop();
        }
        else
            EXPECT_EQ(-999, player.Play()) << "playing does nothing";
    }
}

TEST(AudioFilePlayer, ANamedFileOpensThroughTheFileSystem)
{
    ScopedEnv env;
    env.Set("GEMVANE_AUDIO", "offline");
    Contexts c;
    TempFolder folder;
    // 2205 frames at 22050 Hz are again 100 ms, at another rate and in mono.
    const std::vector<uint8_t> wav = ConstantWav(22050, 1, 2205, 8192);
    const std::string path = folder.Write("tone.wav", std::string(wav.begin(), wav.end()));

    // With a null loader the name is used as a path.
    AudioFilePlayer player(AudioFilePlayerRecord{path.c_str(), &c.sound, nullptr, nullptr, nullptr});
    EXPECT_EQ(AudioFilePlayer::kOk, player.GetStatus());
    ASSERT_NE(nullptr, player.GetClient());
    EXPECT_STREQ(".wav", player.GetClient()->GetStream()->GetFileExtension());
    EXPECT_EQ(100, player.GetClient()->GetLength());
    EXPECT_EQ(0, player.Play());
    player.GetClient()->Stop();

    // A name that finds no file: no client, and Play does nothing.
    AudioFilePlayer missing(AudioFilePlayerRecord{(folder / "none.wav").c_str(), &c.sound, nullptr, nullptr, nullptr});
    EXPECT_EQ(nullptr, missing.GetClient());
    EXPECT_EQ(-999, missing.Play());
}

}  // namespace

}  // namespace audio_file_player_test
