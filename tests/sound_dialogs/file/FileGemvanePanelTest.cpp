// The composer-file panel: its lists, the editor per parameter kind, values
// applied under the file editor's lock with undo, the sub-pattern list, the
// outcome callbacks, the class frame, and how it looks.
#include <algorithm>

#include "composer/document/GemvaneParameterTable.h"
#include "editor/gadgets/KxGadget_GemvaneEnvelopeEditor.h"
#include "editor/gadgets/KxGadget_GemvaneRuleEditor.h"
#include "tests/sound_dialogs/file/FileGemvaneTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"

namespace filegemvane
{
namespace
{
// A voice item carries its text twice with a colour between, while rule items are plain text; the
// display text is the part without the colour. The instances are listed by type, voices first, and
// the first one is selected.
TEST_F(FileGemvaneTest, OpensOnTheFirstVoiceByItsType)
{
    ASSERT_NE(nullptr, Open()) << "layout or route missing?";
    EXPECT_STREQ("VosAppSylbrinDialog_File_Gemvane", panel->GetNameText().GetText());
    EXPECT_EQ((std::vector<std::string>{"Voice - Drone;c=0x000000ff;Voice - Drone",
                                        "Voice - Tune;c=0x000000ff;Voice - Tune", "Scale Rule - Major",
                                        "Harmony Rule - Close", "Harmony Rule - Open"}),
              Items(panel->GetObjectList()));
    EXPECT_STREQ("Voice - Drone", panel->GetObjectList()->GetDisplayText(0));
    EXPECT_EQ("Ambient", panel->GetCurrentViewName());
    EXPECT_STREQ("Ambient Duration", panel->GetParameterList()->GetSelectedText());
    EXPECT_TRUE(panel->GetSlider()->IsVisible());
    EXPECT_TRUE(panel->IsSliderCurved()) << "0..32000 is curved";
    EXPECT_STREQ("2000", panel->GetNumberField()->GetText());
    EXPECT_EQ(21u, Items(panel->GetViewList()).size());
    EXPECT_EQ("User Env 1 - Volume", Items(panel->GetViewList())[15]);
    EXPECT_EQ(kOkCancelKeys, host.keys);
    // The panel registers itself with the document while opening, which is how the undo and redo
    // buttons can follow changes.
    EXPECT_EQ(panel, holder.document->GetUndoChangeListener());
    EXPECT_FALSE(panel->GetGadgetByName("undobutton")->IsEnabled());
    EXPECT_EQ(0, editor.locks) << "opening changes nothing";
}

TEST_F(FileGemvaneTest, BuildFailsWithoutAHostRecordPlayerOrDocument)
{
    struct Case
    {
        const char* what;
        bool record, player, document;
    } cases[] = {{"no record", false, true, true}, {"no player", true, false, true}, {"no document", true, true, false}};
    // Each case takes away just one of the three things the panel needs. A failed build must
    // return 0 and leave no half-made child in the root.
    for (const Case& c : cases)
    {
        player.holder = &holder;
        record.player = c.player ? &player : nullptr;
        // The document is not put back afterwards, so the case without one has to stay last in the
        // table.
        if (!c.document) holder.document.reset();
        VosFxDialogOpenParams p = opener.Params(root, nullptr);
        const size_t before = Children();
        const intptr_t r = CreateSylbrinDialog("quenvar/sylbrin/file/gemvane", root, c.record ? &record : nullptr, &p);
        EXPECT_EQ(0, r) << c.what;
        EXPECT_EQ(before, Children()) << c.what;
    }
}

TEST_F(FileGemvaneTest, NumberFieldClampsAndMovesTheCurvedSlider)
{
    ASSERT_NE(nullptr, Open());
    // The field clamps before anything is applied: 40000 becomes 32000 in the field, in the
    // document and as slider position 100, and -5 becomes 0.
    Enter(panel->GetNumberField(), "40000");
    EXPECT_STREQ("32000", panel->GetNumberField()->GetText());
    EXPECT_EQ("32000", Value(36));
    EXPECT_EQ(100, panel->GetSlider()->GetPosition());
    Enter(panel->GetNumberField(), "-5");
    EXPECT_EQ("0", Value(36));
    // Two entries make two locks, one for each applied value, and both have been released.
    EXPECT_EQ(2, editor.locks);
    EXPECT_EQ(0, editor.depth);
    EXPECT_FALSE(editor.unbalanced);
    // A slider move writes back through the curve.
    panel->GetSlider()->SetPosition(50, true);
    // On a curved slider the position is not the value, so the document must receive what the
    // curve gives for position 50.
    EXPECT_EQ(panel->GetSlider()->GetCurvedValue(), std::stoi(Value(36)));
    EXPECT_EQ(Value(36), panel->GetNumberField()->GetText());
}

TEST_F(FileGemvaneTest, LinearSliderForOtherRanges)
{
    ASSERT_NE(nullptr, Open());
    Choose(panel->GetViewList(), "Basics");
    Choose(panel->GetParameterList(), "Pitch");
    const ZnParameterRow* row = ZnFindParameterRow(43);
    ASSERT_NE(nullptr, row);
    EXPECT_FALSE(panel->IsSliderCurved());
    panel->GetSlider()->SetPosition(10, true);
    // A linear slider counts from 0 while the parameter starts at its own minimum, so the minimum
    // is added to the position on the way to the document.
    EXPECT_EQ(std::to_string(10 + row->minimum), Value(43));
}

TEST_F(FileGemvaneTest, ScaleRuleGoesStraightToTheBarChart)
{
    ASSERT_NE(nullptr, Open());
    Choose(panel->GetObjectList(), 2);
    // With a scale rule selected, the view and parameter lists are both hidden and the chart is
    // ready at once, without a further choice.
    EXPECT_FALSE(panel->GetViewList()->IsVisible());
    EXPECT_FALSE(panel->GetParameterList()->IsVisible());
    EXPECT_FALSE(panel->GetGadgetByName("parametergrouptext")->IsVisible());
    KxGadget_GemvaneRuleEditor* rule = panel->GetRuleGadget();
    ASSERT_NE(nullptr, rule);
    EXPECT_TRUE(rule->IsVisible());
    EXPECT_STREQ("Ove", rule->GetColumnLabel(0));
    EXPECT_STREQ("M7", rule->GetColumnLabel(11));
    EXPECT_FALSE(panel->GetTextEditor()->IsVisible());
    // A stroke's report is applied as one undoable change.
    panel->OnRuleParameterChanged(KxString("1 0 1 0 1 0 1 0 1 0 1 0"));
    EXPECT_EQ("1 0 1 0 1 0 1 0 1 0 1 0", Value(7));
    EXPECT_TRUE(panel->GetGadgetByName("undobutton")->IsEnabled());
}

TEST_F(FileGemvaneTest, EnvelopeGroupShowsTheEnvelopeOverTheTextEditor)
{
    ASSERT_NE(nullptr, Open());
    Choose(panel->GetViewList(), "Env - Velocity");
    EXPECT_FALSE(panel->GetParameterList()->IsVisible());
    KxGadget_GemvaneEnvelopeEditor* env = panel->GetEnvelopeGadget();
    ASSERT_NE(nullptr, env);
    EXPECT_TRUE(env->IsVisible());
    // The envelope takes the exact place and size of the text editor, which has to be hidden or
    // the two would overlap.
    EXPECT_EQ(panel->GetTextEditor()->GetPosition().x, env->GetPosition().x);
    EXPECT_EQ(panel->GetTextEditor()->GetPosition().y, env->GetPosition().y);
    EXPECT_EQ(panel->GetTextEditor()->GetWidth(), env->GetWidth());
    EXPECT_FALSE(panel->GetTextEditor()->IsVisible());
    // Another envelope group replaces the gadget.
    Choose(panel->GetViewList(), "Env - Vel Range");
    // The gadget is fetched again because the old pointer belongs to the one that was replaced.
    ASSERT_NE(nullptr, panel->GetEnvelopeGadget());
    EXPECT_EQ(panel->GetCurrentValue(), panel->GetEnvelopeGadget()->GetValue());
}

TEST_F(FileGemvaneTest, RuleAndVoiceNameListsOfferTheInstances)
{
    ASSERT_NE(nullptr, Open());
    Choose(panel->GetViewList(), "Rules");
    Choose(panel->GetParameterList(), "Harmony Rules");
    std::vector<std::string> items = Items(panel->GetListEditor());
    // The list must have three items before the first three are copied out, or the iterator below
    // would run past the end.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"?", "Close", "Open"}), std::vector<std::string>(items.begin(), items.begin() + 3));
    Choose(panel->GetViewList(), "Following");
    Choose(panel->GetParameterList(), "Follow Named Voice");
    items = Items(panel->GetListEditor());
    EXPECT_TRUE(std::find(items.begin(), items.end(), "Tune") != items.end());
    // A voice cannot be offered as its own leader, so the current voice is left out while the
    // other one stays.
    EXPECT_TRUE(std::find(items.begin(), items.end(), "Drone") == items.end()) << "not the voice itself";
    EXPECT_EQ("?", items[0]);
}

TEST_F(FileGemvaneTest, AValueNotAmongTheChoicesIsAppendedAndSelected)
{
    // The value is set before the panel opens and matches none of the harmony rules. The panel
    // must still show it, so it is added at the end and selected; otherwise the list would display
    // something the document does not hold.
    holder.document->GetObjectOfType(kZnObjectVoice)->GetInstance(1)->GetParameterInstanceById(62)->SetValue("Gone");
    ASSERT_NE(nullptr, Open());
    Choose(panel->GetViewList(), "Rules");
    Choose(panel->GetParameterList(), "Harmony Rules");
    KxGadget_List* list = panel->GetListEditor();
    EXPECT_STREQ("Gone", list->GetItemText(list->GetCount() - 1));
    EXPECT_EQ(list->GetCount() - 1, list->GetSelectedIndex());
}

TEST_F(FileGemvaneTest, ListChoiceThenUndoAndRedo)
{
    ASSERT_NE(nullptr, Open());
    Choose(panel->GetViewList(), "Rules");
    Choose(panel->GetParameterList(), "Harmony Rules");
    const std::string before = Value(62);
    Choose(panel->GetListEditor(), "Open");
    EXPECT_EQ("Open", Value(62));
    // One choice is one lock and one undo step, which is why a single undo below is enough to
    // switch the undo button off again.
    EXPECT_EQ(1, editor.locks);
    EXPECT_TRUE(panel->GetGadgetByName("undobutton")->IsEnabled());
    EXPECT_FALSE(panel->GetGadgetByName("redobutton")->IsEnabled());
    panel->OnButton(panel->GetGadgetByName("undobutton"), 0);
    EXPECT_EQ(before, Value(62));
    // Undo changes the document behind the editor's back, so the list has to be set to the
    // restored value as well.
    EXPECT_STREQ(before.c_str(), panel->GetListEditor()->GetSelectedText()) << "the editor shows the undone value";
    EXPECT_FALSE(panel->GetGadgetByName("undobutton")->IsEnabled());
    EXPECT_TRUE(panel->GetGadgetByName("redobutton")->IsEnabled());
    panel->OnButton(panel->GetGadgetByName("redobutton"), 0);
    EXPECT_EQ("Open", Value(62));
    EXPECT_EQ(0, editor.depth);
    EXPECT_FALSE(editor.nested || editor.unbalanced);
}

TEST_F(FileGemvaneTest, ValuesApplyWithoutAFileEditor)
{
    // Opened without a file editor, the panel has no lock to take, but it still writes the value
    // into the document.
    ASSERT_NE(nullptr, Open(false));
    Enter(panel->GetNumberField(), "100");
    EXPECT_EQ("100", Value(36));
    EXPECT_EQ(0, editor.locks);
}

TEST_F(FileGemvaneTest, SubPatternEditsRevertOrApply)
{
    ASSERT_NE(nullptr, Open());
    Choose(panel->GetObjectList(), 1);
    EXPECT_EQ("Patterns", panel->GetCurrentViewName());
    EXPECT_STREQ("Patterns", panel->GetParameterList()->GetSelectedText());
    KxGadget_List* subs = panel->GetSubPatternList();
    ASSERT_TRUE(subs->IsVisible());
    EXPECT_EQ((std::vector<std::string>{"<100 B 60 1 60 2 60 3 60 4>", "<100 B 240 0>"}), Items(subs));
    // The first item has nothing above it, so only the down button is enabled.
    EXPECT_FALSE(panel->GetGadgetByName("subpatternupbutton")->IsEnabled());
    EXPECT_TRUE(panel->GetGadgetByName("subpatterndownbutton")->IsEnabled());
    // Without angle brackets the text editor goes back to the selected item.
    Enter(panel->GetTextEditor(), "100 B 60 1");
    EXPECT_STREQ("<100 B 60 1 60 2 60 3 60 4>", panel->GetTextEditor()->GetText());
    EXPECT_EQ(0, editor.locks);
    // A valid edit replaces the item and applies the joined list.
    Enter(panel->GetTextEditor(), "  <100 B 120 5 120 6>  ");
    EXPECT_EQ("<100 B 120 5 120 6><100 B 240 0>", Value(51));
    EXPECT_EQ(0, subs->GetSelectedIndex());
    // Deleting the first of two leaves the second, applied as the whole pattern.
    panel->OnButton(panel->GetGadgetByName("subpatterndeletebutton"), 0);
    EXPECT_EQ((std::vector<std::string>{"<100 B 240 0>"}), Items(subs));
    EXPECT_EQ(0, subs->GetSelectedIndex());
    EXPECT_EQ("<100 B 240 0>", Value(51));
    // The last sub-pattern cannot be deleted, so a pattern is not emptied by this button.
    EXPECT_FALSE(panel->GetGadgetByName("subpatterndeletebutton")->IsEnabled());
}

TEST_F(FileGemvaneTest, SubPatternAddAndMove)
{
    ASSERT_NE(nullptr, Open());
    Choose(panel->GetObjectList(), 1);
    KxGadget_List* subs = panel->GetSubPatternList();
    // The new item goes in after the selected one. With item 0 selected it lands at 1, and since
    // its text equals the old second item, the selection is what shows where it went.
    panel->OnButton(panel->GetGadgetByName("subpatternaddbutton"), 0);
    EXPECT_EQ((std::vector<std::string>{"<100 B 60 1 60 2 60 3 60 4>", "<100 B 240 0>", "<100 B 240 0>"}), Items(subs));
    EXPECT_EQ(1, subs->GetSelectedIndex());
    subs->SetSelectedIndex(0);
    // Moving down swaps the item with its neighbour, and the selection goes along with it. The up
    // button then restores the former order, and both moves are written to the document at once.
    panel->OnButton(panel->GetGadgetByName("subpatterndownbutton"), 0);
    EXPECT_EQ(1, subs->GetSelectedIndex());
    EXPECT_EQ("<100 B 240 0><100 B 60 1 60 2 60 3 60 4><100 B 240 0>", Value(51));
    panel->OnButton(panel->GetGadgetByName("subpatternupbutton"), 0);
    EXPECT_EQ(0, subs->GetSelectedIndex());
    EXPECT_EQ("<100 B 60 1 60 2 60 3 60 4><100 B 240 0><100 B 240 0>", Value(51));
}

TEST_F(FileGemvaneTest, KeysAndButtonsCallTheOpenersCallbacks)
{
    ASSERT_NE(nullptr, Open());
    // Escape and the cancel softkey have the same effect as the cancel button, and the OK softkey
    // matches the OK button. The panel only reports the outcome; it stays alive until its opener
    // closes it.
    EXPECT_TRUE(Key(panel, KX_KEY_ESCAPE));
    EXPECT_TRUE(Key(panel, KX_KEY_SOFTKEY_CANCEL));
    EXPECT_TRUE(Key(panel, KX_KEY_SOFTKEY_OK));
    panel->OnButton(panel->GetGadgetByName("okbutton"), 0);
    panel->OnButton(panel->GetGadgetByName("cancelbutton"), 0);
    EXPECT_EQ((std::vector<std::string>{"cancel", "cancel", "ok", "ok", "cancel"}), opener.calls);
    EXPECT_TRUE(surface->IsWidgetAlive(panel)) << "the opener closes it";
}

TEST_F(FileGemvaneTest, DocumentDataIsTheCompactFormThatLoadsBack)
{
    ASSERT_NE(nullptr, Open());
    Enter(panel->GetNumberField(), "1234");
    char* data = panel->GetText();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ('{', data[0]);
    Gemvane_File copy(context.get(), data, static_cast<int32_t>(std::strlen(data)));
    // The text belongs to the caller. It is freed as soon as the copy is built, so the checks that
    // follow also rely on the document holding no pointer into it.
    KxFree(data);
    ASSERT_EQ(0, copy.GetLoadResult());
    Gemvane_File_ObjectInstance* drone = copy.GetObjectOfType(kZnObjectVoice)->FindInstance("Drone");
    ASSERT_NE(nullptr, drone);
    EXPECT_STREQ("1234", drone->GetParameterInstanceById(36)->GetValueText());
    EXPECT_EQ(0, panel->SetFormat(nullptr));
}

// The count is kept outside the class because the object is gone by the time it is read.
int g_fileGemvaneDestroyed = 0;
class CountedFileGemvanePanel : public VosAppSylbrinDialog_File_Gemvane
{
public:
    using VosAppSylbrinDialog_File_Gemvane::VosAppSylbrinDialog_File_Gemvane;
    ~CountedFileGemvanePanel() override { ++g_fileGemvaneDestroyed; }
};

TEST_F(FileGemvaneTest, DeletingThroughAnyBaseFreesThePanel)
{
    // Each deletion runs the whole destructor, once (the sanitizer build
    // also sees a leak or a bad free otherwise).
    g_fileGemvaneDestroyed = 0;
    for (int base = 0; base < 6; ++base)
    {
        // A new panel is needed for each round, as the delete in the switch ends its life.
        auto* p = new CountedFileGemvanePanel(surface);
        // Deleting through a base is only defined if that base has a virtual destructor, so each
        // of the six bases gets its own round. The pointer may also differ from p after the cast,
        // which the delete has to undo before freeing the memory.
        switch (base)
        {
        case 0: delete static_cast<VosAppSylbrinDialog*>(p); break;
        case 1: delete static_cast<IGemvaneUndoManagerChangeListener*>(p); break;
        case 2: delete static_cast<IGemvaneRuleParameterChanged_Observer*>(p); break;
        case 3: delete static_cast<IGemvaneEnvelopeParameterChanged_Observer*>(p); break;
        case 4: delete static_cast<IDialogItemSelector*>(p); break;
        default: delete static_cast<IEditTextDialogResult*>(p); break;
        }
        // One more than the round number means exactly one destructor run per delete, neither
        // skipped nor repeated.
        EXPECT_EQ(base + 1, g_fileGemvaneDestroyed) << base;
    }
}

TEST_F(FileGemvaneTest, ClosingStopsListeningToTheDocument)
{
    ASSERT_NE(nullptr, Open());
    panel->Release();
    panel = nullptr;
    // The document outlives the panel here, so a listener left in place would be a dangling
    // pointer at the next undo or change.
    EXPECT_EQ(nullptr, holder.document->GetUndoChangeListener());
}

TEST_F(FileGemvaneTest, SnapshotShowsListsAndTheSlider)
{
    ASSERT_NE(nullptr, Open());
    const juce::Image image = Snapshot("file_gemvane_panel.png");
    // The one-line lists show their selected item as dark text on white.
    EXPECT_GT(Ink(image, 16, 140, 608, 44), 100) << "object list";
    EXPECT_GT(Ink(image, 16, 340, 608, 44), 100) << "parameter list";
    // The voice item is drawn in blue.
    int blue = 0;
    // The scan covers the same rows as the object list above, but only the left part, where the
    // text begins. Strong blue with little red and green matches the item's colour 0x000000ff, and
    // the limits leave room for the softened edges of the letters.
    for (int y = 140; y < 184; ++y)
        for (int x = 16; x < 400; ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            if (c.getBlue() > 0xC0 && c.getRed() < 0x60 && c.getGreen() < 0x60) ++blue;
        }
    EXPECT_GT(blue, 40);
    // The number field shows "2000".
    EXPECT_GT(Ink(image, 16, 410, 300, 30), 20);
}
}  // namespace
}  // namespace filegemvane
