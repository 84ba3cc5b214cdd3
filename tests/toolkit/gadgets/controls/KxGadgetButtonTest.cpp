/*
 * Button behaviour is checked at two levels: first the parser that turns a skin string into a
 * KxButtonSkin, then live gadgets built from such strings on the recording surface. The live tests
 * follow a click from pointer, key, timer or direct call to its single receiver, which is the URL
 * launcher, the callback or the parent. Painting is judged by the calls that the fake font and the
 * surface record. The launcher is a static setting and its record a global, so the fixture resets
 * both around each test.
 */
#include "toolkit/gadgets/controls/KxGadget_Button.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/KxHostServices.h"
#include "base/StringResource.h"
#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/gadgets/controls/KxButtonSkin.h"

namespace
{
// RecordLaunch is a plain function pointer with no context argument, so its record has to be
// global. The addresses are stored as strings and do not depend on the caller's buffer.
std::vector<std::string> g_launched;
void RecordLaunch(KxContext*, const char* address) { g_launched.push_back(address); }

struct Clicks
{
    int count = 0;
    void* context = nullptr;
};
void CountClick(KxGadget*, void* context)
{
    // The cast is unchecked: whoever installs this callback must pass a Clicks as its context, as
    // Make does with the fixture's clicks.
    auto* c = static_cast<Clicks*>(context);
    ++c->count;
}

// The application catalogue, as the sound services hand it to the toolkit.
class CatalogueServices : public IKxSoundServices
{
public:
    VosContext* GetVosContext() override { return nullptr; }
    void PushDialog(KxWidget*) override {}
    void PopDialog(KxWidget*) override {}
    KxWidget* TopDialog() override { return nullptr; }
    void SetSoftKeys(KxWidget*, const KxSoftKeys&) override {}
    // The pointer leads into this object, so the object has to outlive its registration with the
    // toolkit.
    const StringResource* GetStringResource() override { return &catalogue; }
    StringResource catalogue;
};

class ButtonTest : public ControlFixture
{
protected:
    ButtonTest()
    {
        g_launched.clear();
        KxGadget_Button::SetUrlLauncher(&RecordLaunch);
        font = fx.adaptor->GetFont(14, true);
    }
    ~ButtonTest() override
    {
        // The launcher would otherwise stay installed after this test. This destructor runs before
        // ControlFixture's, so the surface and the adaptor still exist when the font is released.
        KxGadget_Button::SetUrlLauncher(nullptr);
        font->Release();
    }
    KxGadget_Button* Make(const char* text, bool withCallback = false)
    {
        KxGadgetParams_Button p;
        p.parent = root;
        p.text = text;
        p.font = font;
        // Every button covers x 100 to 180 and y 100 to 140, so the pointer tests press inside at
        // 110,110 and leave it at 300,300. Buttons made in one test lie on top of each other, so a
        // pointer test should make just one.
        p.x = 100, p.y = 100, p.width = 80, p.height = 40;
        if (withCallback)
        {
            p.callback = &CountClick;
            p.context = &clicks;
        }
        return KxGadget_Button::Create(surface, &p);
    }
    // A missing image becomes readable text, so a failed comparison prints "(none)" instead of
    // dereferencing null.
    static std::string ImageKey(KxImage* image) { return image ? image->GetKey() : "(none)"; }
    // The label font's draws while painting the button.
    std::vector<FakeFont::Draw> PaintLabel(KxGadget_Button* b)
    {
        // The cast relies on the test adaptor handing out FakeFont objects. Old draws are dropped
        // so that the result covers this one paint, but the surface's own recorded calls are left
        // to add up.
        auto* f = static_cast<FakeFont*>(b->GetLabelFont());
        f->draws.clear();
        KxGraphicsContext ctx(nullptr, surface, 640, 480);
        b->Paint(&ctx);
        return f->draws;
    }

    KxFont* font;
    Clicks clicks;
};
}  // namespace

TEST(ButtonSkinString, StockLabelsExpandAndOthersStayPlain)
{
    struct Case
    {
        const char* text;
        const char* label;
        const char* up;  // "" when no up image
        const char* down;
    };
    // The table pins three rules. OK is recognised in each spelling tried, while Cancel needs its
    // capital. A bare image name gets "[skin]/" in front, so arrow.png becomes [skin]/arrow.png,
    // but a value that already starts with [SKIN] or <skin> stays as written. And np=1 selects the
    // nine-slice form at the start of the string, not after a label.
    const Case cases[] = {
        {"OK", "OK", "[skin]/quenvar/gadgets/res/ok.png", "[skin]/quenvar/gadgets/res/ok_d.png"},
        {"ok", "OK", "[skin]/quenvar/gadgets/res/ok.png", "[skin]/quenvar/gadgets/res/ok_d.png"},
        {"Ok", "OK", "[skin]/quenvar/gadgets/res/ok.png", "[skin]/quenvar/gadgets/res/ok_d.png"},
        {"cancel", "cancel", "", ""},
        {"Cancel", "Cancel", "[skin]/quenvar/gadgets/res/cancel.png", "[skin]/quenvar/gadgets/res/cancel_d.png"},
        {"Save", "Save", "[skin]/quenvar/gadgets/res/save.png", "[skin]/quenvar/gadgets/res/sd.png"},
        {"Save As", "Save As", "[skin]/quenvar/gadgets/res/save.png", "[skin]/quenvar/gadgets/res/sd.png"},
        {"Reset", "Reset", "[skin]/quenvar/gadgets/res/vos/app/tools/gadgets/reset.png",
         "[skin]/quenvar/gadgets/res/reset_d.png"},
        {"<<", "Rewind", "[skin]/quenvar/gadgets/res/rewind.png", "[skin]/quenvar/gadgets/res/rewind_d.png"},
        {">>", "Forward", "[skin]/quenvar/gadgets/res/forward.png", "[skin]/quenvar/gadgets/res/forward_d.png"},
        {"arrow;bu=arrow.png", "arrow", "[skin]/arrow.png", ""},
        {"x;BU=[SKIN]/x.png;Bd=<skin>/y.png", "x", "[SKIN]/x.png", "<skin>/y.png"},
        {"Label;np=1;bu=a.png", "Label", "[skin]/a.png", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        KxButtonSkin s;
        ASSERT_TRUE(KxParseButtonSkin(c.text, s));
        EXPECT_FALSE(s.nineSlice);
        EXPECT_EQ(c.label, s.label);
        EXPECT_EQ(c.up, s.hasUp ? s.up : "");
        EXPECT_EQ(c.down, s.hasDown ? s.down : "");
    }
    KxButtonSkin s;
    EXPECT_FALSE(KxParseButtonSkin(nullptr, s));
}

TEST(ButtonSkinString, NineSliceFieldsAndTheirLimits)
{
    KxButtonSkin s;
    // The last two fields are malformed on purpose: junk has no equals sign and =x has no key.
    // Neither may make the parse fail or disturb the fields before them.
    ASSERT_TRUE(KxParseButtonSkin("np=1;m=Hello;f=12;c=0xFFFFFF;t=2;p=0.25;i=[skin]/icon.png;url=http://a.org/;junk;=x",
                                  s));
    EXPECT_TRUE(s.nineSlice);
    EXPECT_EQ("Hello", s.message);
    EXPECT_EQ(12, s.fontSize);
    EXPECT_EQ(0xFFFFFFu, s.labelColour);
    EXPECT_EQ("2", s.sliceSet);
    EXPECT_FLOAT_EQ(0.25f, s.inset);
    EXPECT_EQ("[skin]/icon.png", s.icon);
    EXPECT_EQ("http://a.org/", s.url);

    ASSERT_TRUE(KxParseButtonSkin("np=1;m= ", s));
    EXPECT_FALSE(s.hasMessage) << "a single space is no message";

    // Image values over 248 bytes are refused, not cut.
    const std::string ok(248, 'a'), tooLong(249, 'a');
    ASSERT_TRUE(KxParseButtonSkin(("L;bu=" + ok).c_str(), s));
    EXPECT_EQ("[skin]/" + ok, s.up);
    // The same s is parsed into again, so the up image accepted just before must be gone
    // afterwards. Both values are refused, which makes the count 2, yet the parse itself still
    // succeeds.
    ASSERT_TRUE(KxParseButtonSkin(("L;bu=" + tooLong + ";bd=" + tooLong).c_str(), s));
    EXPECT_FALSE(s.hasUp);
    EXPECT_FALSE(s.hasDown);
    EXPECT_EQ(2, s.refused);
    // A slice set name is refused when its longest path would pass 255 bytes.
    ASSERT_TRUE(KxParseButtonSkin(("np=1;t=" + std::string(212, 'b')).c_str(), s));
    EXPECT_TRUE(s.hasSliceSet);
    ASSERT_TRUE(KxParseButtonSkin(("np=1;t=" + std::string(213, 'b')).c_str(), s));
    EXPECT_FALSE(s.hasSliceSet);
}

TEST_F(ButtonTest, StockButtonsLoadTheirImagesAndCancelInLowerCaseIsPlain)
{
    KxGadget_Button* ok = Make("Ok");
    ASSERT_NE(nullptr, ok);
    EXPECT_STREQ("OK", ok->GetText());
    EXPECT_EQ("[skin]/quenvar/gadgets/res/ok.png", ImageKey(ok->GetUpImage(0)));
    EXPECT_EQ("[skin]/quenvar/gadgets/res/ok_d.png", ImageKey(ok->GetDownImage(0)));
    KxGadget_Button* save = Make("Save As");
    EXPECT_EQ("[skin]/quenvar/gadgets/res/save.png", ImageKey(save->GetUpImage(0)));
    EXPECT_EQ("[skin]/quenvar/gadgets/res/sd.png", ImageKey(save->GetDownImage(0)));

    KxGadget_Button* cancel = Make("cancel");
    EXPECT_EQ(nullptr, cancel->GetUpImage(0));
    // Plain form: background, the label and the bevel rings.
    surface->Clear();
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    cancel->Paint(&ctx);
    ASSERT_FALSE(surface->Calls("fillrect").empty());
    EXPECT_EQ(0xFFFFFFu, surface->Calls("fillrect")[0].colour);
    EXPECT_EQ(8u, surface->Calls("line").size());

    KxGadget_Button* arrow = Make("a;bu=arrow.png");
    EXPECT_EQ("[skin]/arrow.png", ImageKey(arrow->GetUpImage(0)));
    EXPECT_EQ(nullptr, Make(nullptr)) << "a null skin string fails creation";
}

TEST_F(ButtonTest, NineSliceDrawsTheMessageInItsColourAndSizeZeroDropsIt)
{
    KxGadget_Button* b = Make("np=1;m=Hello;f=12;c=0xFFFFFF;t=2");
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ("2", b->GetSliceSet());
    for (int i = 0; i < 9; ++i) ASSERT_NE(nullptr, b->GetSliceImage(i)) << i;
    // Index 0 is the top left slice and 7 the bottom one, so the index order is part of what is
    // checked and not just that nine images load.
    EXPECT_EQ("[skin]/button_slices/button2_bottom.png", ImageKey(b->GetSliceImage(7)));
    EXPECT_EQ("[skin]/button_slices/button2_topleft.png", ImageKey(b->GetSliceImage(0)));
    EXPECT_EQ(12, b->GetLabelFontSize());
    auto draws = PaintLabel(b);
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ("Hello", draws[0].text);
    EXPECT_EQ(0xFFFFFFu, draws[0].colour);
    // Nothing cleared the surface in this test, so the nine images are the total since it was set
    // up. An extra paint before this line would break the count.
    EXPECT_EQ(9u, surface->Calls("image").size()) << "every slice drawn";

    // A font size of 0 removes the message itself, not just its drawing: the text reads back empty
    // and the label size becomes 10.
    KxGadget_Button* none = Make("np=1;m=Hello;f=0;c=0xFFFFFF;t=2");
    EXPECT_FALSE(none->HasMessage());
    EXPECT_STREQ("", none->GetMessageText());
    EXPECT_EQ(10, none->GetLabelFontSize());
    EXPECT_TRUE(PaintLabel(none).empty());

    KxGadget_Button* space = Make("np=1;m= ");
    EXPECT_FALSE(space->HasMessage());
    EXPECT_STREQ("1", space->GetSliceSet());
}

TEST_F(ButtonTest, ClicksGoToExactlyOneReceiver)
{
    struct Case
    {
        const char* text;
        bool disableUrl;
        const char* launched;  // "" when nothing was launched
        int callbacks;
    };
    // Addresses starting with http or https launch in any letter case and are passed on exactly as
    // written. Other schemes, a bare path, and addresses containing $( or a space are not
    // launched, and the click then goes to the callback as if there were no url. DisableUrl has
    // the same effect on an address that would otherwise launch.
    const Case cases[] = {
        {"Go;url=http://gemvane.org/help", false, "http://gemvane.org/help", 0},
        {"np=1;m=Go;url=https://gemvane.org/", false, "https://gemvane.org/", 0},
        {"Go;url=http://gemvane.org/help", true, "", 1},
        {"Go;url=HTTP://GEMVANE.ORG/Help", false, "HTTP://GEMVANE.ORG/Help", 0},
        {"Go;url=Https://gemvane.org/", false, "Https://gemvane.org/", 0},
        {"Go;url=file:///etc/passwd", false, "", 1},
        {"Go;url=FILE:///etc/passwd", false, "", 1},
        {"Go;url=/etc/passwd", false, "", 1},
        {"Go;url=javascript:alert(1)", false, "", 1},
        {"Go;url=http://a.org/$(reboot)", false, "", 1},
        {"Go;url=http://a.org/ x", false, "", 1},
        {"Go", false, "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        g_launched.clear();
        clicks.count = 0;
        KxGadget_Button* b = Make(c.text, true);
        if (c.disableUrl) b->DisableUrl();
        b->PerformClick();
        EXPECT_EQ(std::string(c.launched).empty() ? 0u : 1u, g_launched.size());
        if (!g_launched.empty()) { EXPECT_EQ(c.launched, g_launched[0]); }
        EXPECT_EQ(c.callbacks, clicks.count);
        EXPECT_FALSE(b->IsPressed());
    }
    // Without a callback the parent hears OnButton.
    KxGadget_Button* plain = Make("Plain");
    root->reports.clear();
    plain->PerformClick();
    ASSERT_EQ(1u, root->Count("button"));
    EXPECT_EQ(plain, root->reports[0].gadget);
}

TEST_F(ButtonTest, LongPressClicksOnceAtFiveHundredMilliseconds)
{
    KxGadget_Button* b = Make("Hold", true);
    b->EnableLongPress();
    ASSERT_TRUE(Down(110, 110));
    EXPECT_TRUE(b->IsPressed());
    Advance(499);
    Advance(1);
    EXPECT_EQ(0, clicks.count) << "due at 500 ms, run only once that has passed";
    Advance(1);
    EXPECT_EQ(1, clicks.count);
    EXPECT_TRUE(b->WasLongPress());
    EXPECT_FALSE(b->IsPressed());
    Up(110, 110);
    EXPECT_EQ(1, clicks.count) << "the release after a long press clicks no second time";

    // An earlier release clicks once, without the long-press flag, and the
    // pending tick then does nothing.
    ASSERT_TRUE(Down(110, 110));
    // The release comes at 300 ms and the next step takes the clock to 700, past the 500 ms at
    // which the press would have turned into a long one.
    Advance(300);
    Up(110, 110);
    EXPECT_EQ(2, clicks.count);
    EXPECT_FALSE(b->WasLongPress());
    Advance(400);
    EXPECT_EQ(2, clicks.count);
}

// A busy program handles a release late, after the clock has passed the
// long press: the press's and the release's own times decide.
TEST_F(ButtonTest, AReleaseHandledLateIsJudgedByTheTimesOfThePressAndTheRelease)
{
    KxGadget_Button* b = Make("Hold", true);
    b->EnableLongPress();
    const struct
    {
        // The boundary is inclusive: held for 499 ms is a plain click, held for 500 is a long
        // press.
        uint32_t heldMs;
        bool longPress;
    } cases[] = {{100, false}, {499, false}, {500, true}, {700, true}};
    for (const auto& c : cases)
    {
        const int before = clicks.count;
        KxMouseEvent down;
        down.kind = KxMouseEvent::kDown;
        down.x = down.y = 110;
        down.time = surface->GetTick32();
        ASSERT_TRUE(surface->OnMouseDown(&down));
        // At 800 ms both the long-press tick and the posted release are waiting. Whichever is
        // handled first, there must be one click, and the flag must follow the release's own time,
        // such as 100 ms after the press.
        surface->AdvanceTick(800);  // no events handled meanwhile
        // A posted event is handled later, so it is made on the heap and handed over to the
        // surface; the test does not delete it.
        auto* up = new KxMouseEvent();
        up->kind = KxMouseEvent::kUp;
        up->x = up->y = 110;
        up->time = down.time + c.heldMs;
        surface->PostEvent(up);
        surface->ProcessEvents();
        EXPECT_EQ(before + 1, clicks.count) << c.heldMs;
        EXPECT_EQ(c.longPress, b->WasLongPress()) << c.heldMs;
        Advance(600);
        EXPECT_EQ(before + 1, clicks.count) << "one click per press";
    }
}

TEST_F(ButtonTest, DraggingOutCancelsAndDraggingBackPressesAgain)
{
    KxGadget_Button* b = Make("Drag", true);
    ASSERT_TRUE(Down(110, 110));
    Drag(300, 300);
    EXPECT_FALSE(b->IsPressed());
    Up(300, 300);
    EXPECT_EQ(0, clicks.count);

    // The second press shows that a cancelled one leaves nothing behind: the same button can be
    // pressed, left, entered again and released for exactly one click.
    ASSERT_TRUE(Down(110, 110));
    Drag(300, 300);
    Drag(120, 120);
    EXPECT_TRUE(b->IsPressed());
    Up(120, 120);
    EXPECT_EQ(1, clicks.count);
}

TEST_F(ButtonTest, AKeyClicksAndLeavesTheButtonDrawnUnpressedAndOthersReachTheListener)
{
    ReceiverWidget* dialog = new ReceiverWidget(surface, true);
    dialog->Construct();
    root->AddChild(dialog, 0);
    dialog->SetBounds(0, 0, 640, 480);
    KxGadgetParams_Button p;
    p.parent = dialog;
    p.listener = dialog;
    p.text = "Key";
    p.callback = &CountClick;
    p.context = &clicks;
    p.width = 50, p.height = 20;
    KxGadget_Button* b = KxGadget_Button::Create(surface, &p);
    surface->SetFocus(b);
    for (int32_t code : {int32_t(' '), int32_t('5'), int32_t(KX_KEY_SELECT)})
    {
        // The JUCE host makes no key releases: the press alone must not
        // leave the button drawn pressed; a release changes nothing.
        EXPECT_TRUE(Key(code));
        EXPECT_FALSE(b->IsPressed()) << code;
        EXPECT_FALSE(KeyRelease(code));
        EXPECT_FALSE(b->IsPressed());
    }
    EXPECT_EQ(3, clicks.count);
    EXPECT_TRUE(Key(KX_KEY_DOWN));
    // The count of one also proves that the three clicking keys before it were used up by the
    // button and did not reach the listener.
    ASSERT_EQ(1u, dialog->Count("key"));

    b->SetEnabled(false);
    // The key is still answered with true although the button is disabled, so the click count is
    // what shows that nothing happened.
    EXPECT_TRUE(Key(' '));
    EXPECT_EQ(3, clicks.count) << "a disabled button ignores keys";
    EXPECT_EQ(0, b->Query(1));
}

TEST_F(ButtonTest, MessagesGoThroughTheCatalogueAndSizesFollowTheSkin)
{
    // Without a catalogue the message stays as written.
    KxGadget_Button* plain = Make("np=1;m=Paste");
    EXPECT_STREQ("Paste", plain->GetMessageText());

    CatalogueServices services;
    const char* xml = "<resources><string name=\"Paste\">Insert</string></resources>";
    services.catalogue.LoadText(xml, static_cast<int64_t>(std::strlen(xml)), true, "en");
    // The first button was made before this registration and keeps its text as written. From here
    // on a message is looked up as a name: Paste becomes Insert, and a name the catalogue lacks
    // leaves no message at all.
    KxNda* registration = KxRegisterSoundServices(fx.context.get(), &services);
    ASSERT_NE(nullptr, registration);
    EXPECT_STREQ("Insert", Make("np=1;m=Paste")->GetMessageText());
    KxGadget_Button* unknown = Make("np=1;m=Nobody knows");
    EXPECT_STREQ("", unknown->GetMessageText());
    EXPECT_FALSE(unknown->HasMessage());
    // The catalogue goes before the size checks, because their message x is not in it and would be
    // dropped.
    registration->Release();

    // Label sizes scale by the surface against the skin's design height.
    FakeSkin* skin = new FakeSkin(fx.adaptor, "quenvar/brevlin/skins/640x920", 640, 920);
    ASSERT_TRUE(skin->Register());
    // In whole numbers this is 5760 / 920 = 6. With f=1 the same sum gives 0, which is raised to
    // 3, while a negative size is not scaled at all.
    EXPECT_EQ(480 * 12 / 920, Make("np=1;m=x;f=12")->GetLabelFontSize());
    EXPECT_EQ(3, Make("np=1;m=x;f=1")->GetLabelFontSize()) << "at least 3";
    EXPECT_EQ(-4, Make("np=1;m=x;f=-4")->GetLabelFontSize()) << "others are stored unchanged";
    KxGadget_Button* ok = Make("OK");
    EXPECT_NE(nullptr, ok->GetUpImage(0)) << "the generic skin is looked in first";
    skin->Unregister(true);
    skin->Release();
}
