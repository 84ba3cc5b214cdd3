// The one toolkit set-up: after it a stock dialog builds from its layout and
// a drop-list opens its selector; without it each step that is missing says
// so in a log line instead of failing silently.
#include "toolkit/KxToolkitSetUp.h"

#include "base/KxDialogHooks.h"
#include "tests/toolkit/dialogs/StockDialogTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace kx_toolkit_set_up_test
{

using namespace stockdialogs;

namespace
{
class ToolkitSetUpTest : public StockDialogTest
{
protected:
    ToolkitSetUpTest() : StockDialogTest(false)
    {
        // As in a program that has not run the set-up: no process-wide piece.
        for (int32_t kind = KX_KIND_WIDGET; kind <= KX_KIND_TEXTENTRY_DIALOG; ++kind)
            KxRegisterGadgetFactory(kind, nullptr);
        KxSetDialogHooks(nullptr);
        KxGadget_List::SetItemSelectorHook(nullptr);
    }
    // A dialog holding a three-row drop-list.
    KxGadget_List* MakeDropList()
    {
        KxDialog* dialog = new KxDialog(surface);
        dialog->Construct();
        dialog->SetBounds(0, 0, 640, 920);
        KxDialog::OpenOn(dialog, root);
        KxGadgetParams_List p;
        p.mode = KxGadgetParams_List::kModeStandard;
        p.fontSize = 24;
        p.parent = dialog;
        p.x = 40, p.y = 100, p.width = 560, p.height = 60;
        KxGadget_List* list = KxGadget_List::Create(surface, &p);
        if (!list) return nullptr;
        list->SetName("choices");
        for (const char* t : {"Alpha", "Beta", "Gamma"}) list->AddItem(t, KxGadget_List::kAppend);
        return list;
    }
    static bool Says(const std::string& log, const char* what) { return log.find(what) != std::string::npos; }
};
}  // namespace

TEST_F(ToolkitSetUpTest, WithoutItEachMissingStepSaysSoInALogLine)
{
    ::testing::internal::CaptureStderr();
    KxWidget* alert = KxDialog_Alert::ShowMessage(root, "Heading", "Message");
    KxGadget_List* list = MakeDropList();
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(list->IsDropList());
    Click(list);
    KxDialogPostKey(root, KX_KEY_SOFTKEY_OK);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(nullptr, alert) << "no gadget factories: the stock alert cannot build";
    EXPECT_TRUE(Says(log, "no gadget of kind")) << log;
    EXPECT_TRUE(Says(log, "the drop-list \"choices\" has no item selector")) << log;
    EXPECT_TRUE(Says(log, "no dialog hooks are installed")) << log;
    EXPECT_TRUE(Says(log, kKxToolkitSetUpHint)) << log;
    EXPECT_TRUE(sound.stack.size() <= 1u) << "only the list's dialog, no selector";
}

TEST_F(ToolkitSetUpTest, AfterItAStockDialogBuildsAndADropListOpensItsSelector)
{
    SetUpToolkit();
    ASSERT_EQ(&sound, KxGetSoundServices(fx.context.get())) << "the services are registered";

    KxWidget* alert = KxDialog_Alert::ShowMessage(root, "Heading", "Message");
    ASSERT_NE(nullptr, alert) << "built from its layout";
    EXPECT_EQ(alert, sound.TopDialog()) << "on the dialog stack";
    EXPECT_NE(nullptr, static_cast<KxDialog*>(alert)->FindTextArea("messagetext"));
    alert->Release();

    KxGadget_List* list = MakeDropList();
    ASSERT_NE(nullptr, list);
    Click(list);
    KxWidget* top = sound.TopDialog();
    ASSERT_NE(nullptr, top);
    EXPECT_STREQ("KxDialog_ItemSelector", top->GetName());

    // A second registration on the same context is refused with a log line.
    ::testing::internal::CaptureStderr();
    RecordingSoundServices other;
    EXPECT_EQ(nullptr, KxToolkitSetUp(fx.context.get(), &other));
    EXPECT_EQ(nullptr, KxToolkitSetUp(nullptr, &other));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Says(log, "registered already")) << log;
    EXPECT_TRUE(Says(log, "no context")) << log;
}

}  // namespace kx_toolkit_set_up_test
