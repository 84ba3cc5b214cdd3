// The network view's node buttons: which class and face a node gets, the
// button record, the labels each class paints, and the node record's hit
// test and dimming. Painted on a recording surface with a recording font.
#include "mixer/skin/BrevlinNodeButtons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "base/KxFileSystem.h"
#include "composer/runtime/Voice.h"
#include "mixer/skin/KxGadget_Button_Cells.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "tests/mixer/skin/NodeButtonsSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"

namespace
{
// Checks node buttons without a display, on a surface and a font that record what is done to them.
// The fixture loads the built-in skin, and most tests pass it straight to BrevlinCreateNodeButton;
// only the factory test registers it. A node comes from MakeVoiceNode or MakeFixedNode, usually
// goes to the view through Keep, and gets its button from its type, the skin tables and the synth
// model. PaintTexts then paints that button and returns the texts it drew. The side object's
// withModel and playing switches change what a node is told, so they are set before the step under
// test.
const char* const kTgFace = "Wave;bu=[skin]/fxcells/fx_wavetable.png;ot=Wave";

class NodeButtons : public ::testing::Test
{
protected:
    NodeButtons() : side(fx.context.get()), document(fx.context.get())
    {
        // The skin description and its face images come from these archives, so they are mounted
        // before Load.
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            fx.context->GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        surface = std::make_unique<RecordingSurface>(640, 920);
        surface->Init(fx.adaptor);
        skin = std::make_unique<BrevlinSkin>(nullptr, fx.context.get(), surface.get(), "quenvar/brevlin/skins");
        // GoogleTest's fatal assertions can't be used in a constructor, so the result is kept for
        // the tests to assert on.
        loaded = skin->Load(SkinBase::kBuiltInPath, "", false);
        // The fixture owns this first reference and gives it back in its destructor.
        view = new TestNetworkView(surface.get());
        view->Construct();
        view->SetSize(640, 920);
    }
    ~NodeButtons() override
    {
        // The nodes go while the view, the skin and the surface that their buttons use still
        // exist. The rest follows in the reverse order of its making.
        view->cells.clear();
        view->Release();
        skin.reset();
        surface.reset();
    }
    std::string Face(const char* key) const
    {
        // A key that the table lacks gives an empty string and not an exception, so a comparison
        // with a real face then fails in the normal way.
        auto it = skin->GetTable("gemvanecells").find(key);
        return it == skin->GetTable("gemvanecells").end() ? std::string() : it->second;
    }
    std::string FxFace(const char* key) const
    {
        auto it = skin->GetTable("fxcell").find(key);
        return it == skin->GetTable("fxcell").end() ? std::string() : it->second;
    }
    CellDrawData* Keep(std::unique_ptr<CellDrawData> cell)
    {
        // The view owns the node from here on. The returned pointer stays good while the vector
        // grows, because only the unique_ptr moves, and ends when cells is cleared.
        view->cells.push_back(std::move(cell));
        return view->cells.back().get();
    }
    // The texts the button's paint drew, in order.
    std::vector<FakeFont::Draw> PaintTexts(KxGadget_Button* button)
    {
        auto* font = dynamic_cast<FakeFont*>(button->GetLabelFont());
        // Without the recording font the list is empty, and the callers' checks on the number of
        // texts fail.
        if (!font) return {};
        // Drops what earlier paints drew with this font, so the result holds this paint alone.
        font->draws.clear();
        KxGraphicsContext ctx(nullptr, surface.get(), 640, 920);
        button->Paint(&ctx);
        return font->draws;
    }

    ToolkitFixture fx;
    TestDocumentSide side;
    Gemvane_File document;
    std::unique_ptr<RecordingSurface> surface;
    std::unique_ptr<BrevlinSkin> skin;
    // Stays nonzero until Load succeeds, and 0 means a loaded skin.
    int32_t loaded = -1;
    TestNetworkView* view = nullptr;
};

// Voice types match in any case, and "Fixed Pattern" and "fixedpattern" share one key. An unknown
// or empty voice type falls back to "gemvane_voice". Fixed types are exact and have no fallback,
// so "midi" gets no button.
TEST_F(NodeButtons, NodesTakeTheirKeysByTypeVoicesWithoutCase)
{
    ASSERT_EQ(0, loaded);
    struct Case
    {
        int32_t kind;
        const char* type;
        const char* key;  // null: no button
    } cases[] = {
        {CellDrawData::kVoice, "Rhythmic", "gemvane_voice_rhythmic"},
        {CellDrawData::kVoice, "rHYTHMIC", "gemvane_voice_rhythmic"},
        {CellDrawData::kVoice, "FOLLOWS", "gemvane_voice_follows"},
        {CellDrawData::kVoice, "repeat bar", "gemvane_voice_repeatbar"},
        {CellDrawData::kVoice, "Fixed Pattern", "gemvane_voice_fixedpattern"},
        {CellDrawData::kVoice, "fixedpattern", "gemvane_voice_fixedpattern"},
        {CellDrawData::kVoice, "Ambient", "gemvane_voice_ambient"},
        {CellDrawData::kVoice, "Listening", "gemvane_voice_repeatbar"},
        {CellDrawData::kVoice, "Chanting", "gemvane_voice"},
        {CellDrawData::kVoice, "", "gemvane_voice"},
        {CellDrawData::kFixed, "MIDI", "gemvane_midi"},
        {CellDrawData::kFixed, "Synth", "gemvane_synth"},
        {CellDrawData::kFixed, "Effects", "gemvane_trackfx"},
        {CellDrawData::kFixed, "DLS", "gemvane_sample_dls"},
        {CellDrawData::kFixed, "Samples", "gemvane_sample_audio"},
        {CellDrawData::kFixed, "GlobFX", "gemvane_globalfx"},
        {CellDrawData::kFixed, "midi", nullptr},
        {CellDrawData::kFixed, "Output", nullptr},
    };
    // With a model, a Synth node could take its face from its patch text. Without one it shows the
    // face of its own key, which is what this table compares.
    side.withModel = false;
    for (const Case& c : cases)
    {
        CellDrawData cell;
        cell.kind = c.kind;
        cell.owner = &side;
        cell.type.Assign(c.type);
        const char* key = BrevlinNodeSkinKey(cell);
        std::string face;
        const bool has = BrevlinNodeButtonFace(*skin, cell, face);
        if (!c.key)
        {
            EXPECT_EQ(nullptr, key) << c.type;
            EXPECT_FALSE(has) << c.type;
            // Asks for the button too, since the key, the face and the button must agree that
            // there is none.
            EXPECT_EQ(nullptr, BrevlinCreateNodeButton(view, &cell, *skin)) << c.type;
            continue;
        }
        ASSERT_NE(nullptr, key) << c.type;
        EXPECT_STREQ(c.key, key) << c.type;
        EXPECT_TRUE(has) << c.type;
        EXPECT_EQ(Face(c.key), face) << c.type;
    }
    // A refused node must leave no half-made button in the view's tree.
    EXPECT_EQ(0u, view->GetChildren().size());
}

TEST_F(NodeButtons, EachNodeGetsItsClassAndTheButtonRecord)
{
    ASSERT_EQ(0, loaded);
    Gemvane_File_ObjectInstance* voice = AddVoice(document, "Bass", {});
    ASSERT_NE(nullptr, voice);
    struct Case
    {
        int32_t kind;
        const char* type;
        const char* key;
        // The lambdas below capture nothing, so they convert to plain function pointers and each
        // row can carry its own class check.
        bool (*isClass)(KxGadget_Button*);
    } cases[] = {
        {CellDrawData::kVoice, "Listening", "gemvane_voice_repeatbar",
         [](KxGadget_Button* b) { return dynamic_cast<KxGadget_Button_Voice*>(b) != nullptr; }},
        {CellDrawData::kFixed, "MIDI", "gemvane_midi",
         [](KxGadget_Button* b) { return dynamic_cast<KxGadget_Button_MIDI*>(b) != nullptr; }},
        {CellDrawData::kFixed, "Synth", "gemvane_synth",
         [](KxGadget_Button* b) { return dynamic_cast<KxGadget_Button_Synth*>(b) != nullptr; }},
        {CellDrawData::kFixed, "Effects", "gemvane_trackfx",
         [](KxGadget_Button* b) { return dynamic_cast<KxGadget_Button_Effects*>(b) != nullptr; }},
        {CellDrawData::kFixed, "DLS", "gemvane_sample_dls",
         [](KxGadget_Button* b) { return dynamic_cast<KxGadget_Button_DLS*>(b) != nullptr; }},
        {CellDrawData::kFixed, "Samples", "gemvane_sample_audio",
         [](KxGadget_Button* b) { return dynamic_cast<KxGadget_Button_Samples*>(b) != nullptr; }},
        {CellDrawData::kFixed, "GlobFX", "gemvane_globalfx",
         [](KxGadget_Button* b) { return dynamic_cast<KxGadget_Button_GlobFx*>(b) != nullptr; }},
    };
    side.withModel = false;
    for (const Case& c : cases)
    {
        // Fractions are cut off, not rounded: 10.9 gives 10, 120.99 gives 120 and 40.2 gives 40.
        CellDrawData* cell = c.kind == CellDrawData::kVoice
                                 ? Keep(MakeVoiceNode(&side, voice, c.type, 10.9f, 20.5f, 120.99f, 40.2f))
                                 : Keep(MakeFixedNode(&side, c.type, 2, 10.9f, 20.5f, 120.99f, 40.2f));
        // Starts as disabled, so the last check in the loop shows that making a button resets the
        // node to active.
        cell->enabled = 0;
        KxGadget_Button* button = BrevlinCreateNodeButton(view, cell, *skin);
        ASSERT_NE(nullptr, button) << c.type;
        // The button is both returned and stored in the node, and the view's paint finds it there.
        EXPECT_EQ(button, cell->button);
        EXPECT_TRUE(c.isClass(button)) << c.type;
        EXPECT_EQ(Face(c.key), button->GetSourceText()) << c.type;
        EXPECT_STREQ("", button->GetLabel(0)) << "the paint draws the labels";
        EXPECT_EQ(0xFFFFFFu, button->GetTextColour());
        EXPECT_EQ(view, button->GetRealParent());
        EXPECT_EQ(10, button->GetPosition().x);
        EXPECT_EQ(20, button->GetPosition().y);
        EXPECT_EQ(120, button->GetWidth());
        EXPECT_EQ(40, button->GetHeight());
        EXPECT_FALSE(button->AcceptsFocus());
        EXPECT_FALSE(button->WantsMouse()) << "presses fall through to the view";
        EXPECT_FALSE(button->DrawsItself()) << "the view paints it";
        EXPECT_EQ(1, cell->enabled) << "a new button's node is active";
    }
    // One child for each row of the table: a button is in the view's tree even though the view
    // paints it by hand.
    EXPECT_EQ(7u, view->GetChildren().size());
    view->cells.clear();
    EXPECT_EQ(0u, view->GetChildren().size()) << "a node takes its button with it";
}

// One bad number voids the whole rectangle. With x not a number and y 5, the button goes to 0, 0
// and the good y is dropped as well.
TEST_F(NodeButtons, ARectangleThatIsNotFiniteGivesAZeroSizeButton)
{
    ASSERT_EQ(0, loaded);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row spoils another field, in the order x, width, y, height.
    const float rects[][4] = {{nan, 5, 50, 20}, {5, 5, inf, 20}, {5, -inf, 50, 20}, {5, 5, 50, nan}};
    for (const auto& r : rects)
    {
        CellDrawData* cell = Keep(MakeFixedNode(&side, "DLS", 0, r[0], r[1], r[2], r[3]));
        KxGadget_Button* button = BrevlinCreateNodeButton(view, cell, *skin);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(0, button->GetPosition().x);
        EXPECT_EQ(0, button->GetPosition().y);
        // The widget keeps a size of at least what SetSize gives for 0 × 0.
        EXPECT_LE(button->GetWidth(), 1);
        EXPECT_LE(button->GetHeight(), 1);
    }
    // Finite but far outside the int range: held to it, no overflow.
    CellDrawData* far = Keep(MakeFixedNode(&side, "DLS", 0, 1e20f, -1e20f, 50, 20));
    KxGadget_Button* button = BrevlinCreateNodeButton(view, far, *skin);
    ASSERT_NE(nullptr, button);
    // Converting 1e20 straight to int is undefined in C++, so the value has to be limited before
    // the cast.
    EXPECT_EQ(INT32_MAX, button->GetPosition().x);
    EXPECT_EQ(INT32_MIN, button->GetPosition().y);
}

TEST_F(NodeButtons, AKeyMissingFromTheSkinGivesNoButton)
{
    // Reads the description from the source tree, as text that can be edited before it is mounted
    // under another path.
    std::ifstream in(std::string(GEMVANE_SOURCE_DIR) + "/resources/archives/gemvane_skin/" + SkinBase::kBuiltInPath);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    const size_t at = xml.find("gemvane_voice_repeatbar=");
    // A file that couldn't be opened gives an empty text and stops the test here.
    ASSERT_NE(std::string::npos, at);
    xml.replace(at, 8, "unused_x");  // the key is gone from the table
    fx.Mount({{"test/skin/skin.xml", xml}});
    // A second skin beside the fixture's. Neither is registered, so each call uses the one it is
    // given.
    BrevlinSkin other(nullptr, fx.context.get(), surface.get(), "quenvar/brevlin/skins");
    ASSERT_EQ(0, other.Load("test/skin/skin.xml", "", false));
    // A listening voice shares the repeat-bar key: both lose their button.
    for (const char* type : {"Repeat Bar", "Listening"})
    {
        // A voice node without an instance will do, because the key depends on the type alone.
        CellDrawData* voice = Keep(MakeVoiceNode(&side, nullptr, type, 0, 0, 100, 40));
        // A known type whose key is gone doesn't fall back to "gemvane_voice". That fallback is
        // for types that aren't known.
        EXPECT_EQ(nullptr, BrevlinCreateNodeButton(view, voice, other)) << type;
        EXPECT_EQ(nullptr, voice->button) << type;
    }
    CellDrawData* rhythmic = Keep(MakeVoiceNode(&side, nullptr, "Rhythmic", 0, 0, 100, 40));
    // A key that was left alone still gives a button, so the edited description itself is sound.
    EXPECT_NE(nullptr, BrevlinCreateNodeButton(view, rhythmic, other));
}

// The margins leave 112 pixels of the 120. "Eleven char" needs 110 and fits. "Twelve chars" needs
// 120, so the dots take 30 and the other 82 hold eight characters, "Twelve c". Width goes by
// characters and not bytes: the last case keeps eight characters of two bytes each.
TEST_F(NodeButtons, ALabelWiderThanItsNodeIsCutWithAnEllipsis)
{
    ASSERT_EQ(0, loaded);
    const struct
    {
        const char* name;
        const char* shown;  // 10 pixels a character in a node 120 wide, 4 kept clear each side
    } cases[] = {
        {"Eleven char", "Eleven char"},
        {"Twelve chars", "Twelve c..."},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9..."},
    };
    for (const auto& c : cases)
    {
        Gemvane_File_ObjectInstance* voice = AddVoice(document, c.name, {{49, "1"}});
        ASSERT_NE(nullptr, voice);
        CellDrawData* cell = Keep(MakeVoiceNode(&side, voice, "Rhythmic", 40, 100, 120, 60));
        auto* button = dynamic_cast<KxGadget_Button_Voice*>(BrevlinCreateNodeButton(view, cell, *skin));
        ASSERT_NE(nullptr, button);
        const std::vector<FakeFont::Draw> texts = PaintTexts(button);
        // The name is drawn first and the channel line second.
        ASSERT_EQ(2u, texts.size());
        EXPECT_EQ(c.shown, texts[0].text) << "cut on a character boundary";
    }
}

// Channels 1 to 16 are shown as they are; 0, 17 and -4 read "?" and are stored as 0. "Chord"
// appears when the depth is above 1 or the range isn't 0, so depth 1 with range 1 has it and depth
// 1 with range 0 doesn't.
TEST_F(NodeButtons, VoiceLabelsShowNameChannelAndChord)
{
    ASSERT_EQ(0, loaded);
    struct Case
    {
        const char* channel;
        const char* depth;
        const char* range;
        const char* line;
        // What the node's channel field must hold after the paint, which writes it while making
        // the line.
        int32_t stored;
    } cases[] = {
        {"3", "2", "0", "MIDI:3 Chord", 3},  {"3", "1", "0", "MIDI:3", 3},   {"3", "1", "1", "MIDI:3 Chord", 3},
        {"0", "1", "0", "MIDI:?", 0},        {"16", "1", "0", "MIDI:16", 16}, {"17", "1", "0", "MIDI:?", 0},
        {"-4", "3", "0", "MIDI:? Chord", 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Numbered names give each case a voice of its own in the shared document.
        const std::string name = "Lead " + std::to_string(++n);
        Gemvane_File_ObjectInstance* voice =
            AddVoice(document, name.c_str(), {{49, c.channel}, {192, c.depth}, {200, c.range}});
        ASSERT_NE(nullptr, voice);
        // Wide enough for "MIDI:16 Chord" and the label margins.
        CellDrawData* cell = Keep(MakeVoiceNode(&side, voice, "Rhythmic", 40, 100, 140, 60));
        auto* button = dynamic_cast<KxGadget_Button_Voice*>(BrevlinCreateNodeButton(view, cell, *skin));
        ASSERT_NE(nullptr, button);
        const std::vector<FakeFont::Draw> texts = PaintTexts(button);
        ASSERT_EQ(2u, texts.size()) << c.line;
        EXPECT_EQ(name, texts[0].text);
        EXPECT_EQ(c.line, texts[1].text);
        // Has to come after PaintTexts, since the node was made without a channel.
        EXPECT_EQ(c.stored, cell->channel) << c.line;
        // Centred in the upper and lower halves, at the button's place in the view.
        const int32_t h = 12;
        // "Lead 1" is 60 wide, so it starts at 40 + 80 / 2 = 80. The two lines start at y 109 and
        // 139.
        EXPECT_EQ(40 + (140 - int32_t(name.size()) * 10) / 2, texts[0].x);
        EXPECT_EQ(100 + (30 - h) / 2, texts[0].y);
        EXPECT_EQ(100 + 30 + (30 - h) / 2, texts[1].y);
        EXPECT_EQ(0u, texts[1].colour) << "black labels";
    }
}

TEST_F(NodeButtons, APlayingDocumentShowsTheChannelItsRuntimeVoiceUses)
{
    ASSERT_EQ(0, loaded);
    // Channel 0 names no fixed channel, so the label has a number to show only while the document
    // plays.
    Gemvane_File_ObjectInstance* voice = AddVoice(document, "Pad", {{49, "0"}});
    ASSERT_NE(nullptr, voice);
    CellDrawData* cell = Keep(MakeVoiceNode(&side, voice, "Ambient", 0, 0, 120, 60));
    auto* button = dynamic_cast<KxGadget_Button_Voice*>(BrevlinCreateNodeButton(view, cell, *skin));
    ASSERT_NE(nullptr, button);
    EXPECT_EQ("MIDI:?", button->MakeChannelLine()) << "stopped";

    document.StartPlaying(false);
    // The runtime object is asked for after StartPlaying, and the label has to take its channel
    // from it.
    ZnRuntimeClass* runtime = voice->GetRuntimeObject();
    ASSERT_NE(nullptr, runtime);
    // The static_cast below checks nothing itself, so the kind is made sure of first.
    ASSERT_EQ(2, runtime->GetRuntimeKind());
    // The runtime counts channels from 0 and the label from 1, so a voice on 4 reads "MIDI:5".
    const int32_t used = static_cast<Voice*>(runtime)->GetChannel();
    ASSERT_GE(used, 0);
    ASSERT_LE(used, 15);
    // This switch is separate from the document's own state. The button asks its owner, so the
    // label doesn't change until the owner says it is playing.
    side.playing = true;
    EXPECT_EQ("MIDI:" + std::to_string(used + 1), button->MakeChannelLine());
    EXPECT_EQ(used + 1, cell->channel);
    side.playing = false;
    // The runtime voice still exists at this point, yet the label must go back to the document's
    // own value.
    EXPECT_EQ("MIDI:?", button->MakeChannelLine()) << "the view's document side says stopped";
    document.StopPlaying(nullptr);
}

// "Poly 8" needs an enabled node, a synth model, a channel from 1 to 16 and a polyphony above 0.
// Each of the other Synth rows breaks one of these and reads plain "Synth".
TEST_F(NodeButtons, FixedNodeLabels)
{
    ASSERT_EQ(0, loaded);
    const char* tg = "<fxm><unit t=\"tg\"></unit></fxm>";
    ASSERT_TRUE(side.model.GetSynthModel().SetLineVoiceNetwork(2, 8, tg));
    ASSERT_TRUE(side.model.GetSynthModel().SetLineVoiceNetwork(4, 0, tg));
    // Makes sure the model took the value, so a wrong label below can't be blamed on the setup.
    ASSERT_EQ(8, side.model.GetChannelPolyphony(2));
    struct Case
    {
        const char* type;
        int32_t channel;
        bool enabled;
        bool model;
        const char* label;
    } cases[] = {
        {"Synth", 3, true, true, "Poly 8"},  {"Synth", 3, false, true, "Synth"}, {"Synth", 5, true, true, "Synth"},
        {"Synth", 3, true, false, "Synth"},  {"Synth", 0, true, true, "Synth"},  {"Synth", 17, true, true, "Synth"},
        {"MIDI", 7, true, true, "MIDI 7"},   {"MIDI", 16, true, true, "MIDI 16"}, {"Effects", 3, true, true, "Effect"},
        {"DLS", 0, true, true, "DLS"},       {"Samples", 0, true, true, "Samples"}, {"GlobFX", 0, true, true, "Glob FX"},
    };
    for (const Case& c : cases)
    {
        // Set before the button is made, because the choice of the face asks for the model too.
        side.withModel = c.model;
        CellDrawData* cell = Keep(MakeFixedNode(&side, c.type, c.channel, 300, 50, 80, 40));
        KxGadget_Button* button = BrevlinCreateNodeButton(view, cell, *skin);
        ASSERT_NE(nullptr, button) << c.type;
        // Has to follow the making of the button, which sets the node active and would undo an
        // earlier call.
        cell->SetEnabled(c.enabled);
        const std::vector<FakeFont::Draw> texts = PaintTexts(button);
        ASSERT_EQ(1u, texts.size()) << c.label;
        EXPECT_EQ(c.label, texts[0].text);
        // "Poly 8" is 60 wide in a node of 80, so it starts at 310, and its y is 50 + 14 = 64.
        EXPECT_EQ(300 + (80 - int32_t(texts[0].text.size()) * 10) / 2, texts[0].x) << c.label;
        EXPECT_EQ(50 + (40 - 12) / 2, texts[0].y) << c.label;
    }
}

// The first unit named in a node's text picks the face from the "fxcell" table. A Synth node whose
// patch names no unit shows the tone generator's face, while an Effects node without effects keeps
// the face of its own key. A unit that the table lacks, or a missing model, also leads back to the
// node's own key.
TEST_F(NodeButtons, EffectNodesTakeTheirFacesFromTheirEffectTexts)
{
    ASSERT_EQ(0, loaded);
    KxSynthModel& model = side.model.GetSynthModel();
    ASSERT_TRUE(model.SetLineVoiceNetwork(0, 4, ""));
    ASSERT_TRUE(model.SetLineVoiceNetwork(1, 4, "<fxm></fxm>"));
    ASSERT_TRUE(model.SetLineVoiceNetwork(2, 4, "<fxm><unit t=\"tg/osc\"></unit></fxm>"));
    ASSERT_TRUE(model.SetLineVoiceNetwork(3, 4, "<fxm><unit t=\"nosuchunit\"></unit></fxm>"));
    ASSERT_TRUE(model.SetLineVoiceNetwork(4, 4, "<fxm><junk/></fxm>"));
    ASSERT_TRUE(model.SetLineEffects(0, "<fxm><unit t=\"reverb\"></unit></fxm>"));
    struct Case
    {
        const char* type;
        int32_t channel;
        bool model;
        std::string face;
    } cases[] = {
        {"Synth", 1, true, kTgFace},                     // an empty patch
        {"Synth", 2, true, kTgFace},                     // "<fxm></fxm>"
        {"Synth", 3, true, FxFace("tg/osc")},            // its first unit
        {"Synth", 4, true, Face("gemvane_synth")},       // a unit the table lacks
        {"Synth", 5, true, kTgFace},                     // a patch naming no unit
        {"Synth", 1, false, Face("gemvane_synth")},      // no synth model
        {"Effects", 1, true, FxFace("reverb")},
        {"Effects", 2, true, Face("gemvane_trackfx")},   // no effects on the channel
        {"GlobFX", 0, true, Face("gemvane_globalfx")},   // no global effects
    };
    // Ties the literal at the top to the skin's table. If the skin's entry changes, the test stops
    // here and not in the rows that use it.
    ASSERT_EQ(kTgFace, FxFace("tg"));
    for (const Case& c : cases)
    {
        side.withModel = c.model;
        // A bare record without a button is enough, since choosing the face needs just its kind,
        // owner, type and channel.
        CellDrawData cell;
        cell.kind = CellDrawData::kFixed;
        cell.owner = &side;
        cell.type.Assign(c.type);
        cell.channel = c.channel;
        std::string face;
        // True even where the face is a fallback. False is kept for a node that has no face at
        // all.
        ASSERT_TRUE(BrevlinNodeButtonFace(*skin, cell, face));
        EXPECT_EQ(c.face, face) << c.type << " " << c.channel;
    }
    side.withModel = true;
    // Set after the loop, because the GlobFX row there expects a model without global effects.
    ASSERT_TRUE(model.SetGlobalEffects("<fxm><unit t=\"chorus\"></unit></fxm>"));
    CellDrawData glob;
    glob.kind = CellDrawData::kFixed;
    glob.owner = &side;
    glob.type.Assign("GlobFX");
    std::string face;
    ASSERT_TRUE(BrevlinNodeButtonFace(*skin, glob, face));
    EXPECT_EQ(FxFace("chorus"), face);
}

// The far edges count as inside: 10 + 30 = 40 and 20 + 40 = 60 hit, while 41 and 61 miss. Two
// nodes that touch would both claim a point on the shared edge.
TEST(NodeRecord, ContainsIncludesTheEdges)
{
    CellDrawData cell;
    cell.x = 10.0f, cell.y = 20.0f, cell.width = 30.0f, cell.height = 40.0f;
    struct Case
    {
        int32_t x, y;
        bool inside;
    } cases[] = {
        {10, 20, true}, {40, 60, true}, {40, 20, true}, {10, 60, true}, {25, 40, true},
        {41, 40, false}, {25, 61, false}, {9, 40, false}, {25, 19, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.inside, cell.Contains(c.x, c.y)) << c.x << "," << c.y;
        KxMouseEvent event;
        // The event form goes by the local coordinates, so x and y are left unset.
        event.localX = c.x, event.localY = c.y;
        EXPECT_EQ(c.inside, cell.Contains(&event)) << c.x << "," << c.y;
    }
    // A null event is a miss and not a crash.
    EXPECT_FALSE(cell.Contains(nullptr));
    // Comparisons with NaN are false, so a node with a broken width can't be hit, even at its own
    // corner.
    cell.width = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(cell.Contains(10, 20));
}

TEST_F(NodeButtons, DisablingDimsTheButtonOnceAndEnablingRestoresIt)
{
    ASSERT_EQ(0, loaded);
    CellDrawData* cell = Keep(MakeFixedNode(&side, "Effects", 1, 0, 0, 80, 40));
    KxGadget_Button* button = BrevlinCreateNodeButton(view, cell, *skin);
    ASSERT_NE(nullptr, button);
    // Takes away the request left by making the button, so the next one can come only from
    // SetEnabled.
    surface->TakeRepaintRequest();
    cell->SetEnabled(false);
    EXPECT_TRUE(surface->TakeRepaintRequest());
    EXPECT_TRUE(button->IsDimmed());
    EXPECT_FLOAT_EQ(0.3f, button->GetOpacity());
    cell->SetEnabled(false);
    // The call above has already taken the first request, so a true here would mean a second
    // repaint for no change.
    EXPECT_FALSE(surface->TakeRepaintRequest()) << "unchanged: no repaint";
    EXPECT_TRUE(button->IsDimmed());

    // Coming back must repaint as well, or the button would stay dim on the screen until something
    // else caused a paint.
    cell->SetEnabled(true);
    EXPECT_TRUE(surface->TakeRepaintRequest());
    EXPECT_FALSE(button->IsDimmed());
    EXPECT_FLOAT_EQ(1.0f, button->GetOpacity());
}

TEST_F(NodeButtons, TheEditorReachesTheButtonsThroughTheRegisteredFactory)
{
    ASSERT_EQ(0, loaded);
    CellDrawData* cell = Keep(MakeFixedNode(&side, "DLS", 0, 0, 0, 80, 40));
    // Clears whatever an earlier test may have registered, as the factory isn't part of the
    // fixture.
    SetCellButtonFactory(nullptr);
    EXPECT_EQ(nullptr, CreateCellButton(view, cell)) << "nothing registered";
    BrevlinRegisterNodeButtons();
    // The skin is loaded but not registered with the context yet, and the factory, unlike
    // BrevlinCreateNodeButton, isn't handed one.
    EXPECT_EQ(nullptr, CreateCellButton(view, cell)) << "the context's skin is not the mixer's";
    // Both steps are needed: the factory for the editor and the skin for the context.
    ASSERT_TRUE(skin->Register());
    KxGadget_Button* button = CreateCellButton(view, cell);
    EXPECT_NE(nullptr, dynamic_cast<KxGadget_Button_DLS*>(button));
    EXPECT_EQ(button, cell->button);
    // Undone while the skin still exists, and the factory is cleared so that later tests start
    // without one.
    skin->Unregister(true);
    SetCellButtonFactory(nullptr);
}

TEST_F(NodeButtons, ANodeOutlivingItsViewReleasesItsButtonSafely)
{
    ASSERT_EQ(0, loaded);
    // Kept out of view->cells on purpose, because the view would take the node down with itself.
    auto cell = MakeFixedNode(&side, "Samples", 0, 0, 0, 80, 40);
    ASSERT_NE(nullptr, BrevlinCreateNodeButton(view, cell.get(), *skin));
    view->Release();  // the view goes first, as a torn-down tree would
    // A new view takes the old one's place, as the fixture's destructor clears and releases
    // whatever view points to.
    view = new TestNetworkView(surface.get());
    view->Construct();
    // The node's own hold keeps the button alive after the view has gone, but its link to the
    // parent must be cut, or it would point to freed memory.
    EXPECT_EQ(nullptr, cell->button->GetRealParent());
    cell.reset();  // the sanitizer build catches a use after free or a leak here
}
}  // namespace
