#pragma once
// The one set-up of every program that plays: the sound system's
// (VosSoundSetUp: trigger-script engine, DSP tables), the unit classes and
// the unit factory (VosFxSetUp), the soft synthesizer as the sound system's
// synthesizer module (VosSoftSynthSetUp) and the tracker-module handler
// (VosTrackerSetUp). Call once at start-up before any graph is made; calling
// it again does no harm. Not for the audio thread.
void VosSynthSetUp();
