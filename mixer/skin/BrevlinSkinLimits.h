#pragma once
#include <cstdint>

// What a mixer skin may cost. Skins are content that can come from a user's
// content folder, so every count that sizes or indexes a table is bounded
// here; the engine and the painter index cells by these values.

// Column and row bounds pairs, grid columns (viscellsx + 1) and grid rows;
// the grid's positions and counts (cellsintrack, firsttrackcellx/y,
// trackcount) are held near it before they are added.
constexpr int32_t kBrevlinSkinMaxBounds = 20;
// Entries of the track table ("tracks").
constexpr int32_t kBrevlinSkinMaxTracks = 20;
// Magic areas of "celllist".
constexpr int32_t kBrevlinSkinMaxMagic = 5;
// Grid lines of "celllines" (five values each).
constexpr int32_t kBrevlinSkinMaxLines = 200;
// Entries of one "celllist" or "celladvlist" value.
constexpr int32_t kBrevlinSkinMaxListEntries = 400;
// The "skin.xml" text.
constexpr int32_t kBrevlinSkinMaxTextBytes = 1 << 20;
// The recursive image walk under the skin folder: folder depth and images.
constexpr int32_t kBrevlinSkinMaxWalkDepth = 8;
constexpr int32_t kBrevlinSkinMaxImages = 400;
// The number the grid refuses a skin with.
constexpr int32_t kBrevlinSkinRefused = -999;
