// The editor's network view with the mixer's node buttons and built-in skin
// on a real JUCE host component under a virtual display: background and
// frame, the follower curve's colour, a dimmed and a full synth node, the
// sound side hidden without the Sylbrin flag, the editor line while a (fake)
// editor is open, and a skin lacking the MIDI key. Snapshots are saved as
// "network_view*.png" in the working folder for a look.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/KxMemory.h"
#include "editor/network/KxGemvaneFxmPanelConstrainerWidget.h"
#include "editor/network/KxWidget_GemvaneNetworkView.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "mixer/skin/BrevlinNodeButtons.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "tests/mixer/skin/NodeButtonsSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace networkviewsnapshot
{
// Paints the network view through a real component and judges it by pixels at places worked out
// from the node records. The fixture builds the adaptor, component and view, then registers the
// button factory and a fake editor maker. A test calls LoadSkin, adds its voices, and only then
// hands the document to the view with SetDocumentAdaptor. Snapshot comes before the node positions
// are read, and Count, NotWhite and Near turn the image into numbers. The skin, the button factory
// and the editor maker are registered outside the fixture, so its destructor takes them back.
constexpr int kW = 1232, kH = 600;
// Parameter ids as AddVoice takes them. An id that the voice lacks is skipped without an error.
constexpr int32_t kVoiceType = 69, kFollowNamed = 41, kMidiChannel = 49;

// The app adaptor's root factory. The view it makes is the surface's root, which is how the
// fixture gets hold of it.
KxWidget* MakeView(KxHostSurface* s) { return KxWidget_GemvaneNetworkView::Create(s); }

// Answers with a synth model of its own, so a test can set up lines on the same model that the
// view reads.
class SnapshotAdaptor : public Gemvane_FileAdaptor
{
public:
    explicit SnapshotAdaptor(KxContext* context) : Gemvane_FileAdaptor(context), model(context) {}
    KxSampleSynthModel* GetSynthModel() override { return &model; }
    KxSampleSynthModel model;
};

// Closes when deleted, as the sound editors do.
class ClosingEditor : public IGemvaneEditor
{
public:
    // Takes a reference on the host panel and gives it back in the destructor, so the host lives
    // at least as long as the editor.
    ClosingEditor(IGemvaneEditorObserver* view, KxWidget* host) : m_view(view), m_host(host) { m_host->AddRef(); }
    // The view is told from inside the destructor. It has to forget the pointer there and must not
    // delete the editor again.
    ~ClosingEditor() override
    {
        m_host->Release();
        m_view->EditorClosed(this, false);
    }

private:
    IGemvaneEditorObserver* m_view;
    KxWidget* m_host;
};

// Fits the editor maker's signature and ignores the document, text and number. The test deletes
// the returned editor itself.
IGemvaneEditor* MakeClosingEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                  Gemvane_FileAdaptor*, const char*, int32_t)
{
    return new ClosingEditor(view, host);
}

class NetworkViewSnapshot : public ::testing::Test
{
protected:
    // The display must be there before any fixture is built, because each fixture starts the JUCE
    // GUI in its first member.
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }

    NetworkViewSnapshot()
    {
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            // LoadSkin reads the skin description through this file system, so the archives have
            // to be mounted before it runs.
            fx.context->GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        adaptor = std::make_unique<SnapshotAdaptor>(fx.context.get());
        // Empties the voice list (object type 7), so that GetVoices()[0] is the first voice a test
        // adds.
        adaptor->GetDocument()->GetInstanceList(7)->Clear();
        component = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
        component->setSize(kW, kH);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
        app->Init();
        // Set before Start, since the root is fetched straight after it.
        app->SetRootFactory(&MakeView);
        component->Start(app);
        app->Release();
        surface = component->GetSurface();
        // A root of another class gives null here, which tests catch with an assertion.
        view = dynamic_cast<KxWidget_GemvaneNetworkView*>(surface->GetRoot());
        BrevlinRegisterNodeButtons();
        SetGemvaneEditorMaker(&MakeClosingEditor);
    }
    ~NetworkViewSnapshot() override
    {
        // The skin unregisters through the component's adaptor: it goes first.
        if (skin) skin->Unregister(true);
        skin.reset();
        // The view was given a plain pointer to the adaptor, so the component and its view go
        // before the adaptor does.
        component.reset();
        adaptor.reset();
        // Both settings would outlast the fixture and reach the next test.
        SetCellButtonFactory(nullptr);
        SetGemvaneEditorMaker(nullptr);
    }
    // The built-in skin, or its description with one attribute renamed away.
    bool LoadSkin(const char* dropKey = nullptr)
    {
        skin = std::make_unique<BrevlinSkin>(nullptr, fx.context.get(), surface, "quenvar/brevlin/skins");
        std::string path = SkinBase::kBuiltInPath;
        if (dropKey)
        {
            int32_t size = 0;
            unsigned char* data = fx.context->GetFileSystem()->ReadFile(SkinBase::kBuiltInPath, &size);
            if (!data) return false;
            std::string xml(reinterpret_cast<char*>(data), static_cast<size_t>(size));
            // The buffer is the caller's to free. The string above has already copied it.
            KxFree(data);
            // The equals sign keeps a longer key that merely starts with dropKey from matching.
            const size_t at = xml.find(std::string(dropKey) + "=");
            if (at == std::string::npos) return false;
            // Eight characters replace eight, so "gemvane_midi=" becomes "unused_xmidi=" and the
            // XML stays well formed. A key passed here needs at least eight characters.
            xml.replace(at, 8, "unused_x");
            fx.Mount({{"test/skin/skin.xml", xml}});
            path = "test/skin/skin.xml";
        }
        // Register runs only when Load has returned 0. A failed step gives false, and the test
        // stops before it paints.
        return skin->Load(path.c_str(), "", false) == 0 && skin->Register();
    }
    Gemvane_File_ObjectInstance* Voice(const char* name, std::vector<std::pair<int32_t, const char*>> values)
    {
        return AddVoice(*adaptor->GetDocument(), name, std::move(values));
    }
    juce::Image Snapshot(const char* name)
    {
        // At scale 1 a pixel of the image has the same coordinates as a point of the view.
        const juce::Image image = component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f);
        juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
        // A JUCE output stream appends to a file that exists, which would leave an old picture at
        // its front.
        file.deleteFile();
        juce::FileOutputStream out(file);
        // If the folder can't be written, only the saved file is lost. The test still gets its
        // image.
        if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }
    static bool Near(juce::Colour a, uint32_t rgb, int tolerance = 6)
    {
        // Compares red, green and blue separately and leaves alpha out. Against white with
        // tolerance 6, a channel of 249 passes and 248 fails.
        const juce::Colour b(0xff000000 | rgb);
        return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs(a.getBlue() - b.getBlue()) <= tolerance;
    }
    static int Count(const juce::Image& image, int x, int y, int w, int h, uint32_t rgb, int tolerance = 40)
    {
        // The wide default tolerance lets lightly blended edge pixels count as well. A width or
        // height of zero or less counts nothing.
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += Near(image.getPixelAt(i, j), rgb, tolerance);
        return n;
    }
    static int NotWhite(const juce::Image& image, int x, int y, int w, int h)
    {
        // A channel down to 247 still passes as white. Pixels outside the image read as
        // transparent black and would count as not white, so callers keep the region inside.
        return w * h - Count(image, x, y, w, h, 0xFFFFFF, 8);
    }
    static juce::Rectangle<int> Box(const CellDrawData* c)
    {
        // Cuts fractions off, so the box can start up to a pixel before the node's real edge.
        return {int(c->x), int(c->y), int(c->width), int(c->height)};
    }
    void Press(const CellDrawData* cell)
    {
        KxMouseEvent event;
        // The root view's own and local coordinates are the same here. Down and up at one point
        // make a click without a drag.
        event.x = event.localX = int32_t(cell->x + cell->width / 2);
        event.y = event.localY = int32_t(cell->y + cell->height / 2);
        view->OnMouseDown(&event);
        view->OnMouseUp(&event);
    }

    // Declared first, so JUCE starts before the component is made and shuts down after all the
    // other members are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
    std::unique_ptr<SnapshotAdaptor> adaptor;
    std::unique_ptr<Kx2dComponent_Juce> component;
    // Borrowed from the component, like the view below. Neither may be used after
    // component.reset().
    KxHostSurface* surface = nullptr;
    KxWidget_GemvaneNetworkView* view = nullptr;
    std::unique_ptr<BrevlinSkin> skin;
};

TEST_F(NetworkViewSnapshot, TheGraphShowsFrameCurvesAndDimmedNodes)
{
    ASSERT_TRUE(LoadSkin());
    ASSERT_NE(nullptr, view);
    Voice("Lead", {{kVoiceType, "Rhythmic"}, {kMidiChannel, "1"}});
    // The follower names its leader by the leader's text name, so "Lead" has to match the voice
    // above.
    Voice("Echo", {{kVoiceType, "Follows"}, {kFollowNamed, "Lead"}, {kMidiChannel, "2"}});
    Voice("Ear", {{kVoiceType, "Listening"}});
    KxSynthModel& synth = adaptor->model.GetSynthModel();
    ASSERT_TRUE(synth.SetLineVoiceNetwork(0, 4, "<fxm><unit t=\"tg\"/></fxm>"));
    ASSERT_TRUE(synth.SetLineVoiceNetwork(1, 8, "<fxm><unit t=\"tg\"/></fxm>"));
    view->SetDocumentAdaptor(adaptor.get());
    const juce::Image image = Snapshot("network_view.png");
    ASSERT_EQ(3u, view->GetVoices().size());

    // White inside a black one-pixel frame.
    for (int y : {5, kH / 2, kH - 5})
    {
        EXPECT_TRUE(Near(image.getPixelAt(0, y), 0x000000)) << y;
        EXPECT_TRUE(Near(image.getPixelAt(kW - 1, y), 0x000000)) << y;
        // White in column 1 shows that the frame is no wider than one pixel.
        EXPECT_TRUE(Near(image.getPixelAt(1, y), 0xFFFFFF)) << y;
    }
    EXPECT_TRUE(Near(image.getPixelAt(kW / 4, 0), 0x000000));
    EXPECT_TRUE(Near(image.getPixelAt(kW / 4, kH - 1), 0x000000));

    // The curve into the follower, in the "Follows" colour, between the two voices.
    const CellDrawData* lead = view->GetVoices()[0].get();
    const CellDrawData* echo = view->GetVoices()[1].get();
    EXPECT_EQ(1, echo->depth);
    // The strip between the two columns (the curve runs down it).
    const int gapX = int(lead->x + lead->width), gapW = int(echo->x) - gapX;
    // With an empty strip both counts below would be 0, and the check for the rhythmic colour
    // would pass without proving anything.
    ASSERT_GE(gapW, 6);
    // The two curve colours differ by 88 in red, more than the tolerances 40 and 20 together, so
    // no pixel can count for both.
    EXPECT_GT(Count(image, gapX, 0, gapW, kH, 0xA02BEA), 20);
    EXPECT_EQ(0, Count(image, gapX, 0, gapW, kH, 0xF8721D, 20)) << "no curve in the rhythmic colour";

    // The listening voice wears the repeat-bar face in the mixer's colours.
    const CellDrawData* ear = view->GetVoices()[2].get();
    EXPECT_EQ(0x41EA2Cu, ear->colour);
    ASSERT_NE(nullptr, ear->button);
    EXPECT_EQ(skin->GetTable("gemvanecells").at("gemvane_voice_repeatbar"), ear->button->GetSourceText());

    // Synth 1 (polyphony 4, tone generator) at 0.3 over white, synth 2 (polyphony 8) full.
    const CellDrawData* dim = view->GetSynthNodes()[0].get();
    const CellDrawData* full = view->GetSynthNodes()[1].get();
    EXPECT_EQ(0, dim->enabled);
    EXPECT_EQ(1, full->enabled);
    // A face starts one pixel inside its button, so two pixels in lands on the face itself.
    const int dx = 2, dy = int(dim->height / 2);
    const juce::Colour f = image.getPixelAt(int(full->x) + dx, int(full->y) + dy);
    const juce::Colour d = image.getPixelAt(int(dim->x) + dx, int(dim->y) + dy);
    // If the full face were almost white, dimming would hardly change it and the comparison below
    // would say nothing.
    ASSERT_FALSE(Near(f, 0xFFFFFF, 30)) << "the full face is not white: " << f.toString();
    // A face channel of 100 comes out at 255 - 155 * 0.3, about 208.
    const juce::Colour expected = juce::Colours::white.interpolatedWith(f, 0.3f);
    EXPECT_TRUE(Near(d, expected.getARGB() & 0xFFFFFF, 8)) << d.toString() << " vs " << expected.toString();
}

TEST_F(NetworkViewSnapshot, ALongVoiceNameStaysInsideItsNode)
{
    ASSERT_TRUE(LoadSkin());
    ASSERT_NE(nullptr, view);
    Voice("A voice name much longer than any node is wide, \xc3\xa9\xc3\xa9\xc3\xa9 and more", {{kVoiceType, "Rhythmic"}});
    view->SetDocumentAdaptor(adaptor.get());
    const juce::Image image = Snapshot("network_view_long_name.png");
    ASSERT_EQ(1u, view->GetVoices().size());
    const juce::Rectangle<int> box = Box(view->GetVoices()[0].get());
    // Looks in the upper half, where the name goes. The inset of two pixels keeps the node's
    // border out of the count.
    EXPECT_GT(Count(image, box.getX() + 2, box.getY() + 2, box.getWidth() - 4, box.getHeight() / 2 - 2, 0x000000, 60), 10)
        << "the name is drawn";
    EXPECT_EQ(0, Count(image, box.getRight() + 2, box.getY(), 60, box.getHeight() / 2, 0x000000, 60))
        << "nothing of it right of the node";
    // The strip starts no further left than column 1, clear of the frame. A box at x 30 gives
    // columns 1 to 27, and a box at x 3 or less gives width 0.
    EXPECT_EQ(0, Count(image, std::max(1, box.getX() - 40), box.getY(), std::max(0, box.getX() - 2 - std::max(1, box.getX() - 40)),
                       box.getHeight() / 2, 0x000000, 60))
        << "nor left of it";
}

TEST_F(NetworkViewSnapshot, WithoutSylbrinOnlyTheVoicesAndMidiNodesShow)
{
    ASSERT_TRUE(LoadSkin());
    Voice("Lead", {{kVoiceType, "Rhythmic"}, {kMidiChannel, "3"}});
    view->SetDocumentAdaptor(adaptor.get());
    Snapshot("network_view_sylbrin.png");
    // Both boxes are noted while the nodes show, and used again after the flag returns, so the
    // nodes must come back in the same places.
    const juce::Rectangle<int> synth = Box(view->GetSynthNodes()[0].get());
    const juce::Rectangle<int> global = Box(view->GetSharedNodes()[2].get());
    view->SetSylbrin(false);
    const juce::Image image = Snapshot("network_view_no_sylbrin.png");
    // Everything right of the MIDI nodes is white now.
    const int right = int(view->GetMidiNodes()[0]->x + view->GetMidiNodes()[0]->width) + 1;
    // The region leaves out the frame. With right at 400 it covers columns 400 to 1230, and 1231
    // is the frame.
    EXPECT_EQ(0, NotWhite(image, right, 1, kW - right - 1, kH - 2));
    EXPECT_GT(NotWhite(image, 1, 1, right - 1, kH - 2), 500) << "voices, MIDI nodes and the channel curve";
    view->SetSylbrin(true);
    // Has the first snapshot's file name, so the file left in the folder shows the restored view.
    const juce::Image again = Snapshot("network_view_sylbrin.png");
    EXPECT_GT(NotWhite(again, synth.getX(), synth.getY(), synth.getWidth(), synth.getHeight()), 100);
    EXPECT_GT(NotWhite(again, global.getX(), global.getY(), global.getWidth(), global.getHeight()), 100);
}

TEST_F(NetworkViewSnapshot, AnOpenEditorDrawsTheMiddleLineUntilItCloses)
{
    ASSERT_TRUE(LoadSkin());
    Voice("Lead", {{kVoiceType, "Rhythmic"}});
    view->SetDocumentAdaptor(adaptor.get());
    Snapshot("network_view_before_editor.png");
    // The click makes the view call the registered maker, so the editor that opens is a
    // ClosingEditor.
    Press(view->GetSynthNodes()[4].get());
    IGemvaneEditor* editor = view->GetOpenEditor();
    ASSERT_NE(nullptr, editor);
    const float pitch = view->GetMetrics().rowPitch;
    const juce::Image open = Snapshot("network_view_editor.png");
    // Between node rows (the rows' lines lie at their middles).
    for (int row : {1, 5, 12})
    {
        // With a pitch of 36.5, row 5 would give y 183.
        const int y = int(pitch * float(row)) + 1;
        // Column 615 is black and 613 is not, so the check also limits the line's width.
        EXPECT_TRUE(Near(open.getPixelAt(kW / 2 - 1, y), 0x000000)) << row;
        EXPECT_FALSE(Near(open.getPixelAt(kW / 2 - 3, y), 0x000000)) << row;
    }
    // The destructor reports to the view, which must have dropped both its line and its pointer
    // when this returns.
    delete editor;
    const juce::Image closed = Snapshot("network_view_closed.png");
    for (int row : {1, 5, 12})
        EXPECT_FALSE(Near(closed.getPixelAt(kW / 2 - 1, int(pitch * float(row)) + 1), 0x000000)) << row;
    EXPECT_EQ(nullptr, view->GetOpenEditor());
}

TEST_F(NetworkViewSnapshot, ASkinLackingTheMidiKeyLeavesTheMidiNodesOut)
{
    // Takes away just this key, so the nodes stay in the list but get no button.
    ASSERT_TRUE(LoadSkin("gemvane_midi"));
    Voice("Lead", {{kVoiceType, "Rhythmic"}});
    view->SetDocumentAdaptor(adaptor.get());
    const juce::Image image = Snapshot("network_view_no_midi_key.png");
    ASSERT_EQ(16u, view->GetMidiNodes().size());
    for (const auto& midi : view->GetMidiNodes())
    {
        EXPECT_EQ(nullptr, midi->button);
        const juce::Rectangle<int> box = Box(midi.get());
        // Only the black line to the synth node may cross the node's place.
        EXPECT_LE(NotWhite(image, box.getX() + 1, box.getY(), box.getWidth() - 2, box.getHeight()), box.getWidth())
            << midi->channel;
    }
    // Other keys still work, so the missing buttons come from the one key and not from a broken
    // skin.
    EXPECT_NE(nullptr, view->GetVoices()[0]->button);
    // A press there starts no drag.
    KxMouseEvent event;
    event.localX = int32_t(view->GetMidiNodes()[0]->x + 5);
    event.localY = int32_t(view->GetMidiNodes()[0]->y + 5);
    // No mouse up follows, so a drag begun by this press would still be there to see.
    view->OnMouseDown(&event);
    EXPECT_EQ(nullptr, view->GetDraggedCell());
}
}  // namespace networkviewsnapshot
