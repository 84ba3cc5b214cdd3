#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// An XY pad image description: the image path, then ';'-separated
// options recognised by their first characters, case ignored:
// "stretch=1" draws the image scaled, "transc=<colour>" is read and has no
// effect, "ap=" makes the path a plain path (not under the skin folder).
// Descriptions come from layouts: outside text. Any thread.
struct KxXyDesc
{
    std::string path;
    bool stretch = false;
    bool hasTransparentColour = false;
    uint32_t transparentColour = 0;
    bool plainPath = false;
};

// False for null, for an empty text and for a text longer than maxBytes
// (refused, never cut). The path ends at the first ';' after its first character.
bool KxParseXyDesc(const char* text, size_t maxBytes, KxXyDesc& out);
