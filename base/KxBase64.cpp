/*
 * Turns bytes into Base64 text and back. The encoder takes three bytes at a time and writes four
 * characters. The decoder gathers six bits per accepted character and writes three bytes for every
 * four. KxBase64UrlDecode strips escaped line feeds before handing the text on, and the overload
 * with a buffer wraps it, so all decoding ends in KxBase64UrlDecodeCore.
 */
#include "base/KxBase64.h"

#include "base/KxMemory.h"
#include "base/KxString.h"

#include <cstring>
#include <string>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Value of a character, or -1 for anything the decoder drops.
int Sextet(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-' || c == '+')
        return 62;
    if (c == '_' || c == '/')
        return 63;
    return -1;
}

} // namespace

void KxBase64Encode(const uint8_t* bytes, int32_t n, KxString* out, bool continuation, bool lineBreaks)
{
    if (!out)
        return;
    std::string text;
    if (bytes && n > 0) {
        text.reserve(static_cast<size_t>(n) / 3 * 4 + 8 + (lineBreaks ? static_cast<size_t>(n) / 57 * 3 : 0));
        int32_t produced = 0;
        for (int32_t i = 0; i < n; i += 3) {
            // Only text characters are counted, not the breaks, and no break follows the last
            // group: 57 bytes make 76 characters and no break, 58 bytes put one before the 77th.
            if (lineBreaks && produced > 0 && produced % 76 == 0)
                text += continuation ? "\\\r\n" : "\r\n";
            // Missing bytes count as zero bits and their characters become "=": the single byte
            // 0x4D gives the values 19 and 16, so "TQ==".
            uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
            if (i + 1 < n)
                group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
            if (i + 2 < n)
                group |= bytes[i + 2];
            text += kAlphabet[(group >> 18) & 63];
            text += kAlphabet[(group >> 12) & 63];
            text += i + 1 < n ? kAlphabet[(group >> 6) & 63] : '=';
            text += i + 2 < n ? kAlphabet[group & 63] : '=';
            produced += 4;
        }
    }
    out->Assign(text.data(), static_cast<int32_t>(text.size()));
}

uint8_t* KxBase64UrlDecodeCore(const char* text, int32_t length, int32_t* outSize)
{
    if (outSize)
        *outSize = 0;
    if (!text || length < 0)
        length = 0;
    // Room for the worst case with the closing NUL: 7 characters can make 5 bytes, and 7 / 4 * 3 +
    // 3 is 6.
    uint8_t* out = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(length) / 4 * 3 + 3));
    int32_t size = 0;
    uint32_t acc = 0;
    int kept = 0;
    for (int32_t i = 0; i < length; ++i) {
        int v = Sextet(static_cast<unsigned char>(text[i]));
        if (v < 0)
            continue;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        if (++kept == 4) {
            out[size++] = static_cast<uint8_t>(acc >> 16);
            out[size++] = static_cast<uint8_t>(acc >> 8);
            out[size++] = static_cast<uint8_t>(acc);
            acc = 0;
            kept = 0;
        }
    }
    // Two or three characters left make one or two bytes (missing padding).
    if (kept == 2) {
        // Two characters carry 12 bits, of which the low 4 are filler: "TQ" gives 1232, and 1232
        // >> 4 is 0x4D.
        out[size++] = static_cast<uint8_t>(acc >> 4);
    } else if (kept == 3) {
        out[size++] = static_cast<uint8_t>(acc >> 10);
        out[size++] = static_cast<uint8_t>(acc >> 2);
    }
    out[size] = 0;
    if (outSize)
        *outSize = size;
    return out;
}

uint8_t* KxBase64UrlDecode(const char* text, int32_t length, int32_t* outSize)
{
    if (!text || length < 0)
        length = 0;
    std::string kept;
    kept.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length;) {
        // The escape must go as a whole: the decoder would drop only the "%" and take "0" and "A"
        // as data.
        if (length - i >= 3 && text[i] == '%' && text[i + 1] == '0' && (text[i + 2] == 'A' || text[i + 2] == 'a')) {
            i += 3;
            continue;
        }
        kept += text[i++];
    }
    return KxBase64UrlDecodeCore(kept.data(), static_cast<int32_t>(kept.size()), outSize);
}

int32_t KxBase64UrlDecode(const char* text, int32_t length, KxMemoryBufferBase<unsigned char>* out)
{
    int32_t n = 0;
    uint8_t* bytes = KxBase64UrlDecode(text, length, &n);
    bool ok = !out || out->Assign(bytes, n);
    KxFree(bytes);
    return ok ? n : -998;
}
