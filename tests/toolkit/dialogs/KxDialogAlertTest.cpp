// The stock alert on a real JUCE host: its two forms on screen, how each
// ending is reported, the soft keys it sets, and its one-shot result object
// (called at most once, deleted exactly once, also when the alert never ends).
#include "toolkit/dialogs/KxDialog_Alert.h"

#include <functional>

#include "base/KxDialogHooks.h"
#include "tests/toolkit/dialogs/StockDialogTestSupport.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/gadgets/KxGadget_Text.h"

namespace kx_dialog_alert_test
{

using namespace stockdialogs;

namespace
{
// Belongs to the test and not to the result object, so the counts can still be read after that
// object has deleted itself. It has to outlive the alert it watches.
struct AlertLog
{
    int calls = 0;
    int deletes = 0;
    int32_t id = 0;
    bool first = false;
    bool alertStillListed = true;  // the alert was in the tree or on the stack during the call
    KxWidget* topDuringCall = nullptr;
};

// A one-shot result that writes what happened to it into a log the test keeps.
class LoggingResult : public IKxAlertResult
{
public:
    // The then function runs inside the result call, before the object deletes itself, and may
    // open another alert. An empty function means no extra work.
    LoggingResult(AlertLog* log, std::function<void()> then = {}) : m_log(log), m_then(std::move(then)) {}
    ~LoggingResult() override { ++m_log->deletes; }
    void OnAlertResult(IKxAlertResult* sender, int32_t id, bool first) override
    {
        EXPECT_EQ(this, sender);
        ++m_log->calls;
        m_log->id = id;
        m_log->first = first;
        if (m_then) m_then();
        // The object frees itself during the call, so the alert must neither use nor delete it
        // afterwards. This has to stay the last statement, as the members are gone after it.
        delete this;
    }

private:
    AlertLog* m_log;
    std::function<void()> m_then;
};

class AlertTest : public StockDialogTest
{
protected:
    // The alert's form in the 640 x 920 design (the window has that size).
    const Rect kOk = {16, 8, 88, 80};
    // The OK area ends at 16 + 88 = 104 and this one starts at 120, so pixels counted in one are
    // not counted in the other.
    const Rect kCancel = {120, 8, 88, 80};
    const Rect kIcon = {468, 139, 136, 159};
    const Rect kHeading = {20, 160, 390, 175};
    const juce::Colour kOrange = juce::Colour(0xffe07020);

    // A null second label asks for the information form with one button. The id 42 has to come
    // back in the log.
    KxDialog_Alert* Open(AlertLog* log, const char* second, std::function<void()> then = {})
    {
        LoggingResult* result = new LoggingResult(log, std::move(then));
        KxWidget* alert = KxDialog_Alert::Show(root, result, 42, "Heading", "The message.", "Yes", second);
        // When Show opens nothing, the result still belongs to its caller and is deleted here.
        // Once an alert exists the test must leave the object alone, because it is deleted by its
        // own call or along with the alert.
        if (!alert) delete result;
        return static_cast<KxDialog_Alert*>(alert);
    }
};
}  // namespace

TEST_F(AlertTest, MessageWithoutHeadingIsAnInformationAlertWithOneButton)
{
    KxWidget* w = KxDialog_Alert::ShowMessage(root, nullptr, "Saved three files.");
    ASSERT_NE(nullptr, w);
    KxDialog_Alert* alert = static_cast<KxDialog_Alert*>(w);
    EXPECT_TRUE(alert->GetBuildError().empty()) << alert->GetBuildError();
    EXPECT_EQ(640, alert->GetWidth());
    EXPECT_EQ(920, alert->GetHeight());
    EXPECT_STREQ("Message", alert->FindTextArea("headingtext")->GetText());
    EXPECT_STREQ("Message", alert->FindText("titletext")->GetText());
    EXPECT_STREQ("Saved three files.", alert->FindTextArea("messagetext")->GetText());
    EXPECT_FALSE(alert->IsQuestion());
    EXPECT_TRUE(alert->FindGadget("alert")->IsVisible());
    EXPECT_FALSE(alert->FindGadget("okcancelbackground")->IsVisible());
    EXPECT_TRUE(alert->FindGadget("okbutton")->IsVisible());
    EXPECT_FALSE(alert->FindGadget("cancelbutton")->IsVisible());
    EXPECT_EQ(alert, sound.TopDialog());
    // Both soft keys are set although the form shows one button, since Cancel still has to end the
    // alert.
    EXPECT_EQ((SoftKeys{"OK", KX_KEY_SOFTKEY_OK, "Cancel", KX_KEY_SOFTKEY_CANCEL}), sound.keys);

    const juce::Image image = Snapshot("alert_information.png");
    EXPECT_GT(CountNear(image, kOk, kOrange, 30), 100) << "the OK icon";
    EXPECT_EQ(0, CountNear(image, kCancel, kOrange, 30)) << "no cancel button";
    EXPECT_GT(CountNear(image, kIcon, kOrange, 30), 2000) << "the information icon";
    EXPECT_GT(CountNear(image, kHeading, juce::Colour(0xff333333), 40), 20) << "the heading's ink";

    // Escape still ends it; with no result object nothing is reported.
    Key(KX_KEY_ESCAPE);
    EXPECT_FALSE(Alive(alert));
    EXPECT_EQ(nullptr, sound.TopDialog());
    EXPECT_EQ(SoftKeys(), sound.keys);
}

TEST_F(AlertTest, YesNoIsAQuestionWithBothButtons)
{
    AlertLog info, question;
    KxDialog_Alert* first = Open(&info, nullptr);
    ASSERT_NE(nullptr, first);
    // Kept for the icon comparison below. This alert is closed before the question opens, so the
    // two are not on screen together.
    const juce::Image infoImage = Snapshot("alert_information_ok.png");
    Key(KX_KEY_ESCAPE);

    KxWidget* w = KxDialog_Alert::ShowYesNo(root, new LoggingResult(&question), 7, "Replace?", "It exists.");
    ASSERT_NE(nullptr, w);
    KxDialog_Alert* alert = static_cast<KxDialog_Alert*>(w);
    EXPECT_TRUE(alert->IsQuestion());
    EXPECT_STREQ("Yes", alert->GetFirstLabel());
    EXPECT_STREQ("No", alert->GetSecondLabel());
    EXPECT_STREQ("Replace?", alert->FindTextArea("headingtext")->GetText());
    EXPECT_FALSE(alert->FindGadget("alert")->IsVisible());
    EXPECT_TRUE(alert->FindGadget("okcancelbackground")->IsVisible());
    EXPECT_TRUE(alert->FindGadget("cancelbutton")->IsVisible());
    // The labels are Yes and No, but the soft keys keep reading OK and Cancel.
    EXPECT_EQ((SoftKeys{"OK", KX_KEY_SOFTKEY_OK, "Cancel", KX_KEY_SOFTKEY_CANCEL}), sound.keys);

    const juce::Image image = Snapshot("alert_question.png");
    EXPECT_GT(CountNear(image, kOk, kOrange, 30), 100);
    EXPECT_GT(CountNear(image, kCancel, kOrange, 30), 100) << "the cancel button";
    EXPECT_GT(CountNear(image, kIcon, kOrange, 30), 2000) << "the question icon";
    // Both icons pass the orange count, so that count cannot tell them apart and the area is
    // compared pixel by pixel. It holds 136 * 159 = 21624 pixels, of which more than 200 must
    // differ.
    int differ = 0;
    for (int y = kIcon.y; y < kIcon.y + kIcon.h; ++y)
        for (int x = kIcon.x; x < kIcon.x + kIcon.w; ++x)
            if (image.getPixelAt(x, y) != infoImage.getPixelAt(x, y)) ++differ;
    EXPECT_GT(differ, 200) << "the question icon is not the information icon";
    Key(KX_KEY_ESCAPE);
    EXPECT_EQ(1, question.calls);
    EXPECT_FALSE(question.first);
    EXPECT_EQ(7, question.id);
    EXPECT_EQ(1, question.deletes);
}

TEST_F(AlertTest, EachEndingReportsOnceAfterTheAlertLeft)
{
    enum How
    {
        kOkButton,
        kCancelButton,
        kEscape,
        kOkSoftKey,
        kCancelSoftKey,
    };
    struct Case
    {
        const char* name;
        const char* second;  // null: information form
        How how;
        // True for the OK button and the OK soft key, false for Escape and both ways to cancel,
        // also in the information form, where OK is the sole button.
        bool first;
    };
    const Case cases[] = {
        {"OK button", "No", kOkButton, true},
        {"OK soft key", "No", kOkSoftKey, true},
        {"Escape", "No", kEscape, false},
        {"Cancel button ('No')", "No", kCancelButton, false},
        {"Cancel soft key", "No", kCancelSoftKey, false},
        {"information: OK button", nullptr, kOkButton, true},
        {"information: Escape", nullptr, kEscape, false},
        {"information: Cancel soft key", nullptr, kCancelSoftKey, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AlertLog log;
        KxDialog_Alert* alert = nullptr;
        // The callback captures alert by reference. Open returns and assigns it before the ending
        // is triggered, so the call sees the real pointer.
        alert = Open(&log, c.second, [&] {
            // Read during the call itself: the alert must have left both the tree and the stack
            // before its result is told, so that a callback can open a new dialog in its place.
            log.alertStillListed = Alive(alert) || !sound.stack.empty();
            log.topDuringCall = sound.TopDialog();
        });
        ASSERT_NE(nullptr, alert);
        switch (c.how)
        {
        case kOkButton: Click(alert->FindGadget("okbutton")); break;
        case kCancelButton: Click(alert->FindGadget("cancelbutton")); break;
        case kEscape: Key(KX_KEY_ESCAPE); break;
        case kOkSoftKey:
            // Posting just queues the key, so ProcessEvents has to run before the checks.
            KxDialogPostKey(sound.TopDialog(), KX_KEY_SOFTKEY_OK);
            surface->ProcessEvents();
            break;
        case kCancelSoftKey:
            KxDialogPostKey(sound.TopDialog(), KX_KEY_SOFTKEY_CANCEL);
            surface->ProcessEvents();
            break;
        }
        EXPECT_EQ(1, log.calls);
        EXPECT_EQ(1, log.deletes);
        EXPECT_EQ(42, log.id);
        EXPECT_EQ(c.first, log.first);
        EXPECT_FALSE(log.alertStillListed) << "reported while still on screen or on the stack";
        EXPECT_EQ(nullptr, log.topDuringCall);
        EXPECT_FALSE(Alive(alert));
        EXPECT_EQ(SoftKeys(), sound.keys) << "the last dialog gone clears the keys";
    }
}

TEST_F(AlertTest, OkThenAnImmediateOkSoftKeyReportsOnce)
{
    AlertLog log;
    KxDialog_Alert* alert = Open(&log, "No");
    ASSERT_NE(nullptr, alert);
    KxWidget* ok = alert->FindGadget("okbutton");
    // The position is absolute, so adding half the width and height hits the middle of the button.
    // The false passed to ClickAt leaves the click in the queue.
    const KxPoint at = ok->GetAbsolutePosition();
    // Both in the queue before either runs: the press finds the alert gone.
    ClickAt(at.x + ok->GetWidth() / 2, at.y + ok->GetHeight() / 2, false);
    KxDialogPostKey(alert, KX_KEY_SOFTKEY_OK);
    // Two late presses, both addressed to the alert that the click ends. Neither may report again,
    // and this Cancel may not turn first into false.
    KxDialogPostKey(alert, KX_KEY_SOFTKEY_CANCEL);
    surface->ProcessEvents();
    EXPECT_EQ(1, log.calls);
    EXPECT_TRUE(log.first);
    EXPECT_EQ(1, log.deletes);
    // A press with no dialog open at all is ignored too.
    KxDialogPostKey(sound.TopDialog(), KX_KEY_SOFTKEY_OK);
    surface->ProcessEvents();
    EXPECT_EQ(1, log.calls);
}

TEST_F(AlertTest, AnAlertShownFromTheResultCallIsTheNewTop)
{
    AlertLog first, second;
    KxWidget* next = nullptr;
    KxDialog_Alert* alert = Open(&first, "No", [&] { next = KxDialog_Alert::ShowOk(root, new LoggingResult(&second), 2, "Next", "Again."); });
    ASSERT_NE(nullptr, alert);
    Click(alert->FindGadget("okbutton"));
    EXPECT_EQ(1, first.calls);
    ASSERT_NE(nullptr, next);
    EXPECT_TRUE(Alive(next));
    EXPECT_EQ(next, sound.TopDialog());
    // One entry, because the first alert left the stack before its result was called.
    EXPECT_EQ(1u, sound.stack.size());
    EXPECT_EQ((SoftKeys{"OK", KX_KEY_SOFTKEY_OK, "Cancel", KX_KEY_SOFTKEY_CANCEL}), sound.keys);
    // The end of the first alert must not clear the keys that the new one has set; the owner shows
    // whose they are.
    EXPECT_EQ(next, sound.keyOwner);
    KxDialogPostKey(sound.TopDialog(), KX_KEY_SOFTKEY_OK);
    surface->ProcessEvents();
    EXPECT_EQ(1, second.calls);
    EXPECT_TRUE(second.first);
    EXPECT_EQ(nullptr, sound.TopDialog());
}

TEST_F(AlertTest, YesNoAnsweredNoDeletesTheObject)
{
    AlertLog log;
    KxWidget* alert = KxDialog_Alert::ShowYesNo(root, new LoggingResult(&log), 3, "Delete?", "For good.");
    ASSERT_NE(nullptr, alert);
    // The gadget behind the No label. No is an answer like Yes, so the result is called, with
    // first false, and not merely deleted.
    Click(static_cast<KxDialog*>(alert)->FindGadget("cancelbutton"));
    EXPECT_EQ(1, log.calls);
    EXPECT_FALSE(log.first);
    EXPECT_EQ(1, log.deletes);
}

TEST_F(AlertTest, AnAlertThatNeverEndsDeletesItsResultWithoutCallingIt)
{
    // Its parent dialog closes first.
    AlertLog log;
    KxDialog* parent = new KxDialog(surface);
    parent->Construct();
    parent->SetBounds(0, 0, 640, 920);
    KxDialog::OpenOn(parent, root);
    ASSERT_NE(nullptr, KxDialog_Alert::ShowOkCancel(parent, new LoggingResult(&log), 1, "Quit?", "Unsaved."));
    // Takes the alert down with its parent, with no answer given. The result must then be deleted
    // without a call, or it would leak or report a choice that was not made.
    parent->Release();
    EXPECT_EQ(0, log.calls);
    EXPECT_EQ(1, log.deletes);
    EXPECT_EQ(nullptr, sound.TopDialog());

    // The whole surface closes first (the host window goes away).
    AlertLog closed;
    ASSERT_NE(nullptr, KxDialog_Alert::ShowYesNo(root, new LoggingResult(&closed), 1, "Quit?", "Unsaved."));
    KxWidget* alert = sound.TopDialog();
    KxDialogPostKey(alert, KX_KEY_SOFTKEY_OK);  // queued, never delivered
    // Destroys the host while the key press is still queued. The checks after this read the log
    // and the sound object and touch no widget.
    component.reset();
    EXPECT_EQ(0, closed.calls);
    EXPECT_EQ(1, closed.deletes);
    EXPECT_EQ(nullptr, sound.TopDialog());
}

TEST_F(AlertTest, NoParentOpensNothingAndLeavesTheResultToTheCaller)
{
    AlertLog log;
    LoggingResult* result = new LoggingResult(&log);
    EXPECT_EQ(nullptr, KxDialog_Alert::ShowOk(nullptr, result, 1, "h", "m"));
    // With no alert to take it over, the object is still the caller's. If ShowOk deleted it, the
    // delete below would be a second one.
    EXPECT_EQ(0, log.deletes);
    delete result;
    EXPECT_EQ(1, log.deletes);
    EXPECT_EQ(0, log.calls);
}

}  // namespace kx_dialog_alert_test
