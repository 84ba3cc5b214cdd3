#pragma once
#include <cstdint>
#include <string>
#include <vector>

class KxGadget;
class KxSkin;

// Bounds on layout files ("gui.xml"), which a skin or the user may replace.
constexpr int32_t kKxMaxDialogLayouts = 100;   // dialog elements per file
constexpr size_t kKxMaxCatalogPathBytes = 255; // a dialog's "cat" path
constexpr size_t kKxMaxLayoutFileBytes = 4u << 20;  // a whole layout file
constexpr int32_t kKxMaxLayoutItems = 1000;     // item elements per dialog element
constexpr int32_t kKxMaxLayoutFontSize = 500;   // pixels, for the dialog font and every item's

// A gadget's callback: the gadget and the build's user value.
typedef void (*KxLayoutCallbackFn)(KxGadget* gadget, void* user);

// One entry of a dialog's callback table; the table ends with a null name.
struct KxLayoutCallback
{
    const char* name;
    KxLayoutCallbackFn callback;
};

// Presence bits of the item colours.
enum : int32_t
{
    KX_ITEM_HAS_C1 = 2,
    KX_ITEM_HAS_C2 = 4,
    KX_ITEM_HAS_C3 = 8,
    KX_ITEM_HAS_C4 = 16,
};

// One item element of a variant.
struct KxLayoutItem
{
    int32_t presence = 0;
    int32_t kind = 0;
    std::string name;
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool hasText = false;  // the file gave a non-empty text
    std::string text;
    std::string text2;     // never filled from a file
    int32_t c1 = 0, c2 = 0, c3 = 0xFFFFFF, c4 = 0xFFFFFF, c5 = 0, c6 = 0;
    int32_t value = 0;
    int32_t hidden = 0;
    int32_t litemdepth = 0;
    int32_t lseparatorflag = 0;
    int32_t lseparatorcolour = 0;
    int32_t lbordercolour = static_cast<int32_t>(0xFF000000u);
    int32_t sliderbackgroundcolour = 0;
    int32_t style = 0;
    KxLayoutCallbackFn callback = nullptr;
};

// One dialog element: a variant of the dialog for one screen size.
struct KxDialogLayout
{
    int32_t forcesize = 0;
    int32_t sw = 0, sh = 0, dw = 0, dh = 0;
    std::vector<KxLayoutItem> items;
    bool hasTitle = false;
    std::string title;
    bool hasFlags = false;
    std::string flags;
    int32_t df = 0, dtf = 0;
    std::string cat;
};

// The gadget kind a "type" keyword names (the value is a prefix of the
// keyword, case ignored, first keyword wins), 0 when none.
int32_t KxLayoutKindForType(const std::string& type);

// Scans a layout text into its variants. On failure answers false with a
// message in error and layouts emptied. The skin gives sliders and knobs
// their default background colour (metric 24); null means 0.
bool KxParseDialogLayouts(const char* text, size_t length, const KxLayoutCallback* callbacks, KxSkin* skin,
                          std::vector<KxDialogLayout>& layouts, std::string& error);

// The variant nearest to (w, h): variants with sw 0 take no part; a later one
// replaces the best only when strictly nearer; an exact one ends the search.
// 0 when none takes part; -1 for an empty list.
int32_t KxChooseLayoutVariant(const std::vector<KxDialogLayout>& layouts, int32_t w, int32_t h);

// Scales one item rectangle from the design size (dw, dh) into the available
// size (aw, ah) with 20.12 fixed-point factors (4096 = 1.0). A non-zero
// *fontSize is scaled with the height (at least 7) when the height was scaled;
// answers the vertical factor then, else 1.0.
double KxScaleItemRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t dw, int32_t dh, int32_t aw, int32_t ah,
                       int32_t sx, int32_t sy, int32_t* fontSize);
