#pragma once
// The link form of a mix: a prefix (the web form on our host, or the
// application-scheme form, each for version 3 or 4) followed by URL-safe
// Base64 of a ZIP archive whose member "m.brevlin" holds the compact text.
// Any thread (no state).
#include <cstdint>

// The web host of mix links, in this one place.
extern const char kBrevlinWebHost[];
// "http://" + host + "/?bvn3" and "/?bvn4": 24 bytes each.
extern const char kBrevlinMixLinkPrefix3[];
extern const char kBrevlinMixLinkPrefix4[];
constexpr int32_t kBrevlinMixLinkPrefixLength = 24;
// "brevlin://?bvn3" and "brevlin://?bvn4": 15 bytes each.
extern const char kBrevlinMixSchemePrefix3[];
extern const char kBrevlinMixSchemePrefix4[];
constexpr int32_t kBrevlinMixSchemePrefixLength = 15;
// The one member a mix archive is written with.
extern const char kBrevlinMixArchiveMember[];
// The placeholder path an imported link is opened under.
extern const char kBrevlinImportedMixPath[];

// Whether length bytes of text begin with a mix link prefix (either form);
// the flags (may be null) say which version. Nothing past length is read.
bool ParseMixLinkPrefix(const char* text, int32_t length, bool* version3, bool* version4);
// The same for a NUL-terminated text (null: false).
bool IsMixLink(const char* text);
// Bytes the prefix of a mix link takes (24 or 15), or 0 for no mix link.
int32_t MixLinkPrefixLength(const char* text, int32_t length);
