#pragma once
#include <cstdint>

#include "base/KxMemoryBuffer.h"

class KxString;

// Base64 with the URL-safe alphabet ("-" 62, "_" 63) and "=" padding.

// out receives the Base64 text of n bytes. With lineBreaks, a break is put
// before every group that starts at a multiple of 76 output characters:
// backslash CR LF with continuation, else CR LF.
void KxBase64Encode(const uint8_t* bytes, int32_t n, KxString* out, bool continuation, bool lineBreaks);

// The decoder proper over length bytes of text: characters outside the
// alphabet are dropped ("+" and "/" count as "-" and "_"); a trailing single
// character that cannot make a byte is ignored. Returns a new buffer from
// KxMalloc with a NUL after the bytes (caller frees with KxFree) and the byte
// count in outSize; an empty result is a one-byte buffer with size 0.
uint8_t* KxBase64UrlDecodeCore(const char* text, int32_t length, int32_t* outSize);

// Removes every "%0A" (case ignored), then KxBase64UrlDecodeCore.
uint8_t* KxBase64UrlDecode(const char* text, int32_t length, int32_t* outSize);

// KxBase64UrlDecode into a byte buffer (an owned array with a NUL after the
// bytes). Returns the byte count, or -998 when memory runs out.
int32_t KxBase64UrlDecode(const char* text, int32_t length, KxMemoryBufferBase<unsigned char>* out);
