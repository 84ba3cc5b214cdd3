/*
 * Checks how JUCE key presses and mouse callbacks become the toolkit's own events. Each table row
 * passes raw JUCE values to a translate function, which fills in an event owned by the caller, and
 * then compares the event's code or kind and its flags. The smaller helpers for wheel steps and
 * keypad digits are tested directly. Events also draw a serial number from one shared counter when
 * they are constructed, so the order in which a test declares them matters.
 */
#include "toolkit/core/KxGuiEvent.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace kx_gui_event_test
{

namespace
{
// One row of the key table: key, mods and typed are what goes in, and the remaining fields are
// what must come out.
struct KeyCase
{
    const char* name;
    int key;
    int mods;
    uint32_t typed;
    int32_t code;
    bool consumed;
    // Compared with the event's flags as exact numbers, so a flag must be 0 or 1 and not merely
    // non-zero.
    uint8_t anyModifier, ctrl, shift, command, alt;
};

// The code comes from the typed character unless the key has a code of its own. So 'e' typed as
// 0xE9 gives 0xE9, an arrow gives its own code although it types nothing, and F5, which has
// neither, gives 0. Shift leaves a press consumed, while ctrl or alt makes the function return
// false; the event is filled in either way.
TEST(KxGuiEvent, KeyPressesTranslateToCodesFlagsAndConsumption)
{
    // The ctrl row expects the command flag as well. This matches JUCE outside macOS, where the
    // command modifier is the same bit as ctrl.
    const int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier,
              alt = juce::ModifierKeys::altModifier;
    const KeyCase cases[] = {
        {"shift alone sets flags, consumed", 'A', shift, 'A', 'A', true, 1, 0, 1, 0, 0},
        {"ctrl is posted, not consumed", 'a', ctrl, 'a', 'a', false, 1, 1, 0, 1, 0},
        {"alt is posted, not consumed", 'x', alt, 'x', 'x', false, 1, 0, 0, 0, 1},
        {"F5 types nothing: code 0", juce::KeyPress::F5Key, 0, 0, 0, true, 0, 0, 0, 0, 0},
        {"space is the character 32", juce::KeyPress::spaceKey, 0, ' ', 32, true, 0, 0, 0, 0, 0},
        {"return selects", juce::KeyPress::returnKey, 0, '\r', KX_KEY_SELECT, true, 0, 0, 0, 0, 0},
        {"shift+tab keeps tab with shift", juce::KeyPress::tabKey, shift, '\t', KX_KEY_TAB, true, 1, 0, 1, 0, 0},
        {"escape", juce::KeyPress::escapeKey, 0, 27, KX_KEY_ESCAPE, true, 0, 0, 0, 0, 0},
        {"backspace", juce::KeyPress::backspaceKey, 0, 8, KX_KEY_BACKSPACE, true, 0, 0, 0, 0, 0},
        {"delete", juce::KeyPress::deleteKey, 0, 127, KX_KEY_DELETE, true, 0, 0, 0, 0, 0},
        {"up", juce::KeyPress::upKey, 0, 0, KX_KEY_UP, true, 0, 0, 0, 0, 0},
        {"down", juce::KeyPress::downKey, 0, 0, KX_KEY_DOWN, true, 0, 0, 0, 0, 0},
        {"left", juce::KeyPress::leftKey, 0, 0, KX_KEY_LEFT, true, 0, 0, 0, 0, 0},
        {"right", juce::KeyPress::rightKey, 0, 0, KX_KEY_RIGHT, true, 0, 0, 0, 0, 0},
        {"page up", juce::KeyPress::pageUpKey, 0, 0, KX_KEY_PAGEUP, true, 0, 0, 0, 0, 0},
        {"page down", juce::KeyPress::pageDownKey, 0, 0, KX_KEY_PAGEDOWN, true, 0, 0, 0, 0, 0},
        {"home", juce::KeyPress::homeKey, 0, 0, KX_KEY_HOME, true, 0, 0, 0, 0, 0},
        {"end", juce::KeyPress::endKey, 0, 0, KX_KEY_END, true, 0, 0, 0, 0, 0},
        {"a typed non-ASCII character", 'e', 0, 0xE9, 0xE9, true, 0, 0, 0, 0, 0},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh event for each row, so that no flag set by an earlier row can carry over.
        KxKeyEvent e;
        EXPECT_EQ(c.consumed, KxTranslateKeyPress(c.key, c.mods, c.typed, e));
        EXPECT_EQ(c.code, e.code);
        EXPECT_EQ(KxKeyEvent::kPress, e.kind);
        EXPECT_EQ(0u, e.dueTime);
        EXPECT_EQ(c.anyModifier, e.anyModifier);
        EXPECT_EQ(c.ctrl, e.ctrl);
        EXPECT_EQ(c.shift, e.shift);
        EXPECT_EQ(c.command, e.command);
        EXPECT_EQ(c.alt, e.alt);
        EXPECT_EQ(0, e.anyButton);
    }
}

// JUCE keeps mouse buttons and keyboard modifiers in one set of bits. The buttons must come out in
// their own flags without raising anyModifier, which stands for the keyboard alone.
TEST(KxGuiEvent, MouseButtonsHeldDuringAKeyPressAreFlagged)
{
    KxKeyEvent e;
    KxTranslateKeyPress('a', juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::middleButtonModifier, 'a', e);
    EXPECT_EQ(1, e.anyButton);
    EXPECT_EQ(0, e.leftButton);
    EXPECT_EQ(1, e.rightButton);
    EXPECT_EQ(1, e.middleButton);
    // No keyboard modifier: the popup-click flag stays with the modifier group.
    EXPECT_EQ(0, e.anyModifier);
    // The right button is held here, yet the flag stays 0. A mouse press with the same button does
    // count as a popup click.
    EXPECT_EQ(0, e.popupClick);
}

TEST(KxGuiEvent, WheelStepsArePulledOutToAtLeastOne)
{
    const struct { float in, out; } cases[] = {
        {0.05f, 1.0f}, {-0.25f, -2.5f}, {0.0f, 0.0f}, {-0.05f, -1.0f}, {0.3f, 3.0f}, {-0.1f, -1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_FLOAT_EQ(c.out, KxWheelStep(c.in));
    }
}

// Six callbacks fold into four kinds. A double click is a down with a flag, and a drag is a move
// with a flag. The right button marks a popup click on down, up and drag, but not on the wheel.
TEST(KxGuiEvent, MouseCallbacksMakeTheirKindsAndFlags)
{
    const int right = juce::ModifierKeys::rightButtonModifier;
    const struct
    {
        KxMouseCallback cb;
        int mods;
        int32_t kind;
        uint8_t dbl, drag, popup;
    } cases[] = {
        {KxMouseCallback::Down, right, KxMouseEvent::kDown, 0, 0, 1},
        {KxMouseCallback::Down, 0, KxMouseEvent::kDown, 0, 0, 0},
        {KxMouseCallback::DoubleClick, 0, KxMouseEvent::kDown, 1, 0, 0},
        {KxMouseCallback::Up, right, KxMouseEvent::kUp, 0, 0, 1},
        {KxMouseCallback::Move, 0, KxMouseEvent::kMove, 0, 0, 0},
        {KxMouseCallback::Drag, right, KxMouseEvent::kMove, 0, 1, 1},
        {KxMouseCallback::Wheel, right, KxMouseEvent::kWheel, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.cb));
        KxMouseEvent e;
        // The same wheel distance goes in with every callback; only the wheel callback may pass it
        // on, as 10 * -0.25 = -2.5, and the others must leave 0.
        KxTranslateMouse(c.cb, 12, 34, c.mods, -0.25f, e);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(12, e.x);
        EXPECT_EQ(34, e.y);
        EXPECT_EQ(c.dbl, e.isDoubleClick);
        EXPECT_EQ(c.drag, e.isDrag);
        EXPECT_EQ(c.popup, e.isPopupClick);
        EXPECT_FLOAT_EQ(c.cb == KxMouseCallback::Wheel ? -2.5f : 0.0f, e.wheel);
    }
}

TEST(KxGuiEvent, SerialNumbersAreConsecutiveAcrossTypes)
{
    // Peeking does not use up a number, so the first event made afterwards gets exactly this one.
    // No other event may be constructed in between, or the sums below shift.
    const uint64_t next = KxPeekNextEventSerial();
    KxKeyEvent key;
    KxMouseEvent mouse;
    KxGuiEvent plain;
    EXPECT_EQ(next, key.serial);
    EXPECT_EQ(next + 1, mouse.serial);
    EXPECT_EQ(next + 2, plain.serial);
    EXPECT_EQ(KxGuiEvent::kTypeKey, key.GetType());
    EXPECT_EQ(KxGuiEvent::kTypeMouse, mouse.GetType());
    EXPECT_EQ(KxGuiEvent::kTypeBase, plain.GetType());
}

TEST(KxGuiEvent, KeypadCodesStandForTheirDigits)
{
    // Listed in digit order, so the index is the expected digit and the test does not depend on
    // the codes being consecutive.
    const int32_t codes[] = {KX_KEY_PAD0, KX_KEY_PAD1, KX_KEY_PAD2, KX_KEY_PAD3, KX_KEY_PAD4,
                             KX_KEY_PAD5, KX_KEY_PAD6, KX_KEY_PAD7, KX_KEY_PAD8, KX_KEY_PAD9};
    for (int digit = 0; digit <= 9; ++digit) EXPECT_EQ(digit, KxKeypadDigit(codes[digit]));
    // The ordinary '7' is not a keypad key, and the keypad's star has no digit; both give -1,
    // which cannot be mistaken for a digit.
    EXPECT_EQ(-1, KxKeypadDigit('7'));
    EXPECT_EQ(-1, KxKeypadDigit(KX_KEY_STAR));
}
} // namespace

}  // namespace kx_gui_event_test
