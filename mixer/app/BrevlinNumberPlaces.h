#pragma once
// Catalogue texts with number places ("Record in %d...", "%0d:%02d %dk") are
// outside text: they are never printf formats. Any thread; allocates.
#include <cstdint>
#include <string>

// The text with its "%d"-like places ("%d", "%0d", "%02d": an optional "0",
// at most two width digits) filled in order from the values (0 when they run
// out); every other byte, a stray "%" included, stays as written. At most
// kBrevlinNumberPlacesBytes bytes, cut on a UTF-8 boundary.
constexpr int32_t kBrevlinNumberPlacesBytes = 199;
std::string BrevlinFillNumberPlaces(const char* format, const int64_t* values, int32_t count);
