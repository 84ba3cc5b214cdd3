// The network editor in a real window under Xvfb: opening, edits and their
// reports, knobs, clicks and the unit dialog, direct edit, Cancel, files
// and the clipboard.
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "base/KxMemory.h"
#include "platform/KxClipboard.h"
#include "synth/network/VosFxNetworkLimits.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "sound_dialogs/fxm/VosFxmTextWriter.h"
#include "synth/VosSynthSetUp.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "tests/sound_dialogs/fixture/FixtureFxCellSkin.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace
{
using sounddialogs::SoundDialogTest;

// The owner: records every report, opens unit dialogs through the factory.
struct Owner : ISylbrinFxmEdit, ISylbrinFxmOpen
{
    // Each list grows by one entry per report, in the order received, so a test can check both
    // what was said last and how often. Assigning a new Owner clears them all and sets giveStream
    // back to true.
    std::vector<std::string> texts, layouts, files, streams, params, calls;
    std::vector<VosFxmInputInfo> gains;
    std::vector<VosFxmControllerInfo> scales;
    std::vector<int32_t> voices;
    bool giveStream = true;

    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t n, const char* nonDefault, const char*) override
    {
        // Kept as "number:text", so a report for the first unit starts with '1'. Unit numbers in
        // reports count from 1, while the editor's selected position counts from 0.
        params.push_back(std::to_string(n) + ":" + nonDefault);
        return 1;
    }
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm*, const char* text, int32_t length) override
    {
        // Built from pointer and length rather than as a C string, so a wrong length shows up as a
        // text that differs.
        texts.emplace_back(text, static_cast<size_t>(length));
        return 0;
    }
    intptr_t OpenUnitDialog(VosAppSylbrinDialog_Fxm* editor, const char* layout,
                            const VosFxDialogOpenParams* p) override
    {
        layouts.push_back(layout);
        return CreateFxDialogForUnit(layout, editor, p);
    }
    int32_t OnControllerScale(VosAppSylbrinDialog_Fxm*, const VosFxmControllerInfo* info) override
    {
        // The record is copied because the pointer is only known to be good during the call, while
        // the tests read it later.
        scales.push_back(*info);
        return 1;
    }
    int32_t OnInputGain(VosAppSylbrinDialog_Fxm*, const VosFxmInputInfo* info) override
    {
        gains.push_back(*info);
        return 1;
    }
    const char* GetFilePath(VosAppSylbrinDialog_Fxm*) override { return ""; }
    int32_t OnFile(VosAppSylbrinDialog_Fxm*, const char* path) override
    {
        files.push_back(path);
        return 0;
    }
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t count) override
    {
        voices.push_back(count);
        return 0;
    }
    KxStream* OpenStream(VosAppSylbrinDialog_Fxm* editor, const char* path, const char* mode) override
    {
        // Recorded before giveStream is looked at, so a request that gets no stream can still be
        // checked for its path and mode.
        streams.push_back(std::string(path) + "|" + mode);
        if (!giveStream) return nullptr;
        return KxFile::OpenForWriting(KxFile(editor->GetContext(), KxMakeDocumentsPath(editor->GetContext(), path)),
                                      false);
    }
    // The callbacks are plain static functions. self is the userData from Params, which must
    // therefore be the Owner itself.
    static void OnOk(void* self, VosAppSylbrinDialog_Fxm*, void*) { static_cast<Owner*>(self)->calls.push_back("ok"); }
    static void OnCancel(void* self, VosAppSylbrinDialog_Fxm*, void*)
    {
        static_cast<Owner*>(self)->calls.push_back("cancel");
    }
};

// An editor whose network building can be made to fail.
class FailingEditor : public VosAppSylbrinDialog_Fxm
{
public:
    using VosAppSylbrinDialog_Fxm::VosAppSylbrinDialog_Fxm;
    // Starts false so that the editor can open with a real network. A test sets it afterwards to
    // make only the later loads fail.
    bool fail = false;

protected:
    intptr_t MakeNetwork(const char* text, int32_t length) override
    {
        return fail ? -999 : VosAppSylbrinDialog_Fxm::MakeNetwork(text, length);
    }
};

// A file that cannot be opened reads as "", just like an empty one. Tests that need to know a file
// was not created ask stat instead.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class FxmEditorTest : public SoundDialogTest
{
protected:
    FxmEditorTest()
    {
        VosSynthSetUp();
        m_env.Set("XDG_DOCUMENTS_DIR", (m_tmp / "docs").c_str());
        fxFolder = m_tmp.Path() + "/docs/quenvar/brevlin/fx";
        // mkdir makes only the last part of a path, so each level needs its own call, outermost
        // first. Nothing creates a "tg" folder beside "fx", and the missing-folder test depends on
        // that.
        mkdir((m_tmp.Path() + "/docs").c_str(), 0755);
        mkdir((m_tmp.Path() + "/docs/quenvar").c_str(), 0755);
        mkdir((m_tmp.Path() + "/docs/quenvar/brevlin").c_str(), 0755);
        mkdir(fxFolder.c_str(), 0755);
        if (surface)
        {
            // Registered before any test opens an editor, because the editor takes its box size
            // and its unit button images from the registered skin. The fixture keeps its own
            // reference and gives it up in the destructor.
            skin = new FixtureFxCellSkin(context.get(), surface);
            skin->Register();
        }
    }
    ~FxmEditorTest() override
    {
        // The editor goes first, while the owner it reports to and the skin it draws with still
        // exist. A test that closes the editor itself must set the pointer to null or open
        // another, or it would be closed twice here.
        if (editor) CloseAndPump(editor);
        if (skin) skin->Release();
    }

    // The result only borrows text, sound and owner, so text has to live at least until the editor
    // has been opened. A null text goes with length 0. The open interface stays null here, and a
    // test that wants OnStream-like control of saving sets it on the returned value.
    VosFxmEditorOpenParams Params(const char* text, bool effect)
    {
        VosFxmEditorOpenParams p;
        p.parent = root;
        p.text = text;
        p.textLength = text ? static_cast<int32_t>(std::strlen(text)) : 0;
        p.soundContext = &sound;
        p.userData = &owner;
        p.onOk = &Owner::OnOk;
        p.onCancel = &Owner::OnCancel;
        p.flags = effect ? uint32_t(kVosFxmEffectNetwork) : 0u;
        p.edit = &owner;
        p.open = nullptr;
        return p;
    }
    VosAppSylbrinDialog_Fxm* Open(const char* text, bool effect = true)
    {
        const VosFxmEditorOpenParams p = Params(text, effect);
        // Stored in the fixture before it is returned, so the destructor closes the editor even
        // when a later assertion ends the test. An editor that is already open has to be closed
        // first, since its pointer is overwritten here.
        editor = dynamic_cast<VosAppSylbrinDialog_Fxm*>(OpenFxmEditor(root, &p));
        return editor;
    }
    std::string Text() const
    {
        // GetText hands over a block that the caller must release with KxFree. A null result is
        // turned into "" so that comparisons stay valid.
        char* t = editor->GetText();
        std::string s = t ? t : "";
        KxFree(t);
        return s;
    }
    // The alert on top of the editor, or null.
    KxDialog_Alert* Alert() const
    {
        // The loop does not stop at the first match, so with several alerts among the children the
        // last one is returned.
        KxDialog_Alert* found = nullptr;
        for (KxWidget* child : editor->GetChildren())
            if (auto* a = dynamic_cast<KxDialog_Alert*>(child)) found = a;
        return found;
    }
    std::string AlertText() const
    {
        KxDialog_Alert* a = Alert();
        // Without an alert the answer is "", which matches no expected message, so a missing alert
        // fails a comparison instead of crashing. Otherwise heading and message are joined, as in
        // "Done! / FX network saved to file.".
        if (!a) return "";
        return std::string(a->FindTextArea("headingtext")->GetText()) + " / " +
               a->FindTextArea("messagetext")->GetText();
    }
    KxDialog_ItemSelector* Selector() const
    {
        for (KxWidget* child : editor->GetChildren())
            if (auto* s = dynamic_cast<KxDialog_ItemSelector*>(child)) return s;
        return nullptr;
    }
    KxGadget_List* List(const char* name) const { return VosGadget::AsList(editor->FindList(name)); }
    // A user's choice in a drop-list (moved, then chosen).
    void Choose(const char* list, int32_t row)
    {
        KxGadget_List* l = List(list);
        // A failed ASSERT leaves only this helper. The test itself runs on, so the checks after
        // the call then report the missing choice as well.
        ASSERT_NE(nullptr, l);
        l->OnItemSelected(0, row, l->GetItemText(row));
    }
    void Pump(int ms)
    {
        // Sleeping first lets delayed actions fall due, and the events are then handled in one go.
        // The tests wait 80 ms for closings that take 50 ms.
        juce::Thread::sleep(ms);
        surface->ProcessEvents();
    }

    Owner owner;
    FixtureFxCellSkin* skin = nullptr;
    VosAppSylbrinDialog_Fxm* editor = nullptr;
    std::string fxFolder;
};

TEST_F(FxmEditorTest, SynthEditorOnNoTextReportsOneToneGenerator)
{
    // A null text and an empty one must behave alike: a synth editor supplies a tone generator by
    // itself and reports it at once. Compare "<fxm></fxm>" in the next test, which is a real but
    // empty network and is left empty.
    for (const char* text : {static_cast<const char*>(nullptr), ""})
    {
        owner = Owner();
        ASSERT_NE(nullptr, Open(text, false));
        ASSERT_EQ(1u, owner.texts.size());
        EXPECT_EQ("<fxm><unit t=\"tg\"/></fxm>\n", owner.texts[0]);
        EXPECT_EQ(0, editor->GetSelectedPosition());
        EXPECT_STREQ("Synth (mono)", editor->FindText("networktypetext")->GetText());
        KxGadget_List* poly = List("polylist");
        ASSERT_NE(nullptr, poly);
        EXPECT_EQ(16, poly->GetCount());
        EXPECT_STREQ("4", poly->GetSelectedText());
        EXPECT_TRUE(poly->IsVisible());
        EXPECT_EQ(sounddialogs::kOkCancelKeys, host.keys);
        // Rows count from 0 and voices from 1, so row 7 stands for 8 voices. The same step puts
        // the initial "4" on row 3.
        Choose("polylist", 7);
        EXPECT_EQ(std::vector<int32_t>{8}, owner.voices);
        CloseAndPump(editor);
        editor = nullptr;
    }
}

TEST_F(FxmEditorTest, EffectEditorOnAnEmptyNetworkAddsTheSelectedKind)
{
    ASSERT_NE(nullptr, Open("<fxm></fxm>"));
    EXPECT_TRUE(owner.texts.empty());
    EXPECT_EQ(-1, editor->GetSelectedPosition());
    EXPECT_TRUE(editor->GetBoxes().empty());
    EXPECT_STREQ("FX (stereo/mono)", editor->FindText("networktypetext")->GetText());
    EXPECT_FALSE(List("polylist")->IsVisible());
    // An item carries the kind as it is written in the network text, "reverb", and shows a
    // separate display name, "Reverb". The add below uses the first of these.
    EXPECT_STREQ("reverb", List("unittypelist")->GetSelectedText());
    EXPECT_STREQ("Reverb", List("unittypelist")->GetDisplayText(List("unittypelist")->GetSelectedIndex()));
    editor->FindButton("unitaddbutton")->Press();
    ASSERT_EQ(1u, owner.texts.size());
    EXPECT_EQ("<fxm><unit t=\"reverb\"/></fxm>\n", owner.texts[0]);
    EXPECT_EQ(0, editor->GetSelectedPosition());
    EXPECT_EQ(1u, editor->GetBoxes().size());
    EXPECT_EQ(1, List("unitlist")->GetCount());
}

TEST_F(FxmEditorTest, AddBeforeWithNothingSelectedInsertsFirstAndKeepsNetworkInputSources)
{
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"delay\"/><unit t=\"j\" i=\"0,1.;1,.5\"/></fxm>"));
    editor->SelectUnit(-1);
    Choose("unittypelist", List("unittypelist")->FindItem("chorus", -1, false));
    editor->FindButton("unitaddbeforebutton")->Press();
    ASSERT_FALSE(owner.texts.empty());
    // The new first unit pushes the delay from number 1 to number 2, so the source in "1,.5"
    // becomes 2. Source 0 is the network input rather than a unit and must not be shifted.
    EXPECT_EQ("<fxm><unit t=\"chorus\"/><unit t=\"delay\"/><unit t=\"j\" i=\"0,1.;2,.5\"/></fxm>\n", owner.texts.back());
    EXPECT_EQ(0, editor->GetSelectedPosition());
    // Before the selected second unit: the new one becomes the second.
    editor->SelectUnit(1);
    editor->EditNetwork(VosAppSylbrinDialog_Fxm::kAddBefore);
    EXPECT_EQ(1, editor->GetSelectedPosition());
    EXPECT_EQ(4, editor->GetUnitCount());
    // The unit just added is the selected one, so the delete removes exactly that. The source
    // number, moved up by the insertion, has to come back down, which the same text as before
    // shows.
    editor->EditNetwork(VosAppSylbrinDialog_Fxm::kDeleteUnit);
    EXPECT_EQ(3, editor->GetUnitCount());
    EXPECT_EQ("<fxm><unit t=\"chorus\"/><unit t=\"delay\"/><unit t=\"j\" i=\"0,1.;2,.5\"/></fxm>\n", owner.texts.back());
}

// A network at its unit or connection bound: the add changes nothing and
// the user is told why.
TEST_F(FxmEditorTest, AddsPastTheNetworkBoundsShowAnAlertAndChangeNothing)
{
    std::string units = "<fxm>";
    for (int i = 0; i < kVosFxMaxNetworkUnits; ++i) units += "<unit t=\"j\"/>";
    std::string inputs;
    // Each of the 16 units gets 4096 / 16 = 256 inputs, which together reach the connection bound
    // exactly. With so few units the unit bound cannot be what stops the add.
    for (int i = 0; i < kVosFxMaxNetworkConnections / 16; ++i) inputs += std::string(i ? ";" : "") + "0,1.";
    std::string connections = "<fxm>";
    for (int i = 0; i < 16; ++i) connections += "<unit t=\"j\" i=\"" + inputs + "\"/>";
    const struct
    {
        std::string text;
        VosAppSylbrinDialog_Fxm::EditCommand command;
        const char* alert;
    } cases[] = {
        {units + "</fxm>", VosAppSylbrinDialog_Fxm::kAddAfter, "Network full / A network may hold at most 256 units."},
        {connections + "</fxm>", VosAppSylbrinDialog_Fxm::kAddInput,
         "Network full / A network may hold at most 4096 connections."},
    };
    for (const auto& c : cases)
    {
        owner = Owner();
        ASSERT_NE(nullptr, Open(c.text.c_str()));
        const int32_t before = editor->GetUnitCount();
        // The add-input command needs a unit to act on, and for the add-after case this fixes the
        // place. Selecting must not report a text, as the empty list checked below shows.
        editor->SelectUnit(0);
        editor->EditNetwork(c.command);
        EXPECT_EQ(c.alert, AlertText());
        EXPECT_TRUE(owner.texts.empty()) << "nothing reported";
        EXPECT_EQ(before, editor->GetUnitCount());
        CloseAndPump(editor);
        editor = nullptr;
    }
}

TEST_F(FxmEditorTest, CancelAfterEditsReportsTheOpeningText)
{
    const char* opening = "<fxm><unit t=\"reverb\"/></fxm>";
    ASSERT_NE(nullptr, Open(opening));
    editor->EditNetwork(VosAppSylbrinDialog_Fxm::kAddAfter);
    editor->EditNetwork(VosAppSylbrinDialog_Fxm::kAddAfter);
    EXPECT_EQ(3, editor->GetUnitCount());
    EXPECT_NE(opening, Text());
    EXPECT_TRUE(Key(editor, KX_KEY_ESCAPE));
    // The opening text has no line end, whereas the texts the editor writes end in one. An exact
    // match therefore means that Cancel hands back the original string and not a rewritten
    // network.
    EXPECT_EQ(opening, owner.texts.back());
    EXPECT_EQ(std::vector<std::string>{"cancel"}, owner.calls);
    EXPECT_EQ(opening, Text());
    // The owner's cancel callback only records the call, so the editor object is still there and
    // can be asked for OK as well.
    EXPECT_TRUE(Key(editor, KX_KEY_SOFTKEY_OK));
    EXPECT_EQ("ok", owner.calls.back());
}

TEST_F(FxmEditorTest, GainKnobReportsEveryPositionAndSourcesReportTheText)
{
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"delay\"/><unit t=\"j\" i=\"0,1.;1,.5\"/></fxm>"));
    editor->SelectUnit(1);
    KxGadget* knob = editor->FindSlider("inputscaleslider");
    ASSERT_NE(nullptr, knob);
    ASSERT_TRUE(knob->IsVisible());
    EXPECT_FALSE(editor->FindGadget("controllers")->IsVisible());
    // The knob runs from 0 to 4000 with its zero at 2000, and 1000 steps make a gain of 1.0.
    // Position 3000 is thus (3000 - 2000) / 1000 = 1.0.
    EXPECT_EQ(3000, VosGadget::GetPosition(knob));  // 1.0 on the first input
    EXPECT_STREQ("1.000", editor->FindText("inputscalelabel")->GetText());
    struct Row
    {
        int32_t position;
        int32_t value;
        const char* label;
    };
    // Gains are fixed point with 0x1000000 as 1.0. Position 2001 is 0.001 of that, 16777.216,
    // which is cut to 16777. The end positions give -2.0 and 2.0.
    const Row rows[] = {{2000, 0, "0.000"}, {4000, 2 * 0x1000000, "2.000"}, {0, -2 * 0x1000000, "-2.000"},
                        {2001, 16777, "0.001"}};
    for (const Row& r : rows)
    {
        Move(knob, r.position);
        ASSERT_FALSE(owner.gains.empty());
        EXPECT_EQ(r.value, owner.gains.back().gain) << r.position;
        EXPECT_EQ(2, owner.gains.back().unitNumber);
        EXPECT_EQ(0, owner.gains.back().source);
        EXPECT_STREQ(r.label, editor->FindText("inputscalelabel")->GetText());
    }
    EXPECT_EQ(4u, owner.gains.size());
    // Turning the knob sends gain reports only, one per move, and no network text. The new gain is
    // in the network all the same, as the Text() check after the next move shows.
    EXPECT_TRUE(owner.texts.empty());
    Move(knob, 4000);
    EXPECT_EQ("<fxm><unit t=\"delay\"/><unit t=\"j\" i=\"0,2.;1,.5\"/></fxm>\n", Text());
    // The sources: the network input, then the earlier audio unit.
    KxGadget_List* sources = List("inputunitlist");
    ASSERT_EQ(2, sources->GetCount());
    EXPECT_STREQ("0", sources->GetItemText(0));
    EXPECT_STREQ("1-Delay", sources->GetItemText(1));
    Choose("inputunitlist", 1);
    ASSERT_EQ(1u, owner.texts.size());
    // Choosing another source changes only the number in front of the comma. The gain of 2.0 set
    // by the knob stays with the input.
    EXPECT_EQ("<fxm><unit t=\"delay\"/><unit t=\"j\" i=\"1,2.;1,.5\"/></fxm>\n", owner.texts[0]);
    // A new input after the selected row is selected.
    editor->EditNetwork(VosAppSylbrinDialog_Fxm::kAddInput);
    EXPECT_EQ(3, List("inputlist")->GetCount());
    EXPECT_EQ(1, List("inputlist")->GetSelectedIndex());
    // The new input is the selected one, so deleting takes it away again and leaves the two
    // earlier inputs in their old order.
    editor->EditNetwork(VosAppSylbrinDialog_Fxm::kDeleteInput);
    EXPECT_EQ("<fxm><unit t=\"delay\"/><unit t=\"j\" i=\"1,2.;1,.5\"/></fxm>\n", owner.texts.back());
}

TEST_F(FxmEditorTest, ControllersPanelOfAFilter)
{
    // The entry "1#1,1." reads as source unit 1, parameter 1, scale 1.0. The lists checked below
    // show the same pair as "1-LFO" and "1 - Wet Level".
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"1#1,1.\"/></fxm>"));
    editor->SelectUnit(1);
    EXPECT_TRUE(editor->FindGadget("controllers")->IsVisible());
    EXPECT_FALSE(editor->FindGadget("inputs")->IsVisible());
    KxGadget_List* params = List("controllerparamlist");
    ASSERT_GT(params->GetCount(), 0);
    EXPECT_STREQ("1 - Wet Level", params->GetItemText(params->GetSelectedIndex()));
    EXPECT_STREQ("Wet Level", params->GetDisplayText(params->GetSelectedIndex()));
    EXPECT_STREQ("1-LFO", List("controllerunitlist")->GetItemText(0));
    Move(editor->FindSlider("controllerscaleslider"), 1500);
    ASSERT_EQ(1u, owner.scales.size());
    // The scale knob uses the same steps as the gain knob: (1500 - 2000) / 1000 = -0.5, and half
    // of 0x1000000 is 0x800000.
    EXPECT_EQ(-0x800000, owner.scales[0].scale);
    EXPECT_EQ(2, owner.scales[0].unitNumber);
    EXPECT_TRUE(owner.texts.empty());
    editor->EditNetwork(VosAppSylbrinDialog_Fxm::kAddController);
    EXPECT_EQ(2, List("controllerlist")->GetCount());
    EXPECT_EQ(1, List("controllerlist")->GetSelectedIndex());
    // The new entry goes in after the selected row, with scale 1.0 and the same source and
    // parameter, so duplicates are accepted. The first entry carries the -0.5 from the knob, which
    // had not been reported as text until now.
    EXPECT_EQ("<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"1#1,-0.5;1#1,1.\"/></fxm>\n", owner.texts.back());
}

TEST_F(FxmEditorTest, BoxesButtonsAndClicks)
{
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\"/><unit t=\"com/orla_group/reverb\"/></fxm>"));
    KxGadget* view = editor->GetView();
    ASSERT_NE(nullptr, view);
    // The expected boxes come from the layout function itself, fed with the editor's real sizes,
    // so the test holds for any view size. The list has one entry per unit, with 1 for the
    // controller unit.
    const std::vector<VosFxmBox> expected = VosFxmLayoutBoxes(view->GetWidth(), view->GetHeight(),
                                                              editor->GetBoxWidth(), editor->GetBoxHeight(), {1, 0, 0});
    EXPECT_EQ(expected, editor->GetBoxes());
    EXPECT_EQ(FixtureFxCellSkin::kCellWidth, editor->GetBoxWidth());
    // Buttons for the kinds with an image only, numbered as made, not focusable.
    const auto& buttons = editor->GetUnitButtons();
    // The list has one entry per unit even where no button exists, so an index means the same unit
    // here, in the boxes and in the network. The entry without an image is null and must be
    // checked before use.
    ASSERT_EQ(3u, buttons.size());
    ASSERT_NE(nullptr, buttons[0]);
    ASSERT_NE(nullptr, buttons[1]);
    EXPECT_EQ(nullptr, buttons[2]);
    EXPECT_STREQ("LFO", buttons[0]->GetLabel(0));
    EXPECT_STREQ("Filter", buttons[1]->GetLabel(0));
    EXPECT_FALSE(buttons[0]->AcceptsFocus());
    // Boxes are measured from the view's corner, buttons from the same origin as the view itself.
    // The view's own position has to be added to compare them.
    EXPECT_EQ(view->GetPosition().x + expected[1].x, buttons[1]->GetPosition().x);
    // A click on another box selects; on the selected one (edge included)
    // opens its dialog; outside every box nothing happens.
    const VosFxmBox b = editor->GetBoxes()[1];
    EXPECT_TRUE(editor->ClickView(b.x + 3, b.y + 3));
    EXPECT_EQ(1, editor->GetSelectedPosition());
    EXPECT_TRUE(owner.layouts.empty());
    EXPECT_TRUE(editor->ClickView(b.x + b.w, b.y + b.h));
    ASSERT_EQ(1u, owner.layouts.size());
    EXPECT_EQ("quenvar/sylbrin/p/filter/gui2", owner.layouts[0]);
    EXPECT_NE(nullptr, editor->GetUnitDialog());
    // A miss is answered with false and leaves both the selection's dialog and the rest as they
    // were.
    EXPECT_FALSE(editor->ClickView(0, 0));
    EXPECT_NE(nullptr, editor->GetUnitDialog());
    // The unit without an image is still hit; selecting it closes the dialog.
    const VosFxmBox r = editor->GetBoxes()[2];
    EXPECT_TRUE(editor->ClickView(r.x, r.y));
    EXPECT_EQ(2, editor->GetSelectedPosition());
    EXPECT_EQ(nullptr, editor->GetUnitDialog());
    // Pressing a unit's button is a click on its box.
    buttons[0]->Press();
    EXPECT_EQ(0, editor->GetSelectedPosition());
    surface->ProcessEvents();
}

TEST_F(FxmEditorTest, UnitDialogChangesReachTheOwner)
{
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"filter\"/></fxm>"));
    editor->FindButton("uniteditbutton")->Press();
    auto* dialog = dynamic_cast<VosFxDialog*>(editor->GetUnitDialog());
    ASSERT_NE(nullptr, dialog);
    dialog->ReportChange();
    ASSERT_EQ(1u, owner.params.size());
    EXPECT_EQ('1', owner.params[0][0]);
    EXPECT_NE(std::string::npos, Text().find(" p=\""));
    // Its Cancel closes it 50 ms later; the editor stays.
    dialog->CancelAction();
    // The dialog is still there straight after Cancel, because closing is delayed. Code that calls
    // CancelAction may therefore go on using the dialog until events are handled.
    EXPECT_EQ(dialog, editor->GetUnitDialog());
    Pump(80);
    EXPECT_EQ(nullptr, editor->GetUnitDialog());
    // Cancelling a unit's dialog must not be passed on as a cancel of the whole editor.
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(FxmEditorTest, DirectEditClosesTheEditorWithOkAfterTheFilterDialog)
{
    // Two filters are given, and only the last has stored parameters. The editor opens in direct
    // edit with that one selected, at position 2, so a single click on its box already opens the
    // dialog.
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"filter\"/><unit t=\"reverb\"/><unit t=\"filter\" p=\"1024=2;2048=1;\"/></fxm>"));
    EXPECT_TRUE(editor->IsDirectEdit());
    EXPECT_EQ(2, editor->GetSelectedPosition());
    const VosFxmBox b = editor->GetBoxes()[2];
    editor->ClickView(b.x + 1, b.y + 1);
    auto* dialog = dynamic_cast<VosFxDialog*>(editor->GetUnitDialog());
    ASSERT_NE(nullptr, dialog);
    dialog->OkAction();
    EXPECT_TRUE(editor->IsOkPending());
    // Handling events without waiting must not finish the editor yet. The OK is only pending until
    // the delay is over, and then it arrives exactly once, with the unit dialog gone.
    surface->ProcessEvents();
    EXPECT_TRUE(owner.calls.empty());
    Pump(80);
    EXPECT_EQ(std::vector<std::string>{"ok"}, owner.calls);
    EXPECT_EQ(nullptr, editor->GetUnitDialog());
}

TEST_F(FxmEditorTest, SaveWritesTheTextAndAsksBeforeOverwriting)
{
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"reverb\"/></fxm>"));
    const std::string file = fxFolder + "/Mine.fxm";
    // Calls the handler for the name prompt's answer directly, so no prompt has to be shown. The
    // name comes without folder or extension, and the editor adds both.
    editor->OnEditTextResult(true, 0, "Mine");
    EXPECT_EQ(Text(), ReadFile(file));
    EXPECT_EQ("Done! / FX network saved to file.", AlertText());
    // The owner is told the path relative to the documents folder, not the full path under which
    // the test reads the file.
    EXPECT_EQ(std::vector<std::string>{"quenvar/brevlin/fx/Mine.fxm"}, owner.files);
    Alert()->Finish(true);
    const std::string first = ReadFile(file);
    // The network is changed so that the old file and the new text differ. Otherwise the check
    // after refusing the overwrite could not tell a kept file from a rewritten one.
    editor->EditNetwork(VosAppSylbrinDialog_Fxm::kAddAfter);
    editor->OnEditTextResult(true, 0, "Mine");
    EXPECT_EQ("Overwrite file?? / A FX network file with this name already exists - overwrite it?", AlertText());
    Alert()->Finish(false);
    EXPECT_EQ(first, ReadFile(file));
    EXPECT_EQ(nullptr, Alert());
    editor->OnEditTextResult(true, 0, "Mine");
    // Accepting the question does the write within this call and puts up a new alert, so the next
    // Alert() finds the "Done!" message.
    Alert()->Finish(true);
    EXPECT_EQ(Text(), ReadFile(file));
    EXPECT_EQ("Done! / FX network saved to file.", AlertText());
    Alert()->Finish(true);
    // Cancelled or empty: nothing.
    editor->OnEditTextResult(false, 0, "Other");
    editor->OnEditTextResult(true, 0, "");
    EXPECT_EQ(nullptr, Alert());
    struct stat st;
    EXPECT_NE(0, stat((fxFolder + "/Other.fxm").c_str(), &st));
}

TEST_F(FxmEditorTest, NamesThatLeaveTheFolderAreRefused)
{
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"reverb\"/></fxm>"));
    for (const char* name : {"../x", "a/b", "a\\b", "..", "tab\there", "."})
    {
        editor->OnEditTextResult(true, 0, name);
        // A search from the back limited to position 0 can only match at the start, so 0 means the
        // text begins with the heading. The rest of the message is left open.
        EXPECT_EQ(0u, AlertText().rfind("Save failed / ", 0)) << name;
        // The alert is closed in each round, since one left over would make the next name pass
        // without a message of its own.
        if (Alert()) Alert()->Finish(true);
    }
    EXPECT_TRUE(owner.files.empty());
    struct stat st;
    // "../x" would end up one level above the fx folder, which is the place looked at here.
    EXPECT_NE(0, stat((m_tmp.Path() + "/docs/quenvar/brevlin/x.fxm").c_str(), &st));
}

TEST_F(FxmEditorTest, OwnStreamAndMissingFolder)
{
    // The owner places the file; without a stream nothing is saved or said.
    VosFxmEditorOpenParams p = Params("<fxm><unit t=\"reverb\"/></fxm>", false);
    p.open = &owner;
    owner.giveStream = false;
    editor = dynamic_cast<VosAppSylbrinDialog_Fxm*>(OpenFxmEditor(root, &p));
    ASSERT_NE(nullptr, editor);
    EXPECT_FALSE(editor->SaveToFile("quenvar/brevlin/tg/Voice.fxm", "Voice"));
    // The owner gets the path just as it was passed in, with mode "wb", and decides alone where
    // the file goes.
    EXPECT_EQ(std::vector<std::string>{"quenvar/brevlin/tg/Voice.fxm|wb"}, owner.streams);
    EXPECT_EQ(nullptr, Alert());
    CloseAndPump(editor);
    // No open interface and no folder: nothing written, no message.
    editor = Open("<fxm><unit t=\"reverb\"/></fxm>", false);
    ASSERT_NE(nullptr, editor);
    EXPECT_FALSE(editor->SaveToFile("quenvar/brevlin/tg/Voice.fxm", "Voice"));
    EXPECT_EQ(nullptr, Alert());
    struct stat st;
    EXPECT_NE(0, stat((m_tmp.Path() + "/docs/quenvar/brevlin/tg").c_str(), &st));
}

TEST_F(FxmEditorTest, FileListOwnFilesNewestFirstThenBuiltInAndReopenPreselects)
{
    WriteFile(fxFolder + "/Old.fxm", "<fxm><unit t=\"chorus\"/></fxm>\n");
    WriteFile(fxFolder + "/New.fxm", "<fxm><unit t=\"delay\"/><unit t=\"com/orla_group/reverb\"/></fxm>\n");
    WriteFile(fxFolder + "/notes.txt", "not a network");
    // The times are set by hand because both files are written within moments of each other. With
    // the larger time on New.fxm, the order in the list is certain.
    struct utimbuf older{1000000, 1000000}, newer{2000000, 2000000};
    utime((fxFolder + "/Old.fxm").c_str(), &older);
    utime((fxFolder + "/New.fxm").c_str(), &newer);
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"reverb\"/></fxm>"));
    const int32_t kinds = List("unittypelist")->GetCount();
    editor->OpenFileList();
    // An item is path, colour and shown name, separated by semicolons. The user's own files have
    // colour 0x000000ff and built-in ones 0x00000000. notes.txt does not appear, as it is not an
    // .fxm file.
    const std::vector<std::string> expected = {
        "quenvar/brevlin/fx/New.fxm;c=0x000000ff;New",
        "quenvar/brevlin/fx/Old.fxm;c=0x000000ff;Old",
        "quenvar/brevlin/fx/Chorus Room.fxm;c=0x00000000;Chorus Room",
        "quenvar/brevlin/fx/Delay Blend.fxm;c=0x00000000;Delay Blend",
        "quenvar/brevlin/fx/Reverb-Large hall.fxm;c=0x00000000;Reverb-Large hall",
        "quenvar/brevlin/fx/Reverb-Light ambience.fxm;c=0x00000000;Reverb-Light ambience",
        "quenvar/brevlin/fx/Reverb-Plate shimmer.fxm;c=0x00000000;Reverb-Plate shimmer",
        "quenvar/brevlin/fx/Swept Filter.fxm;c=0x00000000;Swept Filter",
    };
    EXPECT_EQ(expected, editor->GetFileItems());
    KxDialog_ItemSelector* selector = Selector();
    ASSERT_NE(nullptr, selector);
    EXPECT_EQ(0, selector->GetSelectedIndex());
    selector->ChooseIndex(0);
    EXPECT_EQ("<fxm><unit t=\"delay\"/><unit t=\"com/orla_group/reverb\"/></fxm>\n", owner.texts.back());
    EXPECT_EQ(std::vector<std::string>{"quenvar/brevlin/fx/New.fxm"}, owner.files);
    // The kind list kept its kinds and took the new one.
    EXPECT_EQ(kinds + 1, List("unittypelist")->GetCount());
    EXPECT_GE(List("unittypelist")->FindItem("com/orla_group/reverb", -1, false), 0);
    surface->ProcessEvents();
    // A built-in file, then the list again: it is pre-selected.
    editor->OpenFileList();
    // Index 3 counts across both groups: New, Old, Chorus Room, then Delay Blend, whose text is
    // expected next.
    Selector()->ChooseIndex(3);
    EXPECT_EQ("<fxm><unit t=\"delay\"/><unit t=\"j\" i=\"0,1.;1,.5\"/></fxm>\n", owner.texts.back());
    editor->OpenFileList();
    ASSERT_NE(nullptr, Selector());
    EXPECT_EQ(3, Selector()->GetSelectedIndex());
    Selector()->Cancel();
    EXPECT_EQ(2, editor->GetUnitCount());
}

TEST_F(FxmEditorTest, DamagedFilesNeverCostTheNetworkWithoutAMessage)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool alert;           // "Open failed", the network kept
        const char* reported;  // else the text reported
    };
    const Case cases[] = {
        {"not a network", "hello, world", false, "<fxm></fxm>\n"},
        {"truncated", "<fxm><unit t=\"reverb\"/><unit t=", false, "<fxm></fxm>\n"},
        {"over the size cap", std::string(size_t(kVosFxmMaxFileBytes) + 1, ' '), true, nullptr},
        {"empty", "", false, nullptr},
    };
    for (const Case& c : cases)
    {
        owner = Owner();
        WriteFile(fxFolder + "/Bad.fxm", c.bytes);
        ASSERT_NE(nullptr, Open("<fxm><unit t=\"reverb\"/></fxm>"));
        // The chosen item is handed in as the list would give it, and the editor takes the path
        // from the part before the first semicolon.
        editor->OnItemSelected(0, 0, "quenvar/brevlin/fx/Bad.fxm;c=0x000000ff;Bad");
        if (c.alert)
            EXPECT_EQ("Open failed / Failed to import the selected file - is it in a valid format?", AlertText())
                << c.name;
        else
            EXPECT_EQ(nullptr, Alert()) << c.name;
        if (c.reported)
        {
            ASSERT_FALSE(owner.texts.empty()) << c.name;
            EXPECT_EQ(c.reported, owner.texts.back()) << c.name;
        }
        else
        {
            EXPECT_TRUE(owner.texts.empty()) << c.name;
            EXPECT_EQ(1, editor->GetUnitCount()) << c.name;
        }
        CloseAndPump(editor);
        editor = nullptr;
    }
}

TEST_F(FxmEditorTest, ANetworkThatCannotBeBuiltShowsOpenFailed)
{
    // Built by hand because OpenFxmEditor makes its own editor class. The order matters:
    // Construct, then Open with the parameters, then showing it. The fixture closes it only once
    // editor is set.
    auto* failing = new FailingEditor(surface);
    ASSERT_TRUE(failing->Construct());
    const VosFxmEditorOpenParams p = Params("<fxm><unit t=\"reverb\"/></fxm>", true);
    ASSERT_TRUE(failing->Open(root, &p, nullptr));
    KxDialog::OpenCentred(failing, root);
    editor = failing;
    failing->fail = true;
    editor->OnItemSelected(0, 0, "quenvar/brevlin/fx/Chorus Room.fxm;c=0x00000000;Chorus Room");
    EXPECT_EQ("Open failed / Failed to import the selected file - is it in a valid format?", AlertText());
    // The file itself is a valid built-in one, so the alert comes from the failed building alone.
    // The old network must survive, so it may be replaced only after the new one exists.
    EXPECT_EQ(1, editor->GetUnitCount());
    EXPECT_TRUE(owner.texts.empty());
    // The code from MakeNetwork is passed through unchanged. 11 is the length of "<fxm></fxm>"
    // without its terminating zero.
    EXPECT_EQ(-999, editor->LoadNetworkText("<fxm></fxm>", 11));
}

TEST_F(FxmEditorTest, ClipboardExportAndImport)
{
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"reverb\"/><unit t=\"chorus\"/></fxm>"));
    editor->FindButton("exportbutton")->Press();
    EXPECT_EQ("Done! / FX network exported to clipboard.", AlertText());
    Alert()->Finish(true);
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(Text(), std::string(text));
    KxFree(text);
    const int32_t kinds = List("unittypelist")->GetCount();
    ASSERT_EQ(0, KxSetClipboardText("<fxm><unit t=\"com/orla_group/reverb\"/><unit t=\"delay\"/></fxm>"));
    editor->FindButton("importbutton")->Press();
    EXPECT_EQ("<fxm><unit t=\"com/orla_group/reverb\"/><unit t=\"delay\"/></fxm>\n", owner.texts.back());
    EXPECT_EQ(kinds + 1, List("unittypelist")->GetCount());
    EXPECT_EQ(0, editor->GetSelectedPosition());
    // Words that hold no network give an empty one here too, which replaces the two units without
    // an alert, just as with a file of plain text.
    ASSERT_EQ(0, KxSetClipboardText("just some words"));
    editor->ImportFromClipboard();
    EXPECT_EQ("<fxm></fxm>\n", owner.texts.back());
    EXPECT_EQ(nullptr, Alert());
    EXPECT_EQ(0, editor->GetUnitCount());
}

TEST_F(FxmEditorTest, AQuestionOutlivedByItsEditorSavesNothing)
{
    ASSERT_NE(nullptr, Open("<fxm><unit t=\"reverb\"/></fxm>"));
    WriteFile(fxFolder + "/Kept.fxm", "old");
    editor->OnEditTextResult(true, 0, "Kept");
    ASSERT_NE(nullptr, Alert());
    // The editor is closed while the overwrite question is still unanswered. Closing must count as
    // no answer, so the old bytes have to remain.
    CloseAndPump(editor);
    editor = nullptr;
    EXPECT_EQ("old", ReadFile(fxFolder + "/Kept.fxm"));
}
}  // namespace
