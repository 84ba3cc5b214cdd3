// Dialogs built from layout files: reading through the skin, catalogues,
// scaling and fonts, gadget creation by kind, escape buttons, placement,
// scrolling and the dialog stack.
#include <gtest/gtest.h>

#include "base/KxHostServices.h"
#include "base/KxNda.h"
#include "base/StringResource.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/KxGadget_Text.h"

namespace kx_dialog_build_test
{

namespace
{
// Builds dialogs from small layout files held in strings and checks what comes out: texts, scaled
// sizes, fonts, escape buttons, focus, position and stack membership. The fixture mounts the files
// and sets up a recording surface with a root widget. Its Build helper then creates a dialog,
// builds it and opens it on that root. A test that needs a skin, sound services or a button
// factory must install it before it builds the dialog concerned. Dialogs made through the helper
// belong to the test, while the fixture's destructor lets go of the surface, skin and services.
std::pair<int32_t, int32_t> P(int32_t x, int32_t y) { return {x, y}; }
// Turns a point into a pair, so that EXPECT_EQ can compare positions and print both numbers when
// they differ.
std::pair<int32_t, int32_t> P(KxPoint p) { return {p.x, p.y}; }

// Only message 6 exists here. The layout below also asks for 7, which therefore has to come from
// another catalogue or end up empty.
const char kCatalogue[] =
    "CATALOG_START \"en\"\n"
    "CATALOG_STRING 6, \"Hello\"\n"
    "CATALOG_END \"Unknown\"\n";

// Text items of every catalogue case, a scaled full-width title, a hidden
// item, a flat item under the font floor and a kind nobody builds here.
const char kLayout[] =
    "<?xml version=\"1.0\"?>\n<gui>\n"
    "<dialog sw=\"640\" sh=\"920\" dw=\"640\" dh=\"920\" cat=\"test/dlg/messages.asm\">\n"
    "<item type=\"t\" name=\"title\" x=\"0\" y=\"0\" w=\"640\" h=\"92\" text=\"6\" c1=\"0xFF0000\" c2=\"28\"></item>\n"
    "<item type=\"Text\" name=\"paste\" x=\"20\" y=\"100\" w=\"300\" h=\"40\" text=\"Paste\"></item>\n"
    "<item type=\"text\" name=\"skinpath\" x=\"20\" y=\"150\" w=\"300\" h=\"40\" "
    "text=\"[skin]/generic/images/cb_checked.png\"></item>\n"
    "<item type=\"text\" name=\"np\" x=\"20\" y=\"200\" w=\"300\" h=\"40\" text=\"np=1;t=2\"></item>\n"
    "<item type=\"text\" name=\"seven\" x=\"20\" y=\"250\" w=\"-20\" h=\"40\" text=\"7\"></item>\n"
    "<item type=\"text\" name=\"hidden\" x=\"20\" y=\"300\" w=\"300\" h=\"40\" hidden=\"1\"></item>\n"
    "<item type=\"text\" name=\"flat\" x=\"20\" y=\"350\" w=\"300\" h=\"2\"></item>\n"
    "</dialog>\n</gui>\n";

// Escape buttons and focus: every button accepts focus.
const char kButtons[] =
    "<dialog sw=\"640\" sh=\"480\" dw=\"640\" dh=\"480\">\n"
    "<item type=\"text\" name=\"label\" x=\"0\" y=\"0\" w=\"100\" h=\"40\" text=\"np=label\"></item>\n"
    "<item type=\"button\" name=\"okbutton\" x=\"10\" y=\"100\" w=\"80\" h=\"40\" text=\"np=1;i=[skin]/ok.png\"></item>\n"
    "<item type=\"button\" name=\"cancelbutton\" x=\"100\" y=\"100\" w=\"80\" h=\"40\" "
    "text=\"np=1;i=[skin]/generic/icons/orange/cancel.png\"></item>\n"
    "<item type=\"button\" name=\"b3\" x=\"200\" y=\"100\" w=\"80\" h=\"40\" text=\"CANCEL\"></item>\n"
    "<item type=\"button\" name=\"b4\" x=\"300\" y=\"100\" w=\"80\" h=\"40\" text=\"Ok\"></item>\n"
    "</dialog>\n";

// A button stand-in that counts presses and always accepts focus.
class TestButton : public KxGadget
{
public:
    explicit TestButton(KxHostSurface* surface) : KxGadget(surface) {}
    // Attribute 1 is the question whether a gadget accepts focus; every other attribute gets 0.
    int32_t Query(int32_t attribute) override { return attribute == 1 ? 1 : 0; }
    int32_t GetKind() const override { return KX_KIND_BUTTON; }
    void Press() override { ++presses; }
    // Tests read this after casting a found gadget to TestButton, which is valid only while
    // MakeTestButton is the installed button factory.
    int presses = 0;
};

// Has the signature of a gadget factory, so ScopedFactory can install it. The error string stays
// untouched because this factory does not report failure.
KxGadget* MakeTestButton(const KxGadgetBuildItem& build, std::string&)
{
    TestButton* button = new TestButton(build.surface);
    button->Construct();
    build.dialog->AddChild(button, 0);
    button->SetBounds(build.x, build.y, build.w, build.h);
    return button;
}

// Installs one kind's factory (null: none) for a test and puts the old one back.
class ScopedFactory
{
public:
    // The old factory is looked up in the initialiser list, before the body registers the new one.
    // Looked up any later, it would be the replacement itself, and the destructor would restore
    // nothing.
    ScopedFactory(int32_t kind, KxGadgetFactoryFn factory) : m_kind(kind), m_old(KxFindGadgetFactory(kind))
    {
        KxRegisterGadgetFactory(kind, factory);
    }
    // Registration is by kind and not tied to a surface or dialog, so a replacement left in place
    // would reach later tests in the same process.
    ~ScopedFactory() { KxRegisterGadgetFactory(m_kind, m_old); }

private:
    int32_t m_kind;
    KxGadgetFactoryFn m_old;
};

// The sound services' dialog stack and catalogue.
class FakeSoundServices : public IKxSoundServices
{
public:
    VosContext* GetVosContext() override { return nullptr; }
    void PushDialog(KxWidget* dialog) override { stack.push_back(dialog); }
    // Removes the dialog wherever it stands in the stack, not just from the top. The counter rises
    // even if the dialog was not there, so a pop without a matching push shows up in the tests.
    void PopDialog(KxWidget* dialog) override
    {
        stack.erase(std::remove(stack.begin(), stack.end(), dialog), stack.end());
        ++pops;
    }
    KxWidget* TopDialog() override { return stack.empty() ? nullptr : stack.back(); }
    void SetSoftKeys(KxWidget*, const KxSoftKeys&) override {}
    // Null until UseAppCatalogue fills it, which is how a test runs with services but without an
    // application catalogue.
    const StringResource* GetStringResource() override { return catalogue.get(); }

    // Plain pointers that hold no reference; a dialog has to be popped before it is destroyed.
    std::vector<KxWidget*> stack;
    int pops = 0;
    std::unique_ptr<StringResource> catalogue;
};

// A skin with a dialog font size ("dfs", value 22).
class DfsSkin : public FakeSkin
{
public:
    DfsSkin(KxGuiAdaptor* adaptor, const char* folder, int32_t dfs) : FakeSkin(adaptor, folder, 640, 920), m_dfs(dfs) {}
    // Every id except 22 yields 0, so the dialog font size is the only value this skin supplies.
    int32_t GetValue(int32_t id) override { return id == 22 ? m_dfs : 0; }

private:
    int32_t m_dfs;
};

class KxDialogBuildTest : public ::testing::Test
{
protected:
    KxDialogBuildTest()
    {
        KxGadgetsSetUp();
        // The two "skinned" layouts differ only in folder and item name, so the name found tells
        // which file was read. The "broken" one has a design width of 0, which leaves nothing to
        // scale by.
        fx.Mount({{"test/dlg/gui.xml", kLayout},
                  {"test/dlg/messages.asm", kCatalogue},
                  {"test/buttons/gui.xml", kButtons},
                  {"skinA/test/skinned/gui.xml", "<dialog sw=\"1\" sh=\"1\" dw=\"640\" dh=\"480\"><item type=\"text\" "
                                                 "name=\"fromskin\"></item></dialog>"},
                  {"test/skinned/gui.xml", "<dialog sw=\"1\" sh=\"1\" dw=\"640\" dh=\"480\"><item type=\"text\" "
                                           "name=\"fromfiles\"></item></dialog>"},
                  {"test/broken/gui.xml", "<dialog sw=\"1\" sh=\"1\" dw=\"0\" dh=\"480\"><item type=\"text\"></item>"
                                          "</dialog>"}});
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        // The root stands in for the application's top widget. Dialogs are opened on it and take
        // their space from it.
        root = KxWidget::Create(surface);
        surface->SetRoot(root, 640, 920);
    }
    // The skin and services pointers are null unless a test set them. This body runs before the
    // members are destroyed, so the services are released while the fake they were registered with
    // still exists.
    ~KxDialogBuildTest() override
    {
        surface->TearDown();
        surface->Release();
        if (skin) skin->Release();
        if (services) services->Release();
    }
    // Sets the surface and the root together, so that a dialog built on the root and code that
    // asks the surface work with the same space.
    void SetSurfaceSize(int32_t w, int32_t h)
    {
        surface->SetSurfaceSize(w, h);
        root->SetSize(w, h);
    }
    // Builds a new dialog over the root; the dialog is kept for the test.
    KxDialog* Build(const char* path, KxDialogBuildParams* out = nullptr, bool* ok = nullptr)
    {
        // Used when the caller passes no parameters. Otherwise the caller's own record is filled
        // in, and the test can read the scale, font sizes and tables the build wrote there.
        KxDialogBuildParams local;
        KxDialogBuildParams& p = out ? *out : local;
        p.layoutPath = path;
        KxDialog* dialog = new KxDialog(surface);
        // The result is handed back rather than asserted, because several tests expect a failed
        // build and then look at the dialog.
        const bool built = KxDialog::Build(dialog, root, &p);
        if (ok) *ok = built;
        // Opens the dialog even after a failed build, so callers can treat and release it the same
        // way in both cases.
        KxDialog::OpenOn(dialog, root);
        return dialog;
    }
    std::string Text(KxDialog* d, const char* name)
    {
        KxGadget* g = d->FindText(name);
        // A marker instead of an empty string, so a missing gadget cannot pass for one whose text
        // is empty.
        return g ? g->GetText() : "(none)";
    }
    void UseAppCatalogue(const char* xml)
    {
        fake.catalogue = std::make_unique<StringResource>();
        fake.catalogue->LoadText(xml, static_cast<int64_t>(std::strlen(xml)), true, "en");
        // Registers once per test. A later call only swaps the catalogue inside the fake, which
        // the existing registration then hands out.
        if (!services) services = KxRegisterSoundServices(fx.context.get(), &fake);
    }

    // Declared first and so destroyed last, after the destructor body has released the surface
    // that was initialised with its adaptor.
    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 920);
    KxWidget* root;
    FakeSoundServices fake;
    KxNda* services = nullptr;
    KxSkin* skin = nullptr;
};
}  // namespace

TEST_F(KxDialogBuildTest, TextsComeThroughTheCatalogues)
{
    struct Case
    {
        const char* item;
        const char* withoutApp;  // only the dialog's catalogue
        const char* withApp;     // an application catalogue that knows Paste and 7
    } cases[] = {
        {"title", "Hello", "Hello"},  // message 6 of the dialog catalogue
        {"paste", "", "Insert"},      // a key nobody knows is empty
        {"skinpath", "[skin]/generic/images/cb_checked.png", "[skin]/generic/images/cb_checked.png"},
        {"np", "np=1;t=2", "np=1;t=2"},
        {"seven", "", "Seven"},       // the dialog catalogue lacks 7: the application's answers
    };
    // The pass without the application catalogue has to come first, since the services stay
    // registered until the fixture is destroyed.
    for (bool app : {false, true})
    {
        // Number 7 is found here under the key "bv_7". The entry for 6 is a decoy: the title must
        // still read "Hello", which shows that the dialog's own catalogue is asked first.
        if (app)
            UseAppCatalogue("<resources><string name=\"Paste\">Insert</string>"
                            "<string name=\"bv_7\">Seven</string><string name=\"bv_6\">App six</string></resources>");
        bool ok = false;
        KxDialog* d = Build("test/dlg/gui.xml", nullptr, &ok);
        EXPECT_TRUE(ok) << d->GetBuildError();
        ASSERT_NE(nullptr, d->GetCatalogue());
        for (const Case& c : cases) EXPECT_EQ(app ? c.withApp : c.withoutApp, Text(d, c.item)) << c.item << " app " << app;
        EXPECT_STREQ("Hello", d->GetMessage("6")) << "the dialog catalogue, no fallback";
        // Holds in the second pass too, where the item "seven" shows "Seven". Item texts fall back
        // to the application's catalogue, GetMessage does not.
        EXPECT_STREQ("", d->GetMessage("7"));
        // Null stays null and does not become an empty string.
        EXPECT_EQ(nullptr, d->TranslateText(nullptr));
        d->Release();
    }
}

TEST_F(KxDialogBuildTest, LiteralTextsPassWithoutAnyCatalogue)
{
    // Skips Build, so no layout names a catalogue for this dialog; Construct has to be called by
    // hand.
    KxDialog* d = new KxDialog(surface);
    d->Construct();
    EXPECT_STREQ("[skin]/generic/images/cb_checked.png", d->TranslateText("[skin]/generic/images/cb_checked.png"));
    EXPECT_STREQ("<b>", d->TranslateText("<b>"));
    EXPECT_STREQ("np=3", d->TranslateText("np=3"));
    // A number is a key and not a literal, so with no catalogue to answer it the result is empty.
    // The texts above pass through unchanged.
    EXPECT_STREQ("", d->TranslateText("6"));
    EXPECT_STREQ("", d->GetMessage("bv_1"));
    d->Release();
}

// Scale factors are fixed point with 4096 as 1. A 320 wide space for a 640 wide design gives 320 *
// 4096 / 640 = 2048, and an item width of 300 becomes 300 * 2048 / 4096 = 150.
TEST_F(KxDialogBuildTest, ItemsScaleWithTheSpace)
{
    struct Case
    {
        int32_t w, h;
        int32_t titleW, titleFont, pasteX, pasteW, sevenW, scale;
    } cases[] = {
        {640, 920, 640, 28, 20, 300, 20, 4096},
        {320, 460, 320, 14, 10, 150, 20, 2048},  // halves x and w, c2 28 becomes 14; w -20 keeps 20
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SetSurfaceSize(c.w, c.h);
        KxDialogBuildParams p;
        // The requested size is meant for the unscaled design: 20 stays 20 in the first case and
        // becomes 10 in the second.
        p.fontSize = 20;
        KxDialog* d = Build("test/dlg/gui.xml", &p);
        EXPECT_EQ(c.w, d->GetWidth());
        EXPECT_EQ(c.h, d->GetHeight());
        EXPECT_EQ(c.scale, p.scaleX);
        EXPECT_EQ(c.scale, p.scaleY);
        EXPECT_EQ(c.w, p.width);
        // The title font comes from the height of the space and not from the requested size: 920 *
        // 7 / 200 gives 32 and 460 * 7 / 200 gives 16, both above the minimum of 7.
        EXPECT_EQ(std::max(7, c.h * 7 / 200), p.titleFontSize);
        EXPECT_EQ(20 * c.scale / 4096, d->GetDialogFontSize());
        EXPECT_EQ(0, p.variant);
        EXPECT_TRUE(p.flags & KX_BUILD_SCALE);
        EXPECT_EQ(0xEEEEEEu, p.backgroundColour);
        KxGadget* title = d->FindText("title");
        ASSERT_NE(nullptr, title);
        EXPECT_EQ(c.titleW, title->GetWidth());
        EXPECT_EQ(c.titleFont, title->Query(KxGadget_Text::kQueryFontSize));
        // The colour comes from the item's c1 attribute, while c2 of the same item gave the font
        // size checked before it.
        EXPECT_EQ(0xFF0000u, static_cast<KxGadget_Text*>(title)->GetTextColour());
        KxGadget* paste = d->FindText("paste");
        EXPECT_EQ(c.pasteX, paste->GetPosition().x);
        EXPECT_EQ(c.pasteW, paste->GetWidth());
        // The layout says -20. A negative width is taken as a size that must not scale, so it is
        // 20 in both cases.
        EXPECT_EQ(c.sevenW, d->FindText("seven")->GetWidth());
        // A hidden item is still built and can be found by name; it just is not visible.
        EXPECT_FALSE(d->FindText("hidden")->IsVisible());
        EXPECT_TRUE(paste->IsVisible());
        // The layout height of 2 would scale to 2 or 1, too low for a line of text.
        EXPECT_EQ(12, d->FindText("flat")->GetHeight()) << "the dialog font's line height is the floor";
        EXPECT_EQ(d->ScaleFontSize(20), 20 * c.scale / 4096);
        // At half scale 5 becomes 2 after the division, and the lower limit lifts it to 3.
        EXPECT_EQ(c.scale == 4096 ? 5 : 3, d->ScaleFontSize(5)) << "at least 3";
        ASSERT_NE(nullptr, p.gadgets);
        // All seven items of the layout count, the hidden one included.
        EXPECT_EQ(7u, p.gadgets->size());
        EXPECT_EQ(7u, p.items->size());
        d->Release();
    }
}

TEST_F(KxDialogBuildTest, SkinDialogFontSizeHoldsAtAnyScale)
{
    // Kept in the fixture's field so that the destructor releases it.
    skin = new DfsSkin(fx.adaptor, "skinA", 18);
    ASSERT_TRUE(skin->Register());
    for (auto size : {std::make_pair(640, 920), std::make_pair(320, 460)})
    {
        SetSurfaceSize(size.first, size.second);
        KxDialogBuildParams p;
        // A request that must lose. Scaled it would give 30 or 15, and a scaled skin value would
        // give 18 or 9, so 18 in both passes rules out either mix-up.
        p.fontSize = 30;
        KxDialog* d = Build("test/dlg/gui.xml", &p);
        ASSERT_NE(nullptr, d->GetDialogFont());
        EXPECT_EQ(18, d->GetDialogFont()->GetSize()) << size.first;
        // The build writes the size it chose back into the caller's record.
        EXPECT_EQ(18, p.fontSize);
        d->Release();
    }
}

TEST_F(KxDialogBuildTest, FontSizesAreBounded)
{
    // The sizes of two thousand million still fit in 32 bits, but multiplying them by a scale
    // factor would not. Without a bound they could overflow or ask for an enormous font.
    fx.Mount({{"test/huge/gui.xml", "<dialog sw=\"640\" sh=\"920\" dw=\"640\" dh=\"920\" df=\"100000\">"
                                    "<item type=\"t\" name=\"a\" w=\"10\" h=\"10\" c2=\"2000000000\"></item>"
                                    "<item type=\"t\" name=\"b\" w=\"10\" h=\"10\" c2=\"-2000000000\"></item>"
                                    "</dialog>"}});
    KxDialog* d = Build("test/huge/gui.xml");
    EXPECT_EQ(kKxMaxLayoutFontSize, d->GetDialogFontSize());
    EXPECT_EQ(kKxMaxLayoutFontSize, d->FindText("a")->Query(KxGadget_Text::kQueryFontSize));
    // The bound works on the magnitude and keeps the sign, so a negative size stays negative.
    EXPECT_EQ(-kKxMaxLayoutFontSize, d->FindText("b")->Query(KxGadget_Text::kQueryFontSize));
    d->Release();
}

TEST_F(KxDialogBuildTest, TheSkinMayReplaceALayout)
{
    // Built before any skin is registered, which proves that the plain file is readable and would
    // be used.
    KxDialog* d = Build("test/skinned/gui.xml");
    EXPECT_NE(nullptr, d->FindText("fromfiles"));
    d->Release();
    skin = new FakeSkin(fx.adaptor, "skinA", 640, 920);
    ASSERT_TRUE(skin->Register());
    d = Build("test/skinned/gui.xml");
    EXPECT_NE(nullptr, d->FindText("fromskin"));
    // The skin's file replaces the plain one as a whole; items of the two are not merged.
    EXPECT_EQ(nullptr, d->FindText("fromfiles"));
    d->Release();
}

TEST_F(KxDialogBuildTest, UnreadableLayoutsFailTheBuild)
{
    // In order: no such file, a design width of 0, an empty path, and a file that exists but holds
    // a catalogue instead of a layout.
    for (const char* path : {"test/missing/gui.xml", "test/broken/gui.xml", "", "test/dlg/messages.asm"})
    {
        // Starts as true, so the check below passes only if the build really returned false.
        bool ok = true;
        KxDialog* d = Build(path, nullptr, &ok);
        EXPECT_FALSE(ok) << path;
        EXPECT_FALSE(d->GetBuildError().empty()) << path;
        EXPECT_TRUE(d->GetGadgets().empty()) << path;
        d->Release();
    }
    KxDialog d(surface);
    // Null parameters are refused with a plain false.
    EXPECT_FALSE(KxDialog::Build(&d, root, nullptr));
}

TEST_F(KxDialogBuildTest, AKindWithoutFactoryFailsButTheRestIsBuilt)
{
    ScopedFactory noButtons(KX_KIND_BUTTON, nullptr);
    bool ok = true;
    KxDialog* d = Build("test/buttons/gui.xml", nullptr, &ok);
    EXPECT_FALSE(ok);
    // Errors add up instead of stopping at the first: both the first and the last button of the
    // layout are named.
    EXPECT_NE(std::string::npos, d->GetBuildError().find("\"okbutton\", kind 3")) << d->GetBuildError();
    EXPECT_NE(std::string::npos, d->GetBuildError().find("\"b4\", kind 3")) << d->GetBuildError();
    EXPECT_NE(nullptr, d->FindText("label"));
    // Only the label got into the table; items that could not be made leave no empty entries
    // behind.
    EXPECT_EQ(1u, d->GetGadgets().size());
    EXPECT_EQ(nullptr, d->GetCancelButton());
    d->Release();
}

TEST_F(KxDialogBuildTest, EscapeButtonsAndFirstFocus)
{
    ScopedFactory buttons(KX_KIND_BUTTON, &MakeTestButton);
    // Matches the design size of the layout, so the buttons keep their layout positions.
    SetSurfaceSize(640, 480);
    bool ok = false;
    KxDialog* d = Build("test/buttons/gui.xml", nullptr, &ok);
    ASSERT_TRUE(ok) << d->GetBuildError();
    // "cancelbutton" by name, then "CANCEL" by raw text replaces it; "Ok" by text replaces "okbutton".
    EXPECT_EQ(d->FindButton("b3"), d->GetCancelButton());
    EXPECT_EQ(d->FindButton("b4"), d->GetOkButton());
    // The first gadget that accepts focus has it; the text before it does not.
    EXPECT_EQ(d->FindButton("okbutton"), surface->GetFocus());
    EXPECT_EQ(d->FindButton("okbutton"), d->GetRememberedFocus());
    KxKeyEvent escape;
    escape.code = KX_KEY_ESCAPE;
    // Given straight to the dialog, past the focused gadget, so the dialog's own handling of
    // Escape is what gets tested.
    d->OnKey(&escape);
    EXPECT_EQ(1, static_cast<TestButton*>(d->FindButton("b3"))->presses);
    // The button that was replaced as cancel button must not be pressed as well.
    EXPECT_EQ(0, static_cast<TestButton*>(d->FindButton("cancelbutton"))->presses);
    d->Release();
}

// No button here has the text "CANCEL", so the one chosen by its name stays the cancel button even
// though its text is only an image description.
TEST_F(KxDialogBuildTest, AnImageCancelButtonIsPressedByEscape)
{
    ScopedFactory buttons(KX_KIND_BUTTON, &MakeTestButton);
    fx.Mount({{"test/cancel/gui.xml",
               "<dialog sw=\"640\" sh=\"480\" dw=\"640\" dh=\"480\">"
               "<item type=\"button\" name=\"okbutton\" x=\"1\" y=\"1\" w=\"80\" h=\"40\" text=\"np=1;i=[skin]/ok.png\"></item>"
               "<item type=\"button\" name=\"cancelbutton\" x=\"100\" y=\"1\" w=\"80\" h=\"40\" "
               "text=\"np=1;i=[skin]/generic/icons/orange/cancel.png\"></item></dialog>"}});
    KxDialog* d = Build("test/cancel/gui.xml");
    KxKeyEvent escape;
    escape.code = KX_KEY_ESCAPE;
    d->OnKey(&escape);
    EXPECT_EQ(1, static_cast<TestButton*>(d->FindButton("cancelbutton"))->presses);
    EXPECT_EQ(0, static_cast<TestButton*>(d->FindButton("okbutton"))->presses);
    d->Release();
}

TEST_F(KxDialogBuildTest, ARebuildStartsANewTable)
{
    KxDialogBuildParams p;
    p.layoutPath = "test/dlg/gui.xml";
    KxDialog* d = new KxDialog(surface);
    ASSERT_TRUE(KxDialog::Build(d, root, &p));
    KxDialog::OpenOn(d, root);
    const KxGadget* first = d->FindText("title");
    // Uses the same record again, including the values the first build wrote into it, on a dialog
    // that is already open.
    ASSERT_TRUE(KxDialog::Build(d, root, &p));
    // Seven and not fourteen: the gadgets of the first build have left the table.
    EXPECT_EQ(7u, d->GetGadgets().size());
    EXPECT_NE(first, d->FindText("title"));
    EXPECT_EQ(1, d->GetState()) << "the rebuild kept the reference count";
    d->Release();
}

TEST_F(KxDialogBuildTest, TheDialogFontFollowsTheSurface)
{
    KxDialogBuildParams p;
    p.fontSize = 40;
    KxDialog* d = Build("test/dlg/gui.xml", &p);
    EXPECT_EQ(40, d->GetDialogFont()->GetSize());
    // Read before the resize, because the layout pass afterwards changes it.
    const int32_t titleW = d->FindText("title")->GetWidth();
    surface->SetSurfaceSize(1280, 460);
    // The two directions change differently: width doubles from 640 to 1280, height halves from
    // 920 to 460. The title follows the width, while the font follows the height, 40 * 460 / 920 =
    // 20.
    surface->Resize({1280, 460});
    EXPECT_EQ(20, d->GetDialogFont()->GetSize());
    EXPECT_EQ(titleW * 2, d->FindText("title")->GetWidth());
    d->Release();
}

TEST_F(KxDialogBuildTest, DialogStack)
{
    // Registered without an application catalogue, since only the stack matters here.
    services = KxRegisterSoundServices(fx.context.get(), &fake);
    KxDialog* a = Build("test/dlg/gui.xml");
    KxDialog* b = Build("test/dlg/gui.xml");
    a->PushOnDialogStack();
    b->PushOnDialogStack();
    b->PushOnDialogStack();  // once only
    EXPECT_EQ(2u, fake.stack.size());
    EXPECT_EQ(b, fake.TopDialog());
    // Takes the dialog off the stack and ends the test's use of it; b is not released again below.
    KxDialog::Close(b);
    EXPECT_EQ(a, fake.TopDialog());
    // Releasing a dialog that is still on the stack must take it off, or the stack would keep a
    // dangling pointer.
    a->Release();
    EXPECT_TRUE(fake.stack.empty());
    // One pop for each dialog, although b was pushed twice.
    EXPECT_EQ(2, fake.pops);
    KxDialog* c = Build("test/dlg/gui.xml");
    c->Release();  // never pushed: never popped
    EXPECT_EQ(2, fake.pops);
}

TEST_F(KxDialogBuildTest, PlacingAndContainers)
{
    SetSurfaceSize(640, 480);
    KxDialog* d = new KxDialog(surface);
    d->Construct();
    d->SetSize(200, 100);
    KxDialog::OpenCentred(d, root);
    // Half of what is left over on each side: (640 - 200) / 2 = 220 and (480 - 100) / 2 = 190.
    EXPECT_EQ(P(220, 190), P(d->GetPosition()));
    EXPECT_TRUE(d->IsVisible());
    EXPECT_EQ(d, d->GetRealParent() == root ? d : nullptr);
    EXPECT_EQ(P(640, 480), P(d->GetAvailableSize(root)));

    // Larger than the surface: never placed above or left of the origin.
    d->SetSize(900, 600);
    // Plain centring would give (640 - 900) / 2 = -130 and (480 - 600) / 2 = -60; both are held at
    // 0 so that the top left corner stays reachable.
    KxDialog::Centre(d);
    EXPECT_EQ(P(0, 0), P(d->GetPosition()));

    // Inside a container that fills the surface, the container's size rules.
    KxWidget* container = KxWidget::Create(surface);
    root->AddChild(container, 0);
    // This flag is what makes the widget count as a container, together with its place above the
    // inner widget.
    container->SetFillsWindow(true);
    container->SetBounds(0, 0, 300, 200);
    KxWidget* inner = KxWidget::Create(surface);
    container->AddChild(inner, 0);
    // The search climbs from the inner widget through its parents until it meets the container.
    EXPECT_EQ(container, KxDialog::FindDialogContainer(d, inner));
    EXPECT_EQ(nullptr, KxDialog::FindDialogContainer(d, nullptr)) << "from the dialog's parent, the root";
    EXPECT_EQ(P(300, 200), P(d->GetAvailableSize(inner)));
    KxDialog* e = new KxDialog(surface);
    e->Construct();
    KxDialog::OpenOn(e, inner);
    e->SetSize(50, 50);
    // The 50 by 50 asked for is overruled by the container's 300 by 200.
    EXPECT_EQ(P(300, 200), P(e->GetSize()));
    // Moved away first, so that a Centre that did nothing would leave 7, 7 and fail the check.
    e->Move(7, 7);
    KxDialog::Centre(e);
    EXPECT_EQ(P(0, 0), P(e->GetPosition()));
}

TEST_F(KxDialogBuildTest, ScrollingIntoView)
{
    SetSurfaceSize(640, 480);
    KxDialog* d = new KxDialog(surface);
    d->Construct();
    KxDialog::OpenOn(d, root);
    KxWidget* g = KxWidget::Create(surface);
    d->AddChild(g, 0);
    // The gadget sits in the dialog's top left corner, so its place on the surface equals the
    // dialog's position.
    g->SetBounds(0, 0, 200, 100);
    struct Case
    {
        int32_t x, y, w, h;
        KxPoint after;
    } cases[] = {
        {-50, 10, 300, 300, {0, 10}},     // left of the surface
        {10, -30, 300, 300, {10, 0}},     // above it
        {500, 400, 300, 300, {440, 380}},  // the gadget's size past the right and bottom edges
        {10, 10, 300, 300, {10, 10}},     // inside
        {-50, -50, 641, 479, {-50, -50}},  // within a pixel of the surface: never scrolls
    };
    for (const Case& c : cases)
    {
        d->SetSize(c.w, c.h);
        d->Move(c.x, c.y);
        // Moves the dialog just far enough. At 500, 400 the gadget ends at 700 and 500, which is
        // 60 and 20 too far, giving 440 and 380. The dialog itself still reaches past the edge, as
        // only the gadget has to be visible.
        d->ScrollIntoView(g);
        EXPECT_EQ(P(c.after), P(d->GetPosition())) << c.x << "," << c.y;
    }
    // A designated target, two parents up from the gadget, moves instead.
    d->SetSize(300, 300);
    d->Move(-40, 0);
    d->SetScrollTarget(g, 5);
    // Only the dialog and the root lie above the gadget, so a climb of five levels ends at the
    // root instead of at null.
    EXPECT_EQ(root, d->GetScrollTarget()) << "stops at the top";
    // One level up is the gadget's direct parent, the dialog.
    d->SetScrollTarget(g, 1);
    EXPECT_EQ(d, d->GetScrollTarget());
    // Clears the target, so ScrollBy moves the dialog itself again: -40 + 3 = -37 and 0 + 4 = 4.
    d->SetScrollTarget(nullptr, 0);
    d->ScrollBy(3, 4);
    EXPECT_EQ(P(-37, 4), P(d->GetPosition()));
}

}  // namespace kx_dialog_build_test
