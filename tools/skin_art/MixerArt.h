#pragma once
// The mixer's images in the built-in generic skin, where the skin's "[skin]/"
// paths find them: the fixed image table of the mixer skin (mote marks, track
// state flags, cell marks, screens, panels, icons, the wordmark) and the faces
// of the grid's button cells ("buttons/mxr_*.png"). Shapes only (no fonts),
// drawn with JUCE's software renderer, so the same program gives the same pixels.
#include "tools/skin_art/ControlArt.h"

// Paths are below the generic skin folder "quenvar/brevlin/skins/generic/".
void DrawMixerArt(ControlArtList& out);
// The network view's node faces and the FX cell faces (part of DrawMixerArt).
void DrawNodeFaces(ControlArtList& out);
