#pragma once
#include <cstdint>

#include "toolkit/core/KxKeyCodes.h"

class KxWidget;

// Queued input records of the widget tree. Made on the heap, owned by the host
// surface's queue once posted and deleted by the dispatcher. Any thread may
// make and post one; the dispatcher runs on the JUCE message thread.

class KxGuiEvent
{
public:
    enum : int32_t
    {
        kTypeBase = 0,
        kTypeMouse = 1,
        kTypeKey = 2,
    };

    // Takes the next serial number; every other field 0.
    KxGuiEvent();
    virtual ~KxGuiEvent() = default;
    KxGuiEvent(const KxGuiEvent&) = delete;
    KxGuiEvent& operator=(const KxGuiEvent&) = delete;

    virtual int32_t GetType() const { return kTypeBase; }

    KxWidget* target = nullptr;  // set by the poster or the dispatcher
    uint64_t parameter = 0;      // widget messages only
    uint64_t dueTime = 0;        // millisecond tick; 0 = dispatch at once
    uint64_t serial = 0;         // process-wide, consecutive across types (atomic counter)
    int32_t kind = 0;            // meaning per type
};

// The serial number the next event will take; for tests of ordering.
uint64_t KxPeekNextEventSerial();

class KxMouseEvent : public KxGuiEvent
{
public:
    enum : int32_t
    {
        kDown = 0,   // also a double click, with isDoubleClick set
        kUp = 1,
        kMove = 2,   // dispatched only with isDrag set
        kWheel = 3,
    };

    int32_t GetType() const override { return kTypeMouse; }

    int32_t x = 0, y = 0;            // host surface coordinates
    uint8_t isDoubleClick = 0;
    uint8_t isDrag = 0;              // button held while moving
    uint8_t isPopupClick = 0;        // right button down
    int32_t localX = 0, localY = 0;  // relative to the target, set by the dispatcher
    float wheel = 0.0f;              // kWheel only
    // When the input happened, in the surface's millisecond tick; 0 where
    // not known (then: when it is handled). A press held or released is
    // judged by these, not by when a busy program got round to each event.
    uint32_t time = 0;
    uint32_t TimeOr(uint32_t handled) const { return time != 0 ? time : handled; }
    // A known time (a tick of 0 is taken as 1, as 0 means "not known").
    void SetTime(uint32_t tick) { time = tick != 0 ? tick : 1; }
};

class KxKeyEvent : public KxGuiEvent
{
public:
    enum : int32_t
    {
        kPress = 0,  // the only kind the system creates
    };

    int32_t GetType() const override { return kTypeKey; }

    int32_t code = 0;  // KxKeyCodes.h
    uint8_t anyModifier = 0;
    uint8_t ctrl = 0;
    uint8_t popupClick = 0;
    uint8_t shift = 0;
    uint8_t command = 0;  // this platform's command modifier is ctrl
    uint8_t alt = 0;
    uint8_t anyButton = 0;
    uint8_t leftButton = 0;
    uint8_t rightButton = 0;
    uint8_t middleButton = 0;
    // A key below KX_MSG_FIRST goes to its target instead of the focus (the
    // host soft keys address the dialog on top of the dialog stack).
    uint8_t toTarget = 0;
};

// ---- Translation of JUCE input (pure: the host component posts the result
// and runs the pump once). Arguments are JUCE's own values: key codes of
// juce::KeyPress, juce::ModifierKeys raw flags, the typed character.

// Fills a key press event (kind 0, due time 0) from a JUCE key press. Answers
// whether the press counts as consumed: false while ctrl or alt is held, so
// that JUCE offers it to menus and shortcuts, though it is still posted.
bool KxTranslateKeyPress(int juceKeyCode, int juceModifierFlags, uint32_t typedCharacter, KxKeyEvent& event);

// The JUCE mouse callbacks that make events (enter and exit make none).
enum class KxMouseCallback
{
    Down,
    DoubleClick,
    Up,
    Move,
    Drag,
    Wheel,
};

// Fills a mouse event (due time 0) for one callback at x, y in the host
// component. wheelDeltaY is read for Wheel only.
void KxTranslateMouse(KxMouseCallback callback, int32_t x, int32_t y, int juceModifierFlags, float wheelDeltaY,
                      KxMouseEvent& event);

// The wheel value of a vertical increment: × 10, pulled out to at least 1 in
// magnitude; 0 stays 0.
float KxWheelStep(float deltaY);
