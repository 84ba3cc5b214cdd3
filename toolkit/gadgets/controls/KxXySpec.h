#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// An XY pad image specification: the image path, then ';'-separated
// options recognised by their first characters, case ignored:
// "stretch=1" draws the image scaled, "transc=<colour>" is read and has no
// effect, "ap=" makes the path a plain path (not under the skin folder).
// Specifications come from layouts: outside text. Any thread.
struct KxXySpec
{
    std::string path;
    bool stretch = false;
    bool hasTransparentColour = false;
    uint32_t transparentColour = 0;
    bool plainPath = false;
};

// False for null, for an empty text and for a text longer than maxBytes
// (refused, never cut). The path ends at the first ';' after its first character.
bool KxParseXySpec(const char* text, size_t maxBytes, KxXySpec& out);
