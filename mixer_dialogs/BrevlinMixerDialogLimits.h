#pragma once
#include <cstddef>

// What outside input may cost the mixer's dialogs. Well above any real use.

// Clipboard text the visualiser settings dialog's import reads; the rest is
// never looked at (the word pool keeps 140 characters of it).
constexpr size_t kBrevlinMaxClipboardImportBytes = 64 << 10;
