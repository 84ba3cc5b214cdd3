/*
 * Fetches a version text on a background thread, compares it number by number with the built-in
 * version, and offers the start page when the fetched one is higher. Start creates the Fetch,
 * whose run posts its result to OnFetched through the message queue. The posted result and the
 * dialog's answer can both arrive after the check is gone, so each goes through a weak reference.
 * The done flag and the offered version are touched on the message thread only; the cancel flag is
 * the state both threads use.
 */
#include "editor/app/GemvaneUpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxStr.h"
#include "editor/GemvaneEditorLimits.h"
#include "editor/GemvaneVersion.h"
#include "editor/window/Gemvane_Window.h"
#include "editor/window/IGemvaneLauncher.h"
#include "platform/KxHttp.h"

namespace gemvane_update_check
{
// Up to three components of a version text: each read where the text starts
// and after its first and second ".", as decimal numbers.
struct VersionParts
{
    int32_t value[3] = {0, 0, 0};
    // How many components the text really had, so that a missing one can be told from a written 0.
    int count = 1;
};

// Splits at the first two dots only: "2.1" gives {2, 1, 0} with count 2, and anything after a
// third dot plays no part in the comparison.
VersionParts ReadParts(const std::string& text)
{
    VersionParts parts;
    parts.value[0] = KxAtoL(text.c_str());
    const size_t first = text.find('.');
    if (first == std::string::npos) return parts;
    parts.value[1] = KxAtoL(text.c_str() + first + 1);
    parts.count = 2;
    const size_t second = text.find('.', first + 1);
    if (second == std::string::npos) return parts;
    parts.value[2] = KxAtoL(text.c_str() + second + 1);
    parts.count = 3;
    return parts;
}

// Rebuilds the text from the parsed numbers, so nothing else from the fetched text can reach the
// dialog.
std::string Shown(const VersionParts& parts)
{
    std::string text = std::to_string(parts.value[0]);
    for (int i = 1; i < parts.count; ++i) text += "." + std::to_string(parts.value[i]);
    return text;
}
}  // namespace gemvane_update_check

std::string GemvaneNewerVersion(const std::string& fetched, const char* builtIn)
{
    using namespace gemvane_update_check;
    std::string text(fetched.c_str());  // up to the first NUL, as the text reads
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') cleaned += c;
    if (cleaned.empty()) return {};
    const VersionParts have = ReadParts(builtIn != nullptr ? builtIn : "");
    const VersionParts got = ReadParts(cleaned);
    // A component the fetched text lacks ends the comparison: no newer version.
    for (int i = 0; i < 3; ++i)
    {
        // Against a built-in 2.0.7, "2" ties on the first component and ends here with no offer,
        // while "2.1" is decided at its second component and "2.0.10" wins at the third, because
        // 10 > 7 as numbers.
        if (i >= got.count) return {};
        if (got.value[i] < have.value[i]) return {};
        if (got.value[i] > have.value[i]) return Shown(got);
    }
    return {};
}

std::string GemvaneVersionFileAddress(const std::string& host)
{
    return GemvaneWebPageAddress(host, GemvaneUpdateCheck::kVersionFilePath);
}

class GemvaneUpdateCheck::Fetch : public juce::Thread
{
public:
    Fetch(std::string address, juce::WeakReference<GemvaneUpdateCheck> owner)
        : juce::Thread("Gemvane Update Check"), m_address(std::move(address)), m_owner(std::move(owner))
    {
    }
    ~Fetch() override
    {
        // The flag is raised before the wait because KxHttpGet holds a pointer to it. The wait
        // allows the request's own timeout plus two seconds, and it happens here while the members
        // that run uses still exist.
        m_cancel = true;
        stopThread(kGemvaneUpdateTimeoutMs + 2000);
    }

    void run() override
    {
        KxHttpResponse response;
        const KxHttpResult result =
            KxHttpGet(m_address.c_str(), kGemvaneVersionFileMaxBytes, kGemvaneUpdateTimeoutMs, &response, &m_cancel);
        // Stays empty after a failed request or another status, and is posted all the same, so
        // OnFetched can mark the check as done. A truncated body is accepted because the version
        // is read from its beginning.
        std::string version;
        // Only a found file counts: an error page may well start with a number.
        if ((result == KxHttpResult::kOk || result == KxHttpResult::kTruncated) && response.status == 200)
            version = GemvaneNewerVersion(response.body, kGemvaneVersionText);
        // A cancelled fetch posts nothing, since its owner is being destroyed.
        if (m_cancel) return;
        // The lambda captures copies instead of this: the Fetch may be gone by the time the
        // message thread runs it.
        juce::WeakReference<GemvaneUpdateCheck> owner = m_owner;
        juce::MessageManager::callAsync([owner, version] {
            if (GemvaneUpdateCheck* check = owner.get()) check->OnFetched(version);
        });
    }

private:
    std::string m_address;
    juce::WeakReference<GemvaneUpdateCheck> m_owner;
    // Written by the destructor's thread and read by the fetch thread, hence atomic.
    std::atomic<bool> m_cancel{false};
};

GemvaneUpdateCheck::GemvaneUpdateCheck(Gemvane_Window& window, std::string address)
    : m_window(window), m_address(std::move(address))
{
}

GemvaneUpdateCheck::~GemvaneUpdateCheck()
{
    // The thread is ended first, while the object is still whole; clearing the master reference
    // then makes results already queued, and an open dialog's answer, find null.
    m_fetch.reset();
    masterReference.clear();
}

bool GemvaneUpdateCheck::Start()
{
    // m_fetch is kept after the fetch ends, so one object runs at most one check. An empty
    // address, as an unusable host gives, also stops here.
    if (m_fetch != nullptr || !m_window.GetCheckForUpdateAtStart() || m_address.empty()) return false;
    m_fetch = std::make_unique<Fetch>(m_address, juce::WeakReference<GemvaneUpdateCheck>(this));
    m_fetch->startThread(juce::Thread::Priority::low);
    return true;
}

juce::String GemvaneUpdateCheck::OfferText(const std::string& version)
{
    return "Gemvane " + juce::String(version) + " is now available.\nWould you like to visit the Quenvar site to download it?";
}

void GemvaneUpdateCheck::OnFetched(const std::string& version)
{
    // Set before the version is looked at, so a check that found nothing newer also counts as
    // done.
    m_done = true;
    if (version.empty()) return;
    m_offered = version;
    // The former on-top state travels with the callback, which hands it back once the dialog is
    // answered.
    const bool wasOnTop = m_window.SuspendAlwaysOnTop();
    juce::WeakReference<GemvaneUpdateCheck> self(this);
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, kOfferTitle, OfferText(version), {}, {},
                                       nullptr, juce::ModalCallbackFunction::create([self, wasOnTop](int button) {
                                           GemvaneUpdateCheck* check = self.get();
                                           if (check == nullptr) return;
                                           check->m_window.ResumeAlwaysOnTop(wasOnTop);
                                           // Button 1 is OK; Cancel or closing the box gives 0 and
                                           // only restores the window's state.
                                           if (button == 1) check->m_window.OpenWebPage(kStartPagePath);
                                       }));
}
