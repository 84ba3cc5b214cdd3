#pragma once
// The one set-up of every program that shows the editor: the desktop
// program, the plug-in's hosted editor and the test tools that show either.
// It registers what the editor reaches of the libraries above it: the network
// view's node buttons, the panels' host skin and the mix export (mixer), the
// sound editors a network node opens (sound dialogs), the mixer's dialogs,
// and the panels' own dialogs (template selector, MIDI file cooker), so a
// command works the same in each; and it chooses the one typeface every
// window draws its texts with (toolkit/juce/KxUiTypeface.h). Once per process
// (again is harmless).
// Message thread, before the first window.
void GemvaneProgramSetUp();
