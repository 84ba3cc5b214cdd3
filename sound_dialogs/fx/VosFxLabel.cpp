/*
 * Formats a label's text in a local buffer.
 */
#include "sound_dialogs/fx/VosFxLabel.h"

#include <cstdarg>
#include <cstdio>

#include "sound_dialogs/base/VosSylbrinGadgets.h"

void VosFxSetLabel(KxGadget* label, const char* format, ...)
{
    if (!label) return;
    char text[128];
    va_list args;
    va_start(args, format);
    // Cuts longer text to 127 characters and still terminates it.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VosGadget::SetText(label, text);
}
