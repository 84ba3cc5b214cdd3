#pragma once
// Pure geometry (and colour choice) of the mixer's drawing operations, kept
// apart so that tests can check it without a display. Any thread.
#include <cstdint>

struct BrevlinRect
{
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// Where a picture of that size is drawn in the area: at its own size at the
// area's corner when the sizes are equal, else scaled by the smaller of the
// two ratios and centred. A picture without size gives an empty rectangle.
BrevlinRect BrevlinFitPicture(int32_t pictureWidth, int32_t pictureHeight, const BrevlinRect& area);

// The four bars (top, bottom, left, right) of a frame of thickness T whose
// inner edges lie gap pixels outside the block from (left, top) to
// (right, bottom), both exclusive ends.
void BrevlinFrameBars(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t gap, int32_t thickness,
                      BrevlinRect bars[4]);

// The colour a cell's name is drawn in on its face (0xRRGGBB both): the
// skin's text colour when it reads well there, else a dark text when that
// reads better.
uint32_t ReadableTextColour(uint32_t text, uint32_t face);
