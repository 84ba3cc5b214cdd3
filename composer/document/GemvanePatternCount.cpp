/*
 * Scans text for groups between '<' and '>' and adds up what each kept group would yield, using
 * pointers into the caller's string and no copies. A second function walks a document from objects
 * through instances and parameters to values, and sums counts the values already hold. It never
 * scans text itself, so its total is only as current as those stored counts.
 */
#include "composer/document/GemvanePatternCount.h"

#include <cstring>

#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/Gemvane_File.h"

namespace {

// The range excludes end, so an empty range gives null, as does a missing byte.
const char* FindByte(const char* p, const char* end, char c)
{
    return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

int64_t GemvanePatternElementCount(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    const char* end = text + std::strlen(text);
    int64_t count = 0;
    // The groups as the parser finds them; in each, the space-separated tokens: a head,
    // a mode letter that keeps the group, then one node per token (per pair in B and F).
    while (p < end) {
        const char* open = FindByte(p, end, '<');
        if (!open)
            break;
        // An unclosed '<' ends the whole scan, keeping what earlier groups added.
        const char* close = FindByte(open + 1, end, '>');
        if (!close)
            break;
        int64_t tokens = 0;
        bool sequence = false;
        bool kept = false;
        bool paired = false;
        for (const char* q = open + 1; q < close;) {
            while (q < close && *q == ' ')
                ++q;
            if (q >= close)
                break;
            ++tokens;
            if (tokens == 1) {
                sequence = Lower(*q) == 's';
            } else if (tokens == 2) {
                const char letter = Lower(*q);
                // A head starting with 's' accepts only 'r' as its mode; other heads also accept
                // 'b' and 'f'. A group with a head alone never gets here and adds nothing.
                kept = sequence ? letter == 'r' : (letter == 'r' || letter == 'b' || letter == 'f');
                paired = !sequence && (letter == 'b' || letter == 'f');
                if (!kept)
                    break;
            }
            const char* tokenEnd = FindByte(q, close, ' ');
            q = tokenEnd ? tokenEnd : close;
        }
        if (kept) {
            const int64_t values = tokens - 2;
            // One for the group itself, plus its nodes; an odd last value in a paired group still
            // counts as a node. "<c b 1 2 3>" has 5 tokens, so 3 values, 2 pairs and a count of 3;
            // "<c r 1 2 3>" gives 4.
            count += 1 + (paired ? (values + 1) / 2 : values);
        }
        p = close;
    }
    return count;
}

int64_t GemvaneDocumentPatternElements(Gemvane_File& document)
{
    // Each value keeps its own count from when its text was set.
    int64_t total = 0;
    TKxElementListIterator<Gemvane_File_Object> objects(document.GetObjects());
    while (Gemvane_File_Object* object = objects.Next()) {
        TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = instances.Next()) {
            TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
            while (Gemvane_File_Parameter* parameter = parameters.Next()) {
                const ZnParameterRow* row = parameter->GetRow();
                if (!row || row->kind != kZnKindPatterns)
                    continue;
                TKxElementListIterator<Gemvane_File_ParameterInstance> values(parameter->GetValues());
                while (Gemvane_File_ParameterInstance* value = values.Next())
                    total += value->GetPatternElements();
            }
        }
    }
    return total;
}
