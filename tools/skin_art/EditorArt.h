#pragma once
// The composer editor's own images: the document-area logo (380 x 383) shown
// in the empty window once the splash has closed. Shapes only, no fonts.
#include "tools/skin_art/ControlArt.h"

// Paths are below the archive root ("quenvar/gemvane/images/...").
void DrawEditorArt(ControlArtList& out);
