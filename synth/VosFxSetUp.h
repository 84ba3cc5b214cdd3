#pragma once
// Set-up of the synthesizer's units: registers the constructor of every unit
// class that is built with the unit factory, installs the factory as the
// sound system's CreateFxUnitByClass, the synth document model and the
// whole-sound decoder. It sits at the top of the synthesizer, which alone may
// know every unit folder. Programs call it through VosSynthSetUp; calling it
// again does no harm. Not for the audio thread.
void VosFxSetUp();
