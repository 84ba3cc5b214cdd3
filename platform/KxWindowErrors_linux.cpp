#include "platform/KxWindowErrors.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace
{
std::atomic<::Display*> g_ours{nullptr};
// The handler before the first trap; kept for good, so that a handler a host
// installed over ours and chains to still reaches it.
std::atomic<XErrorHandler> g_previous{nullptr};
std::atomic<int64_t> g_dropped{0};
int g_depth = 0;  // message thread

// Xlib calls it on whichever thread met the error.
int Trap(::Display* display, XErrorEvent* event)
{
    if (display != nullptr && display == g_ours.load())
    {
        ++g_dropped;
        return 0;
    }
    const XErrorHandler previous = g_previous.load();
    return previous != nullptr && previous != &Trap ? previous(display, event) : 0;
}
}  // namespace

KxScopedWindowErrorTrap::KxScopedWindowErrorTrap()
{
    auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowing != nullptr && windowing->isX11Available() ? windowing->getDisplay() : nullptr;
    if (display == nullptr) return;
    m_display = display;
    if (g_depth++ > 0) return;
    g_ours = display;
    const XErrorHandler previous = juce::X11Symbols::getInstance()->xSetErrorHandler(&Trap);
    if (previous != &Trap) g_previous = previous;
}

KxScopedWindowErrorTrap::~KxScopedWindowErrorTrap()
{
    if (m_display == nullptr) return;
    auto* x = juce::X11Symbols::getInstance();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xSync(static_cast<::Display*>(m_display), False);
    }
    if (--g_depth > 0) return;
    g_ours = nullptr;
    const XErrorHandler current = x->xSetErrorHandler(g_previous.load());
    if (current != &Trap) x->xSetErrorHandler(current);
}

int64_t KxScopedWindowErrorTrap::GetDroppedCount()
{
    return g_dropped.load();
}
