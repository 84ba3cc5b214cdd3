#pragma once
// Program set-up of the synthesizer's units: registers the constructor of
// every unit class that is built with the unit factory, and installs the
// factory as the sound system's CreateFxUnitByClass. Call once at start-up
// (applications, tools, the plug-in, test mains) before any graph is made;
// calling it again does no harm. Not for the audio thread.
void VosFxSetUp();
