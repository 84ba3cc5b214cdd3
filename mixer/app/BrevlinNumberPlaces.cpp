/*
 * Scans the text once, copying plain bytes and replacing each recognised place, then cuts the
 * result to the byte limit.
 */
#include "mixer/app/BrevlinNumberPlaces.h"

std::string BrevlinFillNumberPlaces(const char* format, const int64_t* values, int32_t count)
{
    std::string out;
    int32_t used = 0;
    for (const char* p = format ? format : ""; *p;)
    {
        if (*p == '%')
        {
            // "%", an optional "0", an optional width of at most two digits, "d".
            const char* q = p + 1;
            const bool zero = *q == '0';
            if (zero)
                ++q;
            int32_t width = 0;
            // Stops after two digits, so in "%123d" the 3 stands where the d must be and the text
            // is copied unchanged.
            for (int32_t digits = 0; digits < 2 && *q >= '0' && *q <= '9'; ++digits, ++q)
                width = width * 10 + (*q - '0');
            if (*q == 'd')
            {
                const int64_t value = used < count ? values[used] : 0;
                ++used;
                // Negating as unsigned keeps the lowest int64_t value defined; the sign returns
                // after padding, so -5 in "%02d" gives "-05".
                const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
                std::string number = std::to_string(magnitude);
                if (static_cast<int32_t>(number.size()) < width)
                    number.insert(0, static_cast<size_t>(width) - number.size(), zero ? '0' : ' ');
                out += (value < 0 ? "-" : "") + number;
                p = q + 1;
                continue;
            }
        }
        out += *p++;
    }
    if (out.size() > static_cast<size_t>(kBrevlinNumberPlacesBytes))
    {
        size_t end = static_cast<size_t>(kBrevlinNumberPlacesBytes);
        // Steps back from a continuation byte to its lead byte, which the resize then drops too: a
        // two-byte character at 198 and 199 leaves 198 bytes.
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
            --end;
        out.resize(end);
    }
    return out;
}
