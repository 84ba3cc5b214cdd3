// The network view on a recording surface: the layout's metrics and places,
// follow depths and links, what the paint draws in which colour, drops that
// set undoable values, and presses that open a sound editor through a fake
// maker. Node buttons come from a test factory (the editor's tests cannot
// link the mixer); it can leave one node kind without a button, as a skin
// lacking a key does.
#include "editor/network/KxWidget_GemvaneNetworkView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "composer/document/Gemvane_File.h"
#include "editor/document/IGemvaneParameterInstanceChangedListener.h"
#include "editor/network/KxGemvaneFxmPanelConstrainerWidget.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace networkviewtest
{
// Ids of voice parameters, as GetParameterInstanceById takes them: the type, the voice to follow,
// the voice to repeat and the MIDI channel.
constexpr int32_t kVoiceType = 69, kFollowNamed = 41, kRepeatSpecific = 138, kMidiChannel = 49;

// The nodes painted since the last clear, in order.
std::vector<const CellDrawData*> g_painted;
// A node type that gets no button (a key the skin lacks); empty for none.
std::string g_withoutButton;
// Counts the buttons built successfully, so a rise between two paints shows that the layout was
// made anew. State like this is global because the factory and the maker are plain function
// pointers that carry none.
int g_buttonsMade = 0;

// Painting records the cell, which gives the tests the set and order of nodes drawn. The grey fill
// is none of the colours the tests look for, so it cannot be taken for the view's own drawing.
class TestNodeButton : public KxGadget_Button
{
public:
    TestNodeButton(KxHostSurface* surface, CellDrawData* cell) : KxGadget_Button(surface), m_cell(cell) {}
    void Paint(KxGraphicsContext* ctx) override
    {
        g_painted.push_back(m_cell);
        ctx->FillRect(GetPosition().x, GetPosition().y, 0x808080, GetWidth(), GetHeight());
    }

private:
    CellDrawData* m_cell;
};

// What the mixer's factory does, with plain buttons.
KxGadget_Button* MakeTestButton(KxWidget* view, CellDrawData* cell)
{
    // Refusing before anything is allocated leaves the cell's button null and the count unchanged.
    if (g_withoutButton == cell->type.GetText()) return nullptr;
    auto* button = new TestNodeButton(view->GetSurface(), cell);
    KxGadgetParams_Button params;
    params.parent = view;
    params.text = "Node";
    // Cells are placed in fractions of a pixel and buttons in whole ones. The casts cut the
    // fraction off, so a width of 92.67 becomes 92.
    params.x = static_cast<int32_t>(cell->x);
    params.y = static_cast<int32_t>(cell->y);
    params.width = static_cast<int32_t>(cell->width);
    params.height = static_cast<int32_t>(cell->height);
    if (!button->Init(params))
    {
        button->Release();
        return nullptr;
    }
    // The view finds the pressed node and paints the nodes in its own order, so the button must do
    // neither by itself; otherwise a node could be drawn twice or swallow a press.
    button->SetWantsMouse(false);
    button->SetDrawsItself(false);
    cell->enabled = 1;
    cell->SetButton(button);
    ++g_buttonsMade;
    return button;
}

// A sound editor that records what it was made with and closes on demand,
// holding the constrainer as the real ones do.
struct Made
{
    std::string node;
    // The channel, 1 to 16, for a Synth or Effects node and 0 for the three shared nodes.
    int32_t line;
    IGemvaneEditorObserver* view;
    KxGemvaneFxmPanelConstrainerWidget* host;
    Gemvane_FileAdaptor* document;
};
// One entry for each call of the maker, including a call where the editor then fails to open, so
// tests can look at the constrainer of a failed try.
std::vector<Made> g_made;
int g_editorsGone = 0;
bool g_editorChanges = false;  // what the fake editor reports when it goes
bool g_makerFails = false;

// Construction takes a reference to the constrainer; deletion gives it back and reports the
// closing. Tests delete the editor to play the user's OK or Cancel.
class FakeEditor : public IGemvaneEditor
{
public:
    FakeEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host) : m_view(view), m_host(host)
    {
        m_host->AddRef();
    }
    // The reference goes back before the view is told, so this editor no longer holds the
    // constrainer during EditorClosed. The view receives a pointer to an object being destroyed:
    // it may compare or forget it, but must not call or delete it.
    ~FakeEditor() override
    {
        ++g_editorsGone;
        m_host->Release();
        m_view->EditorClosed(this, g_editorChanges);
    }

private:
    IGemvaneEditorObserver* m_view;
    KxGemvaneFxmPanelConstrainerWidget* m_host;
};

IGemvaneEditor* MakeFakeEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                               Gemvane_FileAdaptor* document, const char* node, int32_t line)
{
    g_made.push_back({node, line, view, host, document});
    auto* editor = new FakeEditor(view, host);
    if (!g_makerFails) return editor;
    // EditorClosed therefore reaches the view while the maker is still running, before the view
    // has been given any editor, and null follows as the result. The view has to clean up its
    // constrainer on this path too.
    delete editor;  // a panel that did not open: the adapter is gone again
    return nullptr;
}

// Gives the view a real document together with a synth model the test can fill directly. Setting
// withModel to false makes GetSynthModel return null, the case of a document without a model.
class TestAdaptor : public Gemvane_FileAdaptor
{
public:
    explicit TestAdaptor(KxContext* context) : Gemvane_FileAdaptor(context), model(context) {}
    KxSampleSynthModel* GetSynthModel() override { return withModel ? &model : nullptr; }
    KxSampleSynthModel model;
    bool withModel = true;
};

// Keeps the reports in order. A null entry is a valid report: it stands for a change made in a
// sound editor, which belongs to no single parameter.
struct ListenerRecord : IGemvaneParameterInstanceChangedListener
{
    void OnParameterInstanceChanged(Gemvane_File_ParameterInstance* value) override { told.push_back(value); }
    std::vector<Gemvane_File_ParameterInstance*> told;
};

// One view as the root of a 616 by 300 recording surface, so its left half ends at 308. Setting up
// paints nothing; the nodes and their buttons are made by the first PaintView.
class NetworkViewTest : public ::testing::Test
{
protected:
    NetworkViewTest()
    {
        g_painted.clear();
        g_withoutButton.clear();
        g_buttonsMade = 0;
        g_made.clear();
        g_editorsGone = 0;
        g_makerFails = false;
        SetCellButtonFactory(&MakeTestButton);
        SetGemvaneEditorMaker(&MakeFakeEditor);
        surface = std::make_unique<RecordingSurface>(616, 300);
        surface->Init(fx.adaptor);
        adaptor = std::make_unique<TestAdaptor>(fx.context.get());
        document = adaptor->GetDocument();
        // The adaptor's new document may come with voices of its own.
        document->GetInstanceList(7)->Clear();
        view = KxWidget_GemvaneNetworkView::Create(surface.get());
        surface->SetRoot(view, 616, 300);
        view->SetSize(616, 300);
        view->SetDocumentAdaptor(adaptor.get());
        view->SetParameterListener(&listener);
    }
    // The surface goes first and takes the view with it, closing an editor that is still open,
    // while the adaptor and the listener the view points to still exist. The factory and maker are
    // then unset for other tests.
    ~NetworkViewTest() override
    {
        if (surface) surface->TearDown();
        surface.reset();
        adaptor.reset();
        SetCellButtonFactory(nullptr);
        SetGemvaneEditorMaker(nullptr);
    }

    Gemvane_File_ObjectInstance* Voice(const char* name, std::vector<std::pair<int32_t, const char*>> values)
    {
        // Adds to the list of type 7, the one the fixture empties. SetValue leaves no undo step
        // and tells no listener here, so what the tests count comes from the view. Tests that
        // change voices after a paint call MarkLayoutDirty themselves.
        Gemvane_File_ObjectInstance* voice = document->GetObjectOfType(7)->AddInstance(name, false, true);
        for (const auto& [id, text] : values) voice->GetParameterInstanceById(id)->SetValue(text);
        return voice;
    }
    const char* Value(Gemvane_File_ObjectInstance* voice, int32_t id)
    {
        return voice->GetParameterInstanceById(id)->GetValueText();
    }
    // One paint on the recording surface.
    void PaintView()
    {
        // Both records are emptied first, so the checks see a single paint. A dirty layout is
        // rebuilt inside Paint, and cell pointers taken before the call are then no longer valid.
        surface->calls.clear();
        g_painted.clear();
        KxGraphicsContext ctx(nullptr, surface.get(), view->GetWidth(), view->GetHeight());
        view->Paint(&ctx);
    }
    std::vector<DrawCall> Curves(uint32_t colour)
    {
        // The colour tells the curves apart: black for channel and effects curves, the follower's
        // type colour between voices, and red for the one being dragged.
        std::vector<DrawCall> out;
        for (const DrawCall& c : surface->Calls("curve"))
            if (c.colour == colour) out.push_back(c);
        return out;
    }
    bool Mouse(int32_t kind, const CellDrawData* cell, float dx = 0.5f, float dy = 0.5f)
    {
        // dx and dy are shares of the cell's size, 0.5 being the middle. MIDI node 5 sits at 248,
        // 76.875 and measures 50 by 15, so its press lands at 273, 84.
        return Mouse(kind, static_cast<int32_t>(cell->x + cell->width * dx),
                     static_cast<int32_t>(cell->y + cell->height * dy));
    }
    bool Mouse(int32_t kind, int32_t x, int32_t y)
    {
        KxMouseEvent event;
        event.kind = kind;
        event.x = event.localX = x;
        event.y = event.localY = y;
        event.isDrag = kind == KxMouseEvent::kMove;
        switch (kind)
        {
        case KxMouseEvent::kDown: return view->OnMouseDown(&event);
        case KxMouseEvent::kMove: return view->OnMouseMove(&event);
        default: return view->OnMouseUp(&event);
        }
    }
    void Drag(const CellDrawData* from, const CellDrawData* to)
    {
        Mouse(KxMouseEvent::kDown, from);
        Mouse(KxMouseEvent::kMove, to);
        Mouse(KxMouseEvent::kUp, to);
    }
    bool Painted(const CellDrawData* cell) const
    {
        for (const CellDrawData* c : g_painted)
            if (c == cell) return true;
        return false;
    }
    // Voices are in the order they were added. The pointer is good until the layout is rebuilt, so
    // tests fetch it again after a paint that followed a change.
    const CellDrawData* VoiceCell(size_t i) const { return view->GetVoices()[i].get(); }

    ToolkitFixture fx;
    std::unique_ptr<RecordingSurface> surface;
    std::unique_ptr<TestAdaptor> adaptor;
    Gemvane_File* document = nullptr;
    KxWidget_GemvaneNetworkView* view = nullptr;
    ListenerRecord listener;
};

// The figures follow from 616 by 300. With no followers the left half of 308 pixels is split into
// three columns of 102.67, and the height into sixteen rows of 18.75. A voice has 5 pixels free on
// each side, hence a width of 92.67; a fixed node is 15 high, leaving 1.875 above and below.
TEST_F(NetworkViewTest, OneRhythmicVoiceLaysOutTheWholeGraph)
{
    Voice("Default", {{kVoiceType, "Rhythmic"}});
    EXPECT_TRUE(view->IsLayoutDirty());
    PaintView();
    EXPECT_FALSE(view->IsLayoutDirty());
    const auto& m = view->GetMetrics();
    EXPECT_FLOAT_EQ(308.0f / 3.0f, m.columnPitch);
    EXPECT_FLOAT_EQ(300.0f, m.voicePitch);
    EXPECT_FLOAT_EQ(18.75f, m.rowPitch);
    EXPECT_FLOAT_EQ(60.0f, m.voiceHeight);
    EXPECT_NEAR(92.67f, m.voiceWidth, 0.01f);
    EXPECT_FLOAT_EQ(50.0f, m.fixedWidth);
    EXPECT_FLOAT_EQ(15.0f, m.fixedHeight);

    ASSERT_EQ(1u, view->GetVoices().size());
    const CellDrawData* voice = VoiceCell(0);
    EXPECT_STREQ("Default", voice->name.GetText());
    EXPECT_STREQ("Rhythmic", voice->type.GetText());
    EXPECT_EQ(0xF8721Du, voice->colour);
    EXPECT_FLOAT_EQ(5.0f, voice->x);
    EXPECT_FLOAT_EQ(120.0f, voice->y);
    ASSERT_NE(nullptr, voice->button);
    EXPECT_EQ(5, voice->button->GetPosition().x);
    EXPECT_EQ(120, voice->button->GetPosition().y);
    EXPECT_EQ(92, voice->button->GetWidth()) << "truncated to whole pixels";
    EXPECT_EQ(60, voice->button->GetHeight());

    ASSERT_EQ(16u, view->GetMidiNodes().size());
    ASSERT_EQ(16u, view->GetSynthNodes().size());
    ASSERT_EQ(16u, view->GetEffectsNodes().size());
    ASSERT_EQ(3u, view->GetSharedNodes().size());
    const float s = 308.0f / 3.0f;
    for (int32_t c = 1; c <= 16; ++c)
    {
        const float y = 18.75f * static_cast<float>(c - 1) + 1.875f;
        const CellDrawData* nodes[] = {view->GetMidiNodes()[c - 1].get(), view->GetSynthNodes()[c - 1].get(),
                                       view->GetEffectsNodes()[c - 1].get()};
        // MIDI nodes end 10 pixels before the middle, at 298. The right half has three columns of
        // its own with the nodes centred in them, so Synth starts at 308 + 51.33 - 25 = 334.33 and
        // Effects at 308 + 154 - 25 = 437.
        const float xs[] = {248.0f, 308.0f + s / 2.0f - 25.0f, 308.0f + 1.5f * s - 25.0f};
        const char* types[] = {"MIDI", "Synth", "Effects"};
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_STREQ(types[k], nodes[k]->type.GetText());
            EXPECT_EQ(c, nodes[k]->channel);
            EXPECT_FLOAT_EQ(xs[k], nodes[k]->x) << types[k] << " " << c;
            EXPECT_FLOAT_EQ(y, nodes[k]->y) << types[k] << " " << c;
            EXPECT_FLOAT_EQ(50.0f, nodes[k]->width);
            EXPECT_FLOAT_EQ(15.0f, nodes[k]->height);
        }
    }
    // The shared nodes stand in the third column at set rows instead of one per channel; GlobFX in
    // row 8 lies at 150 + 1.875 = 151.875, near the middle of the height.
    const struct
    {
        const char* type;
        int row;
    } shared[] = {{"DLS", 0}, {"Samples", 1}, {"GlobFX", 8}};
    for (int i = 0; i < 3; ++i)
    {
        const CellDrawData* node = view->GetSharedNodes()[i].get();
        EXPECT_STREQ(shared[i].type, node->type.GetText());
        EXPECT_EQ(0, node->channel);
        EXPECT_FLOAT_EQ(308.0f + 2.5f * s - 25.0f, node->x);
        EXPECT_FLOAT_EQ(18.75f * static_cast<float>(shared[i].row) + 1.875f, node->y);
    }
    EXPECT_EQ(52, g_buttonsMade);
    EXPECT_EQ(52u, view->GetChildren().size());

    // A clean layout is kept; a size change or a rebuild request makes every node anew.
    PaintView();
    EXPECT_EQ(52, g_buttonsMade);
    view->MarkLayoutDirty();
    PaintView();
    EXPECT_EQ(104, g_buttonsMade);
    EXPECT_EQ(52u, view->GetChildren().size()) << "the old buttons left the view";
    view->SetSize(1232, 300);
    EXPECT_TRUE(view->IsLayoutDirty());
}

TEST_F(NetworkViewTest, DepthsLinksAndColoursFollowTheVoiceTypes)
{
    struct V
    {
        const char* name;
        const char* type;  // null: no "Voice Type" value
        const char* target;
    };
    // The spellings matter. "Repeat Bar" links to its target, while "RepeatBar" gets the same
    // colour but no link and no depth; "follows" in lower case neither links nor gets the colour
    // of "Follows". Names are compared with case too, so "s" does not find voice S.
    struct Case
    {
        const char* what;
        std::vector<V> voices;
        std::vector<int32_t> depths;
        std::vector<int32_t> links;  // index of the linked voice, -1 none
        std::vector<uint32_t> colours;
        float columnPitch;
    } cases[] = {
        {"a chain of followers",
         {{"X", "Rhythmic", ""}, {"Y", "Follows", "X"}, {"Z", "Follows", "Y"}},
         {0, 1, 2},
         {-1, 0, 1},
         {0xF8721D, 0xA02BEA, 0xA02BEA},
         308.0f / 5.0f},
        {"two voices following each other",
         {{"A", "Follows", "B"}, {"B", "Follows", "A"}},
         {0, 0},
         {1, 0},
         {0xA02BEA, 0xA02BEA},
         308.0f / 3.0f},
        {"a follower of a cycle",
         {{"A", "Follows", "B"}, {"B", "Follows", "A"}, {"C", "Follows", "A"}},
         {0, 0, 0},
         {1, 0, 0},
         {0xA02BEA, 0xA02BEA, 0xA02BEA},
         308.0f / 3.0f},
        {"repeat bar, both spellings",
         {{"X", "Ambient", ""}, {"R", "Repeat Bar", "X"}, {"Q", "RepeatBar", "X"}},
         {0, 1, 0},
         {-1, 0, -1},
         {0x4EC0ED, 0xF7F942, 0xF7F942},
         308.0f / 4.0f},
        {"targets naming nobody, itself or \"?\"",
         {{"S", "Follows", "S"}, {"T", "Follows", "?"}, {"U", "Follows", "nobody"}, {"V", "Follows", "s"}},
         {0, 0, 0, 0},
         {-1, -1, -1, -1},
         {0xA02BEA, 0xA02BEA, 0xA02BEA, 0xA02BEA},
         308.0f / 3.0f},
        {"other types",
         {{"L", "Listening", ""}, {"F", "Fixed Pattern", ""}, {"G", "FixedPattern", ""}, {"N", nullptr, ""},
          {"H", "follows", "L"}},
         {0, 0, 0, 0, 0},
         {-1, -1, -1, -1, -1},
         {0x41EA2C, 0xED4EAD, 0xED4EAD, 0xF8721D, 0x41EA2C},
         308.0f / 3.0f},
    };
    for (const Case& c : cases)
    {
        document->GetInstanceList(7)->Clear();
        for (const V& v : c.voices)
        {
            // The target goes into both the follow and the repeat parameter, so that the type
            // alone decides which of them, if any, takes effect.
            Gemvane_File_ObjectInstance* voice = Voice(v.name, {{kFollowNamed, v.target}, {kRepeatSpecific, v.target}});
            if (v.type) voice->GetParameterInstanceById(kVoiceType)->SetValue(v.type);
            else voice->FindParameterById(kVoiceType)->GetValues().Clear();
        }
        view->MarkLayoutDirty();
        PaintView();
        ASSERT_EQ(c.voices.size(), view->GetVoices().size()) << c.what;
        for (size_t i = 0; i < c.voices.size(); ++i)
        {
            const CellDrawData* cell = VoiceCell(i);
            EXPECT_EQ(c.depths[i], cell->depth) << c.what << " " << c.voices[i].name;
            const CellDrawData* link = c.links[i] < 0 ? nullptr : VoiceCell(static_cast<size_t>(c.links[i]));
            EXPECT_EQ(link, cell->link) << c.what << " " << c.voices[i].name;
            EXPECT_EQ(c.colours[i], cell->colour) << c.what << " " << c.voices[i].name;
            EXPECT_FLOAT_EQ(c.columnPitch * static_cast<float>(c.depths[i]) + 5.0f, cell->x) << c.what;
        }
        EXPECT_FLOAT_EQ(c.columnPitch, view->GetMetrics().columnPitch) << c.what;
    }
    EXPECT_STREQ("Rhythmic", VoiceCell(3)->type.GetText()) << "a voice without a type counts as rhythmic";
}

TEST_F(NetworkViewTest, PaintDrawsFrameCurvesAndNodesInOrder)
{
    Voice("X", {{kVoiceType, "Rhythmic"}, {kMidiChannel, "3"}});
    Voice("Y", {{kVoiceType, "Follows"}, {kFollowNamed, "X"}, {kMidiChannel, "?"}});
    PaintView();
    ASSERT_GE(surface->calls.size(), 2u);
    EXPECT_EQ("fillrect", surface->calls[0].op);
    EXPECT_EQ(0xFFFFFFu, surface->calls[0].colour);
    EXPECT_EQ((std::vector<int64_t>{0, 0, 616, 300}), surface->calls[0].v);
    EXPECT_EQ("rect", surface->calls[1].op);
    EXPECT_EQ(0x000000u, surface->calls[1].colour);
    EXPECT_EQ((std::vector<int64_t>{0, 0, 616, 300, 1}), surface->calls[1].v);

    // Into the follower, in its type colour, bowed 40 pixels below the ends' midpoint.
    const CellDrawData* x = VoiceCell(0);
    const CellDrawData* y = VoiceCell(1);
    const auto follows = Curves(0xA02BEA);
    ASSERT_EQ(1u, follows.size());
    // The curve leaves X at the last pixel of its right edge and enters Y at its left edge, both
    // at half height. With one follower the column is 308 / 4 = 77, so Y's edge is at 82.
    const float x1 = x->x + x->width - 1.0f, y1 = x->y + x->height / 2.0f;
    const float x3 = y->x, y3 = y->y + y->height / 2.0f;
    EXPECT_EQ((std::vector<int64_t>{int32_t(x1), int32_t(y1), int32_t((x1 + x3) / 2.0f),
                                    int32_t((y1 + y3) / 2.0f + 40.0f), int32_t(x3), int32_t(y3), 1}),
              follows[0].v);

    // Voice X to MIDI 3 (black); Y's "?" draws none; sixteen effects curves into GlobFX.
    const CellDrawData* midi3 = view->GetMidiNodes()[2].get();
    const CellDrawData* global = view->GetSharedNodes()[2].get();
    int toMidi = 0, toGlobal = 0;
    for (const DrawCall& c : Curves(0x000000))
    {
        // A curve is recorded as start, bend and end point, so v[4] and v[5] are the end. MIDI 3
        // is entered at 248, 46, because 37.5 + 1.875 + 7.5 = 46.875 is cut to whole pixels.
        if (c.v[4] == int32_t(midi3->x) && c.v[5] == int32_t(midi3->y + midi3->height / 2.0f)) ++toMidi;
        if (c.v[4] == int32_t(global->x)) ++toGlobal;
    }
    EXPECT_EQ(1, toMidi);
    EXPECT_EQ(16, toGlobal);
    EXPECT_EQ(17u, Curves(0x000000).size());
    // 16 MIDI-synth lines, 16 synth-effects lines, one GlobFX line to the right edge.
    const auto lines = surface->Calls("line");
    ASSERT_EQ(33u, lines.size());
    EXPECT_EQ(616, lines.back().v[2]);

    // Voices, then MIDI nodes, then the sound side.
    ASSERT_EQ(2u + 16u + 16u + 16u + 3u, g_painted.size());
    EXPECT_EQ(x, g_painted[0]);
    EXPECT_EQ(y, g_painted[1]);
    EXPECT_EQ(view->GetMidiNodes()[0].get(), g_painted[2]);
    EXPECT_EQ(view->GetSynthNodes()[0].get(), g_painted[18]);
}

TEST_F(NetworkViewTest, OnlyWholeChannelsOneToSixteenDrawAChannelCurve)
{
    const struct
    {
        const char* text;
        int32_t channel;
    } cases[] = {{"1", 1},  {"16", 16}, {"07", 7},  {"0", 0},    {"17", 0}, {"?", 0},
                 {"", 0},   {"3.5", 0}, {" 3", 0},  {"-1", 0},   {"x", 0},  {"99999999999", 0}};
    // Zero stands for a text that names no channel. A space, a sign or a point makes the text fail
    // while a leading zero is fine, and a number too long for the type must fail rather than wrap
    // round into 1 to 16.
    for (const auto& c : cases) EXPECT_EQ(c.channel, KxWidget_GemvaneNetworkView::ParseChannel(c.text)) << c.text;
    Gemvane_File_ObjectInstance* voice = Voice("X", {{kVoiceType, "Rhythmic"}});
    for (const auto& c : cases)
    {
        voice->GetParameterInstanceById(kMidiChannel)->SetValue(c.text);
        view->MarkLayoutDirty();
        PaintView();
        // Sixteen black curves run from the effects nodes to GlobFX in any case, so a valid
        // channel shows as the seventeenth.
        EXPECT_EQ(c.channel ? 17u : 16u, Curves(0x000000).size()) << c.text;
    }
}

TEST_F(NetworkViewTest, WithoutSylbrinOnlyVoicesMidiNodesAndTheirCurvesAreDrawn)
{
    Voice("X", {{kVoiceType, "Rhythmic"}, {kMidiChannel, "2"}});
    Voice("Y", {{kVoiceType, "Follows"}, {kFollowNamed, "X"}});
    view->SetSylbrin(false);
    PaintView();
    EXPECT_EQ(2u + 16u, g_painted.size());
    EXPECT_EQ(0u, surface->Calls("line").size());
    EXPECT_EQ(1u, Curves(0x000000).size()) << "the voice's channel curve only";
    EXPECT_EQ(1u, Curves(0xA02BEA).size());
    // Nothing to press there either.
    Mouse(KxMouseEvent::kDown, view->GetSynthNodes()[0].get());
    Mouse(KxMouseEvent::kUp, view->GetSynthNodes()[0].get());
    // The synth nodes keep their place in the layout while hidden, so the press did fall on a
    // cell; hit testing has to skip what is not painted.
    EXPECT_TRUE(g_made.empty());
    EXPECT_EQ(nullptr, view->GetOpenEditor());

    view->SetSylbrin(true);
    PaintView();
    EXPECT_EQ(2u + 16u + 35u, g_painted.size());
}

TEST_F(NetworkViewTest, SoundNodesAreActiveByTheSynthModel)
{
    Voice("X", {{kVoiceType, "Rhythmic"}});
    KxSynthModel& synth = adaptor->model.GetSynthModel();
    ASSERT_TRUE(synth.SetLineVoiceNetwork(0, 4, "<fxm><unit t=\"tg\"/></fxm>"));
    ASSERT_TRUE(synth.SetLineVoiceNetwork(1, 8, "<fxm><unit t=\"tg\"/></fxm>"));
    ASSERT_TRUE(synth.SetLineVoiceNetwork(2, 4, "<fxm><unit t=\"osc\"/></fxm>"));
    ASSERT_TRUE(synth.SetLineEffects(3, "<fxm><unit t=\"reverb\"/></fxm>"));
    ASSERT_TRUE(synth.SetGlobalEffects("<fxm><unit t=\"delay\"/></fxm>"));
    PaintView();
    const auto& synthNodes = view->GetSynthNodes();
    const struct
    {
        const CellDrawData* cell;
        bool active;
    } cases[] = {
        {synthNodes[0].get(), false},  // polyphony 4, the tone generator alone
        {synthNodes[1].get(), true},   // polyphony 8
        {synthNodes[2].get(), true},   // a patch of its own
        {synthNodes[5].get(), false},  // nothing set
        {view->GetEffectsNodes()[3].get(), true},
        {view->GetEffectsNodes()[4].get(), false},
        {view->GetSharedNodes()[0].get(), false},  // no DLS bank
        {view->GetSharedNodes()[1].get(), false},  // no sample table
        {view->GetSharedNodes()[2].get(), true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.active ? 1 : 0, c.cell->enabled) << c.cell->type.GetText() << " " << c.cell->channel;
        EXPECT_FLOAT_EQ(c.active ? 1.0f : 0.3f, c.cell->button->GetOpacity())
            << c.cell->type.GetText() << " " << c.cell->channel;
    }
    // Without a model every sound node is dimmed.
    adaptor->withModel = false;
    // No rebuild is asked for, so the lit state must be worked out again by the paint and not only
    // when the layout is made.
    PaintView();
    EXPECT_EQ(0, synthNodes[1]->enabled);
    EXPECT_EQ(0, view->GetSharedNodes()[2]->enabled);
}

TEST_F(NetworkViewTest, ANodeWithoutButtonIsNeitherPaintedNorHit)
{
    Voice("X", {{kVoiceType, "Rhythmic"}});
    Voice("L", {{kVoiceType, "Listening"}});
    g_withoutButton = "Listening";
    PaintView();
    ASSERT_EQ(2u, view->GetVoices().size());
    EXPECT_EQ(nullptr, VoiceCell(1)->button);
    EXPECT_FALSE(Painted(VoiceCell(1)));
    Mouse(KxMouseEvent::kDown, VoiceCell(1));
    EXPECT_EQ(nullptr, view->GetDraggedCell());
    // Dropping a voice on it finds no target.
    Drag(VoiceCell(0), VoiceCell(1));
    EXPECT_EQ(0, document->GetUndoManager().Count());

    // Listening gets its button back in this rebuild. Without MarkLayoutDirty the change would
    // have no effect, since a clean layout keeps its buttons.
    g_withoutButton = "GlobFX";
    view->MarkLayoutDirty();
    PaintView();
    const CellDrawData* global = view->GetSharedNodes()[2].get();
    EXPECT_EQ(nullptr, global->button);
    EXPECT_FALSE(Painted(global));
    Mouse(KxMouseEvent::kDown, global);
    EXPECT_TRUE(g_made.empty());
}

// A voice that does not follow yet needs two values changed: its type first, then the name of the
// voice to follow. Each is a separate undo step and a separate report, and the target voice X is
// left alone.
TEST_F(NetworkViewTest, DroppingAVoiceOnAVoiceMakesItFollowInTwoUndoSteps)
{
    Gemvane_File_ObjectInstance* x = Voice("X", {{kVoiceType, "Ambient"}});
    Gemvane_File_ObjectInstance* y = Voice("Y", {{kVoiceType, "Rhythmic"}});
    PaintView();
    Mouse(KxMouseEvent::kDown, VoiceCell(1));
    EXPECT_TRUE(view->IsDraggingVoice());
    EXPECT_EQ(VoiceCell(1), view->GetDraggedCell());
    Mouse(KxMouseEvent::kMove, VoiceCell(0));
    PaintView();
    // The dragged voice outlined red, the target green, a red curve to the pointer.
    int red = 0, green = 0;
    for (const DrawCall& c : surface->Calls("rect"))
    {
        red += c.colour == 0xFF0000 && c.v[0] == int32_t(VoiceCell(1)->x) && c.v[1] == int32_t(VoiceCell(1)->y);
        green += c.colour == 0x00FF00 && c.v[0] == int32_t(VoiceCell(0)->x) && c.v[1] == int32_t(VoiceCell(0)->y);
    }
    EXPECT_EQ(1, red);
    EXPECT_EQ(1, green);
    EXPECT_EQ(1u, Curves(0xFF0000).size());

    Mouse(KxMouseEvent::kUp, VoiceCell(0));
    EXPECT_STREQ("Follows", Value(y, kVoiceType));
    EXPECT_STREQ("X", Value(y, kFollowNamed));
    KxUndoManager& undo = document->GetUndoManager();
    ASSERT_EQ(2, undo.Count());
    // The undo name is that of the step undone next, so after the drop it is the follow value, the
    // later of the two.
    EXPECT_EQ(std::string("Set ") + y->GetParameterInstanceById(kFollowNamed)->GetDisplayName(),
              undo.GetUndoName().GetText());
    ASSERT_EQ(2u, listener.told.size());
    EXPECT_EQ(y->GetParameterInstanceById(kVoiceType), listener.told[0]);
    EXPECT_EQ(y->GetParameterInstanceById(kFollowNamed), listener.told[1]);
    EXPECT_TRUE(view->IsLayoutDirty());
    EXPECT_EQ(nullptr, view->GetDraggedCell());
    PaintView();
    EXPECT_EQ(1, VoiceCell(1)->depth);

    document->Undo();
    EXPECT_EQ(std::string("Set ") + y->GetParameterInstanceById(kVoiceType)->GetDisplayName(),
              undo.GetUndoName().GetText());
    document->Undo();
    EXPECT_STREQ("Rhythmic", Value(y, kVoiceType));
    EXPECT_STREQ("Ambient", Value(x, kVoiceType));
}

// A voice that already has a linking type keeps it and gets one new value, while "Listening" is
// replaced by "Follows" at the cost of a second step. Here "RepeatBar" and lower-case "follows"
// count as linking, unlike in the layout, where neither makes a link.
TEST_F(NetworkViewTest, VoiceDropsByTheDraggedVoicesType)
{
    const struct
    {
        const char* type;
        int32_t undoSteps;
        const char* follows;  // expected "Follow Named Voice"
        const char* repeats;  // expected "Repeat Specific Voice"
        const char* typeAfter;
    } cases[] = {
        {"RepeatBar", 1, "?", "T", "RepeatBar"},
        {"Repeat Bar", 1, "?", "T", "Repeat Bar"},
        {"follows", 1, "T", "?", "follows"},
        {"Listening", 2, "T", "?", "Follows"},
    };
    for (const auto& c : cases)
    {
        document->GetInstanceList(7)->Clear();
        document->GetUndoManager().Clear();
        Voice("T", {{kVoiceType, "Rhythmic"}});
        Gemvane_File_ObjectInstance* d =
            Voice("D", {{kVoiceType, c.type}, {kFollowNamed, "?"}, {kRepeatSpecific, "?"}});
        view->MarkLayoutDirty();
        PaintView();
        Drag(VoiceCell(1), VoiceCell(0));
        EXPECT_EQ(c.undoSteps, document->GetUndoManager().Count()) << c.type;
        EXPECT_STREQ(c.follows, Value(d, kFollowNamed)) << c.type;
        EXPECT_STREQ(c.repeats, Value(d, kRepeatSpecific)) << c.type;
        EXPECT_STREQ(c.typeAfter, Value(d, kVoiceType)) << c.type;
    }
}

// WouldCreateCycle takes the dragged voice and the target, and walks the links from the target. It
// answers true when the walk meets the dragged voice, or when it comes back to where it began.
// From A it goes to B and back to A without meeting C, and the drop is still refused.
TEST_F(NetworkViewTest, ADropThatWouldCloseACycleIsRefused)
{
    Voice("A", {{kVoiceType, "Follows"}, {kFollowNamed, "B"}});
    Voice("B", {{kVoiceType, "Follows"}, {kFollowNamed, "A"}});
    Voice("C", {{kVoiceType, "Follows"}, {kFollowNamed, "B"}});
    Voice("D", {{kVoiceType, "Rhythmic"}});
    PaintView();
    EXPECT_TRUE(view->WouldCreateCycle(VoiceCell(0), VoiceCell(0)));
    EXPECT_TRUE(view->WouldCreateCycle(VoiceCell(0), VoiceCell(1)));
    EXPECT_TRUE(view->WouldCreateCycle(VoiceCell(1), VoiceCell(0)));
    EXPECT_TRUE(view->WouldCreateCycle(VoiceCell(1), VoiceCell(2))) << "C follows B";
    EXPECT_TRUE(view->WouldCreateCycle(VoiceCell(2), VoiceCell(0))) << "the walk from A comes back to A";
    EXPECT_FALSE(view->WouldCreateCycle(VoiceCell(2), VoiceCell(3))) << "D follows nobody";
    Drag(VoiceCell(0), VoiceCell(1));
    Drag(VoiceCell(1), VoiceCell(0));
    EXPECT_EQ(0, document->GetUndoManager().Count());
    EXPECT_FALSE(view->IsLayoutDirty());
}

// The list index is one less than the channel: index 4 is channel 5 and index 11 is channel 12.
// The drop works in both directions, and either way it writes the voice's channel as one undo
// step.
TEST_F(NetworkViewTest, MidiDropsSetTheVoicesChannel)
{
    Gemvane_File_ObjectInstance* x = Voice("X", {{kVoiceType, "Rhythmic"}, {kMidiChannel, "1"}});
    PaintView();
    // A voice dropped on MIDI node 5.
    Drag(VoiceCell(0), view->GetMidiNodes()[4].get());
    EXPECT_STREQ("5", Value(x, kMidiChannel));
    EXPECT_EQ(1, document->GetUndoManager().Count());
    PaintView();
    // MIDI node 12 dropped on the voice.
    Mouse(KxMouseEvent::kDown, view->GetMidiNodes()[11].get());
    EXPECT_TRUE(view->IsDraggingMidi());
    Mouse(KxMouseEvent::kUp, VoiceCell(0));
    EXPECT_STREQ("12", Value(x, kMidiChannel));
    EXPECT_EQ(2, document->GetUndoManager().Count());
    ASSERT_EQ(2u, listener.told.size());
    PaintView();
    // On empty space or another MIDI node: nothing changes, the drag curve goes.
    for (const CellDrawData* to : {static_cast<const CellDrawData*>(nullptr), static_cast<const CellDrawData*>(view->GetMidiNodes()[2].get())})
    {
        Mouse(KxMouseEvent::kDown, view->GetMidiNodes()[6].get());
        // The other release point, 200, 290, is free ground: the voice ends before 98 and the MIDI
        // column starts at 248.
        if (to) Mouse(KxMouseEvent::kUp, to);
        else Mouse(KxMouseEvent::kUp, 200, 290);
        EXPECT_STREQ("12", Value(x, kMidiChannel));
        EXPECT_EQ(2, document->GetUndoManager().Count());
        EXPECT_FALSE(view->IsLayoutDirty());
        EXPECT_EQ(nullptr, view->GetDraggedCell());
        PaintView();
        EXPECT_EQ(0u, Curves(0xFF0000).size());
    }
    // A rebuild during a drag cancels it.
    Mouse(KxMouseEvent::kDown, view->GetMidiNodes()[6].get());
    // The dragged cell belongs to the layout about to be replaced, so keeping the drag would leave
    // the view with a pointer to a cell that goes away.
    view->MarkLayoutDirty();
    Mouse(KxMouseEvent::kUp, VoiceCell(0));
    EXPECT_STREQ("12", Value(x, kMidiChannel));
}

TEST_F(NetworkViewTest, PressingASoundNodeOpensItsEditorOverTheRightHalf)
{
    Voice("X", {{kVoiceType, "Rhythmic"}});
    const struct
    {
        // A function rather than a cell pointer, because closing an editor forces a rebuild and
        // the next round has new cells.
        const CellDrawData* (*node)(KxWidget_GemvaneNetworkView*);
        const char* name;
        int32_t line;
    } cases[] = {
        {[](KxWidget_GemvaneNetworkView* v) -> const CellDrawData* { return v->GetSynthNodes()[2].get(); }, "Synth", 3},
        {[](KxWidget_GemvaneNetworkView* v) -> const CellDrawData* { return v->GetEffectsNodes()[15].get(); },
         "Effects", 16},
        {[](KxWidget_GemvaneNetworkView* v) -> const CellDrawData* { return v->GetSharedNodes()[0].get(); }, "DLS", 0},
        {[](KxWidget_GemvaneNetworkView* v) -> const CellDrawData* { return v->GetSharedNodes()[1].get(); }, "Samples",
         0},
        {[](KxWidget_GemvaneNetworkView* v) -> const CellDrawData* { return v->GetSharedNodes()[2].get(); }, "GlobFX",
         0},
    };
    for (const auto& c : cases)
    {
        g_made.clear();
        listener.told.clear();
        PaintView();
        const size_t children = view->GetChildren().size();
        Mouse(KxMouseEvent::kDown, c.node(view));
        Mouse(KxMouseEvent::kUp, c.node(view));
        ASSERT_EQ(1u, g_made.size()) << c.name;
        EXPECT_EQ(c.name, g_made[0].node);
        EXPECT_EQ(c.line, g_made[0].line) << c.name;
        EXPECT_EQ(static_cast<IGemvaneEditorObserver*>(view), g_made[0].view);
        EXPECT_EQ(adaptor.get(), g_made[0].document);
        KxGemvaneFxmPanelConstrainerWidget* host = g_made[0].host;
        ASSERT_EQ(host, view->GetEditorHost());
        EXPECT_EQ(view, host->GetRealParent());
        EXPECT_EQ(children + 1, view->GetChildren().size());
        EXPECT_EQ(308, host->GetPosition().x);
        EXPECT_EQ(0, host->GetPosition().y);
        EXPECT_EQ(308, host->GetWidth());
        EXPECT_EQ(300, host->GetHeight());
        EXPECT_TRUE(listener.told.empty()) << "opening an editor is no edit";
        IGemvaneEditor* editor = view->GetOpenEditor();
        ASSERT_NE(nullptr, editor);
        PaintView();
        const auto lines = surface->Calls("line");
        ASSERT_FALSE(lines.empty());
        // The divider stands one pixel left of the editor's edge at 308, runs the full height and
        // is the last line drawn.
        EXPECT_EQ((std::vector<int64_t>{307, 0, 307, 300, 1}), lines.back().v);

        // A second press opens no second editor.
        Mouse(KxMouseEvent::kDown, view->GetSynthNodes()[0].get());
        EXPECT_EQ(1u, g_made.size());

        // The panel's OK or Cancel: the document is told only of a real change.
        g_editorChanges = std::string(c.name) == "Effects";
        // Deleting the editor calls EditorClosed on the view with the flag as it stands now, which
        // is why the flag is set just before and cleared just after.
        delete editor;
        g_editorChanges = false;
        if (std::string(c.name) == "Effects")
        {
            ASSERT_EQ(1u, listener.told.size());
            EXPECT_EQ(nullptr, listener.told[0]);
        }
        else
            EXPECT_TRUE(listener.told.empty()) << c.name;
        EXPECT_EQ(nullptr, view->GetOpenEditor());
        EXPECT_EQ(nullptr, view->GetEditorHost());
        EXPECT_TRUE(view->IsLayoutDirty());
        EXPECT_FALSE(host->IsVisible()) << "the constrainer goes after the running handler";
        PaintView();
        EXPECT_NE(307, surface->Calls("line").back().v[0]);
        // The constrainer could still be read above because its release is deferred. The release
        // has to run before the next round, so the old constrainer does not linger.
        surface->AdvanceTick(20);
        surface->ProcessEvents();  // the constrainer's deferred release
    }
}

TEST_F(NetworkViewTest, WithoutAMakerOrAnOpenedPanelAPressLeavesNothing)
{
    Voice("X", {{kVoiceType, "Rhythmic"}});
    PaintView();
    const size_t children = view->GetChildren().size();
    // With no maker set, the press must add no child to the view and must name the node in its
    // message on standard error.
    SetGemvaneEditorMaker(nullptr);
    testing::internal::CaptureStderr();
    Mouse(KxMouseEvent::kDown, view->GetSynthNodes()[0].get());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("\"Synth\"")) << log;
    EXPECT_EQ(children, view->GetChildren().size());
    EXPECT_TRUE(listener.told.empty());
    EXPECT_EQ(nullptr, view->GetOpenEditor());
    PaintView();
    EXPECT_EQ(33u, surface->Calls("line").size()) << "no editor line";

    SetGemvaneEditorMaker(&MakeFakeEditor);
    g_makerFails = true;
    testing::internal::CaptureStderr();
    Mouse(KxMouseEvent::kDown, view->GetEffectsNodes()[0].get());
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(1u, g_made.size());
    EXPECT_EQ(nullptr, view->GetOpenEditor());
    EXPECT_EQ(nullptr, view->GetEditorHost());
    EXPECT_FALSE(g_made[0].host->IsVisible());
    PaintView();
    EXPECT_EQ(33u, surface->Calls("line").size());
}

TEST_F(NetworkViewTest, AnEditorStillOpenGoesWithTheView)
{
    Voice("X", {{kVoiceType, "Rhythmic"}});
    PaintView();
    Mouse(KxMouseEvent::kDown, view->GetSynthNodes()[0].get());
    ASSERT_NE(nullptr, view->GetOpenEditor());
    surface->TearDown();
    // The editor calls EditorClosed as it goes, so the view has to close it while it can still
    // take that call. Exactly one closing is expected; the fixture then calls TearDown a second
    // time on the same surface.
    EXPECT_EQ(1, g_editorsGone);
}

// Sixteen rows in a height of 1 leave 0.0625 pixels each, which whole-pixel buttons would cut to
// 0. The floor of one pixel has to hold for a view of zero width or height as well. SetSize marks
// the layout dirty, so no rebuild request is needed between sizes.
TEST_F(NetworkViewTest, NodesKeepAtLeastOnePixelOnATinyView)
{
    Voice("X", {{kVoiceType, "Rhythmic"}});
    const struct
    {
        int32_t w, h;
    } sizes[] = {{10, 300}, {1, 1}, {0, 0}, {616, 0}};
    for (const auto& s : sizes)
    {
        view->SetSize(s.w, s.h);
        PaintView();
        for (auto* list : {&view->GetVoices(), &view->GetMidiNodes(), &view->GetSynthNodes(), &view->GetSharedNodes()})
            for (const auto& cell : *list)
            {
                EXPECT_GE(cell->width, 1.0f) << s.w << "x" << s.h << " " << cell->type.GetText();
                EXPECT_GE(cell->height, 1.0f) << s.w << "x" << s.h << " " << cell->type.GetText();
                ASSERT_NE(nullptr, cell->button);
                EXPECT_GE(cell->button->GetWidth(), 1);
                EXPECT_GE(cell->button->GetHeight(), 1);
            }
    }
}

// Without voices there is no graph at all: the MIDI nodes are not even laid out. A press on the
// bare view is still consumed, and a view with no adaptor paints the same two things.
TEST_F(NetworkViewTest, WithoutVoicesOnlyTheBackgroundAndFrameAreDrawn)
{
    PaintView();
    EXPECT_TRUE(view->GetVoices().empty());
    EXPECT_TRUE(view->GetMidiNodes().empty());
    ASSERT_EQ(2u, surface->calls.size());
    EXPECT_EQ("fillrect", surface->calls[0].op);
    EXPECT_EQ("rect", surface->calls[1].op);
    EXPECT_TRUE(Mouse(KxMouseEvent::kDown, 300, 100));
    EXPECT_TRUE(g_made.empty());
    view->SetDocumentAdaptor(nullptr);
    PaintView();
    EXPECT_EQ(2u, surface->calls.size());
}

// The view is 300 high against a design height of 100, so a font scaled with it would come out at
// 36; 12 shows that no scaling is applied. ScaleFont makes a font when given none, and the caller
// has to release it. A font passed in comes back as the same object, so one Release is enough.
TEST_F(NetworkViewTest, NodeFontsKeepTheirDesignSize)
{
    view->SetDesignSize(616, 100);
    KxFont* font = view->ScaleFont(nullptr, 12);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(12, font->GetSize());
    EXPECT_EQ(font, view->ScaleFont(font, 30)) << "a given font comes back unchanged";
    font->Release();
}
}  // namespace networkviewtest
