#pragma once
#include <cstddef>
#include <string>

// A picture description: fields separated by ";", empty fields skipped and
// the rest numbered from 0. Field 0 without "=" is the image path; "i=" with
// a non-empty value replaces it; "stretch=1" and "ratio=1" set their flags
// (any other decimal value clears them). Keys are compared exactly; other
// keys, empty keys and later fields without "=" are ignored. The path starts
// as the whole description, so one whose field 0 has "=" and no "i" field
// keeps the whole text (which then fails to load). Reads only inside the
// given bytes; any thread.
struct KxPictureDescription
{
    std::string path;
    bool stretch = false;
    bool ratio = false;
};

KxPictureDescription KxParsePictureDescription(const char* text, size_t length);
