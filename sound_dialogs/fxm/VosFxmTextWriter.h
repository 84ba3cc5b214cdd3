#pragma once
// The network text of the editor's model, in the one exact form every owner
// of a network expects:
//   <fxm><unit t="kind" r="c" p="params" i="0,1.;2,.5" c="1#1024,-0.25"/></fxm>\n
// one element per unit that has a kind, nothing between elements. Values are
// written without the bytes that would end an attribute or an element (a
// double quote, "<", ">", NUL), so what is written always reads back.
// User-interface thread. Allocates: not for the audio thread.
#include <cstdint>

class VosFxmEditorModel;

// A new NUL-terminated text (free it with KxFree), or null when memory ran
// out (nothing stays allocated then).
char* writeFxmText(const VosFxmEditorModel& model);

// The same, growing its buffer through grow (KxRealloc's contract: null
// leaves the old block untouched). Tests use it to run out of memory.
using VosFxmTextGrow = void* (*)(void* old, uint64_t oldSize, uint64_t newSize);
char* VosFxmWriteTextWith(const VosFxmEditorModel& model, VosFxmTextGrow grow);
