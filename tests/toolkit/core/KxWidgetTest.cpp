/*
 * Builds KxWidget trees on a RecordingSurface and checks layering, repaints, scaling, focus,
 * release, painting and event queues. The LogWidget overrides write their callbacks into the
 * fixture's journal, and a test compares that journal, or what the surface recorded, with what it
 * expects. A widget leaves Make with one reference, which AddChild or SetRoot hands to the tree.
 * After RemoveChild the test holds that reference again and has to release it.
 */
#include "toolkit/core/KxWidget.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"

namespace
{
// A widget that logs its paints and focus changes into a shared journal.
class LogWidget : public KxWidget
{
public:
    LogWidget(KxHostSurface* s, std::string tag, std::vector<std::string>* log, bool dialog = false)
        : KxWidget(s), m_tag(std::move(tag)), m_log(log), m_dialog(dialog)
    {
    }
    // This body runs before the KxWidget destructor, so in a dying tree a parent can report itself
    // before its children do.
    ~LogWidget() override { m_log->push_back("gone " + m_tag); }
    bool IsDialog() const override { return m_dialog; }
    void Paint(KxGraphicsContext* ctx) override
    {
        m_log->push_back("paint " + m_tag);
        // The fill starts at 0, 0 in the widget's own coordinates, and the context shifts it to
        // the widget's place.
        ctx->FillRect(0, 0, 0, GetWidth(), GetHeight());
    }
    void OnFocusGained() override { m_log->push_back("gained " + m_tag); }
    void OnFocusLost() override { m_log->push_back("lost " + m_tag); }
    // MakeRoot leaves no such line, as the exact journals of the paint and focus tests show;
    // KxWidget_AppAdaptor::Attach brings it.
    void OnAttached() override { m_log->push_back("attached " + m_tag); }

private:
    std::string m_tag;
    std::vector<std::string>* m_log;
    bool m_dialog;
};

class WidgetTest : public ::testing::Test
{
protected:
    WidgetTest()
    {
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
    }
    ~WidgetTest() override
    {
        // Has to run in the destructor body, because dying widgets still push into log, which is
        // destroyed right after it. A test may have called TearDown already, so a second call must
        // do no harm.
        surface->TearDown();
        surface->Release();
    }
    LogWidget* Make(const std::string& tag, bool dialog = false)
    {
        LogWidget* w = new LogWidget(surface, tag, &log, dialog);
        // A separate step after new: by now the object has its full LogWidget type, so virtual
        // calls reach the overrides.
        w->Construct();
        return w;
    }
    // A root of the surface's size, attached to the surface.
    LogWidget* MakeRoot()
    {
        LogWidget* root = Make("root");
        surface->SetRoot(root, 640, 480);
        return root;
    }

    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 480);
    std::vector<std::string> log;
};

// Lower layers come first and equal layers keep the order of adding, so a, b, c on 5, 0, 5 come
// out as b, a, c. The dialog asks for 0 but is put on 99, which is still below top on 200.
TEST_F(WidgetTest, ChildrenAreOrderedByLayerAndDialogsGoToLayer99)
{
    LogWidget* root = MakeRoot();
    LogWidget* a = Make("a");
    LogWidget* b = Make("b");
    LogWidget* c = Make("c");
    LogWidget* dialog = Make("dialog", true);
    LogWidget* top = Make("top");
    root->AddChild(a, 5);
    root->AddChild(b, 0);
    root->AddChild(c, 5);
    root->AddChild(dialog, 0);
    root->AddChild(top, 200);
    const std::vector<KxWidget*> expected = {b, a, c, dialog, top};
    EXPECT_EQ(expected, root->GetChildren());
    root->AddChild(a, 5);  // again: moved behind its equals, never listed twice
    EXPECT_EQ((std::vector<KxWidget*>{b, c, a, dialog, top}), root->GetChildren());
    std::vector<int32_t> layers;
    for (KxWidget* w : root->GetChildren()) layers.push_back(w->GetLayer());
    EXPECT_EQ((std::vector<int32_t>{0, 5, 5, 99, 200}), layers);
}

TEST_F(WidgetTest, SameSizeDoesNotRepaint)
{
    LogWidget* root = MakeRoot();
    // Reading the request also clears it, so whatever the setup asked for is gone and the next
    // check sees SetSize alone.
    surface->TakeRepaintRequest();
    root->SetSize(640, 480);
    EXPECT_FALSE(surface->TakeRepaintRequest());
    root->SetSize(641, 480);
    EXPECT_TRUE(surface->TakeRepaintRequest());
}

TEST_F(WidgetTest, RemovingAShownChildRepaintsWhatItCovered)
{
    LogWidget* root = MakeRoot();
    LogWidget* dialog = Make("dialog", true);
    LogWidget* hidden = Make("hidden");
    root->AddChild(dialog, 0);
    root->AddChild(hidden, 0);
    hidden->Hide();
    surface->TakeRepaintRequest();
    // A dialog closed at once leaves the tree without being hidden first.
    root->RemoveChild(dialog);
    EXPECT_TRUE(surface->TakeRepaintRequest());
    root->RemoveChild(hidden);
    EXPECT_FALSE(surface->TakeRepaintRequest());
    root->RemoveChild(dialog);  // no longer its child
    EXPECT_FALSE(surface->TakeRepaintRequest());
    // RemoveChild gave both references back to the test. The second RemoveChild of the dialog must
    // not drop one, or this call would touch a dead object.
    dialog->Release();
    hidden->Release();
}

TEST_F(WidgetTest, NamesAndTextOfAPlainWidget)
{
    LogWidget* root = MakeRoot();
    EXPECT_STREQ("KxWidget", root->GetName());
    EXPECT_STREQ("<notext>", root->GetText());
    root->SetName("panel");
    EXPECT_STREQ("panel", root->GetName());
    EXPECT_EQ(KX_KIND_WIDGET, root->GetKind());
}

TEST_F(WidgetTest, FontsScaleWithTheDesignHeight)
{
    LogWidget* root = MakeRoot();
    // The factor is the widget's height over its design height: 32 * 240 / 480 gives 16. A fixed
    // font size or a design height of 0 turns scaling off, and 20 * 480 / 480 gives the 20 that
    // the font already has, so these three rows get their own font back.
    const struct
    {
        const char* name;
        int32_t height, designHeight, designSize;
        bool fixed;
        int32_t expected;  // 0: the given font comes back unchanged
    } cases[] = {
        {"240 of 480 at 32", 240, 480, 32, false, 16},
        {"fixed font size", 240, 480, 32, true, 0},
        {"design height 0", 240, 0, 32, false, 0},
        {"already that size", 480, 480, 20, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        root->SetSize(100, c.height);
        root->SetDesignSize(100, c.designHeight);
        root->SetFixedFontSize(c.fixed);
        KxFont* given = fx.adaptor->GetFont(20, true);
        KxFont* scaled = root->ScaleFont(given, c.designSize);
        ASSERT_NE(nullptr, scaled);
        if (c.expected == 0)
        {
            EXPECT_EQ(given, scaled);
        }
        else
        {
            EXPECT_EQ(c.expected, scaled->GetSize());
            EXPECT_TRUE(scaled->IsCached());
        }
        // One release is enough in both branches, because ScaleFont takes over the reference to
        // the given font and returns that font or another in its place. A reference left behind
        // would keep the cache count above 0.
        scaled->Release();
        EXPECT_EQ(0, fx.adaptor->GetCachedFontCount());
    }
}

TEST_F(WidgetTest, SkinScalingUsesTheScreenHeight)
{
    LogWidget* root = MakeRoot();
    EXPECT_EQ(20, root->ScaleForSkin(20)) << "no skin: unscaled";
    // With 480 as the screen height, 20 in a skin 960 high becomes 20 * 480 / 960 = 10. The value
    // 4 would become 2, but 3 is expected, so a small result is raised. A skin height of 0 or less
    // leaves the value alone. In the last row 480000000000 does not fit in int32_t, and the result
    // stops at 2147483520, the largest float below 2^31.
    const struct { int32_t skinHeight, value, expected; } cases[] = {
        {960, 20, 10}, {960, 4, 3}, {480, 20, 20}, {0, 20, 20}, {-5, 20, 20}, {1, 1000000000, 2147483520},
    };
    for (const auto& c : cases)
    {
        FakeSkin skin(fx.adaptor, "quenvar/brevlin/skins/x", 320, c.skinHeight);
        ASSERT_TRUE(skin.Register());
        EXPECT_EQ(c.expected, root->ScaleForSkin(c.value)) << c.skinHeight << " " << c.value;
    }
}

TEST_F(WidgetTest, DestroyingAParentLeavesNoFocusOrTableEntryOnAChild)
{
    LogWidget* root = MakeRoot();
    LogWidget* parent = Make("parent");
    LogWidget* child = Make("child");
    LogWidget* grandchild = Make("grandchild");
    root->AddChild(parent, 0);
    parent->AddChild(child, 0);
    child->AddChild(grandchild, 0);
    surface->RebuildTable();
    ASSERT_EQ(4u, surface->GetTable().size());
    grandchild->GrabFocus();
    ASSERT_EQ(grandchild, surface->GetFocus());

    parent->Release();  // the tree's reference: the whole subtree goes

    EXPECT_EQ(std::vector<KxWidget*>{}, root->GetChildren());
    const KxWidget* focus = surface->GetFocus();
    EXPECT_TRUE(focus == nullptr || focus == root);
    // Until the next rebuild a slot may be null, but it must not keep the address of a destroyed
    // widget.
    for (KxWidget* w : surface->GetTable()) EXPECT_TRUE(w == nullptr || w == root);
    surface->RebuildTable();
    EXPECT_EQ(std::vector<KxWidget*>{root}, surface->GetTable());
}

TEST_F(WidgetTest, TearDownReleasesTheWholeTree)
{
    LogWidget* root = MakeRoot();
    LogWidget* a = Make("a");
    LogWidget* b = Make("b");
    LogWidget* c = Make("c");
    root->AddChild(a, 0);
    a->AddChild(b, 0);
    b->AddChild(c, 0);
    c->GrabFocus();
    // Drops the line from c gaining the focus, so the list below is the teardown alone: parents
    // before children, and no "lost c" although c had the focus.
    log.clear();
    surface->TearDown();
    EXPECT_EQ((std::vector<std::string>{"gone root", "gone a", "gone b", "gone c"}), log);
    EXPECT_EQ(nullptr, surface->GetRoot());
    EXPECT_EQ(nullptr, surface->GetFocus());
    EXPECT_TRUE(surface->GetTable().empty());
}

TEST_F(WidgetTest, RemovingTheFocusedWidgetFocusesItsParentWithoutFocusLost)
{
    LogWidget* root = MakeRoot();
    LogWidget* panel = Make("panel");
    LogWidget* field = Make("field");
    root->AddChild(panel, 0);
    panel->AddChild(field, 0);
    field->GrabFocus();
    log.clear();
    panel->RemoveChild(field);
    EXPECT_EQ(panel, surface->GetFocus());
    EXPECT_EQ((std::vector<std::string>{"gained panel"}), log);
    field->Release();

    // A detached subtree holding the focus hands it to the root.
    LogWidget* inner = Make("inner");
    panel->AddChild(inner, 0);
    inner->GrabFocus();
    // The panel is inner's parent but leaves the tree with it, so it cannot inherit the focus
    // here.
    root->RemoveChild(panel);
    EXPECT_EQ(root, surface->GetFocus());
    panel->Release();
}

TEST_F(WidgetTest, ReleasingTheFocusHandsItToTheNearestAncestorThatTakesItAndTellsIt)
{
    struct Case
    {
        const char* name;
        bool later;           // ReleaseLater instead of Release
        bool boxRefuses;      // the field's parent does not accept the focus
        bool releaseTheBox;   // release the box holding the focused field
        // Tag of the first ancestor of the released widget that accepts the focus. In the third
        // row box refuses, and in the fourth box is itself released, so both end at panel.
        const char* heir;
    } cases[] = {
        {"release", false, false, false, "box"},
        {"release later", true, false, false, "box"},
        {"a parent that refuses passes it up", false, true, false, "panel"},
        {"the focus below a released widget", false, false, true, "panel"},
    };
    LogWidget* root = MakeRoot();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogWidget* panel = Make("panel");
        LogWidget* box = Make("box");
        LogWidget* field = Make("field");
        root->AddChild(panel, 0);
        panel->AddChild(box, 0);
        box->AddChild(field, 0);
        box->SetAcceptsFocus(!c.boxRefuses);
        field->GrabFocus();
        ASSERT_EQ(field, surface->GetFocus());
        log.clear();
        KxWidget* gone = c.releaseTheBox ? static_cast<KxWidget*>(box) : field;
        if (c.later)
        {
            gone->ReleaseLater();
            // ReleaseLater posts a timed event, so the clock has to pass its due time before
            // ProcessEvents can deliver it.
            surface->AdvanceTick(KxWidget::kReleaseDelayMs + 1);
            surface->ProcessEvents();
        }
        else
            gone->Release();
        KxWidget* heir = std::string(c.heir) == "box" ? static_cast<KxWidget*>(box) : panel;
        EXPECT_EQ(heir, surface->GetFocus()) << "keys must keep reaching somebody";
        const std::vector<std::string> told(log.begin(), log.end());
        EXPECT_NE(told.end(), std::find(told.begin(), told.end(), std::string("gained ") + c.heir));
        EXPECT_EQ(told.end(), std::find(told.begin(), told.end(), "lost field")) << "the released widget hears nothing";
        panel->Release();
    }
}

TEST_F(WidgetTest, TreePaintBalancesClipsAndPaintsChildrenOnTop)
{
    LogWidget* root = MakeRoot();
    LogWidget* back = Make("back");
    LogWidget* front = Make("front");
    LogWidget* hidden = Make("hidden");
    // Front is added before back but sits on layer 1, so painting it last shows that the layer
    // decides and not the order of adding.
    root->AddChild(front, 1);
    root->AddChild(back, 0);
    root->AddChild(hidden, 0);
    back->SetBounds(10, 20, 30, 40);
    front->SetBounds(5, 5, 10, 10);
    hidden->Hide();
    surface->SetShowBoundaries(true);
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    root->PaintTree(&ctx);
    EXPECT_EQ(0, ctx.GetClipDepth());
    EXPECT_EQ((std::vector<std::string>{"paint root", "paint back", "paint front"}), log);
    // back's own fill lands at its absolute position, clipped to its rectangle.
    const auto fills = surface->Calls("fillrect");
    ASSERT_EQ(3u, fills.size());
    EXPECT_EQ((std::vector<int64_t>{10, 20, 30, 40}), fills[1].v);
    const auto outlines = surface->Calls("rect");
    ASSERT_EQ(3u, outlines.size());
    EXPECT_EQ(0x00FF00u, outlines[1].colour);
    EXPECT_EQ((std::vector<int64_t>{10, 20, 30, 40, 1}), outlines[1].v);
    EXPECT_EQ(surface->Calls("clip").size(), surface->Calls("unclip").size());
}

// The dialog is opaque and fills the whole 640 x 480 root, so the root's Paint is skipped while
// the walk still reaches its children. A transparent dialog lets the root show through and no
// longer counts as cover.
TEST_F(WidgetTest, AFullWindowDialogHidesTheRootsOwnPaint)
{
    LogWidget* root = MakeRoot();
    LogWidget* dialog = Make("dialog", true);
    root->AddChild(dialog, 0);
    dialog->SetSize(640, 480);
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    root->PaintTree(&ctx);
    EXPECT_EQ((std::vector<std::string>{"paint dialog"}), log);
    EXPECT_TRUE(root->IsCoveredByDialog());
    dialog->SetTransparent(true);
    EXPECT_FALSE(root->IsCoveredByDialog());
}

TEST_F(WidgetTest, MessagesAreQueuedForTheWidget)
{
    LogWidget* root = MakeRoot();
    surface->SetTick(5000);
    root->PostMessage(KX_MSG_FIRST + 3, 77);
    root->ReleaseLater();
    ASSERT_EQ(1u, surface->ImmediateCount());
    // PostMessage fills the immediate queue and ReleaseLater the timed one. Neither is processed
    // here, so root stays alive for the checks.
    ASSERT_EQ(1u, surface->TimedCount());
    KxKeyEvent* timed = static_cast<KxKeyEvent*>(surface->TimedTop());
    EXPECT_EQ(KX_MSG_RELEASE_WIDGET, timed->code);
    EXPECT_EQ(root, timed->target);
    EXPECT_EQ(5010u, timed->dueTime);
    surface->SetCloseState(KxHostSurface::kExitRequested);
    root->PostMessage(KX_MSG_FIRST, 0);  // dropped: the surface is closing
    EXPECT_EQ(1u, surface->ImmediateCount());
}

TEST_F(WidgetTest, TimedEventsQueueByDueTimeThenPostingOrder)
{
    LogWidget* root = MakeRoot();
    surface->SetTick(100);
    // Posted at tick 100, these three are due at 150, 120 and 120, so the last two tie.
    root->PostTimedMessage(KX_MSG_FIRST + 1, 50);
    root->PostTimedMessage(KX_MSG_FIRST + 2, 20);
    root->PostTimedMessage(KX_MSG_FIRST + 3, 20);
    EXPECT_EQ(KX_MSG_FIRST + 2, static_cast<KxKeyEvent*>(surface->TimedTop())->code) << "equal due times: first posted";
    surface->SetTick(0);
    root->PostTimedMessage(KX_MSG_FIRST + 4, 0);  // due "now" at tick 0: still timed
    ASSERT_EQ(4u, surface->TimedCount());
    EXPECT_EQ(0u, surface->ImmediateCount());
    KxKeyEvent* top = static_cast<KxKeyEvent*>(surface->TimedTop());
    EXPECT_EQ(KX_MSG_FIRST + 4, top->code);
    // 0 + 0 would give 0, but the due time is raised to 1, which is still ahead of the events due
    // at 120.
    EXPECT_EQ(1u, top->dueTime);
}

TEST_F(WidgetTest, FocusListenersHearEachNewFocusOnce)
{
    struct Listener : IKxWidgetFocusChangeListener
    {
        void OnFocusChanged(KxWidget* w) override { seen.push_back(w); }
        std::vector<KxWidget*> seen;
    } listener;
    LogWidget* root = MakeRoot();
    LogWidget* a = Make("a");
    LogWidget* refuses = Make("refuses");
    refuses->SetAcceptsFocus(false);
    root->AddChild(a, 0);
    root->AddChild(refuses, 0);
    surface->AddListener(&listener);
    surface->AddListener(&listener);
    a->GrabFocus();
    // Neither a grab by the widget that has the focus nor one by a widget that refuses it changes
    // anything, so both leave the listener and the journal alone.
    a->GrabFocus();
    refuses->GrabFocus();
    root->GrabFocus();
    EXPECT_EQ((std::vector<KxWidget*>{a, root}), listener.seen);
    EXPECT_EQ((std::vector<std::string>{"gained a", "lost a", "gained root"}), log);
    // The listener lives on this test's stack and the fixture tears the surface down later, so it
    // has to be off the list before the test ends. One removal undoes both AddListener calls.
    surface->RemoveListener(&listener);
    a->GrabFocus();
    EXPECT_EQ(2u, listener.seen.size());
}

TEST_F(WidgetTest, PositionsAreKeptAbsoluteDownTheTree)
{
    LogWidget* root = MakeRoot();
    LogWidget* panel = Make("panel");
    LogWidget* item = Make("item");
    panel->AddChild(item, 0);
    item->Move(3, 4);
    // The item was placed before its panel was moved or attached, and its absolute position has to
    // follow: 10 + 3 = 13 and 20 + 4 = 24.
    panel->SetPosition({10, 20});
    root->AddChild(panel, 0);
    EXPECT_EQ(13, item->GetAbsolutePosition().x);
    EXPECT_EQ(24, item->GetAbsolutePosition().y);
    panel->AdjustBounds(1, 1, 0, 0);
    EXPECT_EQ(14, item->GetAbsolutePosition().x);
    EXPECT_TRUE(item->IsShowing());
    panel->Hide();
    EXPECT_FALSE(item->IsShowing());
}

TEST_F(WidgetTest, AppAdaptorAttachesASizedRoot)
{
    std::vector<std::string>* journal = &log;
    // The factory lambda captures nothing, so it reaches the journal through a static. The pointer
    // outlives this test's log and is therefore set again on each run.
    static std::vector<std::string>* s_log;
    s_log = journal;
    KxWidget_AppAdaptor app(fx.context.get());
    app.Init();
    app.SetRootFactory([](KxHostSurface* s) -> KxWidget* {
        LogWidget* w = new LogWidget(s, "app", s_log);
        w->Construct();
        return w;
    });
    // The last two numbers become the root's size. The root is announced once, which gives the
    // single line in the journal.
    ASSERT_TRUE(app.Attach(surface, 9, 9, 320, 240));
    EXPECT_EQ(app.GetRoot(), surface->GetRoot());
    EXPECT_EQ(320, app.GetRoot()->GetWidth());
    EXPECT_EQ(240, app.GetRoot()->GetHeight());
    EXPECT_TRUE(surface->IsStarted());
    EXPECT_EQ((std::vector<std::string>{"attached app"}), log);

    KxWidget_AppAdaptor failing(fx.context.get());
    failing.Init();
    failing.SetRootFactory([](KxHostSurface*) -> KxWidget* { return nullptr; });
    EXPECT_FALSE(failing.Attach(surface, 0, 0, 10, 10));
}
} // namespace
