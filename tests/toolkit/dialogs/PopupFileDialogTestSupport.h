/*
 * Gives dialog tests a headless toolkit. The fixture sets the toolkit up, mounts the skin and
 * archives and puts a root widget on a 640 by 920 surface, while the fake services keep the dialog
 * stack and the latest soft-key labels for a test to read. Tests send keys straight to a widget
 * and then pump the surface to run what was queued.
 */
#pragma once
// The stock dialogs built from their authored layouts (the built-in archives
// mounted) on a recording surface, with fake sound services for the dialog
// stack. An edit-text stand-in is registered only while the toolkit has no
// edit-text kind of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxHostServices.h"
#include "resources/GemvaneMountArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/gadgets/KxGadgetFactory.h"

namespace pop_test
{
class StandInEditText : public KxGadget
{
public:
    explicit StandInEditText(KxHostSurface* s) : KxGadget(s) {}
    int32_t GetKind() const override { return KX_KIND_EDITTEXT; }
    int32_t Query(int32_t attribute) override { return attribute == 1 ? 1 : 0; }
    bool SetText(const char* text) override
    {
        // Null becomes the empty string, since a std::string cannot be assigned from a null
        // pointer. Null therefore clears the old text here and still reports success.
        m_text = text ? text : "";
        return true;
    }
    const char* GetText() const override { return m_text.c_str(); }

private:
    std::string m_text;
};

inline KxGadget* MakeStandInEditText(const KxGadgetBuildItem& build, std::string&)
{
    StandInEditText* edit = new StandInEditText(build.surface);
    edit->Construct();
    build.dialog->AddChild(edit, 0);
    edit->SetBounds(build.x, build.y, build.w, build.h);
    edit->SetText(build.text.c_str());
    return edit;
}

class StackServices : public IKxSoundServices
{
public:
    VosContext* GetVosContext() override { return nullptr; }
    void PushDialog(KxWidget* dialog) override { stack.push_back(dialog); }
    void PopDialog(KxWidget* dialog) override
    {
        // Removes the dialog wherever it stands, not just at the top: popping a from {a, b, a}
        // leaves {b}. A dialog that was not pushed changes nothing.
        stack.erase(std::remove(stack.begin(), stack.end(), dialog), stack.end());
    }
    KxWidget* TopDialog() override { return stack.empty() ? nullptr : stack.back(); }
    void SetSoftKeys(KxWidget*, const KxSoftKeys& keys) override
    {
        left = keys.left;
        right = keys.right;
    }
    std::vector<KxWidget*> stack;
    std::string left, right;
};

class PopFileDialogTest : public ::testing::Test
{
protected:
    PopFileDialogTest()
    {
        services = KxToolkitSetUp(fx.context.get(), &sound);
        // The lookup must follow the set-up, so that a factory the toolkit registered itself is
        // found and kept.
        if (!KxFindGadgetFactory(KX_KIND_EDITTEXT)) KxRegisterGadgetFactory(KX_KIND_EDITTEXT, &MakeStandInEditText);
        mountBuiltInSkin(fx.context.get());
        mountBuiltInArchives(fx.context.get());
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        root = KxWidget::Create(surface);
        surface->SetRoot(root, 640, 920);
    }
    ~PopFileDialogTest() override
    {
        // The surface goes while the services and the fixture's members still exist. The services
        // come last, and only if the set-up returned a block.
        surface->TearDown();
        surface->Release();
        if (services) services->Release();
    }
    static bool Key(KxWidget* target, int32_t code)
    {
        // Calls the widget directly, so neither focus nor the queue plays a part and the widget's
        // own answer comes back.
        KxKeyEvent key;
        key.code = code;
        return target->OnKey(&key);
    }
    // Runs the queued messages (deferred releases included).
    void Pump()
    {
        surface->AdvanceTick(100);
        surface->ProcessEvents();
    }

    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 920);
    KxWidget* root = nullptr;
    StackServices sound;
    KxNda* services = nullptr;
};
}  // namespace pop_test
