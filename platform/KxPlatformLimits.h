#pragma once
#include <cstddef>

// Bounds on the outside files the platform layer reads itself. Well above
// any real file; a larger one is refused unread.

// The XDG user-folders file (~/.config/user-dirs.dirs): a real one is under 1 KB.
constexpr size_t kKxMaxUserDirsBytes = 64 * 1024;
