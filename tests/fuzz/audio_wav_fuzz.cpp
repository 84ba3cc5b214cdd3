// Damaged and hostile WAV files: zero channels or bits, chunk sizes past the
// data, chunks out of order, odd sizes.
#include "tests/fuzz/AudioDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kMagic[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const std::vector<uint8_t> bytes = WithMagic(data, size, kMagic, sizeof kMagic);
    FuzzAudioDecode(bytes.data(), bytes.size());
    return 0;
}
