#pragma once
// WindowWake: an X connection of the window tools' own that sends a window
// an X client message no one handles, so that the program owning the window
// reads its X connection again (see WindowScript.h). Kept apart from the
// JUCE includes: the X headers define names JUCE uses. Message thread.
#include <cstdint>

class WindowWake
{
public:
    WindowWake() = default;
    ~WindowWake();
    WindowWake(const WindowWake&) = delete;
    WindowWake& operator=(const WindowWake&) = delete;

    // Sends the message to the X window; the connection opens on first use
    // (nothing is sent without a display).
    void Send(uintptr_t window);

private:
    void* m_display = nullptr;
    unsigned long m_atom = 0;
};
