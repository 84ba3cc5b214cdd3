#pragma once
// The default trigger function of each script parameter, which the script
// editor offers and the multi-line cell recognises as an untouched script.
// Constant data; any thread.
class Gemvane_File_ParameterInstance;

// The template of the value's parameter; "" for other parameters and null.
const char* GemvaneScriptDefaultTemplate(const Gemvane_File_ParameterInstance* value);
