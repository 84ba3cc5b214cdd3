/*
 * Hands web pages, folders and mail to the platform through one shared launcher, and builds https
 * addresses that must pass the same test the launcher makes before opening a page.
 */
#include "editor/GemvaneEditorLimits.h"
#include "editor/window/IGemvaneLauncher.h"
#include "platform/KxLaunch.h"

namespace gemvane_launcher
{
bool IsWebAddress(const std::string& address)
{
    // Searching back from position 0 can match only at the very start.
    return (address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0) &&
           KxIsSafeWebAddress(address.c_str());
}

class SystemLauncher : public IGemvaneLauncher
{
public:
    bool OpenWebPage(const std::string& address) override
    {
        // The platform opener also takes local files: only addresses come through here.
        return IsWebAddress(address) && KxPlatformOpen(address.c_str()) == 0;
    }
    bool OpenFolder(const std::string& path) override { return KxShellOpen(path.c_str()) == 0; }
    bool SendEmail(const std::string& recipient, const std::string& subject, const std::string& body) override
    {
        // A body over the limit is refused whole, not shortened.
        if (body.size() > kGemvaneMailBodyMaxBytes) return false;
        return KxPlatformSendEmail(recipient.c_str(), subject.c_str(), body.c_str(), {});
    }
};
}  // namespace gemvane_launcher

IGemvaneLauncher& GemvaneSystemLauncher()
{
    static gemvane_launcher::SystemLauncher launcher;
    return launcher;
}

std::string GemvaneWebPageAddress(const std::string& host, const std::string& path)
{
    // Only a bare host name is accepted: "host:80" or "host/x" gives an empty string.
    if (host.empty() || host.find_first_of("/?#@:") != std::string::npos) return {};
    const std::string address = "https://" + host + path;
    return gemvane_launcher::IsWebAddress(address) ? address : std::string();
}
