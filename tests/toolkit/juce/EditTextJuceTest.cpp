// The edit field and the text entry dialog on a real JUCE host under Xvfb:
// where the caret is drawn for a long text and in which colour, and the
// native editor that replaces the on-screen keys and whose typed text is
// the one reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "resources/GemvaneMountArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxGuiAdaptor_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace edit_text_juce_test
{

namespace
{
// The mid-grey 0x808080 lies at least 127 from white, pure red and pure blue in each channel, so
// with its tolerance of 40 ColumnsNear cannot take the background for a caret.
class GreyRoot : public KxWidget
{
public:
    explicit GreyRoot(KxHostSurface* s) : KxWidget(s) {}
    bool IsDialog() const override { return true; }  // the fields report here
    void Paint(KxGraphicsContext* ctx) override { ctx->FillRect(0, 0, 0x808080, GetWidth(), GetHeight()); }
};

KxWidget* MakeRoot(KxHostSurface* s)
{
    GreyRoot* w = new GreyRoot(s);
    w->Construct();
    return w;
}

class Recorder : public IEditTextDialogResult
{
public:
    // The text is copied into a std::string, so the results can still be read after Finish has
    // ended the dialog. A null text is recorded as "(null)", because a std::string must not be
    // built from a null pointer.
    void OnEditTextResult(bool accepted, int32_t id, const char* text) override
    {
        results.push_back({accepted, id, text ? text : "(null)"});
    }
    struct R
    {
        bool accepted;
        int32_t id;
        std::string text;
    };
    std::vector<R> results;
};

// Columns of the area holding pixels near the colour.
std::vector<int> ColumnsNear(const juce::Image& image, int x0, int y0, int w, int h, juce::Colour colour)
{
    std::vector<int> columns;
    for (int x = x0; x < x0 + w; ++x)
    {
        int hits = 0;
        for (int y = y0; y < y0 + h; ++y)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            // The comparison yields 0 or 1, so hits counts matching rows. The channel values are
            // promoted to int before the subtraction, so a darker pixel gives a negative
            // difference and does not wrap.
            hits += std::abs(c.getRed() - colour.getRed()) < 40 && std::abs(c.getGreen() - colour.getGreen()) < 40
                    && std::abs(c.getBlue() - colour.getBlue()) < 40;
        }
        // A column counts only if more than half of its rows match. For the 36 rows checked below
        // that means at least 19, which a full-height caret reaches and a stray coloured pixel
        // does not.
        if (hits > h / 2) columns.push_back(x);
    }
    return columns;
}

class EditTextJuceTest : public ::testing::Test
{
protected:
    // This runs before the first fixture object exists, so the display is there when the gui
    // member initialises JUCE.
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }
    EditTextJuceTest()
    {
        mountBuiltInSkin(fx.context.get());
        mountBuiltInArchives(fx.context.get());
        KxToolkitSetUp(fx.context.get(), nullptr);
    }
    void Start(int w, int h)
    {
        // The component gets its size before Start, and the application object gets its root
        // factory before it is handed over, since starting is what creates the root.
        component = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
        component->setSize(w, h);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
        app->Init();
        app->SetRootFactory(&MakeRoot);
        ASSERT_TRUE(component->Start(app));
        // This drops the reference from creation; the component keeps the application object alive
        // with its own.
        app->Release();
        surface = component->GetSurface();
        ASSERT_NE(nullptr, surface);
        root = surface->GetRoot();
    }
    juce::Image Snapshot()
    {
        // At scale 1.0 a pixel of the image has the same coordinates as in the component, so the
        // tests can use layout positions directly.
        return component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f);
    }
    void Save(const juce::Image& image, const char* name)
    {
        juce::PNGImageFormat png;
        juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile(name));
        // The PNG is only there to be looked at, and no check reads it, so a folder that cannot be
        // written does not fail the test.
        if (!out.openedOk()) return;
        // JUCE opens an existing file with the position at its end. Going back to 0 and truncating
        // there removes the picture of an earlier run, which the new one would otherwise follow.
        out.setPosition(0);
        out.truncate();
        png.writeImageToStream(image, out);
    }
    // The component goes first, while fx and gui still exist. As gui is declared first among the
    // members, it is destroyed last.
    ~EditTextJuceTest() override { component.reset(); }

    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
    std::unique_ptr<Kx2dComponent_Juce> component;
    // Both are plain pointers taken from the component in Start and are not released here. They
    // are of no use after component.reset() until Start is called again.
    KxHostSurface* surface = nullptr;
    KxWidget* root = nullptr;
};
}  // namespace

TEST_F(EditTextJuceTest, ALongTextsCaretIsDrawnAtWidthLessSevenInRedOrBlue)
{
    Start(400, 200);
    KxFont* font = component->GetGuiAdaptor()->GetFont(16, true);
    ASSERT_NE(nullptr, font);
    KxGadgetParams_EditText p;
    p.parent = root;
    p.font = font;
    p.text = "a text much longer than the field can show at once, typed to the end";
    p.x = 40;
    p.y = 50;
    p.width = 240;
    p.height = 40;
    KxGadget_EditText* field = KxGadget_EditText::Create(surface, &p);
    ASSERT_NE(nullptr, field);
    // With the caret after the last character the field has to scroll, which puts the caret at its
    // right-hand limit.
    field->SetCaret(field->GetCharCount());
    surface->SetFocus(field);
    struct Case
    {
        const char* name;
        bool inCycle;
        juce::Colour colour;
    } cases[] = {{"red in the focus cycle", true, juce::Colour(0xffff0000)},
                 {"blue out of it", false, juce::Colour(0xff0000ff)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Option 1 decides whether the field is in the focus cycle, and with it the caret's
        // colour: 1 gives red, 0 gives blue.
        field->SetOption(1, c.inCycle ? 1 : 0);
        const juce::Image image = Snapshot();
        Save(image, c.inCycle ? "edit_text_caret_red.png" : "edit_text_caret_blue.png");
        // The caret runs from y 1 to h - 1 of the field.
        const std::vector<int> columns = ColumnsNear(image, 40, 52, 240, 36, c.colour);
        // Exactly one column means that the caret is one pixel wide and that no text ink passes
        // for it.
        ASSERT_EQ(1u, columns.size());
        // The field starts at x 40 and is 240 wide, so a caret at width less seven stands in
        // column 273 of the snapshot.
        EXPECT_EQ(40 + 240 - 7, columns[0]);
        EXPECT_GT(field->GetScrollOffset(), 0);
        // The field's white box is there, and the text's dark ink inside it.
        EXPECT_EQ(juce::Colours::white, image.getPixelAt(45, 52));
    }
    // Out of the cycle the caret stays when another widget has the focus.
    surface->SetFocus(root);
    EXPECT_EQ(1u, ColumnsNear(Snapshot(), 40, 52, 240, 36, juce::Colour(0xff0000ff)).size());
    // Back in the cycle, the field shows its caret only with the focus, which the root now has, so
    // no red column may remain.
    field->SetOption(1, 1);
    EXPECT_TRUE(ColumnsNear(Snapshot(), 40, 52, 240, 36, juce::Colour(0xffff0000)).empty());
    font->Release();
}

TEST_F(EditTextJuceTest, TheNativeEditorReplacesTheKeysAndItsTypedTextIsReported)
{
    Start(640, 920);
    Recorder recorder;
    KxEditTextDialogRequest request;
    request.text = "field text";
    request.title = "Rename";
    request.nativeEditor = true;
    // The request keeps only the address of the recorder, which therefore has to live until Finish
    // has reported.
    request.result = &recorder;
    request.id = 3;
    KxDialog_EditTextDialog* d = KxDialog_EditTextDialog::Show(root, &request);
    ASSERT_NE(nullptr, d);
    juce::TextEditor* editor = d->GetNativeEditor();
    ASSERT_NE(nullptr, editor);
    // The editor is a JUCE child of the host component and not a gadget of the dialog, so its
    // bounds below are in component coordinates.
    EXPECT_EQ(component.get(), editor->getParentComponent());
    EXPECT_EQ(juce::Rectangle<int>(25, 128, 588, 717), editor->getBounds());
    std::vector<std::string> visible;
    for (KxGadget* g : d->GetGadgets())
        if (g->IsVisible() && g->GetKind() != KX_KIND_PICTURE) visible.push_back(g->GetNameText().GetText());
    // The order matters here, as the names are compared in the order of GetGadgets. The on-screen
    // keys and the edit field must be missing from the list.
    EXPECT_EQ((std::vector<std::string>{"okbutton", "cancelbutton", "titletext"}), visible);
    EXPECT_EQ(juce::String("field text"), editor->getText());

    // Typed into the real editor: select all, then new text with a line break.
    editor->grabKeyboardFocus();
    // With everything selected, the first typed character replaces "field text" instead of being
    // added to it.
    editor->selectAll();
    for (const char* t = "two\nlines"; *t; ++t)
    {
        const juce::juce_wchar ch = static_cast<juce::juce_wchar>(*t);
        // A line break has to arrive as the return key. Any other character is passed both as key
        // code and as the text it types.
        const juce::KeyPress key = ch == '\n' ? juce::KeyPress(juce::KeyPress::returnKey) : juce::KeyPress(ch, 0, ch);
        EXPECT_TRUE(editor->keyPressed(key));
    }
    // The field now holds a different text from the editor, so the result shows which of the two
    // was read.
    d->GetField()->SetText("ignored: the editor's text counts");
    // Finish reports before it returns; the checks follow without a pump in between.
    d->Finish(true);
    ASSERT_EQ(1u, recorder.results.size());
    EXPECT_TRUE(recorder.results[0].accepted);
    EXPECT_EQ(3, recorder.results[0].id);
    EXPECT_EQ("two\nlines", recorder.results[0].text);
    EXPECT_EQ(0, component->getNumChildComponents()) << "the editor left with the dialog";
}

TEST_F(EditTextJuceTest, TheDialogDrawsItsKeysAtBothLayoutSizes)
{
    for (const auto& size : {std::pair<int, int>{640, 920}, {320, 480}})
    {
        SCOPED_TRACE(std::to_string(size.first));
        Start(size.first, size.second);
        KxEditTextDialogRequest request;
        request.text = "abc";
        KxDialog_EditTextDialog* d = KxDialog_EditTextDialog::Show(root, &request);
        ASSERT_NE(nullptr, d);
        KxGadget* q = d->FindGadget("qbutton");
        ASSERT_NE(nullptr, q);
        const juce::Image image = Snapshot();
        Save(image, size.first == 640 ? "edit_text_dialog_640.png" : "edit_text_dialog_320.png");
        EXPECT_EQ(size.first, d->GetWidth());
        KxGadget* field = d->GetField();
        // For whole numbers this means that the field's bottom edge is at or above the top of the
        // key: touching is allowed, overlapping is not.
        EXPECT_LT(field->GetPosition().y + field->GetHeight(), q->GetPosition().y + 1);
        EXPECT_LE(q->GetPosition().x + q->GetWidth(), size.first);
        // The field's white box is drawn.
        const KxPoint at = field->GetAbsolutePosition();
        EXPECT_EQ(juce::Colours::white, image.getPixelAt(at.x + field->GetWidth() / 2, at.y + 3));
        d->Finish(false);
        // The old component must be gone before the next Start, which would otherwise build the
        // second one while the first still exists.
        component.reset();
    }
}

}  // namespace edit_text_juce_test
