#pragma once
// Hosted-document settings of the piece (the mixer through the composer
// node); defined with the document. Callers hold the document lock.
#include <cstdint>

class Gemvane_File;

// The first piece's parameter of that id = text; nothing without a piece or
// such a parameter.
void GemvaneDocSetPieceParam(Gemvane_File* document, int32_t id, const char* text);
// A playing document's piece takes its changed length settings (the end of
// the piece under way is computed again); nothing when it does not play.
void GemvaneDocRefreshPiece(Gemvane_File* document);
