#pragma once
#include <cstdint>

class KxFont;
class KxGadget;
class KxGadget_List;
class KxGraphicsContext;
class KxKeyEvent;
class KxWidget;

// Creation records of the display gadgets (picture, frame, list). Like every
// gadget record each begins with its own size; a gadget refuses a record
// smaller than its form. Plain data, filled by the layout builder or by code.

// The picture's form.
struct KxGadgetParams_Picture
{
    int32_t size = sizeof(KxGadgetParams_Picture);
    KxWidget* parent = nullptr;       // a dialog parent is also the listener
    const char* description = nullptr;  // null or "": a plain area of fillColour
    KxFont* font = nullptr;           // the dialog font (not used by the picture)
    uint32_t fillColour = 0;          // the item's c1
    int32_t x = 0, y = 0, width = 0, height = 0;  // 0 × 0 takes the image's size
    int32_t layer = 0;
};

// The frame's form.
struct KxGadgetParams_Frame
{
    int32_t size = sizeof(KxGadgetParams_Frame);
    KxWidget* parent = nullptr;
    const char* text = nullptr;  // the title; null: none
    KxFont* font = nullptr;      // the dialog font: its size stands in for a fontSize of 0
    uint32_t colourFlags = 0;    // KX_GADGET_C1: titleColour set; KX_GADGET_C4: lineColour set
    uint32_t titleColour = 0;    // c1
    int32_t fontSize = 0;        // c2, scaled
    int32_t c3 = 0;              // carried, not used
    uint32_t lineColour = 0;     // c4
    int32_t value = 0;           // carried, not used
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// What every list painter callback receives; one per list, reused.
struct KxListPaintInfo
{
    enum : int32_t
    {
        kPartRow = 0,
        kPartThumb = 3,
        kPartTrack = 4,
        kPartOverlay = 5,
    };
    enum : uint32_t
    {
        kSelected = 1,
        kHighlighted = 2,
        kFocused = 4,
    };
    void* context = nullptr;  // the painter context of the record
    KxGraphicsContext* ctx = nullptr;
    KxGadget_List* list = nullptr;
    int32_t part = 0;
    uint32_t state = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    const char* text = nullptr;  // the raw row text (null: none)
    int32_t index = -1;
    int64_t value = 0;      // in and out
    int32_t valueArea = -1;  // out: left edge of the value's area, -1 none
};

typedef void (*KxListPainterFn)(KxListPaintInfo* info);
// Notifications: the list, the record's user value and the code (32050, 32051).
typedef void (*KxListNotifyFn)(KxGadget_List* list, uint64_t user, int32_t code);
// A layout name-table callback: the gadget and the build's user value.
typedef void (*KxListLayoutCallbackFn)(KxGadget* gadget, void* user);
// Sees every key before the list; true when it used the key.
typedef bool (*KxListKeyObserverFn)(KxGadget_List* list, KxKeyEvent* event, void* context);

// The list's form.
struct KxGadgetParams_List
{
    enum : uint32_t
    {
        kModeStandard = 1,      // the standard look; the list adds itself to the parent
        kModeExtraSpacing = 4,  // extraSpacing added to the row height
    };
    int32_t size = sizeof(KxGadgetParams_List);
    uint32_t mode = 0;
    KxFont* font = nullptr;  // fontSize 0 takes this font's size
    int32_t fontSize = 0;
    uint32_t textColour = 0;
    uint32_t backgroundColour = 0xFFFFFF;
    int32_t scrollBarWidth = 10;
    int32_t rowHeight = 0;  // 0: the font's height (+ extra spacing) + 1
    int32_t separator = 0;
    uint32_t separatorColour = 0;
    int32_t extraSpacing = 0;
    uint32_t trackColour = 0x9CA6A5;
    uint32_t thumbColour = 0x0000FF;
    bool noFillBelowRows = false;
    void* painterContext = nullptr;
    KxListPainterFn rowPainter = nullptr;
    KxListPainterFn trackPainter = nullptr;
    KxListPainterFn thumbPainter = nullptr;
    KxListPainterFn overlayPainter = nullptr;
    KxWidget* parent = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    KxListNotifyFn notify = nullptr;
    uint64_t notifyUser = 0;
    // From a layout: the item's callback and the build's user value.
    KxListLayoutCallbackFn layoutCallback = nullptr;
    void* layoutUser = nullptr;
    uint32_t borderColour = 0xFF000000u;  // invisible: no outline
    bool fileList = false;                // never a drop-list
    int32_t textInset = 0;
    KxListKeyObserverFn keyObserver = nullptr;
    void* keyObserverContext = nullptr;
};
