#pragma once
// The composer editor's own images: the document-area logo (380 x 383) shown
// in the empty window once the splash has closed, the splash screen's
// background (640 x 920) and product logo (396 x 497), and the transport strip's
// background, play and stop icons and mark in the generic skin. Shapes only,
// no fonts.
#include "tools/skin_art/ControlArt.h"

// Paths are below the archive root ("quenvar/gemvane/images/...").
void DrawEditorArt(ControlArtList& out);
