// The text area: the length limit and its alert, the wrap, editing through
// the text entry dialog.
#include <gtest/gtest.h>

#include "tests/toolkit/gadgets/edit/EditTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"
#include "toolkit/gadgets/edit/KxGadget_TextArea.h"

namespace
{
// Alerts and text entry dialogs are found from outside the area: the former among its parent's
// children, the latter on the dialog stack.
class TextAreaTest : public EditFixture
{
protected:
    // The area gets no position, and the tests press at (5, 5) to hit it. It is not editable
    // unless asked for.
    KxGadget_TextArea* MakeArea(const char* text, int32_t w = 200, int32_t h = 200, int32_t editable = 0)
    {
        KxGadgetParams_TextArea p;
        p.editable = editable;
        p.parent = dialogParent;
        p.text = text;
        p.width = w;
        p.height = h;
        p.colourFlags = KX_GADGET_C1;
        p.textColour = 0x333333;
        return KxGadget_TextArea::Create(surface, &p);
    }
    // Looks at the direct children of the area's parent, where a shortened text puts its alert.
    // Finishing an alert takes it out of this list.
    std::vector<KxDialog_Alert*> Alerts() const
    {
        std::vector<KxDialog_Alert*> out;
        for (KxWidget* w : dialogParent->GetChildren())
            if (auto* a = dynamic_cast<KxDialog_Alert*>(w)) out.push_back(a);
        return out;
    }
    // The rows as texts.
    static std::vector<std::string> Rows(const char* text, int32_t width, std::vector<int32_t>* tops = nullptr)
    {
        FakeFont font;
        std::vector<std::string> out;
        for (const KxGadget_TextArea::Row& r : KxGadget_TextArea::LayoutRows(&font, text, width, 18))
        {
            out.push_back(std::string(text + r.start, static_cast<size_t>(r.length)));
            if (tops) tops->push_back(r.y);
        }
        return out;
    }
};
}  // namespace

TEST_F(TextAreaTest, TheLengthLimitCutsAtACharacterAndAlertsOnlyWhenItCuts)
{
    // The limit counts characters, so the bytes kept may exceed 10: nine letters and a two-byte
    // letter keep 11 bytes, nine digits and a four-byte sign keep 13. A text of exactly 10 is
    // stored whole and raises no alert.
    struct Case
    {
        const char* name;
        const char* text;
        const char* stored;
        bool alert;
    } cases[] = {
        {"12 characters", "abcdefghijkl", "abcdefghij", true},
        {"exactly 10", "abcdefghij", "abcdefghij", false},
        {"a two-byte letter at the cut", "abcdefghi\xC3\xA9xyz", "abcdefghi\xC3\xA9", true},
        {"a four-byte sign at the cut", "123456789\xF0\x9F\x8E\xB5!", "123456789\xF0\x9F\x8E\xB5", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxGadget_TextArea* a = MakeArea("");
        // Set while the text is empty, so that any cut comes from the SetText that follows.
        a->SetMaxLength(10);
        // A shortened text still counts as set: the result is true and the alert is what tells the
        // user.
        EXPECT_TRUE(a->SetText(c.text));
        EXPECT_STREQ(c.stored, a->GetText());
        const std::vector<KxDialog_Alert*> alerts = Alerts();
        ASSERT_EQ(c.alert ? 1u : 0u, alerts.size());
        if (c.alert)
        {
            EXPECT_STREQ("Text shortened to 10 characters", alerts[0]->FindTextArea("headingtext")->GetText());
            EXPECT_STREQ("Your text has been shortened to 10 characters",
                         alerts[0]->FindTextArea("messagetext")->GetText());
            // The alert has to be closed here, or the next case would count it as its own.
            alerts[0]->Finish(true);
        }
        EXPECT_TRUE(Alerts().empty());
        dialogParent->RemoveChild(a);
        a->Release();
    }
}

TEST_F(TextAreaTest, SetMaxLengthCutsSilentlyAndNullIsRefused)
{
    KxGadget_TextArea* a = MakeArea("abcdefghijkl");
    // Lowering the limit shortens the text already held, from 12 characters to 5, but without the
    // alert that SetText raises.
    a->SetMaxLength(5);
    EXPECT_STREQ("abcde", a->GetText());
    EXPECT_TRUE(Alerts().empty());
    EXPECT_FALSE(a->SetText(nullptr));
    EXPECT_STREQ("abcde", a->GetText());
    // An accepted result without text is ignored like a null in SetText, and a cancelled one is
    // ignored although its empty text would be valid.
    a->OnEditTextResult(true, 0, nullptr);
    EXPECT_STREQ("abcde", a->GetText());
    a->OnEditTextResult(false, 0, "");
    EXPECT_STREQ("abcde", a->GetText());
    EXPECT_EQ(0, a->Query(1));
}

TEST_F(TextAreaTest, WrapBreaksAfterTheLastFittingWordAndKeepsEveryCharacter)
{
    // 10 pixels a character: 60 pixels hold 6 characters.
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<std::string> rows;
    } cases[] = {
        {"two words, only the first fits", "hello world", {"hello", "world"}},
        {"a word wider than the row", "abcdefghijklmn", {"abcdef", "ghijkl", "mn"}},
        {"fits whole", "abc de", {"abc de"}},
        {"blanks before the break stay on the row", "abc    defgh", {"abc  ", "defgh"}},
        {"two-byte letters are not split", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"lines", "ab\ncd", {"ab", "cd"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rows, Rows(c.text, 60));
    }
    std::vector<int32_t> tops;
    // The empty line yields no row of its own but still takes its height: "cd" starts at 2 × 18 =
    // 36.
    EXPECT_EQ((std::vector<std::string>{"ab", "cd"}), Rows("ab\n\ncd", 60, &tops));
    EXPECT_EQ((std::vector<int32_t>{0, 36}), tops) << "the empty line advances one row";
    EXPECT_EQ(18, KxGadget_TextArea::RowAdvance(10));
    EXPECT_EQ(21, KxGadget_TextArea::RowAdvance(12));
}

TEST_F(TextAreaTest, PaintDrawsTheRowsOnThePanelColour)
{
    KxGadgetParams_TextArea p;
    p.parent = dialogParent;
    p.text = "hello world";
    // 10 pixels of the width go to the margins. The remaining 60 hold 6 characters, so the 11 of
    // "hello world" need two rows.
    p.width = 70;  // wrap width 60
    p.height = 100;
    p.colourFlags = KX_GADGET_C1 | KX_GADGET_C3;
    p.textColour = 0x333333;
    p.background = 0x00FF00;
    KxGadget_TextArea* a = KxGadget_TextArea::Create(surface, &p);
    ASSERT_NE(nullptr, a);
    surface->Clear();
    auto* font = dynamic_cast<FakeFont*>(a->GetFont());
    ASSERT_NE(nullptr, font);
    // Forgets earlier draws, so that the two entries checked below come from this Paint.
    font->draws.clear();
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    a->Paint(&ctx);
    ASSERT_EQ(2u, font->draws.size());
    EXPECT_EQ("hello", font->draws[0].text);
    EXPECT_EQ("world", font->draws[1].text);
    // Rows are RowAdvance(12) = 21 pixels apart, the spacing for size 12, which applies as no size
    // is set here.
    EXPECT_EQ(KxGadget_TextArea::RowAdvance(12), font->draws[1].y - font->draws[0].y);
    EXPECT_EQ(0x333333u, font->draws[0].colour);
}

TEST_F(TextAreaTest, AnEditableAreaTakesTheDialogsTextWithinItsLimit)
{
    KxGadget_TextArea* a = MakeArea("short");
    a->SetMaxLength(10);
    // The press is taken even though the area is not editable; it just opens nothing.
    ASSERT_TRUE(Down(5, 5));
    EXPECT_EQ(nullptr, OpenDialog()) << "not editable";
    a->SetEditable(true);
    ASSERT_TRUE(Down(5, 5));
    KxDialog_EditTextDialog* d = OpenDialog();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(a, d->GetRequest().result);
    // The area asks for the native editor, where an edit field does not. The text must reach the
    // dialog's own field all the same.
    EXPECT_TRUE(d->GetRequest().nativeEditor);
    EXPECT_STREQ("short", d->GetField()->GetText()) << "no JUCE host: the on-screen keys stay";
    // The dialog takes the long text as it is. The limit applies when the result comes back to the
    // area, by the same cut as SetText, so one alert follows. The first 10 characters, blanks
    // included, are "a much lon".
    d->GetField()->SetText("a much longer text");
    d->Finish(true);
    EXPECT_STREQ("a much lon", a->GetText());
    EXPECT_EQ(1u, Alerts().size());
}

TEST_F(TextAreaTest, AnEditableAreaHasTheFocusBackAfterAcceptAndCancelYetStaysOutOfTheCycle)
{
    struct Case
    {
        const char* name;
        bool accept;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"accept", true, "new words", "new words"},
        {"cancel", false, "thrown away", "old words"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxGadget_TextArea* a = MakeArea("old words", 200, 200, 1);
        ASSERT_NE(nullptr, a);
        EXPECT_TRUE(a->IsEditable()) << "the record's editable field";
        EXPECT_EQ(0, a->Query(1)) << "Tab never stops on a text area";
        // Puts the focus on the parent first, so the area can have it at the end only through the
        // press or the dialog's closing.
        dialogParent->GrabFocus();
        ASSERT_TRUE(Down(5, 5));
        KxDialog_EditTextDialog* d = OpenDialog();
        ASSERT_NE(nullptr, d);
        ASSERT_TRUE(d->ContainsWidget(surface->GetFocus())) << "the dialog has the keys while it is open";
        d->GetField()->SetText(c.typed);
        // Accept and cancel differ in the stored text, but both must hand the focus back. The area
        // can hold it although it is out of the focus cycle.
        d->Finish(c.accept);
        EXPECT_STREQ(c.stored, a->GetText());
        EXPECT_EQ(a, surface->GetFocus()) << "keys must not fall to nobody after editing";
        a->Release();
        surface->ProcessEvents();
    }
    // An area that is not editable refuses the focus, as before.
    KxGadget_TextArea* still = MakeArea("fixed");
    EXPECT_FALSE(still->IsEditable());
    // Being out of the cycle is not what refuses the focus, since an editable area is out of it
    // too; it is the missing editable flag.
    still->GrabFocus();
    EXPECT_NE(still, surface->GetFocus());
}
