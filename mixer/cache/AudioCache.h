#pragma once
// AudioCache: the content files of the mix's cells held once in memory and
// shared by path (compared without regard to case), counted by reference.
// Audio files the decide hook keeps in memory are decoded to the mix format,
// fitted to whole bars by the length hook (time stretch and transposition),
// normalised and kept as 16 KB chunks of 16-bit PCM that the engine plays;
// other audio files are streamed from disk; everything else is kept as the
// file's image, from which the application makes a stream node.
//
// Message thread. The engine reads a decoded entry's chunks on the audio
// thread while a cell is bound to it: entries are released only after the
// cell was unbound.
#include <cstdint>

#include "mixer/cache/AudioCacheEntry.h"

class KxTempo;
class VosContext;

struct AudioCacheConfig
{
    int32_t size = 56;
    // The file's bytes in a new KxMalloc block (*size set), or null with
    // *result a code (-999 unreadable or empty). Absent: the file system.
    uint8_t* (*read)(void* context, const char* path, int32_t* size, int32_t* result) = nullptr;
    // The target length in frames of frames decoded frames.
    int32_t (*length)(void* context, const KxTempo* tempo, const char* path, int32_t frames, int32_t pitchRatio) = nullptr;
    // 1: decode an audio file into memory; anything else: stream it from disk.
    int32_t (*decide)(void* context, const char* path, int32_t column, int32_t row) = nullptr;
    int32_t format[4] = {16, 44100, 2, 0};  // bits, rate, channels, 0
    void* context = nullptr;
    VosContext* vos = nullptr;
};

// Scales 8.24 samples by 1.0 / their peak when the peak is above 1.0.
void AudioCacheNormalise(int32_t* samples, int64_t count);

class AudioCache
{
public:
    explicit AudioCache(const AudioCacheConfig& config);
    virtual ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;
    // Whether the cache decodes the file: its extension after the last "."
    // is one of the audio kinds, case ignored.
    static bool IsAudioFileName(const char* path);

    // The entry of the path (its count raised when cached already), null for
    // an empty path, or a failure: *result -999 (unreadable, not decodable,
    // path too long) or -998 (an empty file image, no memory).
    AudioCacheEntry* Load(const char* path, int32_t pitchRatio, const KxTempo* tempo, int32_t column, int32_t row,
                          int32_t* result = nullptr);
    // Lowers the count; below 1 with purge 1 the entry goes at once, else at
    // the next purge. 0, or -999 when the entry is not in the cache.
    int32_t Release(AudioCacheEntry* entry, int32_t purge);
    // Frees every entry whose count is 0 or less.
    void Purge();
    // The new target format; every entry goes (the application loads again).
    void SetFormat(const int32_t format[4]);
    AudioCacheEntry* Find(const char* path) const;
    int32_t GetCount() const { return m_count; }
    const AudioCacheConfig& GetConfig() const { return m_config; }

    // The kind a path is cached as: decoded or disk for audio files (by the
    // decide hook), image for anything else.
    int32_t Classify(const char* path, int32_t column, int32_t row) const;

private:
    struct Node;
    int32_t Decode(const char* path, int32_t pitchRatio, const KxTempo* tempo, AudioCacheEntry* entry);
    uint8_t* ReadBytes(const char* path, int32_t* size, int32_t* result) const;
    static void FreeEntry(AudioCacheEntry* entry);

    AudioCacheConfig m_config;
    Node* m_first = nullptr;
    int32_t m_count = 0;
};
