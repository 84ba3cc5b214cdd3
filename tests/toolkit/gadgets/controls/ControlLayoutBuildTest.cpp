// The control kinds through a whole dialog build from a gui.xml layout.
#include <gtest/gtest.h>

#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxDialogLayout.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/controls/KxGadget_Knob.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"

namespace control_layout_build_test
{

namespace
{
// The presses in the test depend on these positions. Down(20, 185) falls in the loop box, which
// spans 10 to 210 by 180 to 200, and Down(400, 150) falls in the pad, which spans 300 to 500 by
// 110 to 210. Moving either item means moving its press too.
const char* const kLayout =
    "<dialog sw=\"640\" sh=\"480\" dw=\"640\" dh=\"480\" df=\"16\">"
    "<item type=\"button\" name=\"apply\" x=\"10\" y=\"10\" w=\"200\" h=\"40\" text=\"np=1;m=Apply;f=12;t=2\"></item>"
    "<item type=\"button\" name=\"cancelbutton\" x=\"220\" y=\"10\" w=\"40\" h=\"40\" text=\"np=1;i=[skin]/arrow.png;t=2\"></item>"
    "<item type=\"slider\" name=\"level\" x=\"10\" y=\"60\" w=\"600\" h=\"40\" value=\"50\"></item>"
    "<item type=\"knob\" name=\"pan\" x=\"10\" y=\"110\" w=\"60\" h=\"60\" style=\"1\"></item>"
    "<item type=\"checkbox\" name=\"loop\" x=\"10\" y=\"180\" w=\"200\" h=\"20\" c2=\"14\" text=\"[skin]/Loop\"></item>"
    "<item type=\"radio\" name=\"sync\" x=\"10\" y=\"210\" w=\"200\" h=\"20\" c1=\"0x102030\" text=\"[skin]/Sync\"></item>"
    "<item type=\"xy\" name=\"pad\" x=\"300\" y=\"110\" w=\"200\" h=\"100\" text=\"[skin]/images/pad.png;stretch=1\"></item>"
    "</dialog>";

struct Calls
{
    std::vector<std::string> names;
};
// All the items share this callback. The user pointer is the Calls object from the build
// parameters, which must outlive the presses, and the gadget's name tells which item reported.
void Called(KxGadget* gadget, void* user) { static_cast<Calls*>(user)->names.push_back(gadget->GetName()); }

class ControlLayoutBuildTest : public ControlFixture
{
protected:
    ControlLayoutBuildTest()
    {
        // The gadget kinds are registered before any build, and the path mounted next must match
        // the layoutPath that the test passes.
        KxGadgetsSetUp();
        fx.Mount({{"test/controls/gui.xml", kLayout}});
    }
};
}  // namespace

TEST_F(ControlLayoutBuildTest, EveryControlKindBuildsAndReportsThroughItsNamedCallback)
{
    // The pair of nulls ends the table. Entries are matched by name, so their order need not
    // follow the layout.
    const KxLayoutCallback callbacks[] = {{"apply", &Called}, {"level", &Called}, {"pan", &Called},
                                          {"loop", &Called},  {"sync", &Called},  {"pad", &Called},
                                          {"cancelbutton", &Called}, {nullptr, nullptr}};
    Calls calls;
    KxDialogBuildParams p;
    p.layoutPath = "test/controls/gui.xml";
    p.callbacks = callbacks;
    p.user = &calls;
    KxDialog* dialog = new KxDialog(surface);
    ASSERT_TRUE(KxDialog::Build(dialog, root, &p)) << dialog->GetBuildError();
    KxDialog::OpenOn(dialog, root);

    // The cast gives null for a missing gadget and for one of the wrong kind alike, so the single
    // assertion below covers both.
    auto* apply = dynamic_cast<KxGadget_Button*>(dialog->FindGadget("apply"));
    auto* cancel = dynamic_cast<KxGadget_Button*>(dialog->FindGadget("cancelbutton"));
    auto* level = dynamic_cast<KxGadget_Slider*>(dialog->FindGadget("level"));
    auto* pan = dynamic_cast<KxGadget_Knob*>(dialog->FindGadget("pan"));
    auto* loop = dynamic_cast<KxGadget_Checkbox*>(dialog->FindGadget("loop"));
    auto* sync = dynamic_cast<KxGadget_Radio*>(dialog->FindGadget("sync"));
    auto* pad = dynamic_cast<KxGadget_Xy*>(dialog->FindGadget("pad"));
    ASSERT_TRUE(apply && cancel && level && pan && loop && sync && pad);
    EXPECT_STREQ("", apply->GetMessageText()) << "a message key no catalogue knows";
    EXPECT_FALSE(apply->HasMessage());
    EXPECT_NE(nullptr, cancel->GetSliceImage(9)) << "the icon";
    // The layout's value attribute arrives as the slider's step count, not its position. In the
    // same way style 1 makes the knob direct, and c1 becomes the radio's text colour.
    EXPECT_EQ(50, level->GetSteps());
    EXPECT_TRUE(pan->IsDirect());
    EXPECT_EQ(0x102030u, sync->GetTextColour());
    EXPECT_EQ(dialog, level->GetListener());
    EXPECT_EQ(apply, surface->GetFocus()) << "the first gadget that takes focus";

    // The order of these actions fixes the expected list: the click, the two presses, then the key
    // that goes to the focused knob. That key moves the knob to its last position.
    apply->PerformClick();
    ASSERT_TRUE(Down(20, 185));
    ASSERT_TRUE(Down(400, 150));
    surface->SetFocus(pan);
    Key('3');
    EXPECT_EQ(pan->GetSteps(), pan->GetPosition());
    EXPECT_EQ((std::vector<std::string>{"apply", "loop", "pad", "pan"}), calls.names);

    // Escape presses the cancel button, found by its name.
    surface->SetFocus(level);
    Key(KX_KEY_ESCAPE);
    // Four names were recorded before, so Escape must add exactly one: the cancel button's, with
    // none from the slider that had the focus.
    ASSERT_EQ(5u, calls.names.size());
    EXPECT_EQ("cancelbutton", calls.names.back());
}

}  // namespace control_layout_build_test
