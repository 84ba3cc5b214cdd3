/*
 * Holds the prefixes of mix links and recognises them at the start of a text. ParseMixLinkPrefix
 * does the comparing; IsMixLink and MixLinkPrefixLength build on it. Only the prefix is looked at,
 * so a match says nothing about the data that follows.
 */
#include "mixer/mix/BrevlinMixLink.h"

#include <cstring>

// The host in one place; the prefixes are built from it.
#define BREVLIN_WEB_HOST "brevlin.org"
const char kBrevlinWebHost[] = BREVLIN_WEB_HOST;
const char kBrevlinMixLinkPrefix3[] = "http://" BREVLIN_WEB_HOST "/?bvn3";
const char kBrevlinMixLinkPrefix4[] = "http://" BREVLIN_WEB_HOST "/?bvn4";
#undef BREVLIN_WEB_HOST
const char kBrevlinMixSchemePrefix3[] = "brevlin://?bvn3";
const char kBrevlinMixSchemePrefix4[] = "brevlin://?bvn4";
const char kBrevlinMixArchiveMember[] = "m.brevlin";
const char kBrevlinImportedMixPath[] = "faked.brevlin";

// The lengths are used as byte counts for memcmp, so a changed host must change the constant too.
// Version 4 differs only in its last character, so checking version 3 covers both.
static_assert(sizeof(kBrevlinMixLinkPrefix3) - 1 == kBrevlinMixLinkPrefixLength, "web prefix is 24 bytes");
static_assert(sizeof(kBrevlinMixSchemePrefix3) - 1 == kBrevlinMixSchemePrefixLength, "scheme prefix is 15 bytes");

namespace
{
bool MixLinkStartsWith(const char* text, int32_t length, const char* prefix, int32_t prefixLength)
{
    // The length is tested first, so memcmp stays within the text. Case matters.
    return text && length >= prefixLength && std::memcmp(text, prefix, static_cast<size_t>(prefixLength)) == 0;
}
}  // namespace

bool ParseMixLinkPrefix(const char* text, int32_t length, bool* version3, bool* version4)
{
    const bool v3 = MixLinkStartsWith(text, length, kBrevlinMixLinkPrefix3, kBrevlinMixLinkPrefixLength) ||
                    MixLinkStartsWith(text, length, kBrevlinMixSchemePrefix3, kBrevlinMixSchemePrefixLength);
    const bool v4 = MixLinkStartsWith(text, length, kBrevlinMixLinkPrefix4, kBrevlinMixLinkPrefixLength) ||
                    MixLinkStartsWith(text, length, kBrevlinMixSchemePrefix4, kBrevlinMixSchemePrefixLength);
    // The flags are written on a mismatch too, both as false.
    if (version3)
        *version3 = v3;
    if (version4)
        *version4 = v4;
    return v3 || v4;
}

bool IsMixLink(const char* text)
{
    // Counting stops at 24 bytes, enough for the longest prefix, however long the text is.
    return text && ParseMixLinkPrefix(text, static_cast<int32_t>(strnlen(text, kBrevlinMixLinkPrefixLength)),
                                       nullptr, nullptr);
}

int32_t MixLinkPrefixLength(const char* text, int32_t length)
{
    if (!ParseMixLinkPrefix(text, length, nullptr, nullptr))
        return 0;
    // After a match the first byte tells the forms apart: "http" or "brevlin".
    return text[0] == 'h' ? kBrevlinMixLinkPrefixLength : kBrevlinMixSchemePrefixLength;
}
