#pragma once
// Value labels of the unit dialogs: a printf-formatted text into a text
// gadget (a missing gadget is skipped). User-interface thread.
class KxGadget;

void VosFxSetLabel(KxGadget* label, const char* format, ...) __attribute__((format(printf, 2, 3)));
