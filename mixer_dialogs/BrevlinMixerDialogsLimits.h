#pragma once
// What outside text (help pages from the catalogue or a licence file, link
// targets, content names) may cost the mixer dialogs. Each bound is well
// above any shipped page; a longer text is cut on a UTF-8 boundary.
#include <cstdint>

// Bytes of one help list item, markup included.
constexpr int32_t kBrevlinHelpItemBytes = 255;
// Bytes of one wrapped piece (markup, bullet and text).
constexpr int32_t kBrevlinHelpPieceBytes = 199;
// Bytes of a line after entity substitution.
constexpr int32_t kBrevlinHelpWorkBytes = 999;
// Bytes of a page, link or anchor name.
constexpr int32_t kBrevlinHelpNameBytes = 254;
// Bytes of the condition list and of the extra conditions.
constexpr int32_t kBrevlinHelpConditionBytes = 999;
// Bytes of a licence page read as a file.
constexpr int32_t kBrevlinHelpRawPageBytes = 64 * 1024;
// Lines of one rendered page; the rest of a longer page is dropped.
constexpr int32_t kBrevlinHelpMaxItems = 4000;
// Bytes of the texts substituted for "&n;", "&p;" and the product text.
constexpr int32_t kBrevlinHelpEntityBytes = 255;
