#pragma once
#include <cstdint>

// Clipboard text, UTF-8. Uses the system clipboard when a display and the
// JUCE message loop exist, else an in-process clipboard (headless runs, tests).
// Message thread.

// A new NUL-terminated buffer from malloc (free it with KxFree) and its byte
// length in *size; null and size 0 when the clipboard holds no text.
char* KxGetClipboardText(int32_t* size);

// Replaces the clipboard contents with the text. 0, or -1 for a null or empty text.
int KxSetClipboardText(const char* text);
