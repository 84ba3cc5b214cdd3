/*
 * Exercises the list gadget by calling its methods and event handlers directly and reading back
 * rows, selection, scroll position and notifications. The fixture mounts two check images, then
 * builds a surface, a root widget and a 640 by 920 dialog that is the parent of the lists. Keys
 * that a list passes on and notifications without a callback of their own end up in that dialog,
 * which records them in order, so many tests clear the records just before the step they measure.
 * The dialog's height also matters, since a list under half of it turns into a one-row drop list
 * unless it is a file list. Popups are replaced by a recorder that keeps the result interface, so
 * a test can answer in place of the user.
 */
#include "toolkit/gadgets/display/KxGadget_List.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/gadgets/KxGadgetFactory.h"

namespace
{
// A dialog that keeps the keys passed to it and the list notifications.
class RecordingDialog : public KxDialog
{
public:
    explicit RecordingDialog(KxHostSurface* s) : KxDialog(s) {}
    // Returning true means a key that the list hands on still counts as handled, so the list's own
    // return value cannot show who used it. Tests look at keys for that.
    bool OnKey(KxKeyEvent* e) override
    {
        keys.push_back(e->code);
        return true;
    }
    // Each call adds one entry to both vectors, so equal indices belong to the same notification.
    // The order is kept because tests compare whole sequences, such as MOVED followed by CHOSEN.
    void OnListNotify(KxWidget*, uint64_t parameter, int32_t code) override
    {
        codes.push_back(code);
        parameters.push_back(parameter);
    }
    std::vector<int32_t> keys;
    std::vector<int32_t> codes;
    std::vector<uint64_t> parameters;
};

struct PopupCall
{
    int calls = 0;
    std::vector<std::string> rows;
    // Starts at -2 so that an unfilled record differs from -1, the index a list reports when
    // nothing is selected.
    int32_t selected = -2;
    IDialogItemSelector* result = nullptr;
    KxWidget* parent = nullptr;
};

// The context is the PopupCall that the test gave to SetPopupProvider. Nothing is opened: the
// arguments are stored, the rows as a copy, and true is returned. The saved result pointer lets
// the test deliver a choice later through OnItemSelected.
bool RecordPopup(void* context, KxGadget_List*, const std::vector<std::string>& rows, int32_t selected,
                 IDialogItemSelector* result, KxWidget* parent, bool)
{
    PopupCall* call = static_cast<PopupCall*>(context);
    ++call->calls;
    call->rows = rows;
    call->selected = selected;
    call->result = result;
    call->parent = parent;
    return true;
}

// Tests create lists through raw pointers and never delete them or the dialog; ending is left to
// the surface's TearDown. Several lists may therefore share the dialog within one test, and some
// loops hide a list before making the next.
class ListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fx.Mount({{"quenvar/brevlin/skins/generic/images/cb_checked.png", "16 16"},
                  {"quenvar/brevlin/skins/generic/images/cb_unchecked.png", "16 16"}});
        surface.Init(fx.adaptor);
        KxWidget* root = KxWidget::Create(&surface);
        surface.SetRoot(root, 640, 920);
        // The dialog has to exist and have its size before Make runs, because the lists take it as
        // parent and are compared with its height of 920.
        dialog = new RecordingDialog(&surface);
        dialog->Construct();
        root->AddChild(dialog, 0);
        dialog->SetDesignSize(640, 920);
        dialog->SetBounds(0, 0, 640, 920);
    }
    void TearDown() override { surface.TearDown(); }

    // The default height of 600 is more than half of 920, which gives an ordinary list. A height
    // below 460 gives a drop list unless fileList is true.
    KxGadget_List* Make(int32_t height = 600, bool fileList = false)
    {
        KxGadgetParams_List p;
        p.mode = KxGadgetParams_List::kModeStandard;
        p.fontSize = 12;
        p.parent = dialog;
        p.x = 20;
        p.y = 40;
        p.width = 300;
        p.height = height;
        p.fileList = fileList;
        KxGadget_List* list = KxGadget_List::Create(&surface, &p);
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a pointer.
        EXPECT_NE(nullptr, list);
        return list;
    }
    // Adding to an empty list selects its first row, so after Fill on a new list row 0 is already
    // selected and highlighted.
    static void Fill(KxGadget_List* list, int n)
    {
        for (int i = 0; i < n; ++i) list->AddItem(("row " + std::to_string(i)).c_str(), KxGadget_List::kAppend);
    }
    static std::vector<std::string> Texts(KxGadget_List* list)
    {
        std::vector<std::string> out;
        // A row without text returns null, which a std::string cannot be built from, so it is
        // written as "(null)". Comparisons with such rows use this word.
        for (int32_t i = 0; i < list->GetCount(); ++i)
            out.push_back(list->GetItemText(i) ? list->GetItemText(i) : "(null)");
        return out;
    }
    // Goes straight to the list's handler without regard to focus. The list decides whether to use
    // the key or pass it to the dialog.
    bool Key(KxGadget_List* list, int32_t code)
    {
        KxKeyEvent e;
        e.code = code;
        return list->OnKey(&e);
    }
    // Coordinates are relative to the list and no hit test comes first, so a drag can be given
    // points far outside it, such as y = -50000.
    void Mouse(KxGadget_List* list, int32_t kind, int32_t x, int32_t y)
    {
        KxMouseEvent e;
        e.kind = kind;
        e.localX = x;
        e.localY = y;
        if (kind == KxMouseEvent::kDown) list->OnMouseDown(&e);
        if (kind == KxMouseEvent::kMove) list->OnMouseMove(&e);
        if (kind == KxMouseEvent::kUp) list->OnMouseUp(&e);
    }
    // With no move in between, the press and the release fall on the same point, which the list
    // takes as a tap.
    void Tap(KxGadget_List* list, int32_t x, int32_t y)
    {
        Mouse(list, KxMouseEvent::kDown, x, y);
        Mouse(list, KxMouseEvent::kUp, x, y);
    }

    ToolkitFixture fx;
    RecordingSurface surface{640, 920};
    RecordingDialog* dialog = nullptr;
};
}  // namespace

TEST_F(ListTest, AddingInsertsAfterThePositionAndSelectsTheFirstRow)
{
    KxGadget_List* list = Make();
    EXPECT_EQ(-1, list->GetSelectedIndex());
    EXPECT_EQ(nullptr, list->GetSelectedText());
    EXPECT_EQ(0, list->AddItem("a", KxGadget_List::kAppend));
    EXPECT_EQ(1, list->AddItem("b", KxGadget_List::kAppend));
    EXPECT_EQ(2, list->AddItem("c", KxGadget_List::kAppend));
    EXPECT_EQ(0, list->GetSelectedIndex());
    EXPECT_EQ(0, list->GetHighlightedIndex());
    // The position names the row to insert after, so 0 puts "d" at index 1 and pushes "b" and "c"
    // down. The selection stays on "a".
    EXPECT_EQ(1, list->AddItem("d", 0)) << "after row 0";
    EXPECT_EQ(4, list->AddItem("e", -1)) << "-1 appends";
    // A position past the end appends, here at index 5, and a null text still makes a row.
    EXPECT_EQ(5, list->AddItem(nullptr, 99));
    EXPECT_EQ((std::vector<std::string>{"a", "d", "b", "c", "e", "(null)"}), Texts(list));
    EXPECT_STREQ("a", list->GetSelectedText());
    EXPECT_EQ(nullptr, list->GetItemText(6));
    EXPECT_EQ(nullptr, list->GetItemText(-1));
    EXPECT_EQ(list->GetRowHeight(), list->GetItemHeight(0));
    EXPECT_EQ(list->GetItemTop(0) + list->GetRowHeight(), list->GetItemTop(1)) << "rows follow each other";

    // The list keeps its own copy of every text.
    char text[] = "kept";
    list->AddItemNoCopy(text, KxGadget_List::kAppend);
    // Overwriting the caller's buffer shows whether the row still depends on it.
    std::strcpy(text, "gone");
    EXPECT_STREQ("kept", list->GetItemText(6));

    EXPECT_EQ(0, list->SetItemText(1, "D"));
    // There are seven rows at this point, so 6 is the last valid index and 7 is refused.
    EXPECT_EQ(KxGadget_List::kError, list->SetItemText(7, "x"));
    EXPECT_EQ(0, list->SetItemText(2, nullptr));
    EXPECT_EQ(nullptr, list->GetItemText(2));
    EXPECT_EQ(0, list->Clear());
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(-1, list->GetSelectedIndex());
    EXPECT_EQ(0, list->GetContentHeight());
    // Position 5 in an empty list appends at index 0, and the first row is selected again just as
    // in a new list.
    EXPECT_EQ(0, list->AddItem("again", 5));
    EXPECT_EQ(0, list->GetSelectedIndex());
}

TEST_F(ListTest, DeletingKeepsTheSelectionOnItsRow)
{
    // The first three numbers are the selection, the highlight and the row to erase; the last two
    // are the expected selection and highlight, with -1 for none. In the second case erasing row 0
    // turns selection 2 into 1, so it still names the same row.
    struct Case
    {
        int32_t select, highlight, erase;
        int32_t selected, highlighted;
    } cases[] = {
        {2, 2, 2, -1, -1},  // the selected row: no selection
        {2, 2, 0, 1, 2},    // a row above: the selection moves up, the highlight stays on its index
        {2, 2, 4, 2, 2},    // a row below: nothing moves
        {2, 3, 3, 2, -1},   // the highlighted row: no highlight
    };
    for (const Case& c : cases)
    {
        KxGadget_List* list = Make();
        Fill(list, 5);
        list->SetSelectedIndex(c.highlight);
        // The highlight is first placed while it still follows the selection, then released, so
        // that a key can move the selection without taking the highlight along.
        list->SetHighlightFollowsSelection(false);
        list->SetSelectedIndex(c.select);
        if (c.highlight != c.select)
        {
            // Move the selection away from the highlight by key.
            list->SetSelectedIndex(c.highlight);
            // For the last case the selection is put on 3 and Up takes it to 2, while the
            // highlight stays on 3.
            Key(list, KX_KEY_UP);
        }
        ASSERT_EQ(c.select, list->GetSelectedIndex());
        EXPECT_EQ(0, list->DeleteItem(c.erase));
        EXPECT_EQ(c.selected, list->GetSelectedIndex()) << "erase " << c.erase;
        EXPECT_EQ(c.highlighted, list->GetHighlightedIndex()) << "erase " << c.erase;
        // One of five rows is gone, so the valid indices are now 0 to 3 and 4 has become out of
        // range.
        EXPECT_EQ(KxGadget_List::kError, list->DeleteItem(4));
        EXPECT_EQ(KxGadget_List::kError, list->DeleteItem(-1));
        // The next pass puts a new list at the same place in the same dialog.
        list->Hide();
    }
}

TEST_F(ListTest, SortsNumericallyByTextAndWithACallerOrder)
{
    KxGadget_List* list = Make();
    for (const char* t : {"10 b", "9 a", "10 a"}) list->AddItem(t, KxGadget_List::kAppend);
    list->SetSelectedIndex(2);
    // By number 9 comes before 10, so "9 a" leads; by text "1" sorts before "9" and it goes last.
    // The selection is an index, so it must be moved along with its row.
    list->SortNumeric();
    EXPECT_EQ("9 a", Texts(list)[0]);
    EXPECT_STREQ("10 a", list->GetSelectedText()) << "the selected row stays selected";
    list->SortText();
    EXPECT_EQ((std::vector<std::string>{"10 a", "10 b", "9 a"}), Texts(list));
    EXPECT_STREQ("10 a", list->GetSelectedText());

    // Orders that are not strict weak orders never break the sort: every
    // row is still there once.
    list->Clear();
    // Every seventh row, counting from i = 0, has no text, which gives 43 such rows among the 300.
    // Position 0 inserts each new row after the first one, so the rows are not in the order of i.
    for (int i = 0; i < 300; ++i) list->AddItem(i % 7 ? std::to_string(i * 37 % 101).c_str() : nullptr, 0);
    std::vector<std::string> before = Texts(list);
    std::sort(before.begin(), before.end());
    // A fixed seed makes the random answers the same on each run, so a failure can be repeated.
    std::mt19937 random(7);
    int (*answers[])(void*, const char*, const char*) = {
        [](void*, const char*, const char*) { return -1; },
        [](void*, const char*, const char*) { return 1; },
        [](void* r, const char*, const char*) { return static_cast<int>((*static_cast<std::mt19937*>(r))() % 3) - 1; },
    };
    for (auto compare : answers)
    {
        list->SortWith(compare, &random);
        std::vector<std::string> after = Texts(list);
        // Sorting both copies removes the order from the comparison, which then fails if a row is
        // lost or doubled.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after);
    }
    // The lambda calls strcmp on both arguments, so it relies on never being given a null text.
    // The list places rows without text at the end itself.
    list->SortWith([](void*, const char* a, const char* b) { return std::strcmp(a, b); }, nullptr);
    EXPECT_EQ("(null)", Texts(list).back()) << "rows without text follow";
    list->SortNumeric();
    EXPECT_EQ(300, list->GetCount());
}

TEST_F(ListTest, FindsRowsByWholeTextOrPrefix)
{
    KxGadget_List* list = Make();
    for (const char* t : {"Alpha", "alphabet", "Beta", "bet"}) list->AddItem(t, KxGadget_List::kAppend);
    list->AddItem(nullptr, KxGadget_List::kAppend);
    // A length of -1 compares the whole text, and the first matching row wins. "bet" with length 3
    // finds row 3 when case counts, but row 2, "Beta", when it does not. Length 0 compares
    // nothing, so even "x" matches row 0.
    struct Case
    {
        const char* text;
        int32_t length;
        bool ignoreCase;
        int32_t index;
    } cases[] = {
        {"Alpha", -1, false, 0},  {"alpha", -1, false, -1}, {"alpha", -1, true, 0},   {"ALPHABET", -1, true, 1},
        {"Alp", 3, false, 0},     {"Alp", 10, false, 0},    {"alp", 3, false, 1},    {"bet", 3, false, 3},
        {"be", 2, true, 2},       {"bet", 4, true, 3},      {"bet", 3, true, 2},     {"", 0, false, 0},
        {"x", 0, false, 0},       {"gamma", -1, true, -1},  {"BETA", 2, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, list->FindItem(c.text, c.length, c.ignoreCase))
            << c.text << " " << c.length << " " << c.ignoreCase;
    EXPECT_EQ(-1, list->FindItem(nullptr, -1, false));
    EXPECT_EQ(2, list->FindAndSelect("Beta", true));
    EXPECT_EQ(2, list->GetSelectedIndex());
    // With false the index is returned but the selection stays on row 2.
    EXPECT_EQ(3, list->FindAndSelect("bet", false));
    EXPECT_EQ(2, list->GetSelectedIndex());
}

TEST_F(ListTest, KeysMoveTheSelectionAndPassTheEnds)
{
    // The field moved stands for the MOVED notification and not for a change of selection: Home
    // goes from row 9 to row 0 with moved false. With toDialog true the key must reach the dialog.
    struct Case
    {
        int32_t setting;
        int32_t start;
        int32_t key;
        bool toDialog;
        int32_t selected;
        bool moved;
    } cases[] = {
        {1025, 29, KX_KEY_DOWN, true, 29, false},
        {1024, 29, KX_KEY_DOWN, false, 0, true},
        {0, 29, KX_KEY_DOWN, false, 29, false},
        {1025, 0, KX_KEY_UP, true, 0, false},
        {1024, 0, KX_KEY_UP, false, 29, true},
        {0, 0, KX_KEY_UP, false, 0, false},
        {0, 5, KX_KEY_DOWN, false, 6, true},
        {0, 0, KX_KEY_PAGEDOWN, false, 12, true},
        {0, 12, KX_KEY_PAGEDOWN, false, 24, true},
        {0, 24, KX_KEY_PAGEDOWN, false, 29, true},   // stops at the last row
        {1025, 24, KX_KEY_PAGEDOWN, false, 29, true},  // the end settings are for single steps
        {1024, 3, KX_KEY_PAGEUP, false, 0, true},
        {0, 9, KX_KEY_HOME, false, 0, false},
        {0, 9, KX_KEY_END, false, 29, false},
        {0, 9, '#', false, 0, false},
        {1030, 9, '#', false, 9, false},
        {0, 9, KX_KEY_HASH, false, 0, false},
        {0, 9, 'a', true, 9, false},
        {0, 9, KX_KEY_LEFT, true, 9, false},
    };
    for (const Case& c : cases)
    {
        KxGadget_List* list = Make();
        Fill(list, 30);
        if (c.setting) list->SetOption(c.setting, 1);
        list->SetSelectedIndex(c.start);
        // Clearing after the set-up leaves just what the key itself causes.
        dialog->keys.clear();
        dialog->codes.clear();
        EXPECT_TRUE(Key(list, c.key));
        const std::string what = "setting " + std::to_string(c.setting) + " key " + std::to_string(c.key);
        EXPECT_EQ(c.toDialog ? 1u : 0u, dialog->keys.size()) << what;
        EXPECT_EQ(c.selected, list->GetSelectedIndex()) << what;
        EXPECT_EQ(c.moved ? std::vector<int32_t>{KX_NOTIFY_LIST_MOVED} : std::vector<int32_t>{}, dialog->codes) << what;
        EXPECT_EQ(c.selected, list->GetHighlightedIndex()) << what;
        list->Hide();
    }
}

TEST_F(ListTest, ChoosingByKeyAndTheEmptyList)
{
    KxGadget_List* list = Make();
    EXPECT_TRUE(Key(list, KX_KEY_DOWN));
    EXPECT_EQ(1u, dialog->keys.size()) << "an empty list uses no move";
    Fill(list, 3);
    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it.
    for (int32_t key : {static_cast<int32_t>(' '), static_cast<int32_t>('5'), static_cast<int32_t>(KX_KEY_SELECT)})
    {
        dialog->codes.clear();
        Key(list, key);
        // Row 0 is already selected, so there is no MOVED before CHOSEN. A choice by key also
        // leaves the tap side at 0, which tells it apart from a tap.
        EXPECT_EQ(std::vector<int32_t>{KX_NOTIFY_LIST_CHOSEN}, dialog->codes) << key;
        EXPECT_EQ(0, list->GetTapSide());
        EXPECT_FALSE(list->WasTapped());
    }
    list->SetOption(1026, 1);
    dialog->codes.clear();
    dialog->keys.clear();
    Key(list, '5');
    EXPECT_TRUE(dialog->codes.empty());
    EXPECT_EQ(std::vector<int32_t>{'5'}, dialog->keys) << "'5' goes on to the dialog";

    // With nothing selected, Down selects row 0.
    list->DeleteItem(0);
    ASSERT_EQ(-1, list->GetSelectedIndex());
    Key(list, KX_KEY_DOWN);
    EXPECT_EQ(0, list->GetSelectedIndex());
}

TEST_F(ListTest, KeysMoveTheHighlightOnlyWhileItFollows)
{
    KxGadget_List* list = Make();
    Fill(list, 5);
    list->SetHighlightFollowsSelection(false);
    Key(list, KX_KEY_DOWN);
    EXPECT_EQ(1, list->GetSelectedIndex());
    EXPECT_EQ(0, list->GetHighlightedIndex());
}

TEST_F(ListTest, AShortDragChoosesALongerOneScrolls)
{
    KxGadget_List* list = Make(300, true);  // a file list: short but never dropped
    Fill(list, 60);
    const int32_t rh = list->GetRowHeight();
    ASSERT_FALSE(list->IsDropList());

    // Pressed on row 3, moved less than a row height: row 3 is chosen.
    const int32_t y = list->GetItemTop(3) + 2;
    Mouse(list, KxMouseEvent::kDown, 250, y);
    Mouse(list, KxMouseEvent::kMove, 250, y - (rh - 1));  // scrolls a little, stays a tap
    Mouse(list, KxMouseEvent::kMove, 250, y);
    // Confirms that moving back also undid the small scroll, so that the release really falls on
    // row 3.
    const int32_t rowNow = list->GetItemTop(3) <= y && y < list->GetItemTop(4) ? 3 : -1;
    Mouse(list, KxMouseEvent::kUp, 250, y);
    ASSERT_EQ(3, rowNow);
    EXPECT_EQ(3, list->GetSelectedIndex());
    EXPECT_EQ((std::vector<int32_t>{KX_NOTIFY_LIST_MOVED, KX_NOTIFY_LIST_CHOSEN}), dialog->codes);
    EXPECT_EQ(1, list->GetTapSide()) << "right half";
    EXPECT_TRUE(list->WasTapped());
    // The fraction is the tap's x over the list's width of 300. Sides are 1 for the right half and
    // -1 for the left.
    EXPECT_NEAR(250.0 / 300.0, list->GetTapFraction(), 1e-6);
    EXPECT_EQ(surface.GetFocus(), list) << "a press takes the focus";

    // A drag longer than a row height scrolls and chooses nothing.
    dialog->codes.clear();
    Mouse(list, KxMouseEvent::kDown, 50, 200);
    Mouse(list, KxMouseEvent::kMove, 50, 200 - rh - 1);
    Mouse(list, KxMouseEvent::kMove, 50, 100);
    Mouse(list, KxMouseEvent::kUp, 50, 100);
    // The pointer went from 200 up to 100, and the content follows by the same 100 pixels from
    // offset 0.
    EXPECT_EQ(100, list->GetScrollOffset());
    EXPECT_TRUE(dialog->codes.empty());
    EXPECT_EQ(3, list->GetSelectedIndex());

    // Dragging is held inside [0, maximum].
    Mouse(list, KxMouseEvent::kDown, 50, 0);
    Mouse(list, KxMouseEvent::kMove, 50, 5000);
    EXPECT_EQ(0, list->GetScrollOffset());
    // Still the same drag: after being held at 0 it must be able to run to the other limit.
    Mouse(list, KxMouseEvent::kMove, 50, -50000);
    EXPECT_EQ(list->GetMaxScroll(), list->GetScrollOffset());
    Mouse(list, KxMouseEvent::kUp, 50, -50000);
    EXPECT_EQ(60 * rh - 300, list->GetMaxScroll()) << "the last row's bottom at the list's bottom";
    // A row's bottom pixel is its top plus the height less 1, so in a list 300 high the last one
    // is 299.
    EXPECT_EQ(list->GetItemTop(59) + rh - 1, 299);

    // A tap on the left half with settings 1029 only selects.
    dialog->codes.clear();
    Tap(list, 10, list->GetItemTop(50) + 1);
    EXPECT_EQ(-1, list->GetTapSide());
    list->SetOption(1029, 1);
    dialog->codes.clear();
    Tap(list, 10, list->GetItemTop(52) + 1);
    EXPECT_EQ(52, list->GetSelectedIndex());
    EXPECT_EQ(std::vector<int32_t>{KX_NOTIFY_LIST_MOVED}, dialog->codes);
}

TEST_F(ListTest, CheckImagesToggleWithoutChoosing)
{
    KxGadget_List* list = Make();
    Fill(list, 4);
    // Tapping swaps 1 and 2, while 3 and 4 keep their value. The second array is the expected
    // result for each row.
    const int32_t states[] = {2, 1, 4, 3};
    const int32_t after[] = {1, 2, 4, 3};
    for (int32_t i = 0; i < 4; ++i) list->SetCheckState(i, states[i]);
    for (int32_t i = 0; i < 4; ++i)
    {
        dialog->codes.clear();
        Tap(list, 3, list->GetItemTop(i) + 2);  // on the check image
        EXPECT_EQ(after[i], list->GetCheckState(i)) << i;
        EXPECT_TRUE(dialog->codes.empty()) << "not chosen";
        // The tap still moves the selection to this row, but without a MOVED notification.
        EXPECT_EQ(i, list->GetSelectedIndex());
    }
    // Right of the image it is an ordinary tap.
    Tap(list, 200, list->GetItemTop(0) + 2);
    EXPECT_EQ(1, list->GetCheckState(0));
    // The loop left row 3 selected, so this tap on row 0 both moves and chooses. An index without
    // a row has check state 0.
    EXPECT_EQ((std::vector<int32_t>{KX_NOTIFY_LIST_MOVED, KX_NOTIFY_LIST_CHOSEN}), dialog->codes);
    EXPECT_EQ(0, list->GetCheckState(9));

    // Painting: unchecked for 1 and 3, checked for 2 and 4, dimmed at 50/127.
    surface.Clear();
    KxGraphicsContext ctx(nullptr, &surface, 640, 920);
    list->Paint(&ctx);
    const std::vector<DrawCall> images = surface.Calls("image");
    // The rows now hold 1, 2, 4 and 3, so images[2] is the dimmed checked one and images[3] the
    // unchecked one.
    ASSERT_EQ(4u, images.size());
    EXPECT_FLOAT_EQ(1.0f, images[0].alpha);
    EXPECT_FLOAT_EQ(50.0f / 127.0f, images[2].alpha);
    EXPECT_EQ(images[0].image, images[3].image) << "1 and 3 share the unchecked image";
    EXPECT_NE(images[0].image, images[1].image);
    EXPECT_EQ(2, images[0].v[0]);
    EXPECT_EQ(list->GetRowHeight() - 4, images[0].v[3]);
}

TEST_F(ListTest, WheelScrollsByTheRowHeight)
{
    KxGadget_List* list = Make();
    Fill(list, 100);
    KxMouseEvent e;
    e.kind = KxMouseEvent::kWheel;
    // Negative steps scroll down, so -3 gives an offset of three row heights. The 100 steps back
    // would go below 0 and are stopped there.
    e.wheel = -3;
    list->OnMouseWheel(&e);
    EXPECT_EQ(3 * list->GetRowHeight(), list->GetScrollOffset());
    e.wheel = 100;
    list->OnMouseWheel(&e);
    EXPECT_EQ(0, list->GetScrollOffset());
}

TEST_F(ListTest, SelectingScrollsTheRowIntoView)
{
    KxGadget_List* list = Make(600);
    Fill(list, 100);
    const int32_t rh = list->GetRowHeight();
    EXPECT_EQ(0, list->SetSelectedIndex(80));
    // The list scrolls just far enough: row 80 ends on pixel 599, the last of 600.
    EXPECT_EQ(599, list->GetItemTop(80) + rh - 1) << "a row below ends at the list's bottom";
    EXPECT_EQ(0, list->SetSelectedIndex(10));
    EXPECT_EQ(0, list->GetItemTop(10)) << "a row above starts at the top";
    EXPECT_EQ(KxGadget_List::kError, list->SetSelectedIndex(100));
    EXPECT_EQ(0, list->ScrollTo(99));
    EXPECT_EQ(10, list->GetSelectedIndex()) << "scrolling does not select";
    EXPECT_GE(list->GetThumbLength(), 10);
    EXPECT_LE(list->GetThumbPosition() + list->GetThumbLength(), 600);
    EXPECT_EQ(1, list->Query(1));
    EXPECT_EQ(300, list->Query(1027));
    EXPECT_EQ(KX_KIND_LIST, list->GetKind());
    EXPECT_EQ(nullptr, list->GetText());
}

// A row added at the end is placed without a pass over the list (a folder of
// thousands of entries fills in one step per row): every row, the content
// height, the scroll range and the thumb are where a whole layout puts them.
TEST_F(ListTest, RowsAddedAtTheEndLieWhereAWholeLayoutPutsThem)
{
    // The cases vary what an append must not disturb: the scroll offset, a row of another height,
    // or an empty start. In the last one, 1000 wheel steps run into the limit, and the appended
    // rows must not pull the offset along to the new end.
    struct Case
    {
        const char* what;
        int before;      // rows before the appends
        int wheel;       // wheel steps down before the appends
        int tallRow;     // a row of twice the height, or -1
        bool emptyText;  // the appended rows without text
    };
    const Case cases[] = {{"into an empty list", 0, 0, -1, false},
                          {"after a short list", 3, 0, -1, false},
                          {"scrolled down", 60, 20, -1, false},
                          {"after a tall row", 40, 5, 7, true},
                          {"scrolled to the end", 60, 1000, 3, false}};
    for (const Case& c : cases)
    {
        KxGadget_List* list = Make(300);
        Fill(list, c.before);
        const int32_t rh = list->GetRowHeight();
        // The list hands this pointer back through GetItemStylePointer, so it is given an object
        // that outlives the loop pass.
        static const int marker = 0;
        KxListItemStyle tall;
        tall.pointer = &marker;
        tall.height = 2 * rh;
        if (c.tallRow >= 0) ASSERT_EQ(0, list->SetItemStyle(c.tallRow, &tall));
        KxMouseEvent wheel;
        wheel.kind = KxMouseEvent::kWheel;
        wheel.wheel = -c.wheel;
        list->OnMouseWheel(&wheel);
        for (int i = 0; i < 40; ++i) list->AddItem(c.emptyText ? nullptr : "added", KxGadget_List::kAppend);

        // Everything is read before SetSize, since the new layout would overwrite the values that
        // the appends produced.
        std::vector<int32_t> tops;
        for (int32_t i = 0; i < list->GetCount(); ++i) tops.push_back(list->GetItemTop(i));
        const int32_t offset = list->GetScrollOffset(), content = list->GetContentHeight(),
                      range = list->GetMaxScroll(), thumb = list->GetThumbPosition(), length = list->GetThumbLength();
        // The tall row counts twice: 40 rows before, 40 added and one extra height make 81 row
        // heights.
        EXPECT_EQ(rh * (c.before + 40 + (c.tallRow >= 0 ? 1 : 0)), content) << c.what;
        // The same size again lays the whole list out anew; the selection (row 0) is not scrolled to.
        list->ClearSelection();
        list->SetSize(list->GetWidth(), list->GetHeight());
        std::vector<int32_t> whole;
        for (int32_t i = 0; i < list->GetCount(); ++i) whole.push_back(list->GetItemTop(i));
        EXPECT_EQ(whole, tops) << c.what;
        EXPECT_EQ(list->GetScrollOffset(), offset) << c.what;
        EXPECT_EQ(list->GetContentHeight(), content) << c.what;
        EXPECT_EQ(list->GetMaxScroll(), range) << c.what;
        EXPECT_EQ(list->GetThumbPosition(), thumb) << c.what;
        EXPECT_EQ(list->GetThumbLength(), length) << c.what;
    }
}

TEST_F(ListTest, NotificationsGoToTheCallbackOrTheReceiver)
{
    struct Seen
    {
        std::vector<int32_t> codes;
        uint64_t user = 0;
    };
    // A lambda without captures is needed to convert to a plain function pointer, and it can still
    // reach a static. Being static, it is reset here so that a repeated run starts empty.
    static Seen seen;
    seen = Seen();
    KxGadgetParams_List p;
    p.mode = KxGadgetParams_List::kModeStandard;
    p.parent = dialog;
    p.width = 300;
    p.height = 600;
    p.notify = [](KxGadget_List*, uint64_t user, int32_t code) {
        seen.codes.push_back(code);
        seen.user = user;
    };
    p.notifyUser = 77;
    KxGadget_List* list = KxGadget_List::Create(&surface, &p);
    Fill(list, 3);
    Key(list, KX_KEY_DOWN);
    EXPECT_EQ(std::vector<int32_t>{KX_NOTIFY_LIST_MOVED}, seen.codes);
    EXPECT_EQ(77u, seen.user);
    // A list with its own callback does not also tell the dialog.
    EXPECT_TRUE(dialog->codes.empty());

    // A layout item's name-table callback learns the code from the list.
    static std::vector<int32_t> layoutCodes;
    layoutCodes.clear();
    KxGadgetsSetUp();
    KxLayoutItem item;
    item.kind = KX_KIND_LIST;
    item.name = "itemlist";
    item.c4 = 0;
    KxGadgetBuildItem build;
    build.surface = &surface;
    build.dialog = dialog;
    build.item = &item;
    build.w = 300;
    build.h = 600;
    build.fontSize = 12;
    build.callback = [](KxGadget* g, void* user) {
        EXPECT_EQ(reinterpret_cast<void*>(5), user);
        // This callback receives no code, so it has to ask the list while the call is running; a
        // later notification would replace the value.
        layoutCodes.push_back(static_cast<KxGadget_List*>(g)->GetLastNotification());
    };
    build.user = reinterpret_cast<void*>(5);
    std::string error;
    auto* fromLayout = static_cast<KxGadget_List*>(KxFindGadgetFactory(KX_KIND_LIST)(build, error));
    ASSERT_NE(nullptr, fromLayout) << error;
    Fill(fromLayout, 3);
    Key(fromLayout, ' ');
    Key(fromLayout, KX_KEY_DOWN);
    EXPECT_EQ((std::vector<int32_t>{KX_NOTIFY_LIST_CHOSEN, KX_NOTIFY_LIST_MOVED}), layoutCodes);

    // Without either, the receiver's OnListNotify.
    KxGadget_List* plain = Make();
    Fill(plain, 2);
    Key(plain, KX_KEY_DOWN);
    // The records were never cleared in this test, so a single entry also shows that neither of
    // the first two lists notified the dialog.
    EXPECT_EQ(std::vector<int32_t>{KX_NOTIFY_LIST_MOVED}, dialog->codes);
}

TEST_F(ListTest, AShortListInATallDialogDropsAndOpensTheSelector)
{
    KxGadget_List* list = Make(100);
    EXPECT_TRUE(list->IsDropList());
    EXPECT_EQ(list->GetRowHeight(), list->GetHeight()) << "one row high";
    list->AddItem("first", KxGadget_List::kAppend);
    // The display callback set below would show this row as "Second", which makes a raw handover
    // visible in the recorded rows.
    list->AddItem("second;c=0x0000FF;Second", KxGadget_List::kAppend);
    list->AddItem("third", KxGadget_List::kAppend);
    list->SetItemCallback(&KxGadget_List::MarkupDisplayText, nullptr);

    // Without a provider or a registered selector nothing opens.
    Tap(list, 10, 5);
    EXPECT_TRUE(dialog->codes.empty());

    PopupCall call;
    // The provider keeps the address of call, so it is taken off again further down, before the
    // list is used with the hook.
    list->SetPopupProvider(&RecordPopup, &call);
    Tap(list, 10, 5);
    ASSERT_EQ(1, call.calls);
    EXPECT_EQ((std::vector<std::string>{"first", "second;c=0x0000FF;Second", "third"}), call.rows)
        << "rows with colour markup are handed over raw";
    EXPECT_EQ(0, call.selected);
    EXPECT_EQ(dialog, call.parent);
    ASSERT_EQ(list, call.result);
    // Plays the part of the user picking row 2. The list itself is the result interface, and it
    // reports the choice just like a tap on another row.
    call.result->OnItemSelected(0, 2, "third");
    EXPECT_EQ(2, list->GetSelectedIndex());
    EXPECT_EQ((std::vector<int32_t>{KX_NOTIFY_LIST_MOVED, KX_NOTIFY_LIST_CHOSEN}), dialog->codes);
    dialog->codes.clear();
    // -1 and 9 are both outside the three rows, and the list treats them alike.
    call.result->OnItemSelected(0, -1, "");
    call.result->OnItemSelected(0, 9, "");
    EXPECT_EQ(2, list->GetSelectedIndex());
    EXPECT_TRUE(dialog->codes.empty()) << "a cancel changes nothing";

    // Keys: moves go to the dialog, Space opens.
    dialog->keys.clear();
    Key(list, KX_KEY_DOWN);
    EXPECT_EQ(std::vector<int32_t>{KX_KEY_DOWN}, dialog->keys);
    Key(list, ' ');
    EXPECT_EQ(2, call.calls);

    // The item selector's set-up registers itself for lists without a provider.
    list->SetPopupProvider(nullptr, nullptr);
    static int hookCalls = 0;
    KxGadget_List::SetItemSelectorHook([](void*, KxGadget_List*, const std::vector<std::string>&, int32_t,
                                          IDialogItemSelector*, KxWidget*, bool) {
        ++hookCalls;
        return true;
    });
    Key(list, KX_KEY_SELECT);
    EXPECT_EQ(1, hookCalls);
    // The hook is shared by the whole class and outlasts this list. Left in place it would open a
    // selector for lists in later tests that expect none.
    KxGadget_List::SetItemSelectorHook(nullptr);

    // Expanding leaves drop-list mode for good.
    list->ExpandDropList();
    EXPECT_FALSE(list->IsDropList());
    // The height of 100 asked for at creation comes back. After that even 90, well under half the
    // dialog, does not turn it into a drop list again.
    EXPECT_EQ(100, list->GetHeight());
    list->SetSize(300, 90);
    EXPECT_FALSE(list->IsDropList());
}

TEST_F(ListTest, FileListsAndTallListsNeverDrop)
{
    KxGadgetsSetUp();
    // Except for the name these layout items are alike, so the name alone decides: the first three
    // keep their height of 100, while "itemlist" shrinks to one row.
    for (const char* name : {"filelist", "folderlist", "newpaklist", "itemlist"})
    {
        KxLayoutItem item;
        item.kind = KX_KIND_LIST;
        item.name = name;
        item.c4 = 0;
        KxGadgetBuildItem build;
        build.surface = &surface;
        build.dialog = dialog;
        build.item = &item;
        build.w = 300;
        build.h = 100;
        std::string error;
        auto* list = static_cast<KxGadget_List*>(KxFindGadgetFactory(KX_KIND_LIST)(build, error));
        ASSERT_NE(nullptr, list);
        const bool file = std::strcmp(name, "itemlist") != 0;
        EXPECT_EQ(!file, list->IsDropList()) << name;
        EXPECT_EQ(file ? 100 : list->GetRowHeight(), list->GetHeight()) << name;
    }
    // Half of 920 is 460, and the list must be strictly lower than that to drop, so 459 is the
    // tallest drop list here.
    EXPECT_FALSE(Make(460)->IsDropList()) << "half the dialog is not short";
    EXPECT_TRUE(Make(459)->IsDropList());
}

TEST_F(ListTest, StylesGiveColoursAndHeights)
{
    KxGadget_List* list = Make();
    Fill(list, 4);
    const int32_t rh = list->GetRowHeight();
    static const int marker = 0;
    KxListItemStyle tall;
    tall.pointer = &marker;
    tall.height = 2 * rh;
    tall.hasBackgroundColour = true;
    tall.backgroundColour = 0x00FF00;
    EXPECT_EQ(0, list->SetItemStyle(1, &tall));
    EXPECT_EQ(KxGadget_List::kError, list->SetItemStyle(4, &tall));
    EXPECT_EQ(&marker, list->GetItemStylePointer(1));
    EXPECT_EQ(2 * rh, list->GetItemHeight(1));
    EXPECT_EQ(list->GetItemTop(1) + 2 * rh, list->GetItemTop(2));
    // Three ordinary rows and one of double height add up to five row heights.
    EXPECT_EQ(5 * rh, list->GetContentHeight());

    EXPECT_EQ(KxGadget_List::kError, list->StyleItems(
                                         [](void*, int32_t index, const char*, bool* error) -> const KxListItemStyle* {
                                             *error = index == 2;
                                             return nullptr;
                                         },
                                         nullptr));
}

TEST_F(ListTest, ColourMarkupCallbacks)
{
    // The shown text is what follows the last semicolon. A colour needs ";c=", so "a;b;c" has
    // none. The number may be hexadecimal with 0x or decimal, as in 12, and with no digits it is 0
    // but still counts as a colour.
    struct Case
    {
        const char* text;
        const char* shown;
        bool coloured;
        uint32_t colour;
    } cases[] = {
        {"plain", "plain", false, 0},
        {";c=0xFF0000;Red", "Red", true, 0xFF0000},
        {"path/a.x;c=0x000000ff;a", "a", true, 0xFF},
        {"a;b;c", "c", false, 0},
        {"x;c=12;y", "y", true, 12},
        {"x;c=", "c=", true, 0},
    };
    for (const Case& c : cases)
    {
        KxListPaintInfo info;
        info.text = c.text;
        EXPECT_STREQ(c.shown, KxGadget_List::MarkupDisplayText(&info, nullptr)) << c.text;
        // Starts at 0, which is also the value expected for rows without a colour.
        uint32_t colour = 0;
        EXPECT_EQ(c.coloured, KxGadget_List::MarkupColour(&info, nullptr, &colour)) << c.text;
        EXPECT_EQ(c.colour, colour) << c.text;
    }
}
