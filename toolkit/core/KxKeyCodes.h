#pragma once
#include <cstdint>

// The one integer space of keys and widget messages. Codes below
// KX_KEY_FIRST_NAMED are the typed character (0: the key types nothing);
// codes from KX_MSG_FIRST up are widget-to-widget messages that go to the
// addressed widget, every lower code goes to the focus widget.

enum : int32_t
{
    KX_KEY_FIRST_NAMED = 0x7FFF82FF,

    KX_KEY_UP = 0x7FFF82FF,
    KX_KEY_DOWN = 0x7FFF8300,
    KX_KEY_LEFT = 0x7FFF8301,
    KX_KEY_RIGHT = 0x7FFF8302,
    KX_KEY_PAGEUP = 0x7FFF8303,
    KX_KEY_PAGEDOWN = 0x7FFF8304,
    KX_KEY_SELECT = 0x7FFF8305,    // return
    KX_KEY_TAB = 0x7FFF8306,       // with the shift flag: backwards
    KX_KEY_HOME = 0x7FFF8307,
    KX_KEY_END = 0x7FFF8308,
    KX_KEY_STAR = 0x7FFF830D,      // keypad star, handled like '*'
    KX_KEY_HASH = 0x7FFF830E,      // keypad hash, handled like '#'
    KX_KEY_PAD0 = 0x7FFF830F,
    // Keypad digits in keypad rows from the top: 7 8 9, 4 5 6, 1 2 3.
    KX_KEY_PAD7 = 0x7FFF8310,
    KX_KEY_PAD8 = 0x7FFF8311,
    KX_KEY_PAD9 = 0x7FFF8312,
    KX_KEY_PAD4 = 0x7FFF8313,
    KX_KEY_PAD5 = 0x7FFF8314,
    KX_KEY_PAD6 = 0x7FFF8315,
    KX_KEY_PAD1 = 0x7FFF8316,
    KX_KEY_PAD2 = 0x7FFF8317,
    KX_KEY_PAD3 = 0x7FFF8318,
    KX_KEY_BACKSPACE = 0x7FFF8319,
    KX_KEY_DELETE = 0x7FFF831A,
    KX_KEY_ESCAPE = 0x7FFF831C,
    KX_KEY_SOFTKEY_OK = 0x7FFF831D,      // sent by the host soft-key menu
    KX_KEY_SOFTKEY_CANCEL = 0x7FFF831E,
    KX_KEY_APP1 = 0x7FFF831F,            // application command keys
    KX_KEY_APP2 = 0x7FFF8320,
    KX_KEY_APP3 = 0x7FFF8321,
    KX_KEY_APP4 = 0x7FFF8322,

    // Handled by the dispatcher itself: releases the target widget.
    KX_MSG_RELEASE_WIDGET = 0x7FFF8323,

    // Command codes the applications give to the host soft keys.
    KX_KEY_COMMAND_FIRST = 0x7FFF84F5,
    KX_KEY_COMMAND_LAST = 0x7FFF84FD,

    // Widget messages: delivered to the event's target, focus or not.
    KX_MSG_FIRST = 0x7FFF86E7,
    // Tick a gadget posts to itself for timed behaviour.
    KX_MSG_TICK = 0x7FFF86E9,
};

// The digit a keypad code stands for, or -1 for any other code.
int KxKeypadDigit(int32_t code);

// Gadget notifications to the owner (OnListNotify, OnTextChanged codes).
enum : int32_t
{
    KX_NOTIFY_LIST_CHOSEN = 32050,
    KX_NOTIFY_LIST_MOVED = 32051,
    KX_NOTIFY_TEXT_RETURN = 32052,
    KX_NOTIFY_TEXT_REPLACED = 32053,
};

// Widget kind numbers (KxWidget::GetKind).
enum : int32_t
{
    KX_KIND_WIDGET = 1,
    KX_KIND_GADGET = 2,
    KX_KIND_BUTTON = 3,
    KX_KIND_FRAME = 4,
    KX_KIND_TEXT = 5,
    KX_KIND_SLIDER = 6,
    KX_KIND_CHECKBOX = 7,
    KX_KIND_RADIO = 8,
    KX_KIND_LIST = 9,
    KX_KIND_EDITTEXT = 10,
    KX_KIND_KNOB = 11,
    KX_KIND_PICTURE = 12,
    KX_KIND_TEXTAREA = 13,
    KX_KIND_XYPAD = 14,
    KX_KIND_TEXTENTRY_DIALOG = 15,
};
