#pragma once
#include <cstdint>

// Bounds on what skins, layouts and content packs can make the toolkit do.
// Well above any real skin; hostile inputs in the tests show each one.

// Longest resolved resource path in bytes; longer ones are refused, never cut.
constexpr int32_t kKxMaxResourcePath = 1024;
// Largest bitmap-font metrics text read, in bytes (a real one is about 2 KB).
constexpr int32_t kKxMaxFontMetricsBytes = 64 * 1024;
// Tinted copies of its strip one bitmap font keeps (one per text colour);
// the oldest unused copy makes room for a new colour.
constexpr int32_t kKxMaxTintedFontCopies = 32;
// Largest decoded image in pixels (width × height, 4 bytes each): 64 MiB.
constexpr int64_t kKxMaxImagePixels = 16 * 1024 * 1024;
// Largest image file read (a skin's, or one a skin replaces): a real one is under 100 KB.
constexpr int32_t kKxMaxImageFileBytes = 16 * 1024 * 1024;
// Largest skin description read ("skin.xml" and the files a skin lists).
constexpr int32_t kKxMaxSkinDescriptionBytes = 4 * 1024 * 1024;

// Media list rows (folder listings and playlists): the longest row text or
// folder path in bytes (longer names are refused, never cut), the most rows
// one listing or playlist gives, and the largest playlist file read.
constexpr int32_t kKxMaxListRowText = 4096;
constexpr int32_t kKxMaxListRows = 100000;
constexpr int32_t kKxMaxPlaylistBytes = 8 * 1024 * 1024;
