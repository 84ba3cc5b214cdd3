/*
 * Reads and writes clipboard text through JUCE when an X11 display is open, and through a
 * mutex-guarded string in this process otherwise. Both public calls choose the store afresh each
 * time, so text put in the process string is not seen by a later read that finds the system
 * clipboard available.
 */
#include "platform/KxClipboard.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
std::mutex g_memoryLock;
std::string g_memoryClipboard;

// JUCE's X11 clipboard needs an open display and the message window.
bool HaveSystemClipboard()
{
    const char* display = std::getenv("DISPLAY");
    // The message manager is only looked up, never created, so asking about the clipboard cannot
    // start JUCE's message system in a headless run.
    if (!display || !*display || juce::MessageManager::getInstanceWithoutCreating() == nullptr) return false;
    auto* xws = juce::XWindowSystem::getInstance();
    return xws != nullptr && xws->isX11Available() && xws->getDisplay() != nullptr;
}
} // namespace

char* KxGetClipboardText(int32_t* size)
{
    if (size) *size = 0;
    std::string text;
    if (HaveSystemClipboard())
    {
        text = juce::SystemClipboard::getTextFromClipboard().toStdString();
    }
    else
    {
        std::lock_guard<std::mutex> lock(g_memoryLock);
        text = g_memoryClipboard;
    }
    // Text stops at its first NUL, as the clipboard's text formats do.
    text.resize(std::strlen(text.c_str()));
    // The limit keeps the length plus its NUL within int32_t.
    if (text.empty() || text.size() > INT32_MAX - 1) return nullptr;
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    if (size) *size = static_cast<int32_t>(text.size());
    return out;
}

int KxSetClipboardText(const char* text)
{
    if (!text || !*text) return -1;
    if (HaveSystemClipboard())
    {
        juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(text));
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_memoryLock);
    g_memoryClipboard = text;
    return 0;
}
