// Share links checked as documents before an import keeps them.
#include "mixer/mix/BrevlinShareTextCheck.h"

#include <cstring>

#include "base/KxString.h"
#include "composer/document/Gemvane_File.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/modules/VosMomVrd.h"

namespace
{
bool Fail(std::string* cause, const std::string& why)
{
    if (cause)
        *cause = why;
    return false;
}

bool StartsWith(const char* text, int32_t length, const char* prefix, int32_t prefixLength)
{
    return length >= prefixLength && std::memcmp(text, prefix, static_cast<size_t>(prefixLength)) == 0;
}

// A reader's sentence without its line break.
std::string Sentence(const char* text)
{
    std::string s(text ? text : "");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}
}  // namespace

bool BrevlinShareTextReads(KxContext* context, const char* text, int32_t length, std::string* cause)
{
    if (cause)
        cause->clear();
    if (!text || length <= 0)
        return Fail(cause, "There is no link.");
    if (StartsWith(text, length, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength))
    {
        // A link cut short (a mail program cuts long ones) or changed loads as nothing.
        Gemvane_File document(context, text, length);
        if (document.GetLoadResult() == 0)
            return true;
        const std::string limit = Sentence(document.GetLoadMessage());
        return Fail(cause, "The composer link does not read as a document: " +
                               (limit.empty() ? std::string("it is cut short or damaged.") : limit + "."));
    }
    if (StartsWith(text, length, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength))
    {
        VosMomVrdMembers members;
        KxString error;
        if (VosMomVrdRead(&members, reinterpret_cast<const uint8_t*>(text), length, context, &error) == 0)
            return true;
        const std::string why = Sentence(error.GetText());
        return Fail(cause, "The synth link does not read as a document: " +
                               (why.empty() ? std::string("it is cut short or damaged.") : why));
    }
    return Fail(cause, "The text is no composer or synth link.");
}
