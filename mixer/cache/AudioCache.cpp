/*
 * Keeps files in memory under their path, so that cells using the same file share one counted
 * entry. Load returns the entry already held or makes one, as undecoded file bytes, as a mere
 * marker for audio left on disk, or as audio that Decode converts, fits to a length and cuts into
 * chunks. Each successful Load adds one reference and Release takes one away; an unused entry
 * stays until a purge. Entries depend on the output format, so SetFormat frees them all, and
 * holders must drop their pointers before it is called.
 */
#include "mixer/cache/AudioCache.h"

#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "base/KxBase.h"
#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "mixer/app/BrevlinLimits.h"
#include "sound/VosContext.h"
#include "sound/convert/VosConvertAudio.h"
#include "toolkit/adaptor/KxImage.h"
#include "synth/adapt/VosTimeStretch.h"

// The entry lives inside its list node, so the pointer Load hands out stays valid until that node
// is deleted.
struct AudioCache::Node
{
    AudioCacheEntry entry;
    Node* next = nullptr;
};

namespace
{
constexpr int32_t kAudioCacheUnity = 0x1000000;

}  // namespace

// Compares from the last dot of the whole path, ignoring case. A null path or one without a dot is
// not audio, and Classify then treats the file as an image.
bool AudioCache::IsAudioFileName(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) return false;
    for (const char* ext : {".ogg", ".wav", ".au", ".pij", ".xcy", ".bw"})
        if (strcasecmp(dot, ext) == 0) return true;
    return false;
}

// Only turns loud audio down: a peak at or below 0x1000000 is left as it is. With a peak of
// 0x2000000 each sample is halved.
void AudioCacheNormalise(int32_t* samples, int64_t count)
{
    int64_t peak = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        // Widened before the sign is changed, since the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        const int64_t v = samples[i] < 0 ? -int64_t(samples[i]) : samples[i];
        if (v > peak) peak = v;
    }
    if (peak <= kAudioCacheUnity) return;
    for (int64_t i = 0; i < count; ++i) samples[i] = static_cast<int32_t>(int64_t(samples[i]) * kAudioCacheUnity / peak);
}

AudioCache::AudioCache(const AudioCacheConfig& config) : m_config(config) {}

// Frees the entries whatever their reference counts, so no pointer from Load may be used after
// this.
AudioCache::~AudioCache()
{
    while (m_first)
    {
        Node* next = m_first->next;
        FreeEntry(&m_first->entry);
        delete m_first;
        m_first = next;
    }
}

// Also serves entries that Load or Decode left half built, so each part may be missing. Chunk data
// is freed only where the chunk owns it, and the fields are reset so that a second call finds
// nothing to free.
void AudioCache::FreeEntry(AudioCacheEntry* entry)
{
    KxFree(entry->image);
    entry->image = nullptr;
    if (entry->chunks)
    {
        for (int32_t i = 0; i < entry->chunkCount; ++i)
            if (entry->chunks[i].owned) KxFree(const_cast<int16_t*>(entry->chunks[i].data));
        delete[] entry->chunks;
    }
    entry->chunks = nullptr;
    entry->chunkCount = 0;
    if (entry->picture.image) entry->picture.image->Release();
    entry->picture = BrevlinImageRecord();
}

AudioCacheEntry* AudioCache::Find(const char* path) const
{
    if (!path) return nullptr;
    for (Node* n = m_first; n; n = n->next)
        if (strcasecmp(n->entry.path, path) == 0) return &n->entry;
    return nullptr;
}

// Audio is decoded only when the decide hook answers 1. Without a hook, or with any other answer,
// it stays on disk.
int32_t AudioCache::Classify(const char* path, int32_t column, int32_t row) const
{
    if (!IsAudioFileName(path)) return AudioCacheEntry::kImage;
    if (m_config.decide && m_config.decide(m_config.context, path, column, row) == 1) return AudioCacheEntry::kDecoded;
    return AudioCacheEntry::kDisk;
}

// A read hook replaces the file system entirely and sets its own size and result. Otherwise the
// file is read up to the cache's size limit, and a failure gives -999. The caller frees the bytes.
uint8_t* AudioCache::ReadBytes(const char* path, int32_t* size, int32_t* result) const
{
    *size = 0;
    *result = 0;
    if (m_config.read) return m_config.read(m_config.context, path, size, result);
    KxContext* app = m_config.vos ? m_config.vos->GetAppContext() : nullptr;
    KxFileSystem* files = app ? app->GetFileSystem() : nullptr;
    uint8_t* bytes = files ? files->ReadFile(path, size, true, kBrevlinMaxCachedFileBytes) : nullptr;
    if (!bytes) *result = -999;
    return bytes;
}

// Gives null on failure, with the reason in result when the caller wants it. An empty path also
// gives null, but with result 0.
AudioCacheEntry* AudioCache::Load(const char* path, int32_t pitchRatio, const KxTempo* tempo, int32_t column,
                                  int32_t row, int32_t* result)
{
    int32_t ignored = 0;
    if (!result) result = &ignored;
    *result = 0;
    if (!path || !*path) return nullptr;
    // The path is copied into a fixed array, so one that would leave no room for the closing zero
    // is refused.
    if (std::strlen(path) >= sizeof(AudioCacheEntry::path))
    {
        *result = -999;
        return nullptr;
    }
    // The path alone decides a match. Pitch ratio and tempo are not compared, so a file already
    // held comes back as it was first decoded.
    if (AudioCacheEntry* cached = Find(path))
    {
        ++cached->refs;
        return cached;
    }
    auto* node = new (std::nothrow) Node();
    if (!node)
    {
        *result = -998;
        return nullptr;
    }
    AudioCacheEntry& e = node->entry;
    std::strcpy(e.path, path);
    e.kind = Classify(path, column, row);
    e.channels = m_config.format[2];
    e.pitchRatio = kAudioCacheUnity;
    int32_t code = 0;
    if (e.kind == AudioCacheEntry::kDecoded)
    {
        code = Decode(path, pitchRatio, tempo, &e);
    }
    else if (e.kind == AudioCacheEntry::kImage)
    {
        int32_t size = 0;
        e.image = ReadBytes(path, &size, &code);
        if (!e.image && code == 0) code = -999;
        if (e.image && size <= 0) code = -998;
        e.size = size;
    }
    else
    {
        // Nothing is read for audio left on disk; the entry only carries the path and a size of 1.
        e.size = 1;
    }
    if (code != 0)
    {
        FreeEntry(&e);
        delete node;
        *result = code;
        return nullptr;
    }
    // The node joins the list only after everything has succeeded, so a failed load is never found
    // by a later call.
    e.refs = 1;
    node->next = m_first;
    m_first = node;
    ++m_count;
    return &e;
}

// Turns a file into 16-bit chunks in the given entry. It returns 0 or an error code, and on an
// error it may leave parts in the entry for Load to free.
int32_t AudioCache::Decode(const char* path, int32_t pitchRatio, const KxTempo* tempo, AudioCacheEntry* entry)
{
    if (pitchRatio == 0) pitchRatio = kAudioCacheUnity;
    int32_t size = 0;
    int32_t code = 0;
    uint8_t* bytes = ReadBytes(path, &size, &code);
    if (!bytes) return code ? code : -999;
    KxStream* source = KxCreateMemoryBlockStream(bytes, size);
    const int32_t channels = m_config.format[2] == 1 ? 1 : 2;
    const int32_t rate = m_config.format[1] > 0 ? m_config.format[1] : 44100;
    // The decoded audio is bounded before anything larger is made.
    KxStream* decoded = KxCreateMemoryStream(static_cast<int32_t>(kBrevlinMaxDecodedSamples * 2));
    VosEncodeConfig config{};
    config.size = sizeof config;
    config.formatName = "raw";
    config.output = {16, rate, channels, 0};
    VosConvertRequest request;
    request.source = source;
    request.writerConfig = &config;
    request.channelLimit = 1;
    const int32_t converted = source && decoded ? VosConvertAudio(&request, decoded) : -998;
    // The stream was made over these bytes, so it is released before they are freed.
    if (source) source->Release();
    KxFree(bytes);
    int32_t pcmBytes = 0;
    char* pcm = converted == 0 && decoded ? static_cast<KxStream_ReadWrite_Memory*>(decoded)->CopyContents(&pcmBytes)
                                          : nullptr;
    if (decoded) decoded->Release();
    const int32_t outChannels = config.output.channels == 1 ? 1 : 2;
    // A sample takes 2 bytes, so 88200 bytes of stereo are 22050 frames.
    const int32_t frames = pcm ? pcmBytes / (2 * outChannels) : 0;
    if (!pcm || frames <= 0)
    {
        KxFree(pcm);
        return converted == -998 ? -998 : -999;
    }
    const auto* samples = reinterpret_cast<const int16_t*>(pcm);

    // Fitting to bars and transposing, then normalising.
    int32_t target = m_config.length ? m_config.length(m_config.context, tempo, path, frames, pitchRatio) : frames;
    // Audio too short for a whole bar keeps its length, transposed or not,
    // so a short sound in a pak is heard in every mix root (the mixer's hook
    // gives a sound lowered by resampling its longer length itself).
    if (target < 1) target = frames;
    std::vector<int16_t> fitted;
    // Points into pcm unless the audio is stretched, so pcm has to stay allocated until the chunks
    // have been copied.
    const int16_t* result = samples;
    int32_t resultFrames = frames;
    if (m_config.length && (target != frames || pitchRatio != kAudioCacheUnity))
    {
        // The first test multiplies in 64 bits, so a huge target is caught before any buffer is
        // sized from it. Decoding still succeeds, with an entry of size 0 and no chunks.
        if (int64_t(target) * outChannels > kBrevlinMaxDecodedSamples || target > kVosStretchMaxFrames)
        {
            // Nothing to play: the cell plays one bar of silence.
            resultFrames = 0;
        }
        else
        {
            try
            {
                // The input has 8 extra frames of silence after the audio, while the stretch is
                // still told the true frame count.
                std::vector<int32_t> in(size_t(frames + 8) * outChannels, 0);
                // Multiplying by 512 brings 16-bit samples to the scale of the stretch, where
                // 0x1000000 is 1.0: 32767 becomes 16776704, just below it.
                for (int64_t i = 0; i < int64_t(frames) * outChannels; ++i) in[size_t(i)] = int32_t(samples[i]) * 512;
                std::vector<int32_t> out(size_t(target) * outChannels, 0);
                if (!VosTimePitchStretch(in.data(), frames, outChannels, out.data(), target, rate,
                                         static_cast<float>(pitchRatio) / kAudioCacheUnity))
                {
                    KxFree(pcm);
                    return -999;
                }
                AudioCacheNormalise(out.data(), static_cast<int64_t>(out.size()));
                fitted.resize(out.size());
                for (size_t i = 0; i < out.size(); ++i)
                {
                    // Shifting by 9 undoes the factor of 512. A peak normalised to exactly
                    // 0x1000000 gives 32768, one too many for 16 bits, so the limit is needed even
                    // after normalising.
                    const int32_t v = out[i] >> 9;
                    fitted[i] = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
                }
            }
            catch (const std::bad_alloc&)
            {
                KxFree(pcm);
                return -998;
            }
            result = fitted.data();
            resultFrames = target;
        }
    }

    // Chunks of 16 KB.
    const int64_t total = int64_t(resultFrames) * outChannels * 2;
    // Rounds up so that the last chunk may be short. A total of 40000 bytes gives 3 chunks, of
    // 16384, 16384 and 7232 bytes.
    const int32_t count = static_cast<int32_t>((total + AudioCacheEntry::kChunkBytes - 1) / AudioCacheEntry::kChunkBytes);
    entry->channels = outChannels;
    entry->pitchRatio = pitchRatio;
    entry->size = static_cast<int32_t>(total);
    if (count > 0)
    {
        // The array starts zeroed and the count is set before any chunk is filled, so after a
        // failure FreeEntry passes over the chunks not yet made.
        entry->chunks = new (std::nothrow) BrevlinSampleChunk[count]();
        if (!entry->chunks)
        {
            KxFree(pcm);
            return -998;
        }
        entry->chunkCount = count;
        const auto* from = reinterpret_cast<const uint8_t*>(result);
        for (int32_t i = 0; i < count; ++i)
        {
            const int64_t at = int64_t(i) * AudioCacheEntry::kChunkBytes;
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(AudioCacheEntry::kChunkBytes, total - at));
            auto* data = static_cast<int16_t*>(KxMalloc(static_cast<size_t>(n)));
            if (!data)
            {
                KxFree(pcm);
                return -998;  // the caller frees the chunks made so far
            }
            std::memcpy(data, from + at, static_cast<size_t>(n));
            entry->chunks[i] = BrevlinSampleChunk{data, n, 1};
        }
    }
    KxFree(pcm);
    return 0;
}

// The entry is looked up by address and read only once found in the list; an unknown pointer gives
// -999. Without purge at 1 an entry with no references left stays, and a later Load of the same
// path can take it up again.
int32_t AudioCache::Release(AudioCacheEntry* entry, int32_t purge)
{
    Node* previous = nullptr;
    for (Node* n = m_first; n; previous = n, n = n->next)
    {
        if (&n->entry != entry) continue;
        if (--n->entry.refs < 1 && purge == 1)
        {
            (previous ? previous->next : m_first) = n->next;
            FreeEntry(&n->entry);
            delete n;
            --m_count;
        }
        return 0;
    }
    return -999;
}

void AudioCache::Purge()
{
    // The link points at whichever pointer leads to the current node, so the first node is removed
    // in the same way as the others. After a removal it stays put, because it already leads to the
    // next node.
    Node** link = &m_first;
    while (*link)
    {
        Node* n = *link;
        if (n->entry.refs <= 0)
        {
            *link = n->next;
            FreeEntry(&n->entry);
            delete n;
            --m_count;
        }
        else
        {
            link = &n->next;
        }
    }
}

void AudioCache::SetFormat(const int32_t format[4])
{
    for (int32_t i = 0; i < 4; ++i) m_config.format[i] = format[i];
    // Setting the counts to 0 makes Purge free each entry, even one still in use.
    // VosAppBrevlin::SetAudioFormat therefore clears the cells' entry pointers before it calls
    // this.
    for (Node* n = m_first; n; n = n->next) n->entry.refs = 0;
    Purge();
}
