#pragma once
// One entry of the audio cache: a content file held once for every cell that
// plays it, counted by reference. Kind 0 is audio decoded into chunks of
// 16-bit PCM that the engine plays itself, kind 1 the file's image from which
// a stream node is made, kind 2 an audio file streamed from disk.
#include <cstdint>

#include "mixer/grid/BrevlinImageRecord.h"
#include "mixer/grid/CellVariableData.h"

struct AudioCacheEntry
{
    static constexpr int32_t kDecoded = 0;
    static constexpr int32_t kImage = 1;
    static constexpr int32_t kDisk = 2;
    static constexpr int32_t kChunkBytes = 16384;

    char path[256] = {};
    int32_t refs = 0;
    int32_t kind = kImage;
    uint8_t* image = nullptr;  // kind 1
    int32_t size = 0;          // image bytes, decoded bytes, or 1 for kind 2
    BrevlinSampleChunk* chunks = nullptr;  // kind 0, in order
    int32_t chunkCount = 0;
    int32_t channels = 0;
    int32_t pitchRatio = 0x1000000;  // 8.24
    // The content's picture (its path with ".png" for the extension), tried
    // by the application on the entry's first load; released with the entry.
    BrevlinImageRecord picture;
    bool pictureTried = false;
};
