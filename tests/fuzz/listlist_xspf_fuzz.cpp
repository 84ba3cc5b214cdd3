// Reads arbitrary bytes as a media list's playlist file, then checks that
// writing the rows found and reading that text again gives the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/core/KxToolkitLimits.h"
#include "toolkit/media/ListListXspf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(kKxMaxPlaylistBytes))
        return 0;
    std::vector<std::string> rows;
    const int32_t n = ListListReadXspf(reinterpret_cast<const char*>(data), static_cast<int32_t>(size),
                                       kKxMaxListRows, rows);
    if (n != static_cast<int32_t>(rows.size()) || n > kKxMaxListRows)
        std::abort();
    int32_t skipped = 0;
    const std::string text = ListListWriteXspf(rows, &skipped);
    std::vector<std::string> again;
    ListListReadXspf(text.data(), static_cast<int32_t>(text.size()), kKxMaxListRows, again);
    if (skipped == 0 && again != rows)
        std::abort();
    if (skipped != 0 && again.size() + static_cast<size_t>(skipped) != rows.size())
        std::abort();
    return 0;
}
