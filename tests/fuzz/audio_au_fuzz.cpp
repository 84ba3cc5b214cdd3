// Damaged and hostile AU files: zero or huge channel counts, odd encodings,
// data offsets and sizes past the data.
#include "tests/fuzz/AudioDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kMagic[] = {'.', 's', 'n', 'd'};
    const std::vector<uint8_t> bytes = WithMagic(data, size, kMagic, sizeof kMagic);
    FuzzAudioDecode(bytes.data(), bytes.size());
    return 0;
}
