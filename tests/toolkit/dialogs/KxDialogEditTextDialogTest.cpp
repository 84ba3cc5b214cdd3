// The text entry dialog built from its built-in layout on a recording
// surface: the keys, caps, OK and Cancel, the soft keys and the request copy.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>

#include "tests/toolkit/gadgets/edit/EditTestSupport.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"

namespace kx_dialog_edit_text_dialog_test
{

namespace
{
// Opens the text entry dialog through its Show call and drives it as a user would, by clicking its
// on-screen keys or sending key codes to the surface. Typed characters land in the dialog's edit
// field, where the tests read them. Finish, a button or a key then ends the dialog, takes it off
// the sound services' stack and reports to the recorder named in the request. A test that opens
// several dialogs has to end each one before the next. The request may be gone once Show returns,
// but the recorder must outlive the dialog.
class EditTextDialogTest : public EditFixture
{
protected:
    // The request is a local that ends with this call, which works because Show copies the record
    // and its texts. The recorder it points to is not copied and lives in the fixture.
    KxDialog_EditTextDialog* Open(const char* text, const char* title = nullptr, int32_t id = 7)
    {
        KxEditTextDialogRequest request;
        request.text = text;
        request.title = title;
        request.result = &recorder;
        request.id = id;
        return KxDialog_EditTextDialog::Show(dialogParent, &request);
    }
    // Null both when no gadget has the name and when the gadget found is not a button.
    KxGadget_Button* ButtonOf(KxDialog* d, const char* name) { return dynamic_cast<KxGadget_Button*>(d->FindGadget(name)); }
    ResultRecorder recorder;
};

// Name stems only; the tests add "_button". The underscore key is not listed, as its whole name is
// "button".
const char* const kPunctuation[] = {"and", "at", "closebra", "closepar", "closesquare", "comma", "dollar", "dquote",
                                    "equal", "exc", "fwslash", "hash", "hat", "minus", "openbra", "openpar",
                                    "opensquare", "percent", "plus", "point", "pound", "question", "semi", "star",
                                    "tilde"};
}  // namespace

TEST_F(EditTextDialogTest, BuildsEveryNamedKeyWithTheInitialTextAndTitle)
{
    for (const auto& size : {std::pair<int, int>{640, 480}, {320, 240}, {640, 920}})
    {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        // Has to come before Open, since the dialog is laid out for the size the surface has at
        // that moment.
        surface->SetSurfaceSize(size.first, size.second);
        KxDialog_EditTextDialog* d = Open("start", "Name the track");
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(15, d->GetKind());
        std::vector<std::string> names;
        // The names follow three patterns: "abutton" for letters, "n0_button" for digits, and a
        // word with "_button" for the rest.
        for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string(1, c) + "button");
        for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("n") + c + "_button");
        for (const char* p : kPunctuation) names.push_back(std::string(p) + "_button");
        for (const char* k : {"caps", "space", "left", "right", "home", "end", "del", "bs"})
            names.push_back(std::string(k) + "_button");
        names.push_back("okbutton");
        names.push_back("cancelbutton");
        for (const std::string& n : names) EXPECT_NE(nullptr, ButtonOf(d, n.c_str())) << n;
        ASSERT_NE(nullptr, d->GetField());
        EXPECT_STREQ("start", d->GetField()->GetText());
        // The caret starts behind the initial text, five characters for "start", so typing
        // appends.
        EXPECT_EQ(5, d->GetField()->GetCaret());
        EXPECT_EQ(0, d->GetField()->Query(1)) << "out of the focus cycle";
        // Otherwise the select key in this field could open another text entry dialog on top of
        // this one.
        EXPECT_FALSE(d->GetField()->IsKeyboardDialogAllowed());
        // The field has the focus although it does not offer itself for it, so the dialog must
        // have set it directly.
        EXPECT_EQ(d->GetField(), surface->GetFocus());
        ASSERT_NE(nullptr, d->FindGadget("titletext"));
        EXPECT_STREQ("Name the track", d->FindGadget("titletext")->GetText());
        EXPECT_EQ("OK", sound.left);
        EXPECT_EQ(KX_KEY_SOFTKEY_OK, sound.leftCode);
        EXPECT_EQ("Cancel", sound.right);
        EXPECT_EQ(KX_KEY_SOFTKEY_CANCEL, sound.rightCode);
        // Ends the dialog before the next size is tried; the empty stack shows that nothing
        // carries over.
        d->Finish(false);
        EXPECT_TRUE(sound.stack.empty());
    }
}

TEST_F(EditTextDialogTest, EveryCharacterKeyTypesItsCharacter)
{
    KxDialog_EditTextDialog* d = Open("");
    ASSERT_NE(nullptr, d);
    // Two entries stand out: the key named just "button" types an underscore, and the pound key
    // types nothing.
    const std::map<std::string, std::string> keys = {
        {"abutton", "a"}, {"zbutton", "z"}, {"n0_button", "0"}, {"n7_button", "7"}, {"and_button", "&"},
        {"at_button", "@"}, {"closebra_button", "}"}, {"closepar_button", ")"}, {"closesquare_button", "]"},
        {"comma_button", ","}, {"dollar_button", "$"}, {"dquote_button", "\""}, {"equal_button", "="},
        {"exc_button", "!"}, {"fwslash_button", "/"}, {"hash_button", "#"}, {"hat_button", "^"},
        {"minus_button", "-"}, {"openbra_button", "{"}, {"openpar_button", "("}, {"opensquare_button", "["},
        {"percent_button", "%"}, {"plus_button", "+"}, {"point_button", "."}, {"question_button", "?"},
        {"semi_button", ";"}, {"star_button", "*"}, {"tilde_button", "~"}, {"space_button", " "},
        {"button", "_"}, {"pound_button", ""}};
    for (const auto& k : keys)
    {
        SCOPED_TRACE(k.first);
        // Each key starts from an empty field, so the result is that key's character alone.
        d->GetField()->SetText("");
        KxGadget_Button* b = ButtonOf(d, k.first.c_str());
        ASSERT_NE(nullptr, b);
        b->PerformClick();
        EXPECT_EQ(k.second, d->GetField()->GetText());
    }
    // A message of 'n' and one character types that character; other
    // longer messages type nothing.
    KxGadget_Button* key = ButtonOf(d, "hash_button");
    // A single "n" is an ordinary one-character message and types itself; only with exactly one
    // more character does it act as a prefix.
    for (const auto& m : std::vector<std::pair<const char*, const char*>>{{"n%", "%"}, {"x%", ""}, {"n", "n"}, {"abc", ""}})
    {
        SCOPED_TRACE(m.first);
        d->GetField()->SetText("");
        key->SetMessageText(m.first);
        key->PerformClick();
        EXPECT_STREQ(m.second, d->GetField()->GetText());
    }
    // The cursor and delete keys.
    d->GetField()->SetText("abcd");
    // From "abcd" with the caret at 4, two lefts give 2, backspace removes the b and leaves the
    // caret at 1, home gives 0, delete removes the a, and end goes behind "cd" at 2.
    for (const char* n : {"left_button", "left_button", "bs_button", "home_button", "del_button", "end_button"})
        ButtonOf(d, n)->PerformClick();
    EXPECT_STREQ("cd", d->GetField()->GetText());
    EXPECT_EQ(2, d->GetField()->GetCaret());
    ButtonOf(d, "right_button")->PerformClick();
    // At the end of the text the caret stays where it is.
    EXPECT_EQ(2, d->GetField()->GetCaret());
}

TEST_F(EditTextDialogTest, CapsTwiceRestoresEveryLetterKeyAndLeavesTheOthers)
{
    KxDialog_EditTextDialog* d = Open("");
    ASSERT_NE(nullptr, d);
    // Messages by button name, taken before the first press of caps and compared again after the
    // second.
    std::map<std::string, std::string> before;
    for (KxGadget* g : d->GetGadgets())
        if (auto* b = dynamic_cast<KxGadget_Button*>(g)) before[b->GetNameText().GetText()] = b->GetMessageText();
    KxGadget_Button* caps = ButtonOf(d, "caps_button");
    caps->PerformClick();
    for (KxGadget* g : d->GetGadgets())
    {
        auto* b = dynamic_cast<KxGadget_Button*>(g);
        if (!b) continue;
        const std::string& old = before[b->GetNameText().GetText()];
        std::string expected = old;
        // Only a message of one lower case letter changes, such as "q" to "Q"; digits, signs and
        // longer messages stay. The cast is needed because std::islower and std::toupper are
        // undefined for negative char values.
        if (old.size() == 1 && std::islower(static_cast<unsigned char>(old[0])))
            expected[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(old[0])));
        EXPECT_EQ(expected, b->GetMessageText()) << b->GetNameText().GetText();
    }
    // Shows that caps changes what is typed and not just the stored message.
    ButtonOf(d, "qbutton")->PerformClick();
    EXPECT_STREQ("Q", d->GetField()->GetText());
    caps->PerformClick();
    for (KxGadget* g : d->GetGadgets())
        if (auto* b = dynamic_cast<KxGadget_Button*>(g))
            EXPECT_EQ(before[b->GetNameText().GetText()], b->GetMessageText()) << b->GetNameText().GetText();
}

TEST_F(EditTextDialogTest, EveryEndingReportsOnceAfterTheDialogLeft)
{
    struct Case
    {
        const char* name;
        int how;  // 0 OK button, 1 Cancel button, 2 Escape, 3 soft key OK, 4 soft key Cancel
        bool accepted;
        const char* text;
    } cases[] = {
        {"OK button", 0, true, "typed"},       {"Cancel button", 1, false, ""},  {"Escape", 2, false, ""},
        {"soft key OK", 3, true, "typed"},     {"soft key Cancel", 4, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so old results must go before the count of one can
        // mean anything.
        recorder.results.clear();
        // An id other than the default 7 proves that the report carries the request's own id.
        KxDialog_EditTextDialog* d = Open("typed", nullptr, 42);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(d, sound.TopDialog());
        switch (c.how)
        {
        case 0: ButtonOf(d, "okbutton")->PerformClick(); break;
        case 1: ButtonOf(d, "cancelbutton")->PerformClick(); break;
        // Sent through the surface, so the field gets the key first and has to let it reach the
        // dialog.
        case 2: EXPECT_TRUE(Key(KX_KEY_ESCAPE)); break;  // through the focused field
        case 3: EXPECT_TRUE(Key(KX_KEY_SOFTKEY_OK)); break;
        case 4: EXPECT_TRUE(Key(KX_KEY_SOFTKEY_CANCEL)); break;
        }
        // An ASSERT, because the lines below index the first result.
        ASSERT_EQ(1u, recorder.results.size());
        EXPECT_EQ(c.accepted, recorder.results[0].accepted);
        EXPECT_EQ(42, recorder.results[0].id);
        // A cancelled dialog reports an empty text, not the "typed" it still held.
        EXPECT_EQ(c.text, recorder.results[0].text);
        EXPECT_TRUE(sound.stack.empty());
        EXPECT_TRUE(dialogParent->GetChildren().empty()) << "closed before the report";
        // Pumping whatever is queued reports nothing more.
        Advance(100);
        EXPECT_EQ(1u, recorder.results.size());
    }
}

TEST_F(EditTextDialogTest, TheRequestIsCopiedByItsOwnSizeAndItsTextsAtOnce)
{
    // A caller's record that ends before the receiver: nothing past it is
    // read (the bytes after it would be a receiver pointer of garbage).
    struct OldRecord
    {
        KxEditTextDialogRequest head;
        unsigned char poison[64];
    } old;
    // Overwrites the whole record, defaults included, so each member the dialog may read has to be
    // set again below.
    std::memset(&old, 0xA5, sizeof(old));
    // The size ends the record just before nativeEditor. Title and text lie within it and are
    // read; members beyond it must keep their defaults.
    old.head.size = static_cast<uint32_t>(offsetof(KxEditTextDialogRequest, nativeEditor));
    std::string text = "kept";
    old.head.title = nullptr;
    old.head.text = text.c_str();
    KxDialog_EditTextDialog* d = KxDialog_EditTextDialog::Show(dialogParent, &old.head);
    ASSERT_NE(nullptr, d);
    // The default and not the 0xA5 bytes that lie at this place in the caller's memory.
    EXPECT_EQ(nullptr, d->GetRequest().result);
    EXPECT_FALSE(d->GetRequest().nativeEditor);
    EXPECT_EQ(0, d->GetRequest().id);
    // Longer than the old text, so the string may also move its buffer; a pointer kept by the
    // dialog would then show other text or dangle.
    text.assign("changed by the caller afterwards");
    EXPECT_STREQ("kept", d->GetRequest().text);
    EXPECT_STREQ("kept", d->GetField()->GetText());
    d->Finish(true);  // no receiver: nothing to report to

    KxEditTextDialogRequest tiny;
    // Smaller than the size member itself, so nothing in such a record can be relied on and Show
    // returns null.
    tiny.size = 2;
    EXPECT_EQ(nullptr, KxDialog_EditTextDialog::Show(dialogParent, &tiny));
    EXPECT_EQ(nullptr, KxDialog_EditTextDialog::Show(dialogParent, nullptr));
    EXPECT_EQ(nullptr, KxDialog_EditTextDialog::Show(nullptr, &tiny));
}

TEST_F(EditTextDialogTest, AFieldThatLeftTheTreeGetsNoReport)
{
    surface->SetSurfaceSize(320, 240);
    KxGadgetParams_EditText p;
    p.parent = dialogParent;
    p.text = "x";
    p.width = 100;
    p.height = 30;
    KxGadget_EditText* f = KxGadget_EditText::Create(surface, &p);
    // Key codes go to the focused gadget, so the field needs the focus before the select key is
    // sent.
    surface->SetFocus(f);
    ASSERT_TRUE(Key(KX_KEY_SELECT));
    // The dialog was opened by the field itself, not by the test's own request, so its result is
    // meant for the field.
    KxDialog_EditTextDialog* d = OpenDialog();
    ASSERT_NE(nullptr, d);
    // Leaving the tree and dropping the test's reference come before the dialog ends, so at Finish
    // the dialog has to notice that its receiver is gone.
    dialogParent->RemoveChild(f);
    f->Release();
    d->Finish(true);  // under ASan a report to the freed field would show
    EXPECT_TRUE(sound.stack.empty());
}

}  // namespace kx_dialog_edit_text_dialog_test
