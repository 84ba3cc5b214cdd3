/*
 * Maps a script parameter's row id to a constant starter function, returned as a string literal
 * that callers must not free.
 */
#include "editor/cells/GemvaneScriptTemplates.h"

#include "composer/document/Gemvane_File.h"

const char* GemvaneScriptDefaultTemplate(const Gemvane_File_ParameterInstance* value)
{
    const ZnParameterRow* row = value != nullptr ? value->GetRow() : nullptr;
    // A null value or a value without a row becomes id 0, which reaches the default and gives "".
    switch (row != nullptr ? row->id : 0)
    {
    case 312:
    case 313: return "function zn_trigger_start()\nend";
    case 314:
    case 316: return "function zn_trigger_bar(bar)\nend";
    case 315:
    case 317: return "function zn_trigger_midiin_cc(channel, cc, value)\nend";
    case 318:
    case 319: return "function zn_trigger_midiin_note(noteon, channel, pitch, velocity)\nend";
    case 320:
    case 321: return "function zn_trigger_stop()\nend";
    case 322: return "function zn_trigger_composed(noteon, channel, pitch, velocity)\nend";
    default: return "";
    }
}
