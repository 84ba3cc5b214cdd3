#pragma once
// AudioFilePlayer: plays one named sound file (audio or MIDI-like) through a
// generic stream client of the output server. The bytes come through the
// caller's loader when there is one, else through the application's file
// system. Construction never fails: test GetStatus and whether Play does
// anything. User-interface thread.
#include <cstdint>

#include "sound/modules/VosMomTypes.h"

class KxStream;
class VosAppLibGenericStreamAom;

// The caller's loader: the file's bytes (KxMalloc, owned by the player from
// then on) and their count; null when the file is missing, or an error
// result in -1024..-1 as a pointer.
using AudioFileLoader = void* (*)(void* loaderContext, const char* name, int32_t* size);

struct AudioFilePlayerRecord
{
    const char* name;
    VosContext* context;
    AudioFileLoader loader;  // may be null
    void* loaderContext;
    const VosMomConfig* config;  // may be null
};

class AudioFilePlayer
{
public:
    // Status values.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kNotFound = -998;
    static constexpr int32_t kFailed = -999;
    // Render-format flag the player's configuration carries.
    static constexpr int32_t kRenderFlag = 0x40;

    explicit AudioFilePlayer(const AudioFilePlayerRecord& record);
    // Releases the client, then the memory stream, then frees the data.
    virtual ~AudioFilePlayer();
    AudioFilePlayer(const AudioFilePlayer&) = delete;
    AudioFilePlayer& operator=(const AudioFilePlayer&) = delete;

    // Plays from the start when the client exists; its result, else -999.
    int32_t Play();
    // The client's Poll: the owner calls it a few times a second while a
    // MIDI-like file plays (its end and loop are handled there).
    void Poll();
    int32_t GetStatus() const { return m_status; }
    VosAppLibGenericStreamAom* GetClient() const { return m_client; }

private:
    int32_t m_status = kOk;
    void* m_data = nullptr;
    KxStream* m_stream = nullptr;
    VosAppLibGenericStreamAom* m_client = nullptr;
};
