// The toolkit's hooks for the sound system's dialog stack: a host soft-key
// press reaches the dialog itself, never a freed one.
#include "toolkit/core/KxDialogHooks_Toolkit.h"

#include <gtest/gtest.h>

#include "base/KxDialogHooks.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget.h"

namespace
{

// Codes are logged as their distance from this one, so kOk + 1 appears in the log as "key dialog
// 1".
constexpr int32_t kOk = KX_KEY_SOFTKEY_OK;

class LoggingWidget : public KxWidget
{
public:
    LoggingWidget(KxHostSurface* s, std::string tag, std::vector<std::string>* log)
        : KxWidget(s), m_tag(std::move(tag)), m_log(log)
    {
    }
    // Decided by the tag alone: a widget with any tag but "gadget" counts as a dialog.
    bool IsDialog() const override { return m_tag != "gadget"; }
    bool OnKey(KxKeyEvent* e) override
    {
        m_log->push_back("key " + m_tag + " " + std::to_string(e->code - kOk));
        return true;
    }
    void UpdateHostMenu() override { m_log->push_back("keys " + m_tag); }

private:
    std::string m_tag;
    std::vector<std::string>* m_log;
};

// Builds root, dialog and gadget as a chain, with the focus on the innermost, so a key that
// follows the focus and a press meant for the dialog end at different widgets.
class DialogHooks : public ::testing::Test
{
protected:
    DialogHooks()
    {
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        KxWidget* root = KxWidget::Create(surface);
        surface->SetRoot(root, 640, 480);
        dialog = Make("dialog", root);
        gadget = Make("gadget", dialog);
        surface->SetFocus(gadget);
        KxInstallDialogHooks();
    }
    ~DialogHooks() override
    {
        // The hooks are global, so they are taken out before the surface goes; otherwise they
        // would stay installed for the next test.
        KxSetDialogHooks(nullptr);
        surface->TearDown();
        surface->Release();
    }
    LoggingWidget* Make(const char* tag, KxWidget* parent)
    {
        auto* w = new LoggingWidget(surface, tag, &log);
        w->Construct();
        parent->AddChild(w, 0);
        w->SetBounds(0, 0, 100, 100);
        return w;
    }

    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 480);
    std::vector<std::string> log;
    LoggingWidget* dialog = nullptr;
    LoggingWidget* gadget = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(DialogHooks, ASoftKeyIsQueuedForTheDialogNotItsFocusedGadget)
{
    ASSERT_EQ(gadget, surface->GetFocus());
    KxDialogPostKey(dialog, kOk + 1);
    EXPECT_TRUE(log.empty()) << "queued, not delivered inside the host's call";
    surface->ProcessEvents();
    EXPECT_EQ((Log{"key dialog 1"}), log);
    // An ordinary key still goes to the focus.
    surface->PostMessage(kOk, dialog, 0);
    // The message names the dialog as its target, yet the gadget logs it: for an ordinary key the
    // focus decides. That is why a soft key needs the hook's own route.
    surface->ProcessEvents();
    EXPECT_EQ((Log{"key dialog 1", "key gadget 0"}), log);
}

TEST_F(DialogHooks, APressForADialogThatClosedBeforeThePumpIsDropped)
{
    KxDialogPostKey(dialog, kOk);
    // The press is already queued here. Detaching and releasing the dialog before the pump leaves
    // the queue as the only place that could still lead to it.
    dialog->GetParent()->RemoveChild(dialog);
    dialog->Release();  // freed: the queued press must not reach it
    dialog = gadget = nullptr;
    surface->ProcessEvents();
    EXPECT_TRUE(log.empty());
}

TEST_F(DialogHooks, TheDialogBackOnTopSetsItsKeysAgain)
{
    KxDialogUpdateHostMenu(dialog);
    EXPECT_EQ((Log{"keys dialog"}), log);
    // With no hooks installed both calls below do nothing, so the log keeps its single entry even
    // after a pump.
    KxSetDialogHooks(nullptr);
    KxDialogUpdateHostMenu(dialog);
    KxDialogPostKey(dialog, kOk);
    surface->ProcessEvents();
    EXPECT_EQ((Log{"keys dialog"}), log);
}

}  // namespace
