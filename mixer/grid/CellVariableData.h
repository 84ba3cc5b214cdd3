#pragma once
// CellVariableData: everything about a grid cell that the user or a mix can
// change: the content path, the cell's integers, its composition values, the
// optional composer texts, and the objects loading makes for the content
// (not owned here: the loader owns and releases them). Only the texts, the
// integers and the composition values are mix data. Message thread.
#include <atomic>
#include <cstdint>

#include "base/KxString.h"
#include "mixer/grid/GemvaneRule.h"

struct AudioCacheEntry;
class FxPGemvane;
class KxBase;
class MmCell;

// One chunk of decoded audio: interleaved 16-bit PCM of the mix's channel
// count, at most 16384 bytes (the audio cache's unit).
struct BrevlinSampleChunk
{
    const int16_t* data = nullptr;
    int32_t bytes = 0;
    int32_t owned = 0;
};

class CellVariableData
{
public:
    static constexpr int32_t kOptionalTexts = 3;
    static constexpr int32_t kComposerTexts = 3;

    CellVariableData() = default;
    virtual ~CellVariableData() = default;
    CellVariableData(const CellVariableData&) = delete;
    CellVariableData& operator=(const CellVariableData&) = delete;

    // Every field back to its default: an empty cell without objects.
    virtual void Reset();
    // The mix data back to defaults for a new mix; the objects and the three
    // composer texts stay.
    void ResetMixValues();
    // Lengths, repeats, composition values and every text back to defaults;
    // the content, the other integers and the objects stay.
    void ClearUserValues();
    // The three optional texts (off, empty) and the three composer texts.
    void ClearOptionalTexts();
    // The user values of another cell; full also copies the flags, the load
    // index, the composer texts and the object references (shared, not owned).
    void CopyValues(const CellVariableData& source, bool full);

    KxString content;            // content path, or an effect text for FX cells
    int32_t contentFlags = 0;
    int32_t loadFailed = 0;
    int32_t startPosition = 0;
    int32_t recordingOption = 0;
    // 0 normal, 1 skip, 2 silent; the render thread reads it while the
    // screen may set it.
    std::atomic<int32_t> cellMode{0};
    int32_t lengthBars = 0;      // composer cells: 0 runs in seconds
    int32_t lengthRangeBars = 0;
    int32_t repeatBase = 1;
    int32_t repeatRange = 0;
    int32_t value7 = 0;
    int32_t value8 = 0;
    GemvaneRule rule;
    bool optionalOn[kOptionalTexts] = {};
    KxString optionalText[kOptionalTexts];

    // Objects made by loading (the loader's).
    // The decoded sample: its chunks in order, the bytes the cache gave and
    // its channel count. Read no further than either.
    const BrevlinSampleChunk* sampleChunks = nullptr;
    int32_t sampleChunkCount = 0;
    int32_t sampleBytes = 0;
    int32_t sampleChannels = 0;
    KxBase* player = nullptr;       // the stream node (VosAppLibMidistream)
    // The tempo and transposition the stream node was opened with (0: none).
    int32_t playerTempo = 0;
    int32_t playerTransposition = 0;
    KxBase* audioStream = nullptr;  // the disk audio stream (VosAppLibAudiostream)
    AudioCacheEntry* cacheEntry = nullptr;
    void* pak = nullptr;
    FxPGemvane* composer = nullptr;
    KxString composerText[kComposerTexts];
    MmCell* cellPlayer = nullptr;   // the engine's player bound to this cell, while a mix plays
    int32_t spare = 0;
    int32_t loadIndex = -1;

private:
    void ResetMixData();
};
