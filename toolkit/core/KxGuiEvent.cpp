/*
 * Numbers events and turns JUCE key and mouse input into the toolkit's own records. The
 * constructor stamps each event from one shared atomic counter; the translators then fill a record
 * the caller has made and neither post nor keep it. They mostly set flags without clearing them,
 * so they expect a freshly constructed event whose fields are still 0.
 */
#include "toolkit/core/KxGuiEvent.h"

#include <atomic>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Atomic rather than locked: other threads may make events to post.
std::atomic<uint64_t> g_lastSerial{0};

// These bits must match the raw flags of juce::ModifierKeys, since callers pass those unchanged:
// ctrl with the right button arrives as 2 + 32 = 34.
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
constexpr int kLeftButton = 16, kRightButton = 32, kMiddleButton = 64;

// A named key wins over its typed character; 0 means the key is not in the table and brought no
// usable character.
int32_t NamedCode(int key, uint32_t typed)
{
    // JUCE's key constants are not constant expressions, hence no switch.
    struct Entry { int juce; int32_t code; };
    const Entry table[] = {
        {juce::KeyPress::backspaceKey, KX_KEY_BACKSPACE}, {juce::KeyPress::tabKey, KX_KEY_TAB},
        {juce::KeyPress::returnKey, KX_KEY_SELECT},       {juce::KeyPress::escapeKey, KX_KEY_ESCAPE},
        {juce::KeyPress::spaceKey, 32},                   {juce::KeyPress::pageUpKey, KX_KEY_PAGEUP},
        {juce::KeyPress::pageDownKey, KX_KEY_PAGEDOWN},   {juce::KeyPress::endKey, KX_KEY_END},
        {juce::KeyPress::homeKey, KX_KEY_HOME},           {juce::KeyPress::leftKey, KX_KEY_LEFT},
        {juce::KeyPress::upKey, KX_KEY_UP},               {juce::KeyPress::rightKey, KX_KEY_RIGHT},
        {juce::KeyPress::downKey, KX_KEY_DOWN},           {juce::KeyPress::deleteKey, KX_KEY_DELETE},
    };
    for (const Entry& e : table)
        if (key == e.juce) return e.code;
    // A typed character at or above the named range would be read as a key
    // or a widget message; no Unicode character gets there.
    return typed < static_cast<uint32_t>(KX_KEY_FIRST_NAMED) ? static_cast<int32_t>(typed) : 0;
}
} // namespace

// fetch_add answers the old count, so the first event gets serial 1 and no two threads draw the
// same number.
KxGuiEvent::KxGuiEvent() : serial(g_lastSerial.fetch_add(1) + 1) {}

uint64_t KxPeekNextEventSerial() { return g_lastSerial.load() + 1; }

int KxKeypadDigit(int32_t code)
{
    // Indexed from KX_KEY_PAD7, so KX_KEY_PAD7 + 4 answers 5; the nine codes must stay consecutive
    // in this order.
    static const int digits[] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    if (code == KX_KEY_PAD0) return 0;
    if (code >= KX_KEY_PAD7 && code <= KX_KEY_PAD3) return digits[code - KX_KEY_PAD7];
    return -1;
}

bool KxTranslateKeyPress(int juceKeyCode, int flags, uint32_t typedCharacter, KxKeyEvent& event)
{
    event.kind = KxKeyEvent::kPress;
    event.dueTime = 0;
    event.code = NamedCode(juceKeyCode, typedCharacter);
    if (flags & (kShift | kCtrl | kAlt))
    {
        event.anyModifier = 1;
        event.ctrl = (flags & kCtrl) ? 1 : 0;
        event.popupClick = (flags & kRightButton) ? 1 : 0;
        event.shift = (flags & kShift) ? 1 : 0;
        event.command = (flags & kCtrl) ? 1 : 0;
        event.alt = (flags & kAlt) ? 1 : 0;
    }
    if (flags & (kLeftButton | kRightButton | kMiddleButton))
    {
        event.anyButton = 1;
        event.leftButton = (flags & kLeftButton) ? 1 : 0;
        event.rightButton = (flags & kRightButton) ? 1 : 0;
        event.middleButton = (flags & kMiddleButton) ? 1 : 0;
    }
    // Shift alone (flags 1) still answers true; ctrl with shift (flags 3) answers false.
    return (flags & (kCtrl | kAlt)) == 0;
}

float KxWheelStep(float deltaY)
{
    // An increment of 0.05 becomes 0.5 and is raised to 1, while 0.25 passes as 2.5.
    float v = deltaY * 10.0f;
    if (v < 0.0f && v > -1.0f) return -1.0f;
    if (v > 0.0f && v < 1.0f) return 1.0f;
    return v;
}

void KxTranslateMouse(KxMouseCallback callback, int32_t x, int32_t y, int flags, float wheelDeltaY, KxMouseEvent& event)
{
    event.x = x;
    event.y = y;
    event.dueTime = 0;
    const uint8_t popup = (flags & kRightButton) ? 1 : 0;
    // A double click becomes kDown and a drag kMove, so readers must test isDoubleClick and isDrag
    // to tell them from a press and a plain move.
    switch (callback)
    {
    case KxMouseCallback::Down: event.kind = KxMouseEvent::kDown; event.isPopupClick = popup; break;
    case KxMouseCallback::DoubleClick: event.kind = KxMouseEvent::kDown; event.isDoubleClick = 1; break;
    case KxMouseCallback::Up: event.kind = KxMouseEvent::kUp; event.isPopupClick = popup; break;
    case KxMouseCallback::Move: event.kind = KxMouseEvent::kMove; event.isPopupClick = popup; break;
    case KxMouseCallback::Drag:
        event.kind = KxMouseEvent::kMove;
        event.isDrag = 1;
        event.isPopupClick = popup;
        break;
    case KxMouseCallback::Wheel: event.kind = KxMouseEvent::kWheel; event.wheel = KxWheelStep(wheelDeltaY); break;
    }
}
