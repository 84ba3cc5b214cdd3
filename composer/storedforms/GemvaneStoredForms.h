#pragma once
// Shared pieces of the stored forms of a composer document (compact JSON, share text,
// XML, tab text, clipboard). The forms themselves are members of Gemvane_File.
#include <cstddef>
#include <cstdint>
#include <string>

#include "composer/document/GemvaneLimits.h"

class Gemvane_File_ObjectInstance;
class Gemvane_File_Parameter;
class Gemvane_File_ParameterInstance;

// Link prefix of composer share texts: "http://" + host + "/?gmv2", 24 bytes.
extern const char kGemvaneShareTextPrefix[];
constexpr int32_t kGemvaneShareTextPrefixLength = 24;
// Name of the one member of a share text's archive.
extern const char kGemvaneShareTextMember[];

// The text a writer stores for a value: value lists and envelopes formatted from their
// arrays (into buffer, at least kGemvaneValueBufferSize bytes), the old spelling
// "Seconds (thousands of a)" of a choice as "Seconds (thousandths of a)", otherwise the
// stored text.
const char* GemvaneStoredValueText(const Gemvane_File_ParameterInstance* value, char* buffer, size_t size);

// True for the hidden live-rule instances, which no stored form holds.
bool GemvaneIsLiveRuleInstance(const Gemvane_File_ObjectInstance* instance);

// XML form lines of one objinst element (4-space indent) and of one param element with
// the parinst line of value (6-space indent; no parinst line for a null value), each
// line ending in LF. Names and values are entity-encoded.
void GemvaneAppendObjinstXml(std::string& out, Gemvane_File_ObjectInstance* instance);
void GemvaneAppendParamXml(std::string& out, Gemvane_File_Parameter* parameter,
                           const Gemvane_File_ParameterInstance* value);

// Clipboard kinds.
enum : int32_t
{
    kGemvaneClipboardNone = 0,
    kGemvaneClipboardInstance = 1,
    kGemvaneClipboardParameter = 2
};

// Classifies a clipboard text: 0 not a composer clipboard text, 1 an object instance
// (type and, into nameBuffer, the instance name), 2 a parameter (its id, its object type
// and, into nameBuffer, the parameter's table name). nameBuffer may be null; otherwise
// it holds nameBufferSize bytes and receives a NUL-terminated text cut to fit.
int32_t GemvaneClipboardKind(const char* text, int32_t* type, int32_t* id, char* nameBuffer,
                             int32_t nameBufferSize);
