/*
 * Drives the host surface's event pump with widgets that journal what reaches them, and compares
 * the journal with the expected order. Input is posted to the surface and then delivered by
 * ProcessEvents: timed messages by their due tick, mouse events by hit order, capture or focus,
 * keys by focus, and widget messages by target. The same tree is then used for focus changes on
 * removal, scaling on resize and the starting point of painting. Tests set the tick by hand, so
 * timing does not depend on a real clock. The last part checks that widgets find the sound context
 * through services registered on the fixture's context.
 */
#include "toolkit/core/KxHostSurface.h"

#include <gtest/gtest.h>

#include "base/KxHostServices.h"
#include "base/KxNda.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget.h"

namespace kx_host_surface_pump_test
{

namespace
{
// A widget that journals the input it receives and accepts it when told to.
class InputWidget : public KxWidget
{
public:
    InputWidget(KxHostSurface* s, std::string tag, std::vector<std::string>* log) : KxWidget(s), tag(std::move(tag)), m_log(log)
    {
    }
    // Makes the moment of deletion visible in the journal. The log must therefore outlive each
    // widget.
    ~InputWidget() override { m_log->push_back("gone " + tag); }
    bool IsDialog() const override { return dialog; }
    bool OnMouseDown(KxMouseEvent* e) override { return Note("down", e, acceptMouse); }
    bool OnMouseUp(KxMouseEvent* e) override { return Note("up", e, acceptMouse); }
    bool OnMouseMove(KxMouseEvent* e) override { return Note("move", e, acceptMouse); }
    // Refuses whatever acceptMouse says, so a wheel test can show that a refused wheel event is
    // still not passed on.
    bool OnMouseWheel(KxMouseEvent* e) override { return Note("wheel", e, false); }
    bool OnKey(KxKeyEvent* e) override
    {
        // Messages are logged relative to KX_MSG_FIRST, so KX_MSG_FIRST + 5 reads "key a 5".
        m_log->push_back("key " + tag + " " + std::to_string(e->code - KX_MSG_FIRST));
        return true;
    }
    void OnFocusGained() override { m_log->push_back("gained " + tag); }
    void OnFocusLost() override { m_log->push_back("lost " + tag); }
    void OnWindowResized() override { m_log->push_back("resized " + tag); }
    void Paint(KxGraphicsContext*) override { m_log->push_back("paint " + tag); }

    std::string tag;
    bool acceptMouse = false;
    bool dialog = false;

private:
    // Logs the position in the widget's own coordinates, so a press at 20,30 on a widget placed at
    // 10,10 reads 10,20. The given result goes back to the surface as accepted or refused.
    bool Note(const char* what, KxMouseEvent* e, bool result)
    {
        m_log->push_back(std::string(what) + " " + tag + " " + std::to_string(e->localX) + "," +
                         std::to_string(e->localY));
        return result;
    }
    std::vector<std::string>* m_log;
};

// Counts its deletions, to show which events were dropped.
class CountedEvent : public KxKeyEvent
{
public:
    explicit CountedEvent(int* deleted) : m_deleted(deleted) {}
    ~CountedEvent() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// Owns a surface with one root that fills it. The journal is a member, so it still exists while
// the destructor body tears the surface down, and a widget freed there can write its last entry.
class PumpTest : public ::testing::Test
{
protected:
    PumpTest()
    {
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        root = Make("root");
        surface->SetRoot(root, 640, 480);
    }
    ~PumpTest() override
    {
        surface->TearDown();
        surface->Release();
    }
    // The widget starts without a parent. The caller must add it to the tree, make it the root or
    // release it.
    InputWidget* Make(const std::string& tag)
    {
        InputWidget* w = new InputWidget(surface, tag, &log);
        w->Construct();
        return w;
    }
    InputWidget* Child(KxWidget* parent, const std::string& tag, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        InputWidget* c = Make(tag);
        parent->AddChild(c, 0);
        c->SetBounds(x, y, w, h);
        return c;
    }
    // Posts one event and pumps at once, so on return the journal holds everything the event
    // caused. The event passes to the surface, which deletes it.
    void Mouse(int32_t kind, int32_t x, int32_t y, bool drag = false)
    {
        KxMouseEvent* e = new KxMouseEvent();
        e->kind = kind;
        e->x = x;
        e->y = y;
        e->isDrag = drag ? 1 : 0;
        surface->PostEvent(e);
        surface->ProcessEvents();
    }
    void Key(int32_t code, KxWidget* target = nullptr)
    {
        surface->PostMessage(code, target, 0);
        surface->ProcessEvents();
    }

    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 480);
    std::vector<std::string> log;
    InputWidget* root;
};

using Log = std::vector<std::string>;

// Due ticks are the tick at posting plus the delay: 1020 for the first message and 1010 for the
// other two, which tie and so run in the order they were posted.
TEST_F(PumpTest, TimedEventsRunInDueThenPostOrderOnlyOnceTheTickHasPassed)
{
    surface->SetTick(1000);
    root->PostTimedMessage(KX_MSG_FIRST + 1, 20);
    root->PostTimedMessage(KX_MSG_FIRST + 2, 10);
    root->PostTimedMessage(KX_MSG_FIRST + 3, 10);
    // The result tells whether any event ran; one that is still waiting does not count.
    EXPECT_FALSE(surface->ProcessEvents());
    surface->SetTick(1010);  // due at 1010: not yet, only strictly after
    EXPECT_FALSE(surface->ProcessEvents());
    EXPECT_TRUE(log.empty());
    surface->SetTick(1011);
    EXPECT_TRUE(surface->ProcessEvents());
    EXPECT_EQ((Log{"key root 2", "key root 3"}), log);
    // One past the first message's due tick of 1020, by the same strict rule.
    surface->SetTick(1021);
    EXPECT_TRUE(surface->ProcessEvents());
    EXPECT_EQ((Log{"key root 2", "key root 3", "key root 1"}), log);
}

// The 32-bit tick wraps: 0xFFFFFFF0 + 40 is 0x18, while + 5 is 0xFFFFFFF5. Compared as plain
// numbers, 0x18 would look like the earlier of the two, so ticks must be compared by their wrapped
// difference.
TEST_F(PumpTest, TimedEventsKeepTheirOrderAcrossTheTickWrap)
{
    surface->SetTick(0xFFFFFFF0u);
    root->PostTimedMessage(KX_MSG_FIRST + 1, 40);  // due after the wrap
    root->PostTimedMessage(KX_MSG_FIRST + 2, 5);   // due before it
    surface->SetTick(0xFFFFFFF8u);
    surface->ProcessEvents();
    EXPECT_EQ((Log{"key root 2"}), log) << "the earlier event must not wait behind the later one";
    surface->SetTick(0x10);  // wrapped: 32 ms later
    surface->ProcessEvents();
    EXPECT_EQ((Log{"key root 2"}), log);
    // One past 0x18, the due tick after the wrap; at 0x10 the message was still early.
    surface->SetTick(0x19);
    surface->ProcessEvents();
    EXPECT_EQ((Log{"key root 2", "key root 1"}), log);
}

// A handler that posts without delay gets its message within the same ProcessEvents call, so the
// second pump finds nothing to do.
TEST_F(PumpTest, ImmediateEventsPostedDuringDispatchRunInTheSameStep)
{
    class Reposter : public InputWidget
    {
    public:
        using InputWidget::InputWidget;
        bool OnKey(KxKeyEvent* e) override
        {
            InputWidget::OnKey(e);
            // Only the first code posts again. An unconditional post would feed the queue from its
            // own handler, and the pump would not come to an end.
            if (e->code == KX_MSG_FIRST) PostMessage(KX_MSG_FIRST + 1, 0);
            return true;
        }
    };
    Reposter* w = new Reposter(surface, "w", &log);
    w->Construct();
    root->AddChild(w, 0);
    Key(KX_MSG_FIRST, w);
    EXPECT_EQ((Log{"key w 0", "key w 1"}), log);
    EXPECT_FALSE(surface->ProcessEvents());
}

TEST_F(PumpTest, PostsInClosingStatesAreDeletedUnread)
{
    for (int32_t state : {KxHostSurface::kExitRequested, KxHostSurface::kClosed})
    {
        SCOPED_TRACE(state);
        // Open again for each round, since the round before left a closing state in which the
        // first post would be deleted.
        surface->SetCloseState(KxHostSurface::kOpen);
        int deleted = 0;
        CountedEvent* queued = new CountedEvent(&deleted);
        queued->code = KX_MSG_FIRST + 1;
        queued->target = root;
        surface->PostEvent(queued);
        surface->SetCloseState(state);
        CountedEvent* late = new CountedEvent(&deleted);
        late->code = KX_MSG_FIRST + 2;
        late->target = root;
        surface->PostEvent(late);
        // Exactly one: the late event is gone, and the queued one is still waiting for the pump.
        EXPECT_EQ(1, deleted) << "a post while closing is deleted at once";
        log.clear();
        surface->ProcessEvents();  // the one queued before still runs
        EXPECT_EQ((Log{"key root 1"}), log);
        // The queued event is deleted after its delivery, which shows that the pump owns what it
        // has accepted.
        EXPECT_EQ(2, deleted);
    }
}

// A down is offered to the widget hit and, when refused, to the next one under the point. Only a
// widget that accepts it becomes the capture, and an up goes to the capture alone, so with none it
// is lost.
TEST_F(PumpTest, MouseDownNobodyAcceptsLeavesNoCaptureAndItsUpReachesNobody)
{
    InputWidget* a = Child(root, "a", 10, 10, 100, 100);
    Mouse(KxMouseEvent::kDown, 20, 30);
    EXPECT_EQ((Log{"down a 10,20", "down root 20,30"}), log);
    EXPECT_EQ(nullptr, surface->GetCapture());
    log.clear();
    Mouse(KxMouseEvent::kUp, 20, 30);
    EXPECT_TRUE(log.empty());
    // Accepted: the capture gets the up even outside its rectangle, and keeps the capture.
    a->acceptMouse = true;
    Mouse(KxMouseEvent::kDown, 20, 30);
    EXPECT_EQ(a, surface->GetCapture());
    log.clear();
    Mouse(KxMouseEvent::kUp, 300, 300);
    // Local coordinates are not limited to the widget: 300 - 10 = 290, although it is only 100
    // wide.
    EXPECT_EQ((Log{"up a 290,290"}), log);
    EXPECT_EQ(a, surface->GetCapture());
}

// Later siblings lie in front, and a child is tried before its parent. Here d is hidden together
// with d1, and c takes no mouse, so b comes first. Its refusal passes the press on to a1 and a,
// which lie behind it, before the root.
TEST_F(PumpTest, HitOrderSkipsHiddenAndMouselessWidgets)
{
    InputWidget* a = Child(root, "a", 0, 0, 200, 200);
    InputWidget* a1 = Child(a, "a1", 10, 10, 50, 50);
    Child(root, "b", 0, 0, 100, 100);
    InputWidget* c = Child(root, "c", 0, 0, 300, 300);
    c->SetWantsMouse(false);
    InputWidget* d = Child(root, "d", 0, 0, 300, 300);
    InputWidget* d1 = Child(d, "d1", 0, 0, 300, 300);
    d->Hide();  // hides its child too
    (void)a1;
    (void)d1;
    Mouse(KxMouseEvent::kDown, 20, 20);
    EXPECT_EQ((Log{"down b 20,20", "down a1 10,10", "down a 20,20", "down root 20,20"}), log);
    log.clear();
    // The right and bottom edges are outside.
    Mouse(KxMouseEvent::kDown, 200, 199);
    EXPECT_EQ((Log{"down root 200,199"}), log);
}

// A drag goes first to the focus even when the point lies outside it, hence 10 - 200 = -190, and
// then on in hit order until someone accepts it.
TEST_F(PumpTest, MovesWithoutAButtonReachNobodyAndDragsTryTheFocusFirst)
{
    InputWidget* a = Child(root, "a", 0, 0, 100, 100);
    InputWidget* b = Child(root, "b", 200, 200, 100, 100);
    Mouse(KxMouseEvent::kMove, 10, 10);
    EXPECT_TRUE(log.empty());
    b->GrabFocus();
    log.clear();
    Mouse(KxMouseEvent::kMove, 10, 10, true);
    EXPECT_EQ((Log{"move b -190,-190", "move a 10,10", "move root 10,10"}), log);
    log.clear();
    // Once the focus accepts, the widgets under the pointer hear nothing of the drag.
    b->acceptMouse = true;
    Mouse(KxMouseEvent::kMove, 10, 10, true);
    EXPECT_EQ((Log{"move b -190,-190"}), log);
    (void)a;
}

// The root also lies under the pointer, and a refuses the event, yet the root logs nothing: the
// wheel is not offered further.
TEST_F(PumpTest, WheelGoesToTheFirstHitWidgetOnly)
{
    Child(root, "a", 0, 0, 100, 100);
    surface->RebuildTable();  // the wheel uses the table as it stands
    Mouse(KxMouseEvent::kWheel, 10, 10);
    EXPECT_EQ((Log{"wheel a 10,10"}), log);
}

// The code decides the route. Codes below the message range follow the focus and are dropped
// without one; messages go to their target and are dropped if that is null.
TEST_F(PumpTest, KeysGoToTheFocusAndWidgetMessagesToTheirTarget)
{
    InputWidget* a = Child(root, "a", 0, 0, 10, 10);
    Key('x' - 0);  // no focus: nobody
    Key(KX_KEY_UP);
    EXPECT_TRUE(log.empty());
    Key(KX_MSG_FIRST + 5, a);  // a message needs no focus
    Key(KX_MSG_FIRST + 6, nullptr);
    EXPECT_EQ((Log{"key a 5"}), log);
    a->GrabFocus();
    log.clear();
    Key(KX_KEY_UP, root);  // a key ignores its target: the focus gets it
    EXPECT_EQ((Log{"key a " + std::to_string(KX_KEY_UP - KX_MSG_FIRST)}), log);
}

TEST_F(PumpTest, ReleaseMessagesReleaseLiveTargetsOnlyWhileOpen)
{
    InputWidget* a = Child(root, "a", 0, 0, 10, 10);
    InputWidget* b = Child(root, "b", 0, 0, 10, 10);
    // Clears any request left from building the tree, so the one found later must come from the
    // release.
    surface->TakeRepaintRequest();
    a->ReleaseLater();
    // ReleaseLater only queues the release. Moving on by 11 passes its delay under the rule that
    // an event runs strictly after its due tick.
    surface->AdvanceTick(11);
    surface->ProcessEvents();
    EXPECT_EQ((Log{"gone a"}), log);
    EXPECT_TRUE(surface->TakeRepaintRequest());
    // A second release of the same (now dead) widget does nothing.
    surface->PostMessage(KX_MSG_RELEASE_WIDGET, a, 0);
    surface->ProcessEvents();
    EXPECT_EQ((Log{"gone a"}), log);
    // Closed: the release is not acted on.
    b->ReleaseLater();
    surface->AdvanceTick(11);
    surface->SetCloseState(KxHostSurface::kClosed);
    surface->ProcessEvents();
    EXPECT_EQ((Log{"gone a"}), log);
    // The widget outlives the pump because release messages count only while the surface is open,
    // unlike ordinary messages, which still run after closing if they were queued before.
    EXPECT_TRUE(surface->IsWidgetAlive(b));
}

TEST_F(PumpTest, RemovingTheFocusedWidgetFocusesItsParentWithoutFocusLost)
{
    InputWidget* a = Child(root, "a", 0, 0, 10, 10);
    InputWidget* a1 = Child(a, "a1", 0, 0, 10, 10);
    a1->GrabFocus();
    log.clear();
    a->RemoveChild(a1);
    EXPECT_EQ(a, surface->GetFocus());
    EXPECT_EQ((Log{"gained a"}), log) << "the removed widget hears no OnFocusLost";
    // Removing a child does not free it; the remover must release it, as here.
    a1->Release();
}

// The two points hold sizes: the root's before and after, with x as width and y as height.
struct ResizeCase
{
    KxPoint from, to;
    KxRect widget;
    KxRect expected;
};

// Positions and sizes scale by new over old and round down. In the second row 999 and 799 halve to
// 499 and 399, one short of the root both ways, and snap to 500 x 400. In the third the width
// becomes 498 and is left alone, and so is the height of 399, although the same height snapped in
// the row above.
TEST_F(PumpTest, ResizeScalesWidgetsAgainstTheRootsOldSize)
{
    const ResizeCase cases[] = {
        {{640, 480}, {1280, 960}, {10, 20, 320, 240}, {20, 40, 640, 480}},
        {{1000, 800}, {500, 400}, {0, 0, 999, 799}, {0, 0, 500, 400}},  // 499 × 399 snaps
        {{1000, 800}, {500, 400}, {100, 80, 997, 799}, {50, 40, 498, 399}},
        {{640, 480}, {320, 240}, {0, 0, 640, 480}, {0, 0, 320, 240}},  // the root's size: taken whole
    };
    for (const ResizeCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.widget.w) + "x" + std::to_string(c.widget.h));
        // Sets the old size straight on the root, so the Resize below scales from this row's size
        // and not from what the last row left.
        root->SetSize(c.from.x, c.from.y);
        InputWidget* w = Child(root, "w", c.widget.x, c.widget.y, c.widget.w, c.widget.h);
        surface->Resize(c.to);
        EXPECT_EQ(c.to.x, root->GetWidth());
        EXPECT_EQ(c.expected.x, w->GetPosition().x);
        EXPECT_EQ(c.expected.y, w->GetPosition().y);
        EXPECT_EQ(c.expected.w, w->GetWidth());
        EXPECT_EQ(c.expected.h, w->GetHeight());
        // Taken out again, so the next row's resize does not scale it too.
        root->RemoveChild(w);
        w->Release();
    }
}

TEST_F(PumpTest, ResizeFromAZeroRootSkipsScalingAndLeavesDialogItemsToTheirDialog)
{
    root->SetSize(0, 0);
    InputWidget* w = Child(root, "w", 10, 10, 50, 50);
    InputWidget* full = Child(root, "full", 5, 5, 1, 1);
    // Such a widget takes the window's size and the position 0,0 without any ratio, so it comes
    // out right even from a root of size 0.
    full->SetFillsWindow(true);
    surface->Resize({800, 600});
    EXPECT_EQ(50, w->GetWidth()) << "no ratio against a size of 0";
    EXPECT_EQ(800, full->GetWidth());
    EXPECT_EQ(0, full->GetPosition().x);

    InputWidget* dialog = Make("dialog");
    dialog->dialog = true;
    root->AddChild(dialog, 0);
    dialog->SetBounds(0, 0, 400, 300);
    InputWidget* item = Child(dialog, "item", 10, 10, 100, 20);
    log.clear();
    surface->Resize({1600, 1200});
    // The root went from 800 to 1600, so the dialog doubles from 400. Scaling stops there: it is
    // told of the new size through OnWindowResized, and its item keeps its width.
    EXPECT_EQ(800, dialog->GetWidth());
    EXPECT_EQ(100, item->GetWidth()) << "the dialog lays out its own items";
    EXPECT_EQ((Log{"resized dialog"}), log);
}

class FakeMixer : public IKxMixerServices
{
public:
    // Draws one rectangle in a known colour through the context it is given, so the overlay shows
    // up in the surface's recording as well as in the counter.
    void PaintOverlay(KxGraphicsContext* ctx) override { ctx->FillRect(1, 2, 0x123456, 3, 4); ++overlays; }
    const char* GetMessageText(int32_t) override { return ""; }
    int overlays = 0;
};

// The focus a1 lies in a, which covers the whole window and is opaque, so painting can start at a
// and leave out the root and the sibling b.
TEST_F(PumpTest, PaintStartsAtTheOpaqueFullWindowWidgetAboveTheFocusThenTheOverlay)
{
    InputWidget* a = Child(root, "a", 0, 0, 640, 480);
    InputWidget* a1 = Child(a, "a1", 5, 5, 10, 10);
    Child(root, "b", 0, 0, 10, 10);
    a1->GrabFocus();
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    log.clear();
    surface->Paint(&ctx);
    EXPECT_EQ((Log{"paint a", "paint a1"}), log) << "a hides what is outside it";
    EXPECT_TRUE(surface->Calls("fillrect").empty()) << "no mixer: no overlay";

    FakeMixer mixer;
    // The registration lasts as long as this block is held, and it refers to the local mixer, so
    // the block is released before the mixer goes out of scope.
    KxNda* block = KxRegisterMixerServices(fx.context.get(), &mixer);
    ASSERT_NE(nullptr, block);
    // What lies behind a can now show through, so painting starts at the root again and takes in
    // b. Parents come before their children, and siblings follow in the order they were added.
    a->SetTransparent(true);
    log.clear();
    surface->Paint(&ctx);
    EXPECT_EQ((Log{"paint root", "paint a", "paint a1", "paint b"}), log);
    EXPECT_EQ(1, mixer.overlays);
    ASSERT_EQ(1u, surface->Calls("fillrect").size());
    EXPECT_EQ(0x123456u, surface->Calls("fillrect")[0].colour);
    block->Release();

    // A target of another size resizes the tree first.
    KxGraphicsContext big(nullptr, surface, 1280, 960);
    surface->Paint(&big);
    EXPECT_EQ(1280, root->GetWidth());
    // A filled the old root of 640 and so takes the whole new width.
    EXPECT_EQ(1280, a->GetWidth());
}
}  // namespace

namespace
{
class FakeSound : public IKxSoundServices
{
public:
    // Returns its own address as a stand-alone marker. The test only compares the pointer, and it
    // must not be used as a real context.
    VosContext* GetVosContext() override { return reinterpret_cast<VosContext*>(this); }
    void PushDialog(KxWidget*) override {}
    void PopDialog(KxWidget*) override {}
    KxWidget* TopDialog() override { return nullptr; }
    void SetSoftKeys(KxWidget*, const KxSoftKeys&) override {}
};

// The lookup follows the registration: null before it, the registered context while the block is
// held, and null again once the block is released.
TEST_F(PumpTest, WidgetsReachTheSoundContextOnlyThroughRegisteredServices)
{
    EXPECT_EQ(nullptr, root->GetVosContext()) << "unset means none";
    FakeSound sound;
    KxNda* block = KxRegisterSoundServices(fx.context.get(), &sound);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(reinterpret_cast<VosContext*>(&sound), root->GetVosContext());
    // The second attempt is turned away with null and leaves the first registration in force, so
    // only one block needs releasing.
    EXPECT_EQ(nullptr, KxRegisterSoundServices(fx.context.get(), &sound)) << "one registration per context";
    block->Release();
    EXPECT_EQ(nullptr, root->GetVosContext());
}
}  // namespace

}  // namespace kx_host_surface_pump_test
