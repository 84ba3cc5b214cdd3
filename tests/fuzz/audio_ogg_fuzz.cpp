// Damaged Ogg Vorbis streams through Tremor: broken pages, headers and
// packets, chained links, seeks.
#include "tests/fuzz/AudioDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzAudioDecode(data, size);
    return 0;
}
