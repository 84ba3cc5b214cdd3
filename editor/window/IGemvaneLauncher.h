#pragma once
// What the editor hands to the desktop: web pages, folders and new mail. One
// seam, so tests record instead of starting programs. The system launcher
// goes through the platform layer (argument vectors, never a shell).
// Message thread.
#include <string>

class IGemvaneLauncher
{
public:
    virtual ~IGemvaneLauncher() = default;
    // An http or https address in the default browser.
    virtual bool OpenWebPage(const std::string& address) = 0;
    // An existing folder in the file manager.
    virtual bool OpenFolder(const std::string& path) = 0;
    // A new message in the mail client; the body travels as one argument.
    virtual bool SendEmail(const std::string& recipient, const std::string& subject, const std::string& body) = 0;
};

// The launcher the program uses: xdg-open and xdg-email through the platform layer.
IGemvaneLauncher& GemvaneSystemLauncher();

// "https://" + host + path, or empty when the result is no safe web address
// (a host read from the preferences may hold anything).
std::string GemvaneWebPageAddress(const std::string& host, const std::string& path);
