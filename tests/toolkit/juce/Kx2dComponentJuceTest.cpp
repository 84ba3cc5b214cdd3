/*
 * Runs the JUCE host component on a test display and checks what it paints, which input it takes
 * and how its message queue behaves. StartComponent gives a component an application object whose
 * factory makes the root, and the tests then hang FilledWidgets below that root. Painting is
 * judged by reading pixels from a snapshot, delivery by the keys a widget has recorded, and
 * lifetime by a counter its destructor raises. Posted messages wait in the surface until a pump
 * runs, so most queue tests post first, pump next and then look. The last test checks images,
 * bitmaps and fonts through the component's adaptor.
 */
#include "base/KxUtf8.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <zlib.h>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/gadgets/KxGadget_Text.h"
#include "toolkit/juce/KxDrawableBitmap_Juce.h"
#include "toolkit/juce/KxFont_Juce.h"
#include "toolkit/juce/KxGraphicsContext_JuceImage.h"
#include "toolkit/juce/KxGuiAdaptor_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"
#include "toolkit/juce/KxImage_Juce.h"

namespace kx2d_component_juce_test
{

namespace
{
// These are opaque ARGB values as a snapshot returns them, while the colours given to FillRect
// below carry no alpha.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlue = 0xFF0000FF;

// A widget filled with one colour that keeps the keys it receives.
class FilledWidget : public KxWidget
{
public:
    // The optional gone points to a counter of the test, which must outlive the widget because the
    // destructor writes to it.
    FilledWidget(KxHostSurface* s, uint32_t colour, int* gone = nullptr) : KxWidget(s), m_colour(colour), m_gone(gone) {}
    ~FilledWidget() override
    {
        if (m_gone) ++*m_gone;
    }
    void Paint(KxGraphicsContext* ctx) override { ctx->FillRect(0, 0, m_colour, GetWidth(), GetHeight()); }
    // Posted messages arrive here as well as key presses, which lets the queue tests read their
    // order from keys. The values are copied out, so nothing depends on the event after the call.
    bool OnKey(KxKeyEvent* e) override
    {
        keys.push_back({e->code, e->ctrl, e->parameter});
        return true;
    }
    struct Key
    {
        int32_t code;
        uint8_t ctrl;
        uint64_t parameter;
    };
    std::vector<Key> keys;

private:
    uint32_t m_colour;
    int* m_gone;
};

KxWidget* MakeWhiteRoot(KxHostSurface* s)
{
    FilledWidget* w = new FilledWidget(s, 0xFFFFFF);
    w->Construct();
    return w;
}

// A factory that yields no root makes the attach fail, which leaves a surface without an
// application.
KxWidget* MakeNoRoot(KxHostSurface*) { return nullptr; }

// A clock moved by hand, so that a test decides how much time passes between a post and a pump.
uint32_t g_tick = 1000;
uint32_t TestTick(void*) { return g_tick; }

struct Box
{
    // The start values are chosen so that the first pixel found replaces all four edges. While
    // count is 0 the edges mean nothing, so check Empty first.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    bool Empty() const { return count == 0; }
};

// Pixels whose every channel is at most `limit`, inside an area.
Box DarkPixels(const juce::Image& image, juce::Rectangle<int> area, int limit)
{
    Box b;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            // One channel above the limit is enough to reject a pixel, so a strong colour such as
            // pure blue does not count as dark.
            if (c.getRed() > limit || c.getGreen() > limit || c.getBlue() > limit) continue;
            b.left = std::min(b.left, x);
            // The right and bottom edges are the last pixels found, not one past them, unlike
            // getRight and getBottom of the area.
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
            ++b.count;
        }
    return b;
}

class JuceHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }

    std::unique_ptr<Kx2dComponent_Juce> StartComponent(int w, int h, KxWidget_AppAdaptor::RootFactory factory)
    {
        auto c = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
        c->setSize(w, h);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
        app->Init();
        app->SetRootFactory(factory);
        // The answer of Start is not checked here, because one test passes a factory that makes it
        // fail on purpose.
        c->Start(app);
        app->Release();  // the component holds its own reference
        return c;
    }
    static juce::Image Snapshot(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f); }
    static uint32_t Pixel(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getARGB(); }
    template <class T> T* Add(KxWidget* parent, T* w, int x, int y, int width, int height)
    {
        // The widget is constructed before it joins the tree, and its bounds are set last,
        // relative to the parent. The caller does not release it: the tree's tear-down does.
        w->Construct();
        parent->AddChild(w, 0);
        w->SetBounds(x, y, width, height);
        return w;
    }

    // The tests hold their component in a local variable, so it is destroyed before fx and gui.
    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
};

void ExpectPlaceholder(const juce::Image& image)
{
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(Kx2dComponent_Juce::kPlaceholderArgb, image.getPixelAt(1, 1).getARGB());
    EXPECT_EQ(Kx2dComponent_Juce::kPlaceholderArgb,
              image.getPixelAt(image.getWidth() - 2, image.getHeight() - 2).getARGB());
    // The limit of 60 finds the mark alone only while the placeholder colour has a channel above
    // 60. With a darker background the box would cover the whole image and fail the width check.
    const Box mark = DarkPixels(image, image.getBounds(), 60);
    ASSERT_FALSE(mark.Empty()) << "the \"!\" is drawn";
    EXPECT_NEAR(image.getWidth() / 2.0, (mark.left + mark.right) / 2.0, 3.0);
    EXPECT_NEAR(image.getHeight() / 2.0, (mark.top + mark.bottom) / 2.0, 4.0);
    EXPECT_LT(mark.right - mark.left, 12) << "one narrow character";
}
}  // namespace

TEST_F(JuceHostTest, AnUnstartedComponentPaintsThePlaceholderAndIgnoresInput)
{
    Kx2dComponent_Juce c(fx.context.get());
    // The constructor alone registers the instance; no Start is needed.
    EXPECT_EQ(&c, Kx2dComponent_Juce::GetInstance());
    c.setSize(200, 100);
    ExpectPlaceholder(Snapshot(c));
    EXPECT_EQ(nullptr, c.GetSurface());
    EXPECT_FALSE(c.keyPressed(juce::KeyPress('a')));
    // Pumping before Start must be harmless and must not create a surface.
    c.Pump();
    EXPECT_EQ(nullptr, c.GetSurface());
}

TEST_F(JuceHostTest, AFailedAttachKeepsThePlaceholderAndIgnoresResizes)
{
    auto c = StartComponent(240, 120, &MakeNoRoot);
    ASSERT_NE(nullptr, c->GetSurface());
    EXPECT_EQ(nullptr, c->GetApplication());
    ExpectPlaceholder(Snapshot(*c));
    // A resize has no tree to scale here, and it must not create a root either.
    c->setSize(300, 160);
    EXPECT_EQ(nullptr, c->GetSurface()->GetRoot());
    ExpectPlaceholder(Snapshot(*c));
    c.reset();
    EXPECT_EQ(nullptr, Kx2dComponent_Juce::GetInstance());
}

TEST_F(JuceHostTest, AStartedComponentPaintsItsTreeAndScalesItOnResize)
{
    auto c = StartComponent(640, 480, &MakeWhiteRoot);
    ASSERT_NE(nullptr, c->GetApplication());
    KxHostSurface* surface = c->GetSurface();
    KxWidget* root = surface->GetRoot();
    ASSERT_NE(nullptr, root);
    FilledWidget* blue = Add(root, new FilledWidget(surface, 0x0000FF), 10, 20, 320, 240);
    juce::Image image = Snapshot(*c);
    EXPECT_EQ(kWhite, Pixel(image, 5, 5));
    EXPECT_EQ(kBlue, Pixel(image, 10, 20));
    // The widget covers x 10 to 329 and y 20 to 259, so this is its last pixel and the one
    // diagonally after it is white again.
    EXPECT_EQ(kBlue, Pixel(image, 329, 259));
    EXPECT_EQ(kWhite, Pixel(image, 330, 260));

    // Both sides double, so the child's 10, 20, 320, 240 become 20, 40, 640, 480, and its last
    // pixel moves to 659, 519.
    c->setSize(1280, 960);
    EXPECT_EQ(1280, root->GetWidth());
    EXPECT_EQ(20, blue->GetPosition().x);
    EXPECT_EQ(40, blue->GetPosition().y);
    EXPECT_EQ(640, blue->GetWidth());
    EXPECT_EQ(480, blue->GetHeight());
    image = Snapshot(*c);
    EXPECT_EQ(kBlue, Pixel(image, 659, 519));
    EXPECT_EQ(kWhite, Pixel(image, 660, 520));

    c->setSize(1000, 800);
    // One pixel short of the parent on both sides: half of 999 by 799 is 499 by 399 in whole
    // pixels, which would leave a gap at the edge without the snap.
    blue->SetBounds(0, 0, 999, 799);
    c->setSize(500, 400);
    EXPECT_EQ(500, blue->GetWidth()) << "499 lies within a pixel and snaps";
    EXPECT_EQ(400, blue->GetHeight());
}

TEST_F(JuceHostTest, TextGadgetDrawsMiddleLeftAndGreyWhenDisabled)
{
    auto c = StartComponent(640, 480, &MakeWhiteRoot);
    KxHostSurface* surface = c->GetSurface();
    KxGadgetParams_Text p;
    p.parent = surface->GetRoot();
    p.text = "Hello";
    p.colourFlags = KX_GADGET_C1;
    p.textColour = 0x000000;
    p.x = 100;
    p.y = 100;
    p.width = 300;
    p.height = 60;
    p.fontSize = 20;
    KxGadget_Text* text = KxGadget_Text::Create(surface, &p);
    ASSERT_NE(nullptr, text);
    const juce::Rectangle<int> area(100, 100, 300, 60);
    juce::Image image = Snapshot(*c);
    const Box ink = DarkPixels(image, area, 80);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.left, 104) << "left-aligned";
    EXPECT_LT(ink.right, 250);
    // The text's rectangle runs from y 100 over 60 rows, so its middle is at 130.
    EXPECT_NEAR(130.0, (ink.top + ink.bottom) / 2.0, 4.0) << "centred down";

    text->SetEnabled(false);
    image = Snapshot(*c);
    // Together with the next check this pins the disabled colour: no pixel has all channels at or
    // below 0x5F, but more than 20 lie at or below 0x70.
    EXPECT_TRUE(DarkPixels(image, area, 0x5F).Empty()) << "nothing darker than the disabled grey";
    const Box grey = DarkPixels(image, area, 0x70);
    EXPECT_GT(grey.count, 20);

    EXPECT_TRUE(text->SetText(""));
    image = Snapshot(*c);
    // With a limit of 0xF0 even faint grey on the white root would be found.
    EXPECT_TRUE(DarkPixels(image, area, 0xF0).Empty()) << "an empty text draws nothing";
}

TEST_F(JuceHostTest, CtrlKeysArePostedButNotConsumed)
{
    auto c = StartComponent(320, 240, &MakeWhiteRoot);
    // The cast holds because MakeWhiteRoot creates a FilledWidget.
    FilledWidget* root = static_cast<FilledWidget*>(c->GetSurface()->GetRoot());
    // Keys go to the focused widget, so without this the root would record none.
    root->GrabFocus();
    // False tells JUCE that the key is still free for others, although the toolkit has received it
    // too.
    EXPECT_FALSE(c->keyPressed(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 'a')));
    EXPECT_TRUE(c->keyPressed(juce::KeyPress('b', 0, 'b')));
    ASSERT_EQ(2u, root->keys.size()) << "both reached the tree in the callback's own pump";
    EXPECT_EQ('a', root->keys[0].code);
    EXPECT_EQ(1, root->keys[0].ctrl);
    EXPECT_EQ('b', root->keys[1].code);
}

TEST_F(JuceHostTest, APendingReleaseIsDroppedOnceTheSurfaceCloses)
{
    // The counter stands outside the inner blocks because the widget's destructor raises it while
    // the component is torn down.
    int gone = 0;
    {
        auto c = StartComponent(320, 240, &MakeWhiteRoot);
        KxHostSurface* surface = c->GetSurface();
        g_tick = 1000;
        surface->SetTickSource(&TestTick, nullptr);
        FilledWidget* dialog = Add(surface->GetRoot(), new FilledWidget(surface, 0xFF0000, &gone), 0, 0, 10, 10);
        dialog->ReleaseLater();
        g_tick += 50;
        // The surface closes after the post and before the pump, so the release is already queued
        // when the pump has to drop it.
        surface->SetCloseState(KxHostSurface::kClosed);
        c->Pump();
        EXPECT_EQ(0, gone) << "not released by the dropped message";
        EXPECT_TRUE(surface->IsWidgetAlive(dialog));
        // A second request must not lead to a second release, which the count of 1 after the block
        // confirms.
        dialog->ReleaseLater();  // posted while closed: deleted at once
    }
    EXPECT_EQ(1, gone) << "the tree's tear-down released it, once";

    // Destroyed while the message is still queued: nothing runs it later.
    gone = 0;
    {
        auto c = StartComponent(320, 240, &MakeWhiteRoot);
        KxHostSurface* surface = c->GetSurface();
        // No pump runs here. The tear-down has to deal with both the widget and the queued message
        // that names it, and the widget may be deleted only once.
        Add(surface->GetRoot(), new FilledWidget(surface, 0xFF0000, &gone), 0, 0, 10, 10)->ReleaseLater();
    }
    EXPECT_EQ(1, gone);
}

TEST_F(JuceHostTest, AnExitRequestWithoutAnApplicationObjectOnlyClosesTheSurface)
{
    auto c = StartComponent(320, 240, &MakeWhiteRoot);
    c->GetSurface()->GetRoot()->RequestExit();
    // The request itself only marks the surface; the next pump turns the mark into the closed
    // state.
    EXPECT_EQ(KxHostSurface::kExitRequested, c->GetSurface()->GetCloseState());
    c->Pump();  // no JUCEApplication here, as in the plug-in
    EXPECT_EQ(KxHostSurface::kClosed, c->GetSurface()->GetCloseState());
}

TEST_F(JuceHostTest, PostsFromFourThreadsWhileThePumpRunsArriveOnceInOrder)
{
    auto c = StartComponent(320, 240, &MakeWhiteRoot);
    KxHostSurface* surface = c->GetSurface();
    FilledWidget* target = Add(surface->GetRoot(), new FilledWidget(surface, 0), 0, 0, 10, 10);
    constexpr int kThreads = 4;
    constexpr uint64_t kPerThread = 3000;
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread waits until all four have arrived, so that their posts really overlap.
            ++started;
            while (started.load() < kThreads) std::this_thread::yield();
            for (uint64_t i = 0; i < kPerThread; ++i)
            {
                // The upper 32 bits carry the thread and the lower 32 its running number: message
                // 5 of thread 2 is 0x0000000200000005.
                surface->PostMessage(KX_MSG_FIRST + 1, target, (uint64_t(t) << 32) | i);
                if (i % 256 == 0) std::this_thread::yield();
            }
        });
    // The message loop runs the 20 ms pump meanwhile.
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 60000;
    // The pump fills keys on this same thread, inside the dispatch loop, so reading its size needs
    // no lock. The loop ends at 12000 messages or after a minute, so lost messages fail the test
    // instead of hanging it.
    while (target->keys.size() < kThreads * kPerThread && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    // The threads are joined before any ASSERT can leave the test, since destroying a running
    // std::thread ends the process. The pump after it collects what was posted last.
    for (std::thread& t : threads) t.join();
    c->Pump();
    ASSERT_EQ(kThreads * kPerThread, target->keys.size());
    std::vector<uint64_t> next(kThreads, 0);
    for (const FilledWidget::Key& k : target->keys)
    {
        const uint64_t t = k.parameter >> 32, i = k.parameter & 0xFFFFFFFFu;
        ASSERT_LT(t, uint64_t(kThreads));
        // next[t] is the number expected from thread t. A repeated message comes in below it and a
        // lost one shows as a number above it.
        ASSERT_EQ(next[t], i) << "thread " << t << " out of order or repeated";
        ++next[t];
    }
}

// A pump at rest sleeps: what wakes it is the waker the surface triggers
// for a post from any thread and for a repaint request, at once.
TEST_F(JuceHostTest, APostOrARepaintRequestTriggersTheSurfacesWaker)
{
    // The probe does nothing when called; the test only asks whether an update is pending. It is
    // declared before the component and so outlives the surface that points to it.
    struct Probe : juce::AsyncUpdater
    {
        void handleAsyncUpdate() override {}
    } probe;
    auto c = StartComponent(320, 240, &MakeWhiteRoot);
    KxHostSurface_Juce* surface = c->GetSurface();
    FilledWidget* target = Add(surface->GetRoot(), new FilledWidget(surface, 0), 0, 0, 10, 10);
    // This empties the queue first, so that nothing left from the start can trigger the probe.
    c->Pump();
    surface->SetWaker(&probe);
    EXPECT_FALSE(probe.isUpdatePending());
    // The join makes sure the post is complete before the probe is asked.
    std::thread([&] { surface->PostMessage(KX_MSG_FIRST + 1, target, 7); }).join();
    EXPECT_TRUE(probe.isUpdatePending()) << "a post from another thread";
    // Without the cancel the update from the post would still be pending and the repaint check
    // would prove nothing.
    probe.cancelPendingUpdate();
    surface->RequestRepaint();
    EXPECT_TRUE(probe.isUpdatePending()) << "a repaint request";
    probe.cancelPendingUpdate();
    surface->SetWaker(nullptr);
    surface->PostMessage(KX_MSG_FIRST + 1, target, 8);
    EXPECT_FALSE(probe.isUpdatePending()) << "no waker once it is cleared";
    c->Pump();
    // Both messages arrive, also the one posted without a waker: the waker affects when a pump
    // runs, not what is queued.
    ASSERT_EQ(2u, target->keys.size());
    EXPECT_EQ(7u, target->keys[0].parameter);
}

// The earliest due time is what a sleeping pump waits for.
TEST_F(JuceHostTest, TheNextDueTimeIsTheEarliestTimedEvent)
{
    auto c = StartComponent(320, 240, &MakeWhiteRoot);
    KxHostSurface* surface = c->GetSurface();
    c->Pump();
    uint64_t due = 0;
    EXPECT_FALSE(surface->NextDueTime(due));
    // The earliest time is neither the first nor the last posted, so returning either end of the
    // posting order would fail.
    for (uint64_t at : {5000u, 3000u, 4000u})
    {
        KxKeyEvent* e = new KxKeyEvent();
        e->code = KX_MSG_FIRST + 1;
        e->target = surface->GetRoot();
        e->dueTime = at;
        surface->PostEvent(e);
    }
    ASSERT_TRUE(surface->NextDueTime(due));
    EXPECT_EQ(3000u, due);
}

TEST_F(JuceHostTest, JuceImagesBitmapsAndFonts)
{
    auto c = StartComponent(64, 64, &MakeWhiteRoot);
    KxGuiAdaptor_Juce* adaptor = c->GetGuiAdaptor();

    juce::Image source(juce::Image::ARGB, 4, 3, true);
    source.setPixelAt(2, 1, juce::Colour(0xFF336699));
    juce::MemoryOutputStream png;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(source, png));
    KxImage* image = adaptor->CreateImageFromMemory(png.getData(), static_cast<int32_t>(png.getDataSize()));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(4, image->GetWidth());
    EXPECT_EQ(0xFF336699u, image->GetPixel(2, 1));
    // The image is 4 wide, so column 4 is the first one outside.
    EXPECT_EQ(0u, image->GetPixel(4, 0)) << "outside the image";
    image->Release();
    // Damaged files give no image (and must not bring the process down).
    std::string cut(static_cast<const char*>(png.getData()), png.getDataSize() / 2);
    std::string bad(static_cast<const char*>(png.getData()), png.getDataSize());
    // The signature and the IHDR chunk take 8 + 25 = 33 bytes, so byte 40 is the last letter of
    // the next chunk's type, and that chunk's checksum no longer fits.
    bad[40] ^= 0x55;
    std::string huge(static_cast<const char*>(png.getData()), png.getDataSize());
    // Width and height stand at bytes 16 and 20 of a PNG, high byte first. The explicit length of
    // 4 is needed because the string contains zero bytes.
    for (int i : {16, 20}) huge.replace(size_t(i), 4, std::string("\x00\x01\x00\x00", 4));  // 65536 × 65536
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from byte 12, and is stored
    // at byte 29, high byte first. With it renewed, the size is what has to get the file refused,
    // not a wrong checksum.
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    for (int i = 0; i < 4; ++i) huge[size_t(29 + i)] = char(crc >> (24 - 8 * i));
    juce::Image photo(juce::Image::RGB, 6, 6, true);
    juce::MemoryOutputStream jpeg;
    ASSERT_TRUE(juce::JPEGImageFormat().writeImageToStream(photo, jpeg));
    std::string jpegCut(static_cast<const char*>(jpeg.getData()), jpeg.getDataSize() / 3);
    const std::string damaged[] = {"\x89PNG\r\n\x1a\n broken", cut, bad, huge, jpegCut,
                                   std::string("\xFF\xD8\xFF\xE0", 4), "GIF89a\xFF\xFF\xFF\xFF", "BM not an image"};
    for (const std::string& d : damaged)
        EXPECT_EQ(nullptr, adaptor->CreateImageFromMemory(d.data(), int32_t(d.size()))) << d.size();
    // The whole JPEG must load, which shows that the cut one was refused for its damage and not
    // for its format.
    KxImage* fromJpeg = adaptor->CreateImageFromMemory(jpeg.getData(), int32_t(jpeg.getDataSize()));
    ASSERT_NE(nullptr, fromJpeg);
    EXPECT_EQ(6, fromJpeg->GetWidth());
    fromJpeg->Release();

    KxDrawableBitmap* bitmap = adaptor->CreateDrawableBitmap(8, 8, true);
    ASSERT_NE(nullptr, bitmap);
    KxGraphicsContext* into = bitmap->CreateGraphicsContext();
    ASSERT_NE(nullptr, into);
    into->FillRect(0, 0, 0x00FF00, 8, 8);
    // The context is given back to the bitmap that made it, before the bitmap is drawn and
    // released.
    bitmap->DeleteGraphicsContext(into);
    juce::Image target(juce::Image::ARGB, 32, 32, true);
    {
        KxGraphicsContext_JuceImage ctx(c->GetSurface(), target);
        // The origin 4 and the position 2 add up, so the bitmap covers 6 to 13 both ways: pixel 7
        // is green and pixel 5 stays untouched.
        ctx.SetOrigin({4, 4});
        bitmap->DrawTo(&ctx, 2, 2, 8, 8, 0, 0, 8, 8, 1.0f);
    }
    EXPECT_EQ(0xFF00FF00u, target.getPixelAt(7, 7).getARGB());
    EXPECT_EQ(0u, target.getPixelAt(5, 5).getARGB());
    bitmap->Release();

    KxFont* font = adaptor->GetFont(16, false);
    ASSERT_NE(nullptr, dynamic_cast<KxFont_Juce*>(font));
    EXPECT_EQ(16, font->GetHeight());
    const int32_t abc = font->TextWidthN("abcdef", 3);
    // A width that matches exactly still counts as fitting.
    EXPECT_EQ(3, font->FitChars("abcdef", abc));
    EXPECT_EQ(0, font->FitChars("abcdef", 0));
    EXPECT_EQ(font->TextWidth("ab"), font->TextWidthN("abé", 2));
    // The most characters that fit, as a count down from the whole text finds them.
    const std::string line = "Wide and narrow: WWW iii ééé, a line of some length to wrap";
    for (int32_t width : {0, 1, 5, 17, 40, 99, 200, 333, 5000})
    {
        // A slow but simple reference: start with all characters and drop one at a time until the
        // rest fits. Counting is by character, not by byte, as each é takes two bytes; the widths
        // run from no room at all to more than enough.
        int32_t expected = KxUtf8CharCount(line.c_str());
        while (expected > 0 && font->TextWidthN(line.c_str(), expected) > width) --expected;
        EXPECT_EQ(expected, font->FitChars(line.c_str(), width)) << width;
    }
    font->Release();
}

}  // namespace kx2d_component_juce_test
