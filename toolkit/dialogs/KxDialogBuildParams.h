#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/dialogs/KxDialogLayout.h"

class KxFont;
class KxGadget;

// Flags of KxDialogBuildParams.
enum : uint32_t
{
    KX_BUILD_SCALE = 1u << 0,       // out: the layout was scaled to the available space
    KX_BUILD_BACKGROUND = 1u << 1,  // in: backgroundColour is the caller's
};

// What a dialog hands its build, and what the build hands back. The pointers
// handed back belong to the dialog and live as long as it (or its next build).
struct KxDialogBuildParams
{
    int32_t size = sizeof(KxDialogBuildParams);
    const char* layoutPath = nullptr;           // in: "…/gui.xml"
    const KxLayoutCallback* callbacks = nullptr;  // in: ends with a null name; may be null
    uint32_t flags = 0;
    int32_t fontSize = 0;                       // in: the wish (at least 8); out: scaled
    int32_t width = 0, height = 0;              // out: the space the dialog fills
    KxFont* font = nullptr;                     // out: the dialog font (the dialog's reference)
    int32_t scaleX = 4096, scaleY = 4096;       // out: 20.12 fixed point
    uint32_t backgroundColour = 0xEEEEEE;       // in with KX_BUILD_BACKGROUND; out
    const std::vector<KxLayoutItem>* items = nullptr;    // out: the chosen variant's items
    const std::vector<KxGadget*>* gadgets = nullptr;     // out: the gadget table
    void* user = nullptr;                       // in: every callback's context
    const std::vector<KxDialogLayout>* layouts = nullptr;  // out: every variant
    int32_t variant = -1;                       // out: the chosen variant's index
    int32_t titleFontSize = 0;                  // out: 3.5 % of the height, at least 7
};
