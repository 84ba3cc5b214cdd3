// The transport strip as the document panel hosts it, in a real window:
// captions, setters, the play and stop swap, device lists, Escape, focus,
// and a snapshot ("transport_strip.png" in the working folder) with the
// strip's background, icons and white labels at known points.
#include <gtest/gtest.h>

#include "base/KxString.h"
#include "editor/dialogs/GemvaneTransportPanelDialog.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneTransportDialog.h"
#include "tests/editor/hosting/HostedPanelSupport.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
class TransportStripTest : public HostedPanelTest
{
protected:
    TransportStripTest()
    {
        host = std::make_unique<KxWidgetJuceComponentAdaptor_GemvaneTransportDialog>(&window->panel, fx.context.get(),
                                                                                     nullptr);
        host->Start();
        host->SetVisible(true);
        strip = host->GetHosted();
    }
    ~TransportStripTest() override { host.reset(); }

    Kx2dComponent_Juce* Component() const { return host->GetHostComponent(); }
    static const char* Text(KxGadget* gadget) { return gadget && gadget->GetText() ? gadget->GetText() : "(none)"; }

    std::unique_ptr<KxWidgetJuceComponentAdaptor_GemvaneTransportDialog> host;
    GemvaneTransportPanelDialog* strip = nullptr;
    TransportRecord record;
};

TEST_F(TransportStripTest, BuildsTheStripWithItsCaptionsAndSetsItsLabels)
{
    ASSERT_NE(nullptr, strip) << "the layout or the gadgets did not build";
    EXPECT_EQ(juce::Rectangle<int>(0, 0, 800, 96), Component()->getBounds());
    EXPECT_EQ(&window->panel, Component()->getParentComponent());
    EXPECT_EQ(800, host->GetRoot()->GetWidth());
    EXPECT_EQ(96, host->GetRoot()->GetHeight());
    EXPECT_EQ(800, strip->GetWidth());
    EXPECT_EQ(96, strip->GetHeight());

    // After building the labels hold their captions alone.
    EXPECT_STREQ("Tempo:", Text(strip->GetTempoLabel()));
    EXPECT_STREQ("Elapsed:", Text(strip->GetTimeLabel()));
    EXPECT_STREQ("Percent:", Text(strip->GetPercentLabel()));
    EXPECT_STREQ("Recording:", Text(strip->GetRecordingLabel()));
    EXPECT_STREQ("MIDI Output:", Text(strip->FindText("midioutputlabel")));
    EXPECT_STREQ("MIDI Input:", Text(strip->FindText("midiinputlabel")));
    EXPECT_STREQ("Sylbrin?", Text(strip->GetSylbrinCheckbox()));
    EXPECT_STREQ("Play This File", Text(strip->GetPlayThisFileCheckbox()));
    EXPECT_STREQ("Sync?", Text(strip->GetSyncCheckbox()));
    EXPECT_STREQ("Listen?", Text(strip->GetListenCheckbox()));
    ASSERT_NE(nullptr, strip->GetMidiOutputList());
    ASSERT_NE(nullptr, strip->GetMidiInputList());
    EXPECT_TRUE(strip->GetPlayButton()->IsVisible());
    EXPECT_FALSE(strip->GetStopButton()->IsVisible());

    strip->SetTempo(120);
    strip->SetTimeText("1:01:000");
    strip->SetPercent(0);
    strip->SetRecordingText("12 KB");
    EXPECT_STREQ("Tempo: 120", Text(strip->GetTempoLabel()));
    EXPECT_STREQ("Elapsed: 1:01:000", Text(strip->GetTimeLabel()));
    EXPECT_STREQ("Percent: 0", Text(strip->GetPercentLabel()));
    EXPECT_STREQ("Recording: 12 KB", Text(strip->GetRecordingLabel()));
    // The caption stays the caption: a second value replaces the first.
    strip->SetTempo(95);
    EXPECT_STREQ("Tempo: 95", Text(strip->GetTempoLabel()));
    strip->SetTempo(120);
}

TEST_F(TransportStripTest, SnapshotShowsTheBackgroundThePlayIconAndTheWhiteLabels)
{
    ASSERT_NE(nullptr, strip);
    // Outside hosted mode the panel hides Play This File (Sync shares its place).
    strip->GetPlayThisFileCheckbox()->Hide();
    strip->SetTempo(120);
    strip->SetTimeText("1:01:000");
    strip->SetPercent(0);
    Component()->Pump();
    const juce::Image image = Snapshot(Component(), "transport_strip.png");
    ASSERT_EQ(800, image.getWidth());
    ASSERT_EQ(96, image.getHeight());

    // zn_transport.png: a dark band with a gem-blue line along the bottom;
    // the see-through picture over it (c1 0xff3399ff) draws nothing.
    EXPECT_TRUE(Near(image.getPixelAt(120, 4), 0x333f4d, 16)) << image.getPixelAt(120, 4).toDisplayString(false);
    EXPECT_TRUE(Near(image.getPixelAt(400, 94), 0x4fb0ff, 16)) << image.getPixelAt(400, 94).toDisplayString(false);
    EXPECT_EQ(0, Count(image, 40, 0, 760, 92, 0x3399ff, 20)) << "the transparent picture was drawn";
    // The white play icon inside the play button (60, 18, 100 x 60).
    EXPECT_GT(Count(image, 60, 18, 100, 60, 0xffffff, 30), 200);
    // White caption text in the tempo, time and percent labels, and none in the
    // empty space under the labels' column at the strip's right.
    EXPECT_GT(Count(image, 180, 14, 120, 20, 0xffffff, 60), 20);
    EXPECT_GT(Count(image, 180, 39, 120, 20, 0xffffff, 60), 20);
    EXPECT_GT(Count(image, 180, 64, 120, 20, 0xffffff, 60), 20);
    EXPECT_GT(Count(image, 310, 14, 112, 20, 0xffffff, 60), 20);
    EXPECT_GT(Count(image, 660, 12, 130, 20, 0xffffff, 60), 20);
    // The gem mark at (8, 33) holds its blues.
    EXPECT_GT(Count(image, 8, 33, 30, 30, 0x3a88d8, 60), 20);
}

TEST_F(TransportStripTest, PressingPlayReportsItAndSwapsTheButtons)
{
    ASSERT_NE(nullptr, strip);
    host->SetObserver(&record);
    Click(Component(), 110, 48);
    ASSERT_EQ(std::vector<std::string>{"button playbutton"}, record.events);
    EXPECT_FALSE(strip->GetPlayButton()->IsVisible());
    EXPECT_TRUE(strip->GetStopButton()->IsVisible());

    Click(Component(), 110, 48);
    EXPECT_EQ((std::vector<std::string>{"button playbutton", "button stopbutton"}), record.events);
    EXPECT_TRUE(strip->GetPlayButton()->IsVisible());
    EXPECT_FALSE(strip->GetStopButton()->IsVisible());

    // A check box reports its new state.
    Click(Component(), 680, 74);
    ASSERT_EQ(3u, record.events.size());
    EXPECT_EQ("box listencheckbox on", record.events[2]);
    EXPECT_TRUE(static_cast<KxGadget_Toggle*>(strip->GetListenCheckbox())->IsChecked());
}

TEST_F(TransportStripTest, EscapeDoesNothing)
{
    ASSERT_NE(nullptr, strip);
    host->SetObserver(&record);
    host->GrabFocus();
    EXPECT_TRUE(Component()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    Component()->Pump();
    EXPECT_TRUE(record.events.empty());
    EXPECT_EQ(strip, host->GetHosted());
    EXPECT_TRUE(strip->IsVisible());
    EXPECT_TRUE(strip->GetPlayButton()->IsVisible());
    KxKeyEvent escape;
    escape.code = KX_KEY_ESCAPE;
    EXPECT_TRUE(strip->OnKey(&escape));
}

TEST_F(TransportStripTest, OnlyAChosenDeviceIsReported)
{
    ASSERT_NE(nullptr, strip);
    host->SetObserver(&record);
    KxStringArray outputs;
    outputs.Append(KxString("Out A"));
    outputs.Append(KxString("Out B"));
    strip->FillMidiOutputs(outputs);
    KxGadget_List* list = strip->GetMidiOutputList();
    ASSERT_EQ(2, list->GetCount());
    EXPECT_EQ(0, list->GetSelectedIndex());
    // Refilling clears first.
    strip->FillMidiOutputs(outputs);
    EXPECT_EQ(2, list->GetCount());

    list->SetSelectedIndex(1);
    list->Notify(KX_NOTIFY_LIST_MOVED);
    EXPECT_TRUE(record.events.empty());
    list->Notify(KX_NOTIFY_LIST_CHOSEN);
    ASSERT_EQ(std::vector<std::string>{"list midioutputlist Out B"}, record.events);

    KxGadget_List* inputs = strip->GetMidiInputList();
    inputs->AddItem("In 1", KxGadget_List::kAppend);
    inputs->SetSelectedIndex(0);
    inputs->Notify(KX_NOTIFY_LIST_CHOSEN);
    ASSERT_EQ(2u, record.events.size());
    EXPECT_EQ("list midiinputlist In 1", record.events[1]);

    // An empty list chosen has no text to report.
    strip->FillMidiOutputs(*std::make_unique<KxStringArray>());
    EXPECT_EQ(0, list->GetCount());
    list->Notify(KX_NOTIFY_LIST_CHOSEN);
    EXPECT_EQ(2u, record.events.size());
}

TEST_F(TransportStripTest, FocusGoesToPlayElseStopElsePlayThisFile)
{
    ASSERT_NE(nullptr, strip);
    KxHostSurface* surface = Component()->GetSurface();
    host->GrabFocus();
    EXPECT_EQ(strip->GetPlayButton(), surface->GetFocus());
    strip->GetPlayButton()->Hide();
    strip->GetStopButton()->Show();
    host->GrabFocus();
    EXPECT_EQ(strip->GetStopButton(), surface->GetFocus());
    // Hosted mode: neither button is shown.
    strip->GetStopButton()->Hide();
    host->GrabFocus();
    EXPECT_EQ(strip->GetPlayThisFileCheckbox(), surface->GetFocus());
}
}  // namespace
