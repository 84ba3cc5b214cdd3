#pragma once
// The edit family's fixture: the control fixture's recording surface with
// the built-in archives mounted (the text entry dialog's and the alert's
// layouts), sound services that keep the dialog stack and the soft keys, a
// dialog stand-in that records text reports, and a recorder of text entry
// results.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/KxHostServices.h"
#include "base/KxNda.h"
#include "resources/GemvaneMountArchives.h"
#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/KxToolkitSetUp.h"

class EditSoundServices : public IKxSoundServices
{
public:
    VosContext* GetVosContext() override { return nullptr; }
    void PushDialog(KxWidget* dialog) override { stack.push_back(dialog); }
    void PopDialog(KxWidget* dialog) override
    {
        stack.erase(std::remove(stack.begin(), stack.end(), dialog), stack.end());
    }
    KxWidget* TopDialog() override { return stack.empty() ? nullptr : stack.back(); }
    void SetSoftKeys(KxWidget*, const KxSoftKeys& keys) override
    {
        left = keys.left;
        right = keys.right;
        leftCode = keys.leftCode;
        rightCode = keys.rightCode;
    }
    std::vector<KxWidget*> stack;
    std::string left, right;
    int32_t leftCode = 0, rightCode = 0;
};

// A dialog stand-in that records what its gadgets report.
class TextReceiver : public ReceiverWidget
{
public:
    explicit TextReceiver(KxHostSurface* s) : ReceiverWidget(s, true) {}
    void OnTextChanged(KxWidget* g, uint64_t, int32_t code, const char* text) override
    {
        codes.push_back(code);
        texts.push_back(text ? text : "(null)");
        (void)g;
    }
    std::vector<int32_t> codes;
    std::vector<std::string> texts;
};

struct EditResult
{
    bool accepted;
    int32_t id;
    std::string text;
};

class ResultRecorder : public IEditTextDialogResult
{
public:
    void OnEditTextResult(bool accepted, int32_t id, const char* text) override
    {
        results.push_back({accepted, id, text ? text : "(null)"});
    }
    std::vector<EditResult> results;
};

class EditFixture : public ControlFixture
{
protected:
    EditFixture()
    {
        mountBuiltInSkin(fx.context.get());
        mountBuiltInArchives(fx.context.get());
        m_services = KxToolkitSetUp(fx.context.get(), &sound);
        dialogParent = new TextReceiver(surface);
        dialogParent->Construct();
        root->AddChild(dialogParent, 0);
        dialogParent->SetBounds(0, 0, 640, 480);
    }
    ~EditFixture() override
    {
        surface->TearDown();
        if (m_services) m_services->Release();
    }

    // The open text entry dialog (the last one on the services' stack), or null.
    KxDialog_EditTextDialog* OpenDialog() const
    {
        for (auto it = sound.stack.rbegin(); it != sound.stack.rend(); ++it)
            if (auto* d = dynamic_cast<KxDialog_EditTextDialog*>(*it)) return d;
        return nullptr;
    }

    EditSoundServices sound;
    TextReceiver* dialogParent = nullptr;

private:
    KxNda* m_services = nullptr;
};
