#pragma once
#include <cstddef>
#include <cstdint>

// The metrics text of a bitmap font: one glyph a line, "code,x,y,width,height"
// in decimal, each line ending with a line feed. Any thread.
struct KxRomFontMetrics
{
    static constexpr int kTableSize = 200;  // indexed by character code
    static constexpr int kFirstCode = 33;
    static constexpr int kLastCode = 126;

    int32_t width[kTableSize];  // advance and glyph width; 0 = no glyph
    int32_t x[kTableSize];      // top-left corner in the strip
    int32_t y[kTableSize];
    int32_t lineHeight;         // the first non-zero height of the text
    int32_t spaceWidth;         // the smallest glyph width (1000 without glyphs)
};

// Clears the tables and reads the text, never past length bytes. Stops at a
// line whose code reads 0 (an empty line, the end of the text) and at a line
// that lacks a comma or its line feed; skips codes outside 33-126 and glyphs
// with a negative corner or width.
void KxParseRomFontMetrics(const char* text, size_t length, KxRomFontMetrics& metrics);

// Drops every glyph whose rectangle (x, y, width, line height) does not lie
// inside a strip of that size.
void KxDropGlyphsOutside(KxRomFontMetrics& metrics, int32_t stripWidth, int32_t stripHeight);
