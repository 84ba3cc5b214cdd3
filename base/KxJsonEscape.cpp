/*
 * Builds the escaped text byte by byte in a standard string; the KxString form wraps that result.
 */
#include "base/KxJsonEscape.h"

#include "base/KxString.h"

std::string KxJsonEscapeStd(const char* text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
        // characters below.
        unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
            break;
        }
    }
    return out;
}

KxString KxJsonEscape(const char* text)
{
    std::string out = KxJsonEscapeStd(text);
    KxString s;
    s.Assign(out.data(), static_cast<int32_t>(out.size()));
    return s;
}
