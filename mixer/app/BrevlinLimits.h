#pragma once
#include <cstdint>

// What the files the mixer reads at start-up may cost. The mixer writes them
// itself, but they sit in the user's folders: a damaged or planted file must
// not make the start-up read without bound. Well above any real file.

// The auto-delete list ("brevlin_autodelete.dat"): a list of paths.
constexpr int32_t kBrevlinMaxAutoDeleteBytes = 1 << 20;
// The forced-prefix files ("mm_forceskinprefix.tmp" and its fixed-options
// twin): one short name; a longer file is deleted and its text ignored.
constexpr int32_t kBrevlinMaxSmallTextBytes = 4096;
// "options.xml", kept in memory for the three options passes.
constexpr int32_t kBrevlinMaxOptionsBytes = 4 << 20;
