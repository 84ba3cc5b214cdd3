// Replays every file of a corpus folder through a fuzz harness, so the
// damaged inputs found by fuzzing stay covered by ordinary test runs.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    size_t count = 0;
    std::error_code ec;
    if (fs::is_directory(argv[1], ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Like libFuzzer, never hand a harness a null pointer, even for no bytes.
            static const uint8_t kNothing = 0;
            LLVMFuzzerTestOneInput(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
            ++count;
        }
    }
    // The empty input is always part of the corpus.
    static const uint8_t kEmpty = 0;
    LLVMFuzzerTestOneInput(&kEmpty, 0);
    std::printf("replayed %zu inputs\n", count + 1);
    return 0;
}
