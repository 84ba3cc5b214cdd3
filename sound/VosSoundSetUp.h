#pragma once
// Program set-up of the sound system: the composer's trigger-script engine
// (documents with scripts play) and the DSP tables built now, so that the
// audio thread never builds one. Programs that play call it through
// VosSynthSetUp (synth/VosSynthSetUp.h); calling it again does no harm.
// Not for the audio thread.
void VosSoundSetUp();
