#pragma once
#include <string>

// Whether a program that is a guest in another's process (the plug-in) may
// open top-level windows, checked without the framework trying a default
// display. Message thread.
//
// A display without a window manager lacks the window-manager atoms the
// framework's windows read and write, and an error on them ends a process
// that installed no X error handler (a plug-in must not take the host's
// handler over; KxWindowErrors.h only traps its own requests' errors for a
// scope). KxPrepareWindowDisplay makes those atoms exist on
// the display before the framework's first window, as a window manager
// would. It answers false, touching nothing, when there is no display to
// open, and when the framework's windowing started earlier without them.
bool KxPrepareWindowDisplay();

// Why a program of its own cannot open its windows, "" when it can: DISPLAY
// unset (never a guessed default display), or the framework's windowing did
// not open it (no server there, or the server refused the connection).
// Message thread; the framework is initialised.
std::string KxWindowDisplayProblem();
