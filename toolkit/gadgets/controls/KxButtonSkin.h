#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The grammar of a button's skin string, read without touching images,
// fonts or catalogues (the button applies the result). Skin strings come
// from layouts and skins: outside text. Any thread.
//
// After stock expansion ("OK", "Cancel", ... see KxExpandStockButtonLabel)
// a text starting with "np=1" is a nine-slice description
// ("np=1;i=icon;m=message;f=size;c=colour;p=inset;t=set;url=address"),
// anything else an image description ("label;bu=up;bd=down;ot=overlay;url=address").
struct KxButtonSkin
{
    bool nineSlice = false;
    std::string expanded;  // the text after stock expansion
    std::string label;     // image grammar: up to the first ';'; nine-slice: the whole text

    // Image grammar. Paths have "[skin]/" in front unless they begin with
    // "[skin]" or "<skin>"; a value over kKxButtonImageValueMax bytes is refused.
    bool hasUp = false, hasDown = false;
    std::string up, down;
    std::string overlay;

    // Nine-slice grammar (raw values; the button translates and scales).
    std::string icon;
    bool hasMessage = false;  // "m" neither empty nor a single space
    std::string message;
    bool hasFontSize = false;
    int32_t fontSize = 0;
    bool hasLabelColour = false;
    uint32_t labelColour = 0;
    bool hasInset = false;
    float inset = 0.0f;
    bool hasSliceSet = false;  // "t" with a name short enough for its paths
    std::string sliceSet;

    bool hasUrl = false;
    std::string url;
    // Values refused for their length, for diagnostics and tests.
    int32_t refused = 0;
};

// The stock expansion of a label, or null when it is none of the stock
// labels ("ok" in any case, the others exactly).
const char* KxExpandStockButtonLabel(const char* text);
// Parses a skin string. False for null.
bool KxParseButtonSkin(const char* text, KxButtonSkin& out);
// The nine paths of a slice set, in the order the button loads them
// (bottom, bottomleft, bottomright, left, middle, right, top, topleft, topright).
std::vector<std::string> KxButtonSlicePaths(const std::string& sliceSet);
