#pragma once
// A loaded picture with its size in pixels: the picture beside a content
// file (kept by its audio cache entry) and the mixer's loose pictures.
#include <cstdint>

class KxImage;

struct BrevlinImageRecord
{
    KxImage* image = nullptr;  // owned by the record's holder
    int32_t width = 0;
    int32_t height = 0;
};
