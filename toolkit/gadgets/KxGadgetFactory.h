#pragma once
#include <cstdint>
#include <string>

class KxDialog;
class KxFont;
class KxGadget;
class KxHostSurface;
struct KxLayoutItem;

// What the dialog build hands a kind's factory for one layout item. The
// builder has already translated the text, scaled the rectangle (with the
// font floor for the kinds that have one) and scaled c2; everything else is
// read from the raw item.
struct KxGadgetBuildItem
{
    KxHostSurface* surface = nullptr;
    KxDialog* dialog = nullptr;          // parent and listener of the gadget
    const KxLayoutItem* item = nullptr;  // presence bits, colours, value, style, list attributes
    std::string text;                    // the item's text through the catalogues
    int32_t x = 0, y = 0, w = 0, h = 0;  // scaled rectangle
    int32_t fontSize = 0;                // c2 scaled; 0 stays 0 (the dialog font's size)
    double scaleY = 1.0;                 // the dialog's vertical factor
    KxFont* font = nullptr;              // the dialog font; null for sliders and knobs
    void (*callback)(KxGadget* gadget, void* user) = nullptr;  // bound by the item's name
    void* user = nullptr;                // the build's user value
};

// Creates the gadget of one item, or answers null with the reason in error.
// The builder names the gadget, hides it and enters it in the dialog's table.
typedef KxGadget* (*KxGadgetFactoryFn)(const KxGadgetBuildItem& build, std::string& error);

// One factory per gadget kind (KX_KIND_*); a later registration replaces an
// earlier one. Message thread only.
void KxRegisterGadgetFactory(int32_t kind, KxGadgetFactoryFn factory);
// Null when the kind has no factory.
KxGadgetFactoryFn KxFindGadgetFactory(int32_t kind);

// Registers every kind the toolkit builds. Each program's set-up (and a test
// that builds dialogs from layouts) calls it once; calling it again is harmless.
void KxGadgetsSetUp();

// The groups KxGadgetsSetUp registers, one per family of gadgets.
void KxRegisterTextGadgets();     // text
void KxRegisterControlGadgets();  // button, slider, knob, checkbox, radio, xy pad
void KxRegisterDisplayGadgets();  // picture, frame, list
void KxRegisterEditGadgets();     // edit text, text area
