#pragma once
// The update check at start-up: reads the version file of the maker's web
// site off the message thread (bounded: a few hundred bytes, a short timeout,
// no redirect), compares it with this build's version and, when it is newer,
// offers to open the site's start page. The offer shows only the version
// numbers read, never the fetched text. Any failure is silent.
//
// Threads: Start, the offer and the destructor on the message thread; the
// fetch on the check's own thread, which posts its result back.
#include <atomic>
#include <memory>
#include <string>

#include <juce_events/juce_events.h>

class Gemvane_Window;

// The version of `fetched` as "major[.minor[.patch]]" (each read as a decimal
// number) when it is newer than `builtIn`, compared component by component
// (three at most); empty when it is not newer. Carriage returns and line feeds
// are removed first; the text ends at its first NUL byte.
std::string GemvaneNewerVersion(const std::string& fetched, const char* builtIn);

// The version file's address on the site host (https), or empty when the host is unusable.
std::string GemvaneVersionFileAddress(const std::string& host);

class GemvaneUpdateCheck
{
public:
    static constexpr const char* kVersionFilePath = "/gemvane_version.txt";
    static constexpr const char* kStartPagePath = "/index.html";
    static constexpr const char* kOfferTitle = "Gemvane update is available!";

    // The window whose flag, launcher and site the check uses; the version
    // file at `address` (tests give a loopback http server).
    GemvaneUpdateCheck(Gemvane_Window& window, std::string address);
    // Stops a fetch still running (it ends at its next check) and waits for it.
    ~GemvaneUpdateCheck();

    // Starts the fetch when the window's check-at-start flag is set and no
    // check has started; false otherwise (nothing is requested).
    bool Start();
    // Whether the fetch has answered (and any offer been made).
    bool IsDone() const { return m_done; }
    // The version offered, or empty.
    const std::string& GetOfferedVersion() const { return m_offered; }

    // The offer's text for a version.
    static juce::String OfferText(const std::string& version);

private:
    class Fetch;
    void OnFetched(const std::string& version);

    Gemvane_Window& m_window;
    std::string m_address;
    std::unique_ptr<Fetch> m_fetch;
    bool m_done = false;
    std::string m_offered;
    JUCE_DECLARE_WEAK_REFERENCEABLE(GemvaneUpdateCheck)
};
