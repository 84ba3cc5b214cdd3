#pragma once
// Bounds on what the sound system's own small files may cost when they come
// back from disk: the user may edit or replace them, so they are outside data.
// Each bound sits far above anything the system writes itself.
#include <cstddef>
#include <cstdint>

// Entries the recent-files file keeps: the writer stops after this many and
// the reader takes no more.
constexpr int32_t kMruSavedEntries = 20;
// Entries the recent-files list holds in memory; adding one more drops the last.
constexpr int32_t kMruMaxEntries = 100;
// Bytes of one recent-files path (unescaped); a longer entry is skipped by the
// reader and refused by the list.
constexpr size_t kMruMaxPathBytes = 1024;
// Bytes of a recent-files file that are read: twenty longest paths with every
// byte escaped fit well below it. A larger file is not read at all.
constexpr int32_t kMruMaxFileBytes = 256 * 1024;
