#pragma once
// The control gadgets' images of the built-in generic skin: the stock
// button icons ("quenvar/gadgets/res/...", with their pressed "_d" forms),
// the nine-slice button frames ("button_slices/button<set>_<part>.png") and
// the XY pad's handle. Drawn with JUCE's software renderer only, so the
// same program always gives the same pixels.
#include <string>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

// Paths are below the generic skin folder "quenvar/brevlin/skins/generic/".
using ControlArtList = std::vector<std::pair<std::string, juce::Image>>;

void DrawControlArt(ControlArtList& out);
