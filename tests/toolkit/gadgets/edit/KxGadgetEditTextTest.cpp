// The edit field: editing keys and the caret in characters, Return on small
// and large screens, the dialog's result, and where the caret is drawn.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/toolkit/gadgets/edit/EditTestSupport.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"

namespace kx_gadget_edit_text_test
{

namespace
{
// Fields are children of the recording parent, so what a field does not handle itself or wants to
// announce can be read from that parent's records.
class EditTextTest : public EditFixture
{
protected:
    // Focuses the new field at once, since the tests send their keys to the surface and not to the
    // field. A refused creation returns null and leaves the focus alone.
    KxGadget_EditText* MakeField(const char* text, int32_t w = 200, int32_t h = 40)
    {
        KxGadgetParams_EditText p;
        p.parent = dialogParent;
        p.text = text;
        p.x = 10;
        p.y = 10;
        p.width = w;
        p.height = h;
        KxGadget_EditText* f = KxGadget_EditText::Create(surface, &p);
        if (f) surface->SetFocus(f);
        return f;
    }
    // Sends one key with Shift in a chosen state and returns whether it was handled. The field
    // needs the focus first.
    bool KeyWith(int32_t code, bool shift)
    {
        KxKeyEvent e;
        e.code = code;
        e.shift = shift ? 1 : 0;
        return surface->OnKey(&e);
    }
};

// The caret is a position in characters, not bytes. The last member is the number of keys the
// field passes on to its parent.
struct KeyCase
{
    const char* name;
    const char* start;
    std::vector<int32_t> keys;
    const char* text;
    int32_t caret;
    size_t keysToListener;
};
}  // namespace

TEST_F(EditTextTest, KeysEditTheTextAndTheCaretInWholeCharacters)
{
    // In the first row "ab" leaves the caret at 2, Left moves it to 1, and "x" goes in there,
    // giving "axb" with the caret at 2. In the multi-byte row End stands at 1, after one letter of
    // two bytes; "x" makes it 2, two Lefts make it 0, and "y" ends at 1. The stray byte's literal
    // is split in two because a hex escape would otherwise take the "b" as another digit.
    const KeyCase cases[] = {
        {"typed then inserted before the last", "", {'a', 'b', KX_KEY_LEFT, 'x'}, "axb", 2, 0},
        {"accented letter goes to the listener", "", {'a', 0xE9}, "a", 1, 1},
        {"backspace at 0 is handled", "ab", {KX_KEY_HOME, KX_KEY_BACKSPACE}, "ab", 0, 0},
        {"delete at the end is handled", "ab", {KX_KEY_END, KX_KEY_DELETE}, "ab", 2, 0},
        {"a new field's caret is at 0; up and down go to the listener", "ab", {KX_KEY_UP, KX_KEY_DOWN}, "ab", 0, 2},
        {"delete takes a two-byte letter whole", "h\xC3\xA9llo", {KX_KEY_HOME, KX_KEY_RIGHT, KX_KEY_DELETE}, "hllo",
         1, 0},
        {"backspace takes a four-byte sign whole", "a\xF0\x9F\x8E\xB5", {KX_KEY_END, KX_KEY_BACKSPACE}, "a", 1, 0},
        {"typing after a multi-byte letter", "\xC3\xA9", {KX_KEY_END, 'x', KX_KEY_LEFT, KX_KEY_LEFT, 'y'}, "y\xC3\xA9x", 1, 0},
        {"right stops at the end, left at 0", "ab", {KX_KEY_RIGHT, KX_KEY_HOME, KX_KEY_LEFT}, "ab", 0, 0},
        {"end after home", "abc", {KX_KEY_HOME, KX_KEY_END, 'd'}, "abcd", 4, 0},
        {"a sequence cut short by the end is one character", "ab\xE2\x82", {KX_KEY_END, KX_KEY_BACKSPACE}, "ab", 2,
         0},
        {"a stray continuation byte is a character of its own", "a\x80" "b",
         {KX_KEY_HOME, KX_KEY_RIGHT, KX_KEY_DELETE, 'x'}, "axb", 2, 0},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxGadget_EditText* f = MakeField(c.start);
        ASSERT_NE(nullptr, f);
        // Drops the reports made while the field was created and focused, so that the count covers
        // the keys of this case.
        dialogParent->reports.clear();
        // Every key must come back as handled, including those that have no effect and those
        // passed to the listener.
        for (int32_t k : c.keys) EXPECT_TRUE(Key(k)) << std::hex << k;
        EXPECT_STREQ(c.text, f->GetText());
        EXPECT_EQ(c.caret, f->GetCaret());
        EXPECT_EQ(c.keysToListener, dialogParent->Count("key"));
        dialogParent->RemoveChild(f);
        f->Release();
    }
}

TEST_F(EditTextTest, SetTextPutsTheCaretAtTheEndAndNullKeepsTheText)
{
    KxGadget_EditText* f = MakeField("start");
    // Moves the caret off the end, so that the 12 expected below can come only from the new text.
    f->SetCaret(1);
    EXPECT_TRUE(f->SetText("caf\xC3\xA9 au lait"));
    // "café au lait" has 12 characters in 13 bytes; a count in bytes would give 13.
    EXPECT_EQ(12, f->GetCaret());
    EXPECT_EQ(12, f->GetCharCount());
    // Null is accepted and changes nothing. The text area refuses it with false instead.
    EXPECT_TRUE(f->SetText(nullptr));
    EXPECT_STREQ("caf\xC3\xA9 au lait", f->GetText());
    // An out-of-range position is clamped and the resulting caret returned: -5 becomes 0 and 99
    // becomes 12.
    EXPECT_EQ(0, f->SetCaret(-5));
    EXPECT_EQ(12, f->SetCaret(99));
    // The delete character and key codes are not text; they are refused with -999.
    EXPECT_EQ(-999, f->InsertChar(0x7F));
    EXPECT_EQ(-999, f->InsertChar(KX_KEY_UP));
}

TEST_F(EditTextTest, ReturnReportsOrOpensTheDialogBySurfaceAndShift)
{
    // Return opens the dialog on the small surface and reports to the parent on the large one,
    // unless Shift is held. The last row is a narrow but tall surface that still reports. It
    // follows a row that opened a dialog, so it also depends on Finish having taken that dialog
    // off the stack.
    struct Case
    {
        int32_t w, h;
        bool shift;
        bool opens;
    } cases[] = {{320, 240, false, true}, {1024, 768, false, false}, {1024, 768, true, true}, {399, 500, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.shift ? " shift" : ""));
        surface->SetSurfaceSize(c.w, c.h);
        KxGadget_EditText* f = MakeField("abc");
        dialogParent->codes.clear();
        EXPECT_TRUE(KeyWith(KX_KEY_SELECT, c.shift));
        KxDialog_EditTextDialog* dialog = OpenDialog();
        EXPECT_EQ(c.opens, dialog != nullptr);
        // The two outcomes exclude each other: opening the dialog reports nothing to the parent
        // yet.
        EXPECT_EQ(c.opens ? std::vector<int32_t>{} : std::vector<int32_t>{KX_EDIT_FINISHED}, dialogParent->codes);
        if (dialog)
        {
            EXPECT_STREQ("abc", dialog->GetField()->GetText());
            // The field itself receives the dialog's result, so Finish(true) hands the typed text
            // straight back to it. Until then the typing lives in the dialog's own field.
            EXPECT_EQ(f, dialog->GetRequest().result);
            EXPECT_FALSE(dialog->GetRequest().nativeEditor);
            dialog->GetField()->SetText("typed");
            dialog->Finish(true);
            EXPECT_STREQ("typed", f->GetText());
            // An accepted dialog is reported as a replacement, not as the finish that a plain
            // Return gives.
            EXPECT_EQ(std::vector<int32_t>{KX_EDIT_REPLACED}, dialogParent->codes);
            EXPECT_EQ(f, surface->GetFocus()) << "the field takes the focus back";
        }
        dialogParent->RemoveChild(f);
        f->Release();
    }
}

TEST_F(EditTextTest, NoKeyboardDialogWhenNotAllowedAndCallbacksBeforeTheParent)
{
    surface->SetSurfaceSize(320, 240);
    KxGadget_EditText* f = MakeField("x");
    // The surface is small enough to open the dialog, so it is this setting that turns Return into
    // a plain report.
    f->SetKeyboardDialogAllowed(false);
    EXPECT_TRUE(Key(KX_KEY_SELECT));
    EXPECT_EQ(nullptr, OpenDialog());
    EXPECT_EQ(std::vector<int32_t>{KX_EDIT_FINISHED}, dialogParent->codes);

    struct Seen
    {
        std::vector<int32_t> codes;
    } seen;
    KxGadgetParams_EditText p;
    p.parent = dialogParent;
    p.width = 100;
    p.height = 30;
    // The lambda captures nothing, so that it can serve as a plain callback; the record of codes
    // reaches it through the context pointer.
    p.callback = [](KxGadget*, void* context, int32_t code) { static_cast<Seen*>(context)->codes.push_back(code); };
    p.context = &seen;
    KxGadget_EditText* g = KxGadget_EditText::Create(surface, &p);
    // Plays the dialog's part by calling the result method directly. The accepted text replaces
    // the field's and is announced, while the cancelled one must leave "new" in place despite its
    // empty text.
    g->OnEditTextResult(true, 0, "new");
    g->OnEditTextResult(false, 0, "");
    EXPECT_EQ(std::vector<int32_t>{KX_EDIT_REPLACED}, seen.codes) << "a cancelled dialog reports nothing";
    EXPECT_STREQ("new", g->GetText());
    // The single code is still the one from the first field's Return; the second field has a
    // callback and added nothing here.
    EXPECT_EQ(std::vector<int32_t>{KX_EDIT_FINISHED}, dialogParent->codes) << "the callback, not the parent";

    KxGadgetParams_EditText small;
    // The record states its own size, and one that is 8 bytes short is refused before a field is
    // made.
    small.size = sizeof(KxGadgetParams_EditText) - 8;
    EXPECT_EQ(nullptr, KxGadget_EditText::Create(surface, &small));
}

TEST_F(EditTextTest, CaretIsDrawnAtTheEndOfALongTextAndBlueOutOfTheFocusCycle)
{
    // The fake font draws 10 pixels a character.
    KxGadget_EditText* f = MakeField("0123456789012345678901234567890", 200, 40);
    // A new field's caret is at 0. Moving it to the end of 31 characters, 310 pixels, forces the
    // 200 pixel field to scroll.
    Key(KX_KEY_END);
    // In the focus cycle the caret appears with the focus. Out of the cycle it is drawn in its own
    // colour whether or not the field has the focus.
    struct Case
    {
        const char* name;
        bool inCycle;
        bool focused;
        bool caret;
        uint32_t colour;
    } cases[] = {
        {"focused in the cycle", true, true, true, kKxDefaultFocusColour},
        {"unfocused in the cycle", true, false, false, 0},
        {"out of the cycle, unfocused", false, false, true, KxGadget_EditText::kOutOfCycleCaret},
        {"out of the cycle, focused", false, true, true, KxGadget_EditText::kOutOfCycleCaret},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        f->SetOption(1, c.inCycle ? 1 : 0);
        EXPECT_EQ(c.inCycle ? 1 : 0, f->Query(1));
        // The cast gives both branches one pointer type. Focusing the parent is what takes the
        // focus from the field.
        surface->SetFocus(c.focused ? static_cast<KxWidget*>(f) : dialogParent);
        surface->Clear();
        KxGraphicsContext ctx(nullptr, surface, 640, 480);
        f->Paint(&ctx);
        const std::vector<DrawCall> lines = surface->Calls("line");
        ASSERT_EQ(c.caret ? 1u : 0u, lines.size());
        if (!c.caret) continue;
        // The caret stays at 193, at the right edge, instead of beyond the field at the end of the
        // unscrolled text. Equal x values make it a vertical line, from 1 to one pixel above the
        // bottom.
        EXPECT_EQ(200 - 7, lines[0].v[0]) << "x = w - 7";
        EXPECT_EQ(lines[0].v[0], lines[0].v[2]);
        EXPECT_EQ(1, lines[0].v[1]);
        EXPECT_EQ(39, lines[0].v[3]);
        EXPECT_EQ(c.colour, lines[0].colour);
    }
    // A short text is not scrolled: the caret follows the text.
    f->SetText("abc");
    surface->SetFocus(f);
    surface->Clear();
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    f->Paint(&ctx);
    ASSERT_EQ(1u, surface->Calls("line").size());
    // Three characters of 10 pixels plus 5 give 35. The offset of 0 shows that the scroll left by
    // the long text is undone.
    EXPECT_EQ(30 + 5, surface->Calls("line")[0].v[0]);
    EXPECT_EQ(0, f->GetScrollOffset());
}

TEST_F(EditTextTest, PressPlacesTheCaretAndADoubleClickOpensTheDialog)
{
    KxGadget_EditText* f = MakeField("abcdef", 200, 40);
    // The focus starts elsewhere, so the press has to bring it to the field as well as place the
    // caret.
    surface->SetFocus(dialogParent);
    // Text starts 7 pixels in: 7 + 2 characters of 10 pixels, a little right.
    ASSERT_TRUE(Down(10 + 7 + 21, 20));
    EXPECT_EQ(f, surface->GetFocus());
    EXPECT_EQ(2, f->GetCaret());
    EXPECT_EQ(nullptr, OpenDialog());
    // A double click needs its flag set in the event. The press is 150 pixels into a text only 60
    // pixels long, so it opens the dialog from the empty part of the field too.
    KxMouseEvent e;
    e.kind = KxMouseEvent::kDown;
    e.isDoubleClick = 1;
    e.x = 10 + 7 + 150;
    e.y = 20;
    ASSERT_TRUE(surface->OnMouseDown(&e));
    ASSERT_NE(nullptr, OpenDialog());
    EXPECT_STREQ("abcdef", OpenDialog()->GetField()->GetText());
}

}  // namespace kx_gadget_edit_text_test
