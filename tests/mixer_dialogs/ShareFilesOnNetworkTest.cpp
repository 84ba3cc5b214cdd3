// The network sharing dialog with the built-in layout on a real JUCE host:
// how its address line follows the server to what each discovery library
// makes of it (a library that holds its answer keeps the server starting as
// a loaded machine does), that each way of closing it stops the server and
// leaves the dialog stack, that closing within the first second drops the
// pending status, and that a missing layout starts nothing. Waits are
// bounded waits on state, so a loaded machine only makes them longer.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "mixer_dialogs/share/KxDialog_ShareFilesOnNetwork.h"
#include "base/KxDialogHooks.h"
#include "sharing/FileSharing.h"
#include "sharing/KxBonjour_Dll.h"
#include "tests/common/FreePort.h"
#include "tests/toolkit/dialogs/StockDialogTestSupport.h"
#include "toolkit/gadgets/KxGadget.h"

namespace share_files_dialog_test
{
using namespace stockdialogs;

// The port the dialog's server listens on in these tests: free when first
// asked (the program's own 8080 may be taken by anything).
int DialogPort()
{
    static const int port = FreeLoopbackPort();
    return port;
}

bool PortOpen()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(DialogPort()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool open = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(s);
    return open;
}

// How long a wait on state may take on a loaded machine (ThreadSanitizer at
// a load of 30 started the server in more than ten seconds).
constexpr auto kShareWaitBound = std::chrono::seconds(120);

// Waits, bounded, until the server has reported and listened or given up.
void Settle()
{
    auto until = std::chrono::steady_clock::now() + kShareWaitBound;
    while (std::chrono::steady_clock::now() < until)
    {
        MyHttpServer* server = GetFileSharingServer();
        if (!server || server->GetState() != MyHttpServer::State::Starting) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The test library whose report waits until Open gives its answer.
class GatedLibrary
{
public:
    GatedLibrary() : m_handle(dlopen(GEMVANE_TEST_BONJOUR_GATED, RTLD_NOW)) { Shut(); }
    // Never left shut: a held report would keep the server's stop waiting.
    ~GatedLibrary() { Open(false); }
    // The next report waits again.
    void Shut()
    {
        if (auto reset = Function<void (*)()>("recording_bonjour_reset")) reset();
    }
    void Open(bool accept)
    {
        if (auto open = Function<void (*)(int)>("recording_bonjour_open")) open(accept ? 1 : 0);
    }
    bool Loaded() const { return m_handle != nullptr; }
    // The library's calls so far, each followed by ";".
    std::string Log()
    {
        auto log = Function<const char* (*)()>("recording_bonjour_log");
        return log ? log() : "";
    }

private:
    template <class F>
    F Function(const char* name)
    {
        return m_handle ? reinterpret_cast<F>(dlsym(m_handle, name)) : nullptr;
    }
    void* m_handle;
};

class ShareFilesDialogTest : public StockDialogTest
{
protected:
    ShareFilesDialogTest()
    {
        MyHttpServerOptions loopback;
        loopback.listenIp = "127.0.0.1";
        loopback.port = DialogPort();
        SetFileSharingDefaults(loopback);
    }
    ~ShareFilesDialogTest() override
    {
        StopFileSharingServer();
        KxBonjour_Dll::SetPathForTests(nullptr);
        SetFileSharingDefaults(MyHttpServerOptions());
    }
    KxDialog_ShareFilesOnNetwork* Open(const char* library)
    {
        KxBonjour_Dll::SetPathForTests(library);
        KxDialog_ShareFilesOnNetwork* d = KxDialog_ShareFilesOnNetwork::Show(root);
        surface->ProcessEvents();
        return d;
    }
    std::string Address(KxDialog_ShareFilesOnNetwork* d)
    {
        KxGadget* text = d->FindTextArea("ipaddress");
        return text ? text->GetText() : "(none)";
    }
    // The status message as the timer would deliver it.
    void DeliverStatus(KxDialog_ShareFilesOnNetwork* d)
    {
        d->PostMessage(KxDialog_ShareFilesOnNetwork::kStatusMessage, 0);
        surface->ProcessEvents();
    }
    int PendingStatus(KxDialog_ShareFilesOnNetwork* d)
    {
        return surface->CountTimedMessages(d, KxDialog_ShareFilesOnNetwork::kStatusMessage);
    }
    // The events handled, bounded, until the dialog follows the server no
    // more (no status message waits); what the address line then shows.
    std::string SettledAddress(KxDialog_ShareFilesOnNetwork* d)
    {
        const auto until = std::chrono::steady_clock::now() + kShareWaitBound;
        while (PendingStatus(d) > 0 && std::chrono::steady_clock::now() < until)
        {
            surface->ProcessEvents();
            juce::Thread::sleep(10);
        }
        EXPECT_EQ(0, PendingStatus(d)) << "still following after " << kShareWaitBound.count() << " s";
        return Address(d);
    }
    // The events handled, bounded, until the dialog's deferred release has run.
    void AwaitGone(KxDialog_ShareFilesOnNetwork* d)
    {
        const auto until = std::chrono::steady_clock::now() + kShareWaitBound;
        do
        {
            juce::Thread::sleep(10);
            surface->ProcessEvents();
        } while (Alive(d) && std::chrono::steady_clock::now() < until);
    }
    void ExpectClosed(KxDialog_ShareFilesOnNetwork* d)
    {
        AwaitGone(d);
        EXPECT_FALSE(Alive(d));
        EXPECT_TRUE(sound.stack.empty());
        EXPECT_EQ(GetFileSharingServer(), nullptr);
        EXPECT_FALSE(PortOpen());
    }
};

TEST_F(ShareFilesDialogTest, TheAddressLineFollowsTheServerUntilItSettles)
{
    GatedLibrary gated;
    ASSERT_TRUE(gated.Loaded());
    struct Case
    {
        const char* library;
        int gate;  // a held report: answered once the dialog has looked (1 accept, 0 refuse)
        const char* pattern;
        bool serving;
    };
    // An address another computer can use, or that there is none.
    const std::string reachable = "http://(10|172\\.(1[6-9]|2[0-9]|3[01])|192\\.168|169\\.254)\\.[0-9.]+:"
                                  + std::to_string(DialogPort()) + "/|No local network address";
    const Case cases[] = {
        {"/nonexistent/libkxbonjour.so", -1, "Discovery Service Not Found", false},
        {GEMVANE_KXBONJOUR, -1, reachable.c_str(), true},
        {GEMVANE_TEST_BONJOUR_REFUSE, -1, "Not connected", false},
        // Still starting when the dialog looks (a loaded machine): the
        // library's address is no more than a hope until the server serves.
        {GEMVANE_TEST_BONJOUR_GATED, 0, "Not connected", false},
        {GEMVANE_TEST_BONJOUR_GATED, 1, "http://192\\.168\\.55\\.66:8080/", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.library) + " " + std::to_string(c.gate));
        KxDialog_ShareFilesOnNetwork* d = Open(c.library);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetStarted(), 1);
        EXPECT_EQ(Address(d), "Waiting...");
        EXPECT_EQ(1, PendingStatus(d)) << "the first look is due a second after opening";
        EXPECT_STREQ(d->FindText("titletext")->GetText(), "Share Files On Network");
        EXPECT_STREQ(d->FindText("addresslabel")->GetText(), "Brevlin share address:");
        EXPECT_NE(std::string(d->FindTextArea("sharenetworklabel")->GetText()).find("Closing this dialog stops"),
                  std::string::npos);
        EXPECT_EQ((SoftKeys{"Cancel", KX_KEY_SOFTKEY_CANCEL, "", KX_KEY_SOFTKEY_OK}), sound.keys);
        EXPECT_EQ(sound.TopDialog(), d);
        if (c.gate >= 0)
        {
            DeliverStatus(d);
            EXPECT_EQ(Address(d), "Waiting...") << "the server still starts";
            EXPECT_GE(PendingStatus(d), 1) << "the dialog looks again";
            gated.Open(c.gate == 1);
        }
        const std::string shown = SettledAddress(d);
        EXPECT_TRUE(std::regex_match(shown, std::regex(c.pattern))) << shown;
        EXPECT_EQ(PortOpen(), c.serving);
        // Settled: no timer looks again, and a stray message changes nothing.
        d->FindTextArea("ipaddress")->SetText("kept");
        DeliverStatus(d);
        EXPECT_EQ(Address(d), "kept");
        EXPECT_EQ(0, PendingStatus(d));
        Key(KX_KEY_ESCAPE);
        ExpectClosed(d);
        gated.Shut();
    }
}

// Another program holds the port: the address line says so, the dialog
// tries the port again (the service is not reported anew) and, once the port
// is free, serves and shows the address without being opened again.
TEST_F(ShareFilesDialogTest, ATakenPortIsSaidAndTriedAgainUntilItIsFree)
{
    GatedLibrary gated;
    ASSERT_TRUE(gated.Loaded());
    gated.Open(true);
    int s = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(DialogPort()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(s, 1), 0);
    KxDialog_ShareFilesOnNetwork* d = Open(GEMVANE_TEST_BONJOUR_GATED);
    ASSERT_NE(d, nullptr);
    const std::string taken = "Not connected: port " + std::to_string(DialogPort()) + " is in use";
    // The events handled, bounded, until done holds; false when it never did.
    auto handleUntil = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + kShareWaitBound;
        while (!done() && std::chrono::steady_clock::now() < until)
        {
            surface->ProcessEvents();
            juce::Thread::sleep(10);
        }
        return done();
    };
    ASSERT_TRUE(handleUntil([&] { return Address(d) == taken; })) << Address(d);
    // Tried again twice while taken: the line says the same throughout.
    std::string shown = taken;
    EXPECT_TRUE(handleUntil([&] {
        if (Address(d) != taken) shown = Address(d);
        return d->GetPortRetries() >= 2 || shown != taken;
    }));
    EXPECT_EQ(shown, taken);
    EXPECT_GE(PendingStatus(d), 1) << "still trying";
    close(s);
    EXPECT_TRUE(handleUntil([&] { return Address(d) == "http://192.168.55.66:8080/"; })) << Address(d);
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(SettledAddress(d), "http://192.168.55.66:8080/");
    const std::string log = gated.Log();
    size_t reports = 0;
    for (size_t at = log.find("report "); at != std::string::npos; at = log.find("report ", at + 1)) ++reports;
    EXPECT_EQ(1u, reports) << log;
    Key(KX_KEY_ESCAPE);
    ExpectClosed(d);
    gated.Shut();
}

TEST_F(ShareFilesDialogTest, EscapeTheCancelSoftKeyAndTheCancelButtonEachStopTheServer)
{
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        KxDialog_ShareFilesOnNetwork* d = Open(GEMVANE_KXBONJOUR);
        ASSERT_NE(d, nullptr);
        Settle();
        ASSERT_TRUE(PortOpen());  // a fresh server each time: nothing left of the last one
        if (way == 0) Key(KX_KEY_ESCAPE);
        if (way == 1) Key(KX_KEY_SOFTKEY_CANCEL);
        if (way == 2) Click(d->FindButton("cancelbutton"));
        ExpectClosed(d);
        EXPECT_EQ(sound.keys, SoftKeys());
    }
}

TEST_F(ShareFilesDialogTest, ClosedWithinTheFirstSecondItShowsNoStatus)
{
    KxDialog_ShareFilesOnNetwork* d = Open(GEMVANE_KXBONJOUR);
    ASSERT_NE(d, nullptr);
    Key(KX_KEY_ESCAPE);
    ExpectClosed(d);
    // The timed status message falls due after the dialog is gone and goes nowhere.
    EXPECT_EQ(1, PendingStatus(d));
    const auto until = std::chrono::steady_clock::now() + kShareWaitBound;
    while (PendingStatus(d) > 0 && std::chrono::steady_clock::now() < until)
    {
        surface->ProcessEvents();
        juce::Thread::sleep(20);
    }
    EXPECT_EQ(0, PendingStatus(d));
    EXPECT_EQ(GetFileSharingServer(), nullptr);
    EXPECT_FALSE(PortOpen());
}

TEST(ShareFilesDialogLayout, AMissingLayoutStartsNothing)
{
    ToolkitFixture fx;  // no archives mounted: the layout is missing
    RecordingSurface* surface = new RecordingSurface(640, 920);
    surface->Init(fx.adaptor);
    fx.adaptor->SetSurface(surface);
    KxWidget* root = KxWidget::Create(surface);
    surface->SetRoot(root, 640, 920);
    KxBonjour_Dll::SetPathForTests(GEMVANE_KXBONJOUR);
    EXPECT_EQ(KxDialog_ShareFilesOnNetwork::Show(root), nullptr);
    EXPECT_EQ(GetFileSharingServer(), nullptr);
    EXPECT_FALSE(PortOpen());
    KxBonjour_Dll::SetPathForTests(nullptr);
    surface->TearDown();
    surface->Release();
}
}  // namespace share_files_dialog_test
