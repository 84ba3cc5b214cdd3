#include "platform/KxWindowDisplay.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
// The window-manager atoms the framework looks up only if they exist, and
// then uses unguarded on its windows.
constexpr const char* kWindowAtoms[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS",        "WM_DELETE_WINDOW", "_NET_WM_PING",          "WM_CHANGE_STATE",
    "WM_STATE",     "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",    "_NET_WM_STATE_HIDDEN",
};

// The framework's windowing has a display and read the atoms as existing.
bool WindowingIsUsable(juce::XWindowSystem* windowing)
{
    if (windowing == nullptr || !windowing->isX11Available() || windowing->getDisplay() == nullptr) return false;
    const auto& atoms = windowing->getAtoms();
    return atoms.protocols != None && atoms.state != None && atoms.windowType != None && atoms.windowState != None;
}
}  // namespace

bool KxPrepareWindowDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0) return false;
    // Started earlier: its atoms were read then.
    if (auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating()) return WindowingIsUsable(windowing);
    auto* x = juce::X11Symbols::getInstance();
    if (x == nullptr || !x->loadAllSymbols()) return false;
    ::Display* display = x->xOpenDisplay(name);
    if (display == nullptr) return false;
    for (const char* atom : kWindowAtoms) x->xInternAtom(display, atom, False);
    // The framework connects while this connection still holds the server: a
    // server without clients would reset and forget the atoms.
    const bool usable = WindowingIsUsable(juce::XWindowSystem::getInstance());
    x->xCloseDisplay(display);
    return usable;
}

std::string KxWindowDisplayProblem()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0) return "no display: DISPLAY is not set";
    auto* windowing = juce::XWindowSystem::getInstance();
    if (windowing == nullptr || !windowing->isX11Available() || windowing->getDisplay() == nullptr)
        return std::string("cannot open the display \"") + name + "\" (no X server there, or it refused the connection)";
    return "";
}
