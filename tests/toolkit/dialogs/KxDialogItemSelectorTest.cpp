// The stock item selector on a real JUCE host: the initial choice, coloured
// rows, how it ends and what it reports, its soft key, the controller
// interface, and the drop-list that opens it.
#include "toolkit/dialogs/KxDialog_ItemSelector.h"

#include "base/KxDialogHooks.h"
#include "tests/toolkit/dialogs/StockDialogTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace kx_dialog_item_selector_test
{

using namespace stockdialogs;

namespace
{
struct Selection
{
    int calls = 0;
    int32_t id = 0;
    // Starts at -2 because -1 is what a cancelled selector reports; an untouched record therefore
    // cannot pass for a cancel.
    int32_t index = -2;
    std::string text;
    bool selectorGone = false;
};

class SelectionLog : public IDialogItemSelector
{
public:
    // Takes the address of the fixture's surface pointer and not its value, so the surface is
    // looked up when a report arrives, even if it was set after the log was built.
    explicit SelectionLog(KxHostSurface** surface) : m_surface(surface) {}
    void OnItemSelected(int32_t id, int32_t index, const char* text) override
    {
        // A cancel must pass an empty text, not null. The assertion leaves the method on null,
        // before the text is copied into a std::string.
        ASSERT_NE(nullptr, text);
        ++last.calls;
        last.id = id;
        last.index = index;
        last.text = text;
        // Asked during the report itself, to prove the selector was gone before the receiver was
        // called. The pointer may be stale here, so it serves as an address to look up and is not
        // dereferenced.
        last.selectorGone = !(*m_surface)->IsWidgetAlive(selector);
    }
    Selection last;
    KxWidget* selector = nullptr;

private:
    KxHostSurface** m_surface;
};

class SelectorTest : public StockDialogTest
{
protected:
    KxDialog_ItemSelector* Open(const std::vector<std::string>& items, int32_t initial = 0,
                                const char* select = nullptr, const char* title = nullptr)
    {
        // Show takes the title before the text to select, the reverse of this helper's parameters.
        // Both are const char*, so swapping them would compile.
        KxDialog_ItemSelector* s =
            KxDialog_ItemSelector::Show(&log, 9, surface, root, items, initial, false, title, select);
        log.selector = s;
        return s;
    }
    SelectionLog log{&surface};
};

const std::vector<std::string> kGreek = {"Alpha", "Beta", "Gamma"};
}  // namespace

TEST_F(SelectorTest, InitialChoiceByExactTextElseByIndex)
{
    struct Case
    {
        const char* select;
        int32_t initial;
        int32_t expected;
    };
    // Delta matches no row, so the index 0 decides; it must not end up as no selection.
    const Case cases[] = {
        {"Beta", 0, 1},     // the text wins over the index
        {"beta", 2, 2},     // case matters: the index applies
        {nullptr, 2, 2},
        {"Delta", 0, 0},
        {nullptr, 7, 0},    // out of range: the first row stays selected
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.select ? c.select : "(none)");
        KxDialog_ItemSelector* s = Open(kGreek, c.initial, c.select);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.expected, s->GetSelectedIndex());
        EXPECT_EQ(s->GetList(), surface->GetFocus());
        s->Cancel();
    }
}

TEST_F(SelectorTest, FillsTheWindowWithTitleListAndOnlyACancelSoftKey)
{
    KxDialog_ItemSelector* s = Open(kGreek);
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(s->GetBuildError().empty()) << s->GetBuildError();
    EXPECT_EQ(640, s->GetWidth());
    EXPECT_EQ(920, s->GetHeight());
    EXPECT_STREQ("Select Item", s->FindText("titletext")->GetText());
    EXPECT_STREQ("Select Item", s->GetTitle());
    KxGadget_List* list = s->GetList();
    // At this height the list shows its rows in place. The list of DropListTest, 60 high, becomes
    // a drop-list instead, and a selector must not contain one of those.
    EXPECT_FALSE(list->IsDropList());
    EXPECT_EQ(775, list->GetHeight());
    EXPECT_EQ(s, sound.TopDialog());
    // One key takes the first slot; the second is present but has an empty label and code 0.
    EXPECT_EQ((SoftKeys{"Cancel", KX_KEY_SOFTKEY_CANCEL, "", 0}), sound.keys);
    s->Cancel();

    s = Open(kGreek, 0, nullptr, "Pick a letter");
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("Pick a letter", s->FindText("titletext")->GetText());
    EXPECT_STREQ("Pick a letter", s->GetTitle());
    s->Cancel();
}

TEST_F(SelectorTest, ColouredRowsShowTheirTextInTheirColourAndReportTheWholeText)
{
    KxDialog_ItemSelector* s = Open({";c=0xFF0000;Red", ";c=0xZZ;Broken", "Plain"});
    ASSERT_NE(nullptr, s);
    KxGadget_List* list = s->GetList();
    // The markup is cut from the shown text even when its number is unreadable, as in the second
    // row. A row without markup is shown as it is.
    EXPECT_STREQ("Red", list->GetDisplayText(0));
    EXPECT_STREQ("Broken", list->GetDisplayText(1));
    EXPECT_STREQ("Plain", list->GetDisplayText(2));
    list->SetSelectedIndex(2);  // the selection's highlight stays off the rows looked at

    const juce::Image image = Snapshot("item_selector_colours.png");
    const KxPoint at = list->GetAbsolutePosition();
    // Item positions are relative to the list, so the list's absolute position is added to find
    // them in the snapshot. The 20 taken off the width leaves out the list's right edge.
    auto row = [&](int i) {
        return Rect{at.x, at.y + list->GetItemTop(i), list->GetWidth() - 20, list->GetItemHeight(i)};
    };
    const juce::Colour red(0xffff0000);
    // The count of red pixels depends on how the letters are drawn, so a lower bound is asked for
    // here. The broken row is strict: not one pixel near red.
    EXPECT_GT(CountNear(image, row(0), red, 40), 20) << "\"Red\" in red";
    EXPECT_EQ(0, CountNear(image, row(1), red, 40)) << "a colour that does not parse is not used";
    EXPECT_GT(CountNear(image, row(1), juce::Colour(0xff000000), 60), 20) << "\"Broken\" in the default colour";

    // Chooses by index although row 2 is selected. The report carries the stored text with its
    // markup, so a receiver that wants the bare label has to strip it.
    s->ChooseIndex(0);
    EXPECT_EQ(1, log.last.calls);
    EXPECT_EQ(0, log.last.index);
    EXPECT_EQ(";c=0xFF0000;Red", log.last.text);
}

TEST_F(SelectorTest, ColourMarkupParsesOnlyWholeNumbers)
{
    struct Case
    {
        const char* text;
        bool parses;
        uint32_t colour;
    };
    // The markup may stand after other text and needs no closing ';'. Numbers are decimal unless
    // they start with 0x. The value must be digits to its end, so 12ab fails, and must fit 32
    // bits: 0x1FFFFFFFF needs 33 and 99999999999 is above 4294967295.
    const Case cases[] = {
        {";c=0xFF0000;Red", true, 0xFF0000},
        {";c=255;Blue", true, 255},
        {"x;c=0x00ff00", true, 0x00FF00},
        {";c=0xZZ;Bad", false, 0},
        {";c=;Empty", false, 0},
        {";c=0x;Bare", false, 0},
        {";c=0x1FFFFFFFF;Wide", false, 0},
        {";c=99999999999;Big", false, 0},
        {";c=12ab;Mixed", false, 0},
        {"Plain", false, 0},
    };
    for (const Case& c : cases)
    {
        // Starts from a value no row expects, so a parse that succeeds without writing the colour
        // is caught. After a failed parse the variable is not compared.
        uint32_t colour = 0xDEAD;
        EXPECT_EQ(c.parses, KxDialog_ItemSelector::ParseColour(c.text, &colour)) << c.text;
        if (c.parses) EXPECT_EQ(c.colour, colour) << c.text;
    }
}

TEST_F(SelectorTest, EndingsReportOnceAfterTheSelectorLeft)
{
    enum How
    {
        kEscape,
        kCancelButton,
        kCancelSoftKey,
        kReturnOnRow,
        kTapOnRow,
        kController,
    };
    struct Case
    {
        const char* name;
        How how;
        int32_t index;
        const char* text;
    };
    const Case cases[] = {
        {"Escape", kEscape, -1, ""},
        {"cancel button", kCancelButton, -1, ""},
        {"Cancel soft key", kCancelSoftKey, -1, ""},
        {"select key on Beta", kReturnOnRow, 1, "Beta"},
        {"tap on Gamma", kTapOnRow, 2, "Gamma"},
        {"controller chooses Gamma", kController, 2, "Gamma"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.last = Selection();
        // Opens on row 1, so the select key should report Beta, while the tap and the controller
        // aim at row 2 and must override the initial choice.
        KxDialog_ItemSelector* s = Open(kGreek, 1);
        ASSERT_NE(nullptr, s);
        switch (c.how)
        {
        case kEscape: Key(KX_KEY_ESCAPE); break;
        case kCancelButton: Click(s->FindGadget("cancelbutton")); break;
        case kCancelSoftKey:
            // The key goes to the top of the dialog stack by posting, so nothing happens until the
            // surface processes its events.
            KxDialogPostKey(sound.TopDialog(), KX_KEY_SOFTKEY_CANCEL);
            surface->ProcessEvents();
            break;
        case kReturnOnRow: Key(KX_KEY_SELECT); break;
        case kTapOnRow:
        {
            KxGadget_List* list = s->GetList();
            const KxPoint at = list->GetAbsolutePosition();
            // Aims at the middle of row 2's height, from the row's own top and height, so the tap
            // still hits if the font or the row height changes.
            ClickAt(at.x + 100, at.y + list->GetItemTop(2) + list->GetItemHeight(2) / 2);
            break;
        }
        case kController: static_cast<IPopupSelectorController*>(s)->StepInto(2, -1); break;
        }
        // Exactly one report per ending: choosing a row also closes the selector, and that closing
        // must not add a cancel. From here on s is dead and is not touched.
        EXPECT_EQ(1, log.last.calls);
        EXPECT_EQ(9, log.last.id);
        EXPECT_EQ(c.index, log.last.index);
        EXPECT_EQ(c.text, log.last.text);
        EXPECT_TRUE(log.last.selectorGone);
        EXPECT_EQ(nullptr, sound.TopDialog());
        EXPECT_EQ(SoftKeys(), sound.keys);
    }
}

TEST_F(SelectorTest, ControllerAnswers)
{
    KxDialog_ItemSelector* s = Open(kGreek, 1, nullptr, "Letters");
    ASSERT_NE(nullptr, s);
    IPopupSelectorController* c = s;
    EXPECT_EQ(3, c->GetCount());
    EXPECT_EQ(1, c->GetSelectedIndex());
    EXPECT_STREQ("Gamma", c->GetItemText(2));
    // Index 3 is one past the last row. The answer is null there, unlike the style below, which is
    // an empty string and accepts null for its output parameters.
    EXPECT_EQ(nullptr, c->GetItemText(3));
    EXPECT_STREQ("Letters", c->GetTitle());
    EXPECT_FALSE(c->HasItemStyle());
    EXPECT_STREQ("", c->GetItemStyle(0, nullptr, nullptr, nullptr, nullptr));
    c->Cancel();
    EXPECT_EQ(-1, log.last.index);
    EXPECT_EQ(1, log.last.calls);
}

TEST_F(SelectorTest, DownOnTheLastRowLeavesTheList)
{
    KxDialog_ItemSelector* s = Open(kGreek, 2);
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(s->GetList(), surface->GetFocus());
    // The selection already sits on the last row, so Down has no row left to go to and passes the
    // focus on. The selected row stays 2 and nothing is reported.
    Key(KX_KEY_DOWN);
    EXPECT_NE(s->GetList(), surface->GetFocus()) << "focus moved on";
    EXPECT_EQ(s->FindGadget("cancelbutton"), surface->GetFocus());
    EXPECT_EQ(2, s->GetSelectedIndex());
    EXPECT_EQ(0, log.last.calls);
    s->Cancel();
}

TEST_F(SelectorTest, AnEmptyListCanOnlyBeCancelled)
{
    KxDialog_ItemSelector* s = Open({});
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(s->FindGadget("cancelbutton"), surface->GetFocus());
    // Choosing without a row ends like a cancel, with index -1 and an empty text, so a receiver
    // needs no extra case for an empty list.
    s->Choose();  // nothing to choose: reported as a cancel
    EXPECT_EQ(-1, log.last.index);
    EXPECT_EQ("", log.last.text);
}

TEST_F(SelectorTest, SoftKeysFollowTheDialogStack)
{
    // An alert, a selector over it: the top one owns the keys; popping hands
    // them back; the last one gone clears them.
    ASSERT_NE(nullptr, KxDialog_Alert::ShowMessage(root, "Note", "Below."));
    KxWidget* alert = sound.TopDialog();
    EXPECT_EQ((SoftKeys{"OK", KX_KEY_SOFTKEY_OK, "Cancel", KX_KEY_SOFTKEY_CANCEL}), sound.keys);
    KxDialog_ItemSelector* s = Open(kGreek);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ((SoftKeys{"Cancel", KX_KEY_SOFTKEY_CANCEL, "", 0}), sound.keys);
    // Remembered while both dialogs are open. Closing the selector puts the alert's keys back
    // without clearing in between, so the number must still be the same afterwards; closing the
    // alert, the last dialog, adds exactly one.
    const int clears = sound.clears;
    KxDialogPostKey(sound.TopDialog(), KX_KEY_SOFTKEY_CANCEL);
    surface->ProcessEvents();
    EXPECT_EQ(-1, log.last.index);
    EXPECT_EQ(alert, sound.TopDialog());
    EXPECT_EQ(alert, sound.keyOwner);
    EXPECT_EQ((SoftKeys{"OK", KX_KEY_SOFTKEY_OK, "Cancel", KX_KEY_SOFTKEY_CANCEL}), sound.keys);
    EXPECT_EQ(clears, sound.clears);
    KxDialogPostKey(sound.TopDialog(), KX_KEY_SOFTKEY_OK);
    surface->ProcessEvents();
    EXPECT_EQ(nullptr, sound.TopDialog());
    EXPECT_EQ(clears + 1, sound.clears);
    EXPECT_EQ(SoftKeys(), sound.keys);
}

namespace
{
// A dialog with one short list, which therefore is a drop-list.
class DropListDialog : public KxDialog
{
public:
    explicit DropListDialog(KxHostSurface* s) : KxDialog(s) {}
    // Codes are kept in order of arrival, so tests can check that the move comes before the choice
    // and that a cancelled selector sends nothing.
    void OnListNotify(KxWidget*, uint64_t, int32_t code) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};
}  // namespace

class DropListTest : public StockDialogTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the dialog is created with the surface and opened on the root.
        StockDialogTest::SetUp();
        dialog = new DropListDialog(surface);
        dialog->Construct();
        dialog->SetDesignSize(640, 920);
        dialog->SetBounds(0, 0, 640, 920);
        KxDialog::OpenOn(dialog, root);
        KxGadgetParams_List p;
        p.mode = KxGadgetParams_List::kModeStandard;
        p.fontSize = 24;
        p.parent = dialog;
        p.x = 40;
        p.y = 100;
        p.width = 560;
        p.height = 60;
        list = KxGadget_List::Create(surface, &p);
        ASSERT_NE(nullptr, list);
        for (const char* t : {"Alpha", "Beta", "Gamma"}) list->AddItem(t, KxGadget_List::kAppend);
        // The tests below depend on this: a list that showed its rows in place would not open a
        // selector when clicked.
        ASSERT_TRUE(list->IsDropList());
    }

    DropListDialog* dialog = nullptr;
    KxGadget_List* list = nullptr;
};

TEST_F(DropListTest, TapOpensTheSelectorAndTheChoiceSelectsTheRow)
{
    Click(list);
    KxWidget* top = sound.TopDialog();
    ASSERT_NE(nullptr, top);
    // The name is checked before the cast, because static_cast does not verify the type and a
    // different dialog on top would be misread.
    ASSERT_STREQ("KxDialog_ItemSelector", top->GetName());
    KxDialog_ItemSelector* s = static_cast<KxDialog_ItemSelector*>(top);
    EXPECT_EQ(3, s->GetCount());
    EXPECT_EQ(0, s->GetSelectedIndex());
    EXPECT_EQ(640, s->GetWidth());
    Snapshot("drop_list_selector.png");

    KxGadget_List* rows = s->GetList();
    const KxPoint at = rows->GetAbsolutePosition();
    ClickAt(at.x + 100, at.y + rows->GetItemTop(2) + rows->GetItemHeight(2) / 2);
    EXPECT_FALSE(Alive(s));
    EXPECT_EQ(nullptr, sound.TopDialog());
    EXPECT_EQ(2, list->GetSelectedIndex());
    EXPECT_EQ((std::vector<int32_t>{KX_NOTIFY_LIST_MOVED, KX_NOTIFY_LIST_CHOSEN}), dialog->codes);

    // Escape in the selector leaves the row as it was and sends nothing.
    Click(list);
    ASSERT_NE(nullptr, sound.TopDialog());
    Key(KX_KEY_ESCAPE);
    EXPECT_EQ(2, list->GetSelectedIndex());
    // Still the two codes from the first choice, so the cancelled selector added none.
    EXPECT_EQ(2u, dialog->codes.size());
}

TEST_F(DropListTest, ADropListThatGoesFirstGetsNoChoice)
{
    // The selector opens on the list's dialog: closing that dialog takes the
    // selector along, unreported, and lets go of the list.
    Click(list);
    KxWidget* s = sound.TopDialog();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(dialog, s->GetRealParent());
    KxDialogPostKey(s, KX_KEY_SOFTKEY_CANCEL);  // queued, finds the selector gone
    // The selector is a child of this dialog and goes with it. Afterwards s is passed on as an
    // address to look up, not used as an object.
    dialog->Release();
    surface->ProcessEvents();
    EXPECT_FALSE(Alive(s));
    EXPECT_EQ(nullptr, sound.TopDialog());

    // The list alone leaves its dialog while the selector is open: the
    // choice then goes nowhere.
    dialog = new DropListDialog(surface);
    dialog->Construct();
    dialog->SetBounds(0, 0, 640, 920);
    KxDialog::OpenOn(dialog, root);
    KxGadgetParams_List p;
    p.mode = KxGadgetParams_List::kModeStandard;
    p.fontSize = 24;
    p.parent = dialog;
    p.x = 40;
    p.y = 100;
    p.width = 560;
    p.height = 60;
    list = KxGadget_List::Create(surface, &p);
    ASSERT_NE(nullptr, list);
    list->AddItem("Only", KxGadget_List::kAppend);
    Click(list);
    KxDialog_ItemSelector* selector = static_cast<KxDialog_ItemSelector*>(sound.TopDialog());
    ASSERT_NE(nullptr, selector);
    // The list is detached from its dialog before its release, so the dialog and the selector on
    // it stay open. The selector must have let go of the list by the time a row is chosen.
    dialog->RemoveChild(list);
    list->Release();
    selector->ChooseIndex(0);
    EXPECT_TRUE(dialog->codes.empty());
    EXPECT_EQ(nullptr, sound.TopDialog());

    // And the whole surface closes first.
    list = KxGadget_List::Create(surface, &p);
    // p still names the second dialog as the parent, and that dialog is still open, so the new
    // list lands on it.
    ASSERT_NE(nullptr, list);
    list->AddItem("Only", KxGadget_List::kAppend);
    Click(list);
    ASSERT_NE(nullptr, sound.TopDialog());
    // Destroys the host while a selector is open. The sound stub outlives it and must not be left
    // holding a dead dialog, and the pointers to dialog and list are not used again.
    component.reset();
    EXPECT_EQ(nullptr, sound.TopDialog());
}

}  // namespace kx_dialog_item_selector_test
