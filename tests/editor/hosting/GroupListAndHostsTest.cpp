// The parameter-group list as the document panel hosts it, in a real window
// (snapshot "group_list.png" in the working folder), and what the three
// hosts of a panel share: the mixer catalogue and skin are loaded once for
// every tree of every panel, the window handle of the last host is kept,
// a resized host's root follows, and a missing layout leaves the dialog out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/KxContext.h"
#include "base/StringResource.h"
#include "editor/dialogs/GemvaneParameterGroupPanelDialog.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneNetworkView.h"
#include "editor/network/KxWidget_GemvaneNetworkView.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneTransportDialog.h"
#include "editor/dialogs/GemvaneTransportPanelDialog.h"
#include "editor/views/GemvaneParameterGroupView.h"
#include "tests/editor/hosting/HostedPanelSupport.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
using GroupHost = KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog;
using TransportHost = KxWidgetJuceComponentAdaptor_GemvaneTransportDialog;
using NetworkHost = KxWidgetJuceComponentAdaptor_GemvaneNetworkView;

// The three hosts of one panel, in the panel's order.
struct PanelHosts
{
    // Builds the network host first and the transport host last, because the tests depend on that
    // order: the network host's tree creates the skin the others reuse, and the last host
    // constructed leaves its window handle. The members are destroyed in reverse, so the host that
    // made the skin goes last.
    PanelHosts(juce::Component* panel, KxContext* context)
    {
        network = std::make_unique<NetworkHost>(panel, context, NetworkHost::kX, NetworkHost::kY, NetworkHost::kWidth,
                                                NetworkHost::kHeight, nullptr);
        group = std::make_unique<GroupHost>(panel, context, nullptr);
        transport = std::make_unique<TransportHost>(panel, context, nullptr);
        for (KxWidgetJuceComponentAdaptor_GemvaneGeneric* host :
             {static_cast<KxWidgetJuceComponentAdaptor_GemvaneGeneric*>(network.get()),
              static_cast<KxWidgetJuceComponentAdaptor_GemvaneGeneric*>(group.get()),
              static_cast<KxWidgetJuceComponentAdaptor_GemvaneGeneric*>(transport.get())})
        {
            host->Start();
            host->SetVisible(true);
        }
    }
    std::unique_ptr<NetworkHost> network;
    std::unique_ptr<GroupHost> group;
    std::unique_ptr<TransportHost> transport;
};

// One parameter-group host, started and shown before the test body runs. The base fixture's
// window, context and skins are built earlier and destroyed later, so the host does not outlive
// them.
class GroupListTest : public HostedPanelTest
{
protected:
    GroupListTest()
    {
        host = std::make_unique<GroupHost>(&window->panel, fx.context.get(), nullptr);
        host->Start();
        host->SetVisible(true);
        // The dialog is null when its layout did not build, and the list is then null too. A
        // constructor cannot stop a test with ASSERT, so the tests check the list first.
        dialog = host->GetHosted();
        list = dialog ? dialog->GetGroupList() : nullptr;
    }
    // Drops the host before the members go. They are destroyed last to first, so record, which the
    // host may hold as its observer, would otherwise be gone before the host.
    ~GroupListTest() override { host.reset(); }

    std::unique_ptr<GroupHost> host;
    GemvaneParameterGroupPanelDialog* dialog = nullptr;
    KxGadget_List* list = nullptr;
    GroupRecord record;
};

// The loop compares the list with the view's own table, so the literal names at 0 and 32 pin both
// ends in case the table itself changes. The host fills the panel below the 96-pixel strip: 96 +
// 504 = 600.
TEST_F(GroupListTest, HoldsTheThirtyThreeViewsWithTheFirstSelected)
{
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(nullptr, dialog->GetGroupLabel());
    ASSERT_EQ(kGemvaneParameterGroupItemCount, list->GetCount());
    for (int32_t i = 0; i < list->GetCount(); ++i) EXPECT_STREQ(kGemvaneParameterGroupItems[i], list->GetItemText(i));
    EXPECT_STREQ("Voice - Basics", list->GetItemText(0));
    EXPECT_STREQ("File", list->GetItemText(32));
    EXPECT_EQ(0, list->GetSelectedIndex());
    EXPECT_STREQ("Voice - Basics", host->GetSelectedText());
    EXPECT_TRUE(list->HasFixedFontSize());
    EXPECT_EQ(juce::Rectangle<int>(0, 96, 184, 504), host->GetHostComponent()->getBounds());
    EXPECT_EQ(184, dialog->GetWidth());
    EXPECT_EQ(504, dialog->GetHeight());
}

// Two names that differ in their last character must stay apart when shortened, so the fit drops
// the middle and puts dots there. The rooms run from one pixel too narrow down to a third of the
// full width.
TEST_F(GroupListTest, AViewNameTooWideKeepsItsStartAndTheEndThatTellsItApart)
{
    ASSERT_NE(nullptr, list);
    KxFont* font = list->GetRowFont();
    ASSERT_NE(nullptr, font);
    const char* one = "Voice - Micro User Envelope 1";
    const char* two = "Voice - Micro User Envelope 2";
    const int32_t whole = font->TextWidth(one);
    EXPECT_EQ(one, GemvaneFitGroupName(font, one, whole)) << "a name that fits shows whole";
    for (int32_t room : {whole - 1, whole * 2 / 3, whole / 2, whole / 3})
    {
        SCOPED_TRACE(room);
        const std::string a = GemvaneFitGroupName(font, one, room);
        const std::string b = GemvaneFitGroupName(font, two, room);
        EXPECT_LE(font->TextWidth(a.c_str()), room);
        EXPECT_EQ('V', a.front()) << a;
        EXPECT_NE(std::string::npos, a.find("...")) << a;
        EXPECT_EQ('1', a.back()) << a;
        EXPECT_EQ('2', b.back()) << b;
    }
    // Characters of several bytes are never split.
    const std::string accented = GemvaneFitGroupName(font, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 1 + font->TextWidth("\xc3\xa9\xc3\xa9..."));
    // Eight two-byte characters get the room of two and the dots, plus one pixel, so one character
    // stays on each side. A cut counted in bytes could leave a lone 0xC3, which is no valid text.
    EXPECT_EQ("\xc3\xa9...\xc3\xa9", accented);
}

// Selecting by code moves the selection silently, so a caller can set the list without hearing its
// own change back. A report needs the list's chosen notification, and it carries the text of the
// row selected at that moment.
TEST_F(GroupListTest, ChoosingTellsTheObserverSelectingByCodeDoesNot)
{
    ASSERT_NE(nullptr, list);
    host->SetObserver(&record);
    host->GetHostComponent()->Pump();
    EXPECT_TRUE(record.chosen.empty());

    EXPECT_EQ(28, host->SelectText("Piece - Tempo"));
    EXPECT_STREQ("Piece - Tempo", host->GetSelectedText());
    // The match is exact, case included. A miss, the empty text among them, returns -1 and leaves
    // row 28 selected instead of clearing the selection.
    EXPECT_EQ(-1, host->SelectText("Piece - tempo"));
    EXPECT_EQ(-1, host->SelectText("Nothing"));
    EXPECT_EQ(-1, host->SelectText(""));
    EXPECT_STREQ("Piece - Tempo", host->GetSelectedText());
    EXPECT_TRUE(record.chosen.empty());

    list->Notify(KX_NOTIFY_LIST_MOVED);
    EXPECT_TRUE(record.chosen.empty());
    list->Notify(KX_NOTIFY_LIST_CHOSEN);
    EXPECT_EQ(std::vector<std::string>{"Piece - Tempo"}, record.chosen);
}

TEST_F(GroupListTest, EscapeDoesNothing)
{
    ASSERT_NE(nullptr, list);
    host->SetObserver(&record);
    host->GrabFocus();
    list->GrabFocus();
    // True means the key was consumed; JUCE would otherwise offer it to the parent components. The
    // list has just taken the focus, so the key is tried where a user moving through the rows
    // would press it.
    EXPECT_TRUE(host->GetHostComponent()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    host->GetHostComponent()->Pump();
    EXPECT_TRUE(record.chosen.empty());
    EXPECT_EQ(dialog, host->GetHosted());
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(0, list->GetSelectedIndex());
    KxKeyEvent escape;
    escape.code = KX_KEY_ESCAPE;
    EXPECT_TRUE(dialog->OnKey(&escape));
}

TEST_F(GroupListTest, SnapshotShowsEveryRowsDarkTextAndTheFirstRowSelected)
{
    ASSERT_NE(nullptr, list);
    host->GetHostComponent()->Pump();
    const juce::Image image = Snapshot(host->GetHostComponent(), "group_list.png");
    ASSERT_EQ(184, image.getWidth());
    ASSERT_EQ(504, image.getHeight());
    const uint32_t background = list->GetBackgroundColour() & 0xFFFFFF;
    // Below the last row: the list's background, no text.
    const int rows = list->GetCount();
    // Two pixels past the bottom of the last row. The check that this is under 500 keeps the
    // counted area from being empty and puts the probe at y 500 on free ground; the image ends at
    // 504.
    const int below = list->GetItemTop(rows - 1) + list->GetItemHeight(rows - 1) + 2;
    ASSERT_LT(below, 500);
    EXPECT_TRUE(Near(image.getPixelAt(90, 500), background, 8)) << image.getPixelAt(90, 500).toDisplayString(false);
    EXPECT_EQ(0, Count(image, 4, below, 170, 500 - below, 0x1e1e1e, 60));
    // Every row after the selected first one holds text in c1 (0x1e1e1e).
    for (int row = 1; row < rows; ++row)
        EXPECT_GT(Count(image, 4, list->GetItemTop(row), 170, list->GetItemHeight(row), 0x1e1e1e, 60), 5)
            << list->GetItemText(row);
    // The selected first row stands out from the background.
    EXPECT_LT(Count(image, 120, list->GetItemTop(0) + 1, 50, list->GetItemHeight(0) - 2, background, 8), 10);
}

// The lives of the panels overlap: the second is built while the first exists, then the first,
// whose network tree created the skin, is destroyed before the third is built. The loads must
// still count one, so neither skin nor catalogue may belong to a panel.
TEST_F(HostedPanelTest, ThreeHostsAndASecondPanelLoadTheSkinAndCatalogueOnce)
{
    EXPECT_EQ(nullptr, sound->GetStringResource());
    auto first = std::make_unique<PanelHosts>(&window->panel, fx.context.get());
    EXPECT_EQ(1, factory.made);
    ASSERT_EQ(1u, factory.folders.size());
    EXPECT_EQ("quenvar/brevlin/skins", factory.folders[0]);
    EXPECT_EQ(1, skins->GetSkinLoads());
    EXPECT_EQ(1, skins->GetCatalogueLoads());
    ASSERT_NE(nullptr, sound->GetStringResource());
    EXPECT_STRNE("", sound->GetStringResource()->Lookup("bv_4"));
    ASSERT_NE(nullptr, skins->GetSkin());
    EXPECT_EQ(skins->GetSkin(), fx.context->GetSkin());
    // The first tree made and keeps it; the others reused it.
    EXPECT_EQ(skins->GetSkin(), first->network->GetCreatedSkin());
    EXPECT_EQ(nullptr, first->group->GetCreatedSkin());
    EXPECT_EQ(nullptr, first->transport->GetCreatedSkin());
    ASSERT_NE(nullptr, first->group->GetHosted());
    ASSERT_NE(nullptr, first->transport->GetHosted());
    ASSERT_NE(nullptr, first->network->GetHosted());
    EXPECT_TRUE(first->network->GetHosted()->IsTransparent());

    // The last host constructed left its native window handle (the window's, here).
    const uintptr_t handle = KxWidgetJuceComponentAdaptor::GetStoredWindowHandle(fx.context.get());
    EXPECT_NE(0u, handle);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first->transport->GetComponent()->getWindowHandle()), handle);

    auto second = std::make_unique<PanelHosts>(&window->panel, fx.context.get());
    first.reset();
    auto third = std::make_unique<PanelHosts>(&window->panel, fx.context.get());
    EXPECT_EQ(1, factory.made);
    EXPECT_EQ(1, skins->GetCatalogueLoads());
    EXPECT_EQ(skins->GetSkin(), fx.context->GetSkin());
    ASSERT_NE(nullptr, third->transport->GetHosted());
    // The skin outlives the panel that made it: later trees still draw with it.
    third->transport->GetHostComponent()->Pump();
    const juce::Image image = Snapshot(third->transport->GetHostComponent(), "transport_third_panel.png");
    // y 94 lies in the blue line along the bottom of the 96-pixel strip, so a skin that had gone
    // with the first panel would show here.
    EXPECT_TRUE(Near(image.getPixelAt(400, 94), 0x4fb0ff, 16));
}

// The host gets the panel's height less the 96 pixels of the strip, so 600, 700, 480 and 601 give
// 504, 604, 384 and 505: growing, shrinking and an odd size. The new height has to reach the
// component, the root, the dialog and the list.
TEST_F(HostedPanelTest, TheGroupHostAndItsRootFollowThePanelHeight)
{
    GroupHost group(&window->panel, fx.context.get(), nullptr);
    group.Start();
    group.SetVisible(true);
    ASSERT_NE(nullptr, group.GetHosted());
    for (int height : {600, 700, 480, 601})
    {
        group.SetBounds(0, 96, 184, height - 96);
        EXPECT_EQ(juce::Rectangle<int>(0, 96, 184, height - 96), group.GetComponent()->getBounds());
        EXPECT_EQ(184, group.GetRoot()->GetWidth()) << height;
        EXPECT_EQ(height - 96, group.GetRoot()->GetHeight()) << height;
        EXPECT_EQ(height - 96, group.GetHosted()->GetHeight()) << height;
        ASSERT_NE(nullptr, group.GetHosted()->GetGroupList());
        EXPECT_EQ(height - 96, group.GetHosted()->GetGroupList()->GetHeight()) << height;
    }
    group.SetPosition(10, 120);
    EXPECT_EQ(juce::Point<int>(10, 120), group.GetComponent()->getPosition());
    group.SetSize(200, 300);
    EXPECT_EQ(200, group.GetRoot()->GetWidth());
    group.SetVisible(false);
    EXPECT_FALSE(group.GetComponent()->isVisible());
    // Closing marks the surface closed and hands it back. The component still holds it, so its
    // state can be read afterwards.
    EXPECT_EQ(group.GetHostComponent()->GetSurface(), group.CloseSurface());
    EXPECT_EQ(KxHostSurface::kClosed, group.GetHostComponent()->GetSurface()->GetCloseState());
}

TEST_F(HostedPanelTest, WithoutAFactoryTheTreesBuildWithoutTheMixerSkin)
{
    // Comes before the first host is built, so no tree finds a skin factory. The dialog and the
    // string catalogue load all the same; the fixture's own reset later finds null and does
    // nothing.
    skins.reset();
    GroupHost group(&window->panel, fx.context.get(), nullptr);
    group.Start();
    ASSERT_NE(nullptr, group.GetHosted());
    EXPECT_EQ(nullptr, group.GetCreatedSkin());
    EXPECT_EQ(nullptr, fx.context->GetSkin());
    EXPECT_NE(nullptr, sound->GetStringResource());
}

// Passes false to the base, so the built-in archives are not mounted while the built-in skin still
// is.
class WithoutLayoutsTest : public HostedPanelTest
{
protected:
    WithoutLayoutsTest() : HostedPanelTest(false) {}
};

// The hosts keep their root without a dialog, and the calls meant for the dialog must cope with
// its absence. Reading the selection gives null, and selecting gives -1 even for "File", a name
// the full list does hold.
TEST_F(WithoutLayoutsTest, AMissingLayoutLeavesTheDialogOutAndTheRootInPlace)
{
    TransportHost transport(&window->panel, fx.context.get(), nullptr);
    GroupHost group(&window->panel, fx.context.get(), nullptr);
    transport.Start();
    group.Start();
    EXPECT_EQ(nullptr, transport.GetHosted());
    EXPECT_EQ(nullptr, group.GetHosted());
    ASSERT_NE(nullptr, transport.GetRoot());
    ASSERT_NE(nullptr, group.GetRoot());
    TransportRecord record;
    GroupRecord chosen;
    transport.SetObserver(&record);
    group.SetObserver(&chosen);
    transport.GrabFocus();
    group.GrabFocus();
    transport.Refresh();
    EXPECT_EQ(nullptr, group.GetSelectedText());
    EXPECT_EQ(-1, group.SelectText("File"));
    // The skin is in the skin archive, which is mounted.
    EXPECT_EQ(1, factory.made);
}
}  // namespace
