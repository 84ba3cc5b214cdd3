/*
 * Opens an X connection on the first Send, keeps it and its interned atom for later calls, and
 * closes it in the destructor.
 */
#include "tools/common/WindowWake.h"

#include <X11/Xlib.h>

WindowWake::~WindowWake()
{
    if (m_display) XCloseDisplay(static_cast<Display*>(m_display));
}

void WindowWake::Send(uintptr_t window)
{
    if (!m_display)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) return;
        m_atom = XInternAtom(static_cast<Display*>(m_display), "GEMVANE_WAKE", False);
    }
    auto* display = static_cast<Display*>(m_display);
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = static_cast<Window>(window);
    wake.xclient.message_type = m_atom;
    wake.xclient.format = 32;
    XSendEvent(display, wake.xclient.window, False, NoEventMask, &wake);
    // Xlib buffers requests, so without the flush the message could stay in this process.
    XFlush(display);
}
