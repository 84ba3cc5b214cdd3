// The dialog's gadget table: focus movement, keys, finders, rescaling, close.
#include <gtest/gtest.h>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/dialogs/KxDialog.h"

namespace
{
// A gadget whose answer to attribute 1 decides whether it can take the focus, and which counts
// presses so that tests can see which button was triggered.
class TestGadget : public KxGadget
{
public:
    TestGadget(KxHostSurface* surface, const char* name, bool focusable = true) : KxGadget(surface), m_focusable(focusable)
    {
        SetName(name);
    }
    int32_t Query(int32_t attribute) override { return attribute == 1 && m_focusable ? 1 : 0; }
    void Press() override { ++presses; }
    int presses = 0;

private:
    bool m_focusable;
};

class KxDialogTest : public ::testing::Test
{
protected:
    KxDialogTest()
    {
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        root = KxWidget::Create(surface);
        surface->SetRoot(root, 640, 480);
        dialog = new KxDialog(surface);
        dialog->Construct();
        root->AddChild(dialog, 0);
        dialog->SetBounds(0, 0, 600, 400);
    }
    ~KxDialogTest() override
    {
        // The surface is torn down before the fixture drops its reference. Because fx is declared
        // ahead of surface and is destroyed only after this body, it is still there for both
        // calls.
        surface->TearDown();
        surface->Release();
    }
    // AddChild places the gadget in the widget tree, while AddGadget lists it in the dialog's
    // table, which the finders and focus movement work from. The order of the Add calls is
    // therefore the Tab order.
    TestGadget* Add(const char* name, int32_t x, int32_t y, int32_t kind = KX_KIND_BUTTON, bool focusable = true)
    {
        TestGadget* g = new TestGadget(surface, name, focusable);
        g->Construct();
        dialog->AddChild(g, 0);
        g->SetBounds(x, y, 100, 50);
        dialog->AddGadget(g, kind);
        return g;
    }
    // Returns whether the dialog used the key, not whether the focus moved.
    bool Key(int32_t code, bool shift = false)
    {
        KxKeyEvent e;
        e.code = code;
        e.shift = shift ? 1 : 0;
        return dialog->OnKey(&e);
    }

    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 480);
    KxWidget* root;
    KxDialog* dialog;
};
}  // namespace

TEST_F(KxDialogTest, OneGadgetKeepsTheFocus)
{
    TestGadget* a = Add("a", 10, 10);
    // Not focusable, so it is never a destination although it sits to the right of a.
    Add("b", 200, 10, KX_KIND_TEXT, false);
    ASSERT_EQ(a, dialog->FocusFirst());
    for (int32_t code : {KX_KEY_TAB, KX_KEY_LEFT, KX_KEY_RIGHT, KX_KEY_UP, KX_KEY_DOWN})
    {
        // The key counts as used even though the focus has nowhere else to go.
        EXPECT_TRUE(Key(code)) << code;
        EXPECT_EQ(a, surface->GetFocus()) << code;
    }
    EXPECT_TRUE(Key(KX_KEY_TAB, true));
    EXPECT_EQ(a, surface->GetFocus());
}

TEST_F(KxDialogTest, GadgetsFarApartStillCompareByDistance)
{
    // Layouts can put gadgets billions of pixels away: squared distances
    // exceed 64 bits.
    TestGadget* a = Add("a", -2000000000, 10);
    TestGadget* b = Add("b", 2000000000, 10);
    TestGadget* c = Add("c", 0, 2000000000);
    // From a to b is 4,000,000,000 pixels, already more than a 32-bit int holds. Its square,
    // 1.6e19, is above the signed 64-bit limit of about 9.2e18, so a wrapped value could make the
    // far gadget look near or lose it.
    ASSERT_EQ(0, dialog->FocusGadget(a));
    EXPECT_TRUE(Key(KX_KEY_RIGHT));
    EXPECT_EQ(b, surface->GetFocus());
    EXPECT_TRUE(Key(KX_KEY_DOWN));
    EXPECT_EQ(c, surface->GetFocus());
}

TEST_F(KxDialogTest, SpatialAndSequentialMovement)
{
    TestGadget* a = Add("a", 10, 10);
    TestGadget* b = Add("b", 200, 10);
    TestGadget* c = Add("c", 400, 10);
    TestGadget* d = Add("d", 10, 200);  // shares a's left edge
    struct Case
    {
        TestGadget* from;
        int32_t key;
        bool shift;
        TestGadget* to;
    };
    // Arrows go by position and Tab by table order. From d, Right finds nothing in its own row and
    // takes the nearest gadget further right: b is 190 across and 190 up, a squared distance of
    // 72,200, against 188,200 for c.
    const Case cases[] = {
        {a, KX_KEY_RIGHT, false, b},
        {c, KX_KEY_RIGHT, false, a},  // wraps to the row's leftmost
        {a, KX_KEY_LEFT, false, c},   // wraps to the row's rightmost; d (same left edge) never
        {d, KX_KEY_RIGHT, false, b},  // a shares d's left edge: skipped
        {a, KX_KEY_DOWN, false, d},
        {d, KX_KEY_UP, false, a},
        {a, KX_KEY_TAB, false, b},
        {d, KX_KEY_TAB, false, a},    // wraps last to first
        {a, KX_KEY_TAB, true, d},     // wraps first to last
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.from->GetName()) + " key " + std::to_string(k.key));
        // Every case sets its own starting point, so none depends on where the previous one ended.
        ASSERT_EQ(0, dialog->FocusGadget(k.from));
        EXPECT_TRUE(Key(k.key, k.shift));
        EXPECT_EQ(k.to, surface->GetFocus());
        EXPECT_EQ(k.to, dialog->GetRememberedFocus());
    }
    // Hidden and unlisted gadgets are refused; they are skipped by Tab.
    b->Hide();
    EXPECT_EQ(kKxDialogError, dialog->FocusGadget(b));
    ASSERT_EQ(0, dialog->FocusGadget(a));
    // With b hidden, one step forward from a lands on c. Starting from a widget that isn't in the
    // table, as root below, gives null.
    EXPECT_EQ(c, dialog->MoveFocus(a, 1));
    EXPECT_EQ(nullptr, dialog->MoveFocus(root, 1));
    EXPECT_EQ(kKxDialogError, dialog->FocusGadget(nullptr));
}

TEST_F(KxDialogTest, EscapeAndFinders)
{
    // Listed before the real button of the same name. The finders settle on the first gadget with
    // a matching name and only then check its kind, so this picture hides the button behind it.
    TestGadget* pic = Add("okbutton", 10, 10, KX_KIND_PICTURE, false);
    TestGadget* ok = Add("okbutton", 200, 10);
    TestGadget* cancel = Add("cancelbutton", 400, 10);
    Add("", 10, 200, KX_KIND_KNOB);
    EXPECT_EQ(nullptr, dialog->FindButton("okbutton")) << "the first gadget of that name is a picture";
    EXPECT_EQ(pic, dialog->FindGadget("okbutton"));
    EXPECT_EQ(cancel, dialog->FindButton("cancelbutton"));
    EXPECT_EQ(nullptr, dialog->FindButton("CancelButton")) << "names compare case-sensitively";
    EXPECT_NE(nullptr, dialog->FindSlider("KxGadget")) << "a nameless gadget answers KxGadget; knobs are sliders";
    EXPECT_EQ(nullptr, dialog->FindText("cancelbutton"));

    // Escape presses the first of the two buttons and turns to the second only when the first is
    // null. That is why ok stays at 0 presses here and gets its press after the next call.
    dialog->SetEscapeButtons(cancel, ok);
    EXPECT_FALSE(Key(KX_KEY_ESCAPE)) << "no listener: the key is not used";
    EXPECT_EQ(1, cancel->presses);
    EXPECT_EQ(0, ok->presses);
    dialog->SetEscapeButtons(nullptr, ok);
    Key(KX_KEY_ESCAPE);
    EXPECT_EQ(1, ok->presses);

    dialog->HideGadget("cancelbutton");
    EXPECT_FALSE(cancel->IsVisible());
    // An unknown name is ignored.
    dialog->DisableGadget("nothing");
    int count = 0;
    // The lambda captures nothing, so it converts to a function pointer, and the counter travels
    // through the void pointer. All 4 gadgets are visited, including the button hidden above and
    // the picture that can't take focus.
    EXPECT_EQ(0, dialog->ForEachGadget([](KxGadget*, void* n) { ++*static_cast<int*>(n); }, &count));
    EXPECT_EQ(4, count);
}

TEST_F(KxDialogTest, DoublingTheWidthDoublesOnlyXAndW)
{
    TestGadget* a = Add("a", 10, 20);
    TestGadget* b = Add("b", 300, 200);
    // Takes the present layout as the reference, so it has to come after the gadgets are placed
    // and before the size changes. The width then grows by 1200 / 600 = 2 and the height by 400 /
    // 400 = 1, which moves b from x 300 to 600 and leaves its y at 200.
    dialog->RecordRescaleBounds();
    dialog->SetSize(1200, 400);
    dialog->OnWindowResized();
    EXPECT_EQ(20, a->GetPosition().x);
    EXPECT_EQ(20, a->GetPosition().y);
    EXPECT_EQ(200, a->GetWidth());
    EXPECT_EQ(50, a->GetHeight());
    EXPECT_EQ(600, b->GetPosition().x);
    EXPECT_EQ(200, b->GetPosition().y);
}

TEST_F(KxDialogTest, ClosingRestoresTheEarlierFocus)
{
    KxWidget* before = KxWidget::Create(surface);
    // A child of root and not of the dialog, so it survives the dialog's release and can take the
    // focus back.
    root->AddChild(before, 0);
    surface->SetFocus(before);
    // Has to run while the earlier widget still holds the focus. After FocusFirst it would
    // remember one of the dialog's own gadgets.
    dialog->RememberFocusBeforeBuild();
    TestGadget* a = Add("a", 10, 10);
    ASSERT_EQ(a, dialog->FocusFirst());
    ASSERT_EQ(a, surface->GetFocus());
    dialog->Release();
    EXPECT_EQ(before, surface->GetFocus());
}

TEST_F(KxDialogTest, AReleasedFocusedGadgetLeavesTheTableAndTheDialogFocusesAnother)
{
    TestGadget* a = Add("a", 10, 10);
    TestGadget* b = Add("b", 200, 10);
    // Makes a the escape button as well, so its release has to clear that reference along with the
    // table entry.
    dialog->SetEscapeButtons(a, nullptr);
    ASSERT_EQ(a, dialog->FocusFirst());
    a->Release();
    EXPECT_EQ(std::vector<KxGadget*>{b}, dialog->GetGadgets());
    EXPECT_EQ(b, surface->GetFocus()) << "the dialog took the focus back and gave it to its next gadget";
    EXPECT_EQ(nullptr, dialog->FindGadget("a"));
    // Focus movement and escape run over the table without the gone gadget.
    EXPECT_TRUE(Key(KX_KEY_TAB));
    EXPECT_EQ(b, surface->GetFocus());
    // With its button gone, Escape presses nothing; it doesn't fall back to the remaining gadget
    // b.
    dialog->PressEscapeButton();
    EXPECT_EQ(0, b->presses);
    EXPECT_EQ(b, dialog->MoveFocusBy(b, 1)) << "the alias of MoveFocus";
}

TEST_F(KxDialogTest, APlainGadgetHasNoTextSoFindingByTextSkipsIt)
{
    TestGadget* a = Add("a", 10, 10);
    EXPECT_EQ(nullptr, a->GetText());
    EXPECT_EQ(nullptr, dialog->GetText()) << "a dialog is a gadget too";
    EXPECT_STREQ("<notext>", root->GetText()) << "a plain widget keeps its placeholder";
    // The second argument searches by text instead of by name. Gadgets whose text is null are
    // passed over, so even the placeholder string finds none.
    EXPECT_EQ(nullptr, dialog->FindGadget("<notext>", true));
    EXPECT_EQ(a, dialog->FindGadget("a"));
}
