/*
 * Builds the program's contexts, services and window, and routes everything the user asks to open.
 * The first command line, a second start and a delivered link all end in HandleLink, which either
 * opens a path in the window or puts share text on the clipboard and imports it. Later objects
 * receive raw pointers to earlier ones, so the order in initialise and the order in shutdown must
 * be changed together.
 */
#include "editor/app/gemvaneApplication.h"

#include <cstdio>
#include <string>

#include "base/KxContext.h"
#include "base/KxNda.h"
#include "composer/runtime/KxTempoSync.h"
#include "editor/app/GemvaneLinks.h"
#include "editor/app/GemvaneUpdateCheck.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "editor/window/Gemvane_Window.h"
#include "platform/KxClipboard.h"
#include "platform/KxSingleInstance.h"
#include "platform/KxWindowDisplay.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "synth/VosSynthSetUp.h"
#include "toolkit/KxToolkitSetUp.h"

namespace
{
// Borrowed, never deleted here; it may stay null, and both users test for that.
KxSingleInstance* g_singleInstance = nullptr;
}

gemvaneApplication::gemvaneApplication() = default;

gemvaneApplication::~gemvaneApplication() = default;

juce::JUCEApplicationBase* gemvaneApplication::CreateInstance()
{
    return new gemvaneApplication();
}

void gemvaneApplication::SetSingleInstance(KxSingleInstance* instance)
{
    g_singleInstance = instance;
}

Gemvane_Window* gemvaneApplication::CreateWindow(VosContext* sound, KxContext* application)
{
    return new Gemvane_Window(sound, application, false);
}

void gemvaneApplication::initialise(const juce::String& commandLine)
{
    // Without a display the windows below cannot be made: say so and end.
    if (const std::string problem = KxWindowDisplayProblem(); !problem.empty())
    {
        std::fprintf(stderr, "gemvane: %s\n", problem.c_str());
        // quit() only asks the message loop to end, so the return is needed to keep the rest from
        // being built. The framework still calls shutdown, which then finds every member null.
        setApplicationReturnValue(1);
        quit();
        return;
    }
    // The one set-up of a program that plays and shows toolkit dialogs.
    VosSynthSetUp();

    m_application = new KxContext("Gemvane", false);
    m_sound = new VosContext();
    m_sound->Init(m_application);
    // Built on the sound context, and used in turn by the toolkit registration on the next line.
    m_services = std::make_unique<VosToolkitServices>(m_sound);
    m_toolkitRegistration = KxToolkitSetUp(m_application, m_services.get());
    // The mixer skin of the panels' hosted trees, through the factory main registered.
    m_hostSkins = std::make_unique<GemvaneHostSkins>(m_application);
    m_tempoSync = new KxTempoSync(m_application);
    m_window = CreateWindow(m_sound, m_application);

    if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        m_window->setBounds(Gemvane_Window::DefaultBounds(display->userArea));
    m_window->setVisible(true);

    // The flag is tested here as well as in Start, so no check object is made when it is off.
    if (m_window->GetCheckForUpdateAtStart()) RunUpdateCheck();

    // A second start reaches this instance from now on.
    if (g_singleInstance != nullptr)
        g_singleInstance->StartListening([](const std::string& text) {
            // Converted to an owned string before posting, because the listener's text need not
            // outlive this call.
            const juce::String line(juce::CharPointer_UTF8(text.c_str()));
            juce::MessageManager::callAsync([line] {
                // The application is looked up when the message runs, not captured, since it may
                // have ended in between.
                if (auto* app = dynamic_cast<gemvaneApplication*>(juce::JUCEApplicationBase::getInstance()))
                    app->anotherInstanceStarted(line);
            });
        });

    // Handled last because HandleLink ignores everything until the window exists.
    const juce::String trimmed = commandLine.trim();
    if (trimmed.isNotEmpty()) HandleLink(trimmed.toRawUTF8());
}

void gemvaneApplication::shutdown()
{
    // Listening stops first, so no new start is taken in while the objects below go away.
    if (g_singleInstance != nullptr) g_singleInstance->StopListening();
    // The check holds a reference to the window and its destructor waits for the fetch, so it must
    // go before the window.
    m_updateCheck.reset();
    if (m_window != nullptr)
    {
        delete m_window;
        m_window = nullptr;
    }
    if (m_tempoSync != nullptr)
    {
        delete m_tempoSync;
        m_tempoSync = nullptr;
    }
    m_hostSkins.reset();
    if (m_toolkitRegistration != nullptr)
    {
        // Released before m_services, whose pointer the registration was given.
        m_toolkitRegistration->Release();
        m_toolkitRegistration = nullptr;
    }
    m_services.reset();
    if (m_sound != nullptr)
    {
        delete m_sound;
        m_sound = nullptr;
    }
    if (m_application != nullptr)
    {
        // Last, because the sound context, host skins, tempo sync and window were all built with
        // this pointer.
        delete m_application;
        m_application = nullptr;
    }
}

void gemvaneApplication::RunUpdateCheck()
{
    if (m_window == nullptr) return;
    const std::string host = m_window->GetPreferenceData().GetWebHost().toStdString();
    // The check keeps a reference to the window, not a copy. An empty address from an unusable
    // host is passed on and makes Start return false.
    m_updateCheck = std::make_unique<GemvaneUpdateCheck>(*m_window, GemvaneVersionFileAddress(host));
    m_updateCheck->Start();
}

void gemvaneApplication::anotherInstanceStarted(const juce::String& commandLine)
{
    // Trimming comes first so that unquoted() sees the quotes at the ends: a padded "/tmp/a b" in
    // quotes becomes /tmp/a b.
    const juce::String text = commandLine.trim().unquoted();
    if (text.isNotEmpty()) HandleLink(text.toRawUTF8());
}

void gemvaneApplication::systemRequestedQuit()
{
    // Without a window there is nothing to ask, so the program quits at once; otherwise a false
    // QuitCheck keeps it running.
    if (m_window == nullptr || m_window->QuitCheck()) quit();
}

void gemvaneApplication::OnUrl(const char* text)
{
    // Text without a known scheme is dropped here, so a delivered link cannot be taken for a plain
    // path.
    if (GemvaneIsLinkText(text)) HandleLink(text);
}

void gemvaneApplication::HandleLink(const char* text)
{
    if (text == nullptr || m_window == nullptr) return;
    const GemvaneLinkTarget target = GemvaneResolveLink(text);
    if (!target.isShareLink)
    {
        m_window->OpenNamedPath(juce::String(juce::CharPointer_UTF8(target.text.c_str())));
        return;
    }
    // If the clipboard refused the text, importing would read whatever it held before, so the link
    // is given up.
    if (KxSetClipboardText(target.text.c_str()) != 0) return;
    ImportFromClipboard();
}

void gemvaneApplication::ImportFromClipboard()
{
    if (m_window != nullptr) m_window->ImportClipboardDocument();
}
