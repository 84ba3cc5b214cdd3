// The tab-separated text form of a composer document (read only).
#include "base/KxStr.h"
#include "base/KxUtf8.h"
#include "composer/document/Gemvane_File.h"

#include <cstring>
#include <string>

namespace {

// Envelope parameters store their values as pairs of fields; the second is the value.
bool IsPairedEnvelopeId(int32_t id)
{
    switch (id) {
    case 59: case 65: case 66: case 67: case 68: case 70: case 72:
        return true;
    default:
        return false;
    }
}

} // namespace

const char* Gemvane_File::ReadNextLine(const char* position)
{
    if (!position)
        return nullptr;
    const char* end = position;
    while (*end && *end != '\r' && *end != '\n')
        ++end;
    int32_t length = static_cast<int32_t>(end - position);
    if (length + 1 > GetLineBufferSize() && !GrowLineBuffer(length + 1))
        return nullptr;
    std::memcpy(GetLineBuffer(), position, static_cast<size_t>(length));
    GetLineBuffer()[length] = 0;
    if (*end == 0) {
        // The text ended without a line end: the line is not counted.
        SetLineLength(-1);
        return nullptr;
    }
    SetLineLength(length);
    if (end[0] == '\r' && end[1] == '\n')
        return end + 2;
    return end + 1;
}

int32_t Gemvane_File::LoadTabText(const char* bytes, int32_t length)
{
    if (!bytes || length <= 0)
        return 0;
    const char* start = KxUtf8FindNoCase(bytes, length, "File", 4);
    if (!start)
        return -1;
    // The line reader stops at a NUL: read from a copy that surely has one at the end.
    std::string text(start, static_cast<size_t>(bytes + length - start));

    Gemvane_File_Object* object = nullptr;
    Gemvane_File_ObjectInstance* instance = nullptr;
    const char* position = text.c_str();
    for (;;) {
        const char* next = ReadNextLine(position);
        if (GetLineLength() < 0 || !next)
            break;
        position = next;
        const char* line = GetLineBuffer();
        if (line[0] == 0)
            continue;
        if (line[0] != '\t') {
            // The current instance stays: parameter lines after a type line still go to
            // it until an instance line of the new object replaces it.
            int32_t type = 0;
            object = FindObjectByNameNoCase(line, &type);
            continue;
        }
        if (!object)
            continue;
        if (line[1] != '\t') {
            // TAB, a first field (unused), TAB, the instance name.
            const char* tab = std::strchr(line + 1, '\t');
            if (tab && tab[1])
                instance = object->AddInstance(tab + 1, false, false, nullptr);
            continue;
        }
        if (line[2] != '\t' || !instance)
            continue;
        // TAB TAB TAB, id, TAB, name, TAB, values...
        const char* id = line + 3;
        const char* idEnd = std::strchr(id, '\t');
        if (!idEnd || idEnd == id)
            continue;
        const char* name = idEnd + 1;
        const char* nameEnd = std::strchr(name, '\t');
        if (!nameEnd || nameEnd == name)
            continue;
        std::string idText(id, static_cast<size_t>(idEnd - id));
        std::string nameText(name, static_cast<size_t>(nameEnd - name));
        instance->SetValuesFromTabText(idText.c_str(), nameText.c_str(), nameEnd + 1);
    }
    return 0;
}

void Gemvane_File_ObjectInstance::SetValuesFromTabText(const char* idText, const char* name,
                                                       const char* valuesText)
{
    if (!idText || !name || !valuesText)
        return;
    int32_t id = KxAtoL(idText);
    Gemvane_File_Parameter* parameter = FindParameterById(id);
    if (!parameter || KxStrICmp(parameter->GetRow()->name, name) != 0)
        return;
    bool paired = IsPairedEnvelopeId(id);
    const char* p = valuesText;
    for (;;) {
        const char* end = std::strchr(p, '\t');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == 0)
            return;
        if (paired) {
            // Skip the first field of the pair and take the second.
            if (!end)
                return;
            p = end + 1;
            end = std::strchr(p, '\t');
            n = end ? static_cast<size_t>(end - p) : std::strlen(p);
            if (n == 0)
                return;
        }
        parameter->AddValue(std::string(p, n).c_str());
        if (!end)
            return;
        p = end + 1;
    }
}
