// The popup menu built from its authored layout: submenus and back, the
// modal flag, digit shortcuts, row callbacks and what is reported.
#include "toolkit/dialogs/KxDialog_PopupMenu.h"

#include "tests/toolkit/dialogs/PopupFileDialogTestSupport.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace kx_dialog_popup_menu_test
{

using namespace pop_test;

namespace
{
// The defaults 99 and -2 are values no test expects, so a report that never arrived can't pass for
// a dismissal, which arrives with code 0.
struct Report
{
    int calls = 0;
    int32_t code = 99, index = -2, value = 0, id = 0;
    std::string text;
};

class MenuLog : public IPopupMenu
{
public:
    void OnPopupMenuResult(int32_t code, int32_t index, int32_t value, const char* text, int32_t id) override
    {
        ++last.calls;
        last.code = code;
        last.index = index;
        last.value = value;
        // std::string can't be built from a null pointer, and the marker keeps a null text
        // distinct from an empty one.
        last.text = text ? text : "(null)";
        last.id = id;
    }
    // Each report overwrites the fields while calls keeps counting, so a test that opens several
    // menus assigns a fresh Report before each one.
    Report last;
};

// Menu 0: Alpha, Beta (opens menu 5), Hidden (flag 8), Gamma; menu 5: two rows.
const KxPopupMenuItem kItems[] = {
    {0, 1, "Alpha", 0, 0, nullptr},
    {0, -5, "Beta", 0, 0, nullptr},
    {0, 9, "Hidden", 0, KX_POPUP_ITEM_HIDDEN, nullptr},
    {0, 3, "Gamma", 0, 0, nullptr},
    {5, 51, "Five a", 0, 0, nullptr},
    {5, 52, "Five b", 0, KX_POPUP_ITEM_SELECT, nullptr},
    {-1, 0, nullptr, 0, 0, nullptr},
};

class PopupMenuTest : public PopFileDialogTest
{
protected:
    // The request takes the callback's value at this moment, so a test that wants one must set it
    // before calling Open. The id of 7 is simply non-zero: with 0 the receiver hears nothing.
    KxDialog_PopupMenu* Open(uint32_t flags, int32_t id = 7, const KxPopupMenuItem* items = kItems)
    {
        KxPopupMenuRequest r;
        r.flags = flags;
        r.items = items;
        r.requestId = id;
        r.receiver = &log;
        r.rowCallback = callback;
        r.context1 = this;
        return KxDialog_PopupMenu::Show(root, r);
    }
    // Reads the rows as the menu shows them, so positions here are row indices and not positions
    // in the item table. With Hidden left out, Gamma is table entry 3 but row 2.
    static std::vector<std::string> Rows(KxDialog_PopupMenu* m)
    {
        std::vector<std::string> rows;
        for (int32_t i = 0; i < m->GetCount(); ++i) rows.push_back(m->GetItemText(i));
        return rows;
    }

    MenuLog log;
    KxPopupMenuRowFn callback = nullptr;
};

// Turns the literals into std::string so that EXPECT_EQ compares contents and not pointers.
std::vector<std::string> Strings(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }
}  // namespace

TEST_F(PopupMenuTest, BuildsFromItsLayoutAndSetsTheSoftKeys)
{
    KxDialog_PopupMenu* m = Open(0);
    ASSERT_NE(nullptr, m) << "the authored layout builds";
    EXPECT_EQ("", m->GetBuildError());
    EXPECT_EQ(Strings({"Alpha", "Beta", "Gamma"}), Rows(m)) << "flag 8 hides an item";
    // The list inside the dialog holds the focus, not the dialog itself.
    EXPECT_EQ(m->GetList(), surface->GetFocus());
    EXPECT_EQ(m, sound.TopDialog());
    EXPECT_EQ("OK", sound.left);
    EXPECT_EQ("Cancel", sound.right);
    EXPECT_STREQ("Select Item", m->GetTitle());
}

TEST_F(PopupMenuTest, SubmenuThenBackThenClose)
{
    KxDialog_PopupMenu* m = Open(0);
    ASSERT_NE(nullptr, m);
    // Selecting a row doesn't choose it; the soft key below does. Beta's value of -5 is negative,
    // which makes it open menu 5 where a positive value would end the dialog.
    m->GetList()->SetSelectedIndex(1);
    Key(m, KX_KEY_SOFTKEY_OK);  // choose Beta (-5)
    EXPECT_FALSE(m->IsFinished());
    EXPECT_EQ(5, m->GetCurrentMenu());
    // Depth counts the menus to go back through: 0 in the starting menu, 1 here.
    EXPECT_EQ(1, m->GetDepth());
    EXPECT_EQ(Strings({"Five a", "Five b"}), Rows(m));
    EXPECT_EQ(1, m->GetSelectedIndex()) << "the flagged row";

    // Inside a submenu Escape goes back one level only. The parent's rows are filled in again, the
    // row that led into the submenu is reselected, and the receiver hears nothing.
    Key(m, KX_KEY_ESCAPE);
    EXPECT_FALSE(m->IsFinished());
    EXPECT_EQ(0, m->GetCurrentMenu());
    EXPECT_EQ(Strings({"Alpha", "Beta", "Gamma"}), Rows(m));
    EXPECT_EQ(1, m->GetSelectedIndex()) << "Beta selected again";
    EXPECT_EQ(0, log.last.calls);

    // At depth 0 the same key ends the dialog. Code 0 marks a dismissal, yet the report still
    // carries the row that was selected, here index 1 with its text.
    Key(m, KX_KEY_ESCAPE);
    EXPECT_TRUE(m->IsFinished());
    EXPECT_FALSE(m->IsVisible());
    EXPECT_EQ(nullptr, sound.TopDialog()) << "off the stack before the report";
    EXPECT_EQ(1, log.last.calls);
    EXPECT_EQ(0, log.last.code);
    EXPECT_EQ(1, log.last.index);
    EXPECT_EQ("Beta", log.last.text);
    EXPECT_EQ(7, log.last.id);
    // The release is deferred, which is why m could still be queried above. After Pump the pointer
    // may only be compared, not dereferenced.
    Pump();
    EXPECT_FALSE(surface->IsWidgetAlive(m)) << "released after the handler returned";
}

TEST_F(PopupMenuTest, ChoosingALeafReportsItsValue)
{
    KxDialog_PopupMenu* m = Open(0);
    ASSERT_NE(nullptr, m);
    // ChooseIndex counts rows of the menu now showing. Row 1 of menu 0 is Beta, which opens menu
    // 5; row 0 there is "Five a" with value 51. The reported index is likewise the one within the
    // submenu.
    m->ChooseIndex(1);  // into menu 5
    m->ChooseIndex(0);
    EXPECT_TRUE(m->IsFinished());
    EXPECT_EQ(1, log.last.code);
    EXPECT_EQ(0, log.last.index);
    EXPECT_EQ(51, log.last.value);
    EXPECT_EQ("Five a", log.last.text);
    // The outcome is also kept on the dialog, readable until the pending release runs.
    EXPECT_EQ(51, m->GetResult().resultValue);
}

TEST_F(PopupMenuTest, ModalAndNonModalClosing)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        int32_t key;      // 0: a tap outside the list instead
        bool closes;
    };
    // The modal flag blocks Escape, Left, the Cancel soft key and outside taps, while both star
    // codes still close the menu. The pairs of rows with and without the flag show that the flag
    // alone makes the difference.
    const Case cases[] = {
        {"Escape at the top", 0, KX_KEY_ESCAPE, true},
        {"modal: Escape at the top", KX_POPUP_MODAL, KX_KEY_ESCAPE, false},
        {"modal: Left at the top", KX_POPUP_MODAL, KX_KEY_LEFT, false},
        {"modal: Cancel soft key", KX_POPUP_MODAL, KX_KEY_SOFTKEY_CANCEL, false},
        {"tap outside", 0, 0, true},
        {"modal: tap outside", KX_POPUP_MODAL, 0, false},
        {"modal: '*' dismisses", KX_POPUP_MODAL, '*', true},
        {"modal: keypad star dismisses", KX_POPUP_MODAL, KX_KEY_STAR, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the previous case's report so that calls counts this case only.
        log.last = Report();
        KxDialog_PopupMenu* m = Open(c.flags);
        ASSERT_NE(nullptr, m);
        if (c.key)
            Key(m, c.key);
        else
        {
            KxMouseEvent press;
            press.x = 320;
            press.y = 900;  // below the list, inside the dialog
            m->OnMouseDown(&press);
        }
        EXPECT_EQ(c.closes, m->IsFinished());
        EXPECT_EQ(c.closes ? 1 : 0, log.last.calls);
        if (c.closes) EXPECT_EQ(0, log.last.code);
        // Ends a menu that withstood its key, so the next case doesn't open on top of it. This
        // comes after the checks because a cancellation could itself be reported.
        if (!c.closes) m->Cancel();
        Pump();
    }
}

TEST_F(PopupMenuTest, DigitShortcuts)
{
    // Digit n chooses row n - 1: '3' picks row 2 with value 30, and '1' picks row 0 with value 10.
    // A digit beyond the four rows leaves the menu open.
    const KxPopupMenuItem four[] = {
        {0, 10, "One", 0, 0, nullptr}, {0, 20, "Two", 0, 0, nullptr},   {0, 30, "Three", 0, 0, nullptr},
        {0, 40, "Four", 0, 0, nullptr}, {-1, 0, nullptr, 0, 0, nullptr},
    };
    struct Case
    {
        uint32_t flags;
        int32_t key;
        bool chooses;
        int32_t value;
    };
    const Case cases[] = {
        {KX_POPUP_DIGITS, '9', false, 0},
        {KX_POPUP_DIGITS, '0', false, 0},  // row 10 does not exist
        {KX_POPUP_DIGITS, '3', true, 30},
        {KX_POPUP_DIGITS, '1', true, 10},
        {0, '3', false, 0},  // without shortcuts
    };
    for (const Case& c : cases)
    {
        // The digit keys are passed as their character codes, so the cast gives a readable trace.
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + (c.flags ? " with digits" : " without"));
        log.last = Report();
        KxDialog_PopupMenu* m = Open(c.flags, 7, four);
        ASSERT_NE(nullptr, m);
        Key(m, c.key);
        EXPECT_EQ(c.chooses, m->IsFinished());
        if (c.chooses)
        {
            EXPECT_EQ(1, log.last.code);
            EXPECT_EQ(c.value, log.last.value);
        }
        else
            m->Cancel();
        Pump();
    }
}

namespace
{
// The callback is a plain function pointer and can't capture anything, so the test steers and
// observes it through these globals.
intptr_t g_answer = 0;
int g_calls = 0;
int32_t g_lastCode = 0;
// Static storage keeps the address valid after the callback has returned it.
const char kSupplied[] = "Supplied by the callback";

// Code 1 asks for a row's text, and every other code gets g_answer. The text can come back in two
// ways: as the returned address (value 100), or stored in the item with 0 returned (value 101).
// Returning 0 without storing anything supplies no text, so value 102 gets no row and 103 keeps
// its own "Plain".
intptr_t RowCallback(KxPopupMenuRowCall* call)
{
    ++g_calls;
    g_lastCode = call->code;
    if (call->code == 1)
    {
        // The answer is the text's address: all 64 bits must survive.
        if (call->item->value == 100) return reinterpret_cast<intptr_t>(kSupplied);
        if (call->item->value == 101) call->item->text2 = "Stored as second text";
        return 0;
    }
    return g_answer;
}
}  // namespace

TEST_F(PopupMenuTest, RowCallbacks)
{
    const KxPopupMenuItem items[] = {
        {0, 100, nullptr, 0, 0, nullptr},
        {0, 101, nullptr, 0, 0, nullptr},
        {0, 102, nullptr, 0, 0, nullptr},  // no text at all: skipped
        {0, 103, "Plain", 0, 0, nullptr},
        {-1, 0, nullptr, 0, 0, nullptr},
    };
    // Must precede Open, which copies it into the request.
    callback = &RowCallback;
    struct Case
    {
        const char* name;
        intptr_t answer;
        bool closes;
    };
    const Case cases[] = {
        {"answer 1 keeps it open, nothing reported", 1, false},
        {"answer 2 refreshes and stays", 2, false},
        {"any other answer goes on", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.last = Report();
        // Can be set before the menu opens, because the text queries made while filling the rows
        // use code 1 and never read it.
        g_answer = c.answer;
        KxDialog_PopupMenu* m = Open(0, 7, items);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(Strings({kSupplied, "Stored as second text", "Plain"}), Rows(m));
        // Row 2 is "Plain", table entry 3, because the item without text takes up no row.
        m->GetList()->SetSelectedIndex(2);
        g_calls = 0;
        Key(m, KX_KEY_SOFTKEY_OK);
        // The choice itself arrives as code 8. With answers 0 and 1 that is the last call; answer
        // 2 refills the rows, so text queries with code 1 follow it.
        EXPECT_EQ(c.answer == 2 ? 1 : 8, g_lastCode) << "chosen (not tapped), then the refresh asks for the text";
        EXPECT_EQ(c.closes, m->IsFinished());
        EXPECT_EQ(c.closes ? 1 : 0, log.last.calls);
        if (c.answer == 2) EXPECT_EQ(2, m->GetSelectedIndex()) << "the row stays selected after the refill";
        if (c.closes) EXPECT_EQ(103, log.last.value);
        if (!c.closes) m->Cancel();
        Pump();
    }
}

TEST_F(PopupMenuTest, RequestIdZeroReportsNothing)
{
    // The receiver is set as in the other tests; the id of 0 alone silences it. The choice is
    // still recorded on the dialog, with code 1 and the text "Alpha".
    KxDialog_PopupMenu* m = Open(0, 0);
    ASSERT_NE(nullptr, m);
    m->ChooseIndex(0);
    EXPECT_TRUE(m->IsFinished());
    EXPECT_EQ(0, log.last.calls);
    EXPECT_EQ("Alpha", m->GetResult().resultText);
    EXPECT_EQ(1, m->GetResultCode());
}

TEST_F(PopupMenuTest, LongRowTextsComeBackWholeAndStringRowsCarryNoValue)
{
    const std::vector<std::string> strings = {std::string(1000, 'x'), "Second;[skin]/generic/images/cb_checked.png"};
    KxPopupMenuRequest r;
    // Rows can come from plain strings in place of an item table. The part after the semicolon
    // names an image, and firstRow picks the row selected at the start.
    r.strings = &strings;
    r.firstRow = 1;
    r.requestId = 3;
    r.receiver = &log;
    KxDialog_PopupMenu* m = KxDialog_PopupMenu::Show(root, r);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(1, m->GetSelectedIndex());
    EXPECT_STREQ("Second", m->GetItemText(1)) << "the image path is not part of the label";
    m->ChooseIndex(0);
    EXPECT_EQ(1000u, log.last.text.size()) << "no 256-byte cut";
    EXPECT_EQ(0, log.last.value);
}

TEST_F(PopupMenuTest, NestingStopsAtItsBound)
{
    // Menu 7's only row leads back into menu 7, so nothing in the data ever ends the descent and
    // only the menu's own bound can.
    const KxPopupMenuItem loop[] = {{0, -7, "Into 7", 0, 0, nullptr}, {7, -7, "Deeper", 0, 0, nullptr},
                                    {-1, 0, nullptr, 0, 0, nullptr}};
    KxDialog_PopupMenu* m = Open(0, 7, loop);
    ASSERT_NE(nullptr, m);
    // The 20 choices beyond the bound have no effect: they neither deepen the nesting nor close
    // the dialog.
    for (int i = 0; i < kKxMaxPopupMenuDepth + 20; ++i) m->ChooseIndex(0);
    EXPECT_FALSE(m->IsFinished());
    EXPECT_EQ(kKxMaxPopupMenuDepth, m->GetDepth());
    // Each Left undoes one level, so exactly kKxMaxPopupMenuDepth presses lead back to the top.
    // One more press there closes this non-modal menu.
    for (int i = 0; i < kKxMaxPopupMenuDepth; ++i) Key(m, KX_KEY_LEFT);
    EXPECT_EQ(0, m->GetDepth());
    EXPECT_FALSE(m->IsFinished());
    Key(m, KX_KEY_LEFT);
    EXPECT_TRUE(m->IsFinished());
}

namespace
{
// Id 4 gives a different text from other ids, so the checks can tell which id was looked up for
// which item.
class FakeMixer : public IKxMixerServices
{
public:
    void PaintOverlay(KxGraphicsContext*) override {}
    const char* GetMessageText(int32_t id) override { return id == 4 ? "Mute" : "Solo"; }
};
}  // namespace

TEST_F(PopupMenuTest, CatalogueTextsFromTheMixer)
{
    KxPopupMenuItem items[] = {{0, 1, "keep", 0, 0, nullptr}, {0, 2, "old", 4, 0, nullptr},
                               {0, 3, nullptr, 5, 0, nullptr}, {-1, 0, nullptr, 0, 0, nullptr}};
    // The fourth field is the message id. Without registered services the call leaves the texts as
    // they are.
    KxPopupMenuApplyMessageTexts(fx.context.get(), items);
    EXPECT_STREQ("old", items[1].text) << "nothing without mixer services";
    FakeMixer mixer;
    KxNda* registered = KxRegisterMixerServices(fx.context.get(), &mixer);
    // Items[0] has message id 0 and keeps its own text. A non-zero id replaces the text whether it
    // was set ("old") or null.
    KxPopupMenuApplyMessageTexts(fx.context.get(), items);
    EXPECT_STREQ("keep", items[0].text);
    EXPECT_STREQ("Mute", items[1].text);
    EXPECT_STREQ("Solo", items[2].text);
    // The same function also accepts a linked chain. The nodes are declared back to front so that
    // the first can point to the second, and a null next ends the chain.
    KxPopupMenuNode second{nullptr, {0, 2, nullptr, 4, 0, nullptr}};
    KxPopupMenuNode first{&second, {0, 1, nullptr, 5, 0, nullptr}};
    second.next = nullptr;
    KxPopupMenuApplyMessageTexts(fx.context.get(), &first);
    EXPECT_STREQ("Solo", first.item.text);
    EXPECT_STREQ("Mute", second.item.text);
    // Released while the mixer, a local object, still exists.
    registered->Release();
}

}  // namespace kx_dialog_popup_menu_test
