#pragma once
// The desktop program's application object: creates the contexts and the one
// editor window in a fixed order, sizes and shows the window, opens what the
// command line, a second start or a link hands over, and tears everything
// down in reverse. A second start of the program hands its command line over
// through the single-instance socket (platform/KxSingleInstance.h) and ends.
// Message thread throughout; the socket's listener posts to it.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/app/IKxUrlCallback.h"

class Gemvane_Window;
class GemvaneUpdateCheck;
class GemvaneHostSkins;
class KxContext;
class KxNda;
class KxSingleInstance;
class KxTempoSync;
class VosContext;
class VosToolkitServices;

class gemvaneApplication : public juce::JUCEApplication, public IKxUrlCallback
{
public:
    gemvaneApplication();
    ~gemvaneApplication() override;

    // The framework's factory: a new application with every member null.
    static juce::JUCEApplicationBase* CreateInstance();

    // Called by main before the framework starts: the socket a second start
    // reaches this instance through (owned by main, outlives the application).
    static void SetSingleInstance(KxSingleInstance* instance);

    const juce::String getApplicationName() override { return "Gemvane"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    // One instance per user is kept by the socket main claims; the framework's
    // own lock is one file for the whole machine, so another user's instance
    // (or another test's) would make this start end silently.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    void OnUrl(const char* text) override;
    // Opens a document path or a share link.
    void HandleLink(const char* text);

    Gemvane_Window* GetWindow() const { return m_window; }
    KxContext* GetAppContext() const { return m_application; }

protected:
    // The window the application builds (tests make their own).
    virtual Gemvane_Window* CreateWindow(VosContext* sound, KxContext* application);
    // Imports a share text put on the clipboard as a new untitled document.
    virtual void ImportFromClipboard();
    // Starts the update check (off the message thread; an offer comes later).
    virtual void RunUpdateCheck();

private:
    Gemvane_Window* m_window = nullptr;
    VosContext* m_sound = nullptr;
    KxContext* m_application = nullptr;
    KxTempoSync* m_tempoSync = nullptr;
    std::unique_ptr<VosToolkitServices> m_services;
    KxNda* m_toolkitRegistration = nullptr;
    std::unique_ptr<GemvaneHostSkins> m_hostSkins;
    std::unique_ptr<GemvaneUpdateCheck> m_updateCheck;
};
