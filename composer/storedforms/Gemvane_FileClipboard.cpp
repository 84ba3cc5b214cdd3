// Single instances and single parameters on the clipboard, as XML fragments wrapped in
// a <gemvaneclipboard> element.
#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "base/KxString.h"
#include "base/KxSystem.h"
#include "base/KxUtf8.h"
#include "base/KxXml.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "composer/document/Gemvane_File.h"

#include <cstring>
#include <string>

namespace {

// GemvaneClipboardKind spells this element name out again. If the two differ, copied text is
// classified as kGemvaneClipboardNone and cannot be pasted.
const char kClipboardOpen[] = "<gemvaneclipboard>";
const char kClipboardClose[] = "</gemvaneclipboard>";

// The value of an attribute in the start tag of element, or null.
const char* TagAttribute(const KxString& element, const char* pattern, int32_t* length)
{
    // The pattern carries the opening quote, as in type=", and the result is used together with
    // its length because the attribute is not NUL-terminated.
    return KxXmlFindTagAttribute(element.GetText(), element.GetLength(), pattern, KxStrLen(pattern), length);
}

// Copies text into buffer (size bytes), cut at a character boundary, NUL-terminated.
void CopyName(char* buffer, int32_t size, const char* text, int32_t length)
{
    if (!buffer || size <= 0)
        return;
    // One byte is kept for the NUL. With size 4 and three two-byte characters, n starts at 3,
    // text[3] is a continuation byte, and n drops to 2, leaving one whole character.
    int32_t n = length < size - 1 ? length : size - 1;
    // Do not split a UTF-8 character.
    while (n > 0 && n < length && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = 0;
}

// Wraps the fragment and hands it to target if there is one, leaving the system clipboard
// untouched; otherwise it goes to the system clipboard. Both paths return true, so a false from
// the copy methods means their argument was refused.
bool Deliver(const std::string& xml, KxString* target)
{
    std::string text = kClipboardOpen + xml + kClipboardClose;
    if (target) {
        target->Assign(text.data(), static_cast<int32_t>(text.size()));
        return true;
    }
    KxSetClipboardText(text.c_str());
    return true;
}

} // namespace

int32_t GemvaneClipboardKind(const char* text, int32_t* type, int32_t* id, char* nameBuffer,
                             int32_t nameBufferSize)
{
    // Cleared before any check, so a caller that gets kGemvaneClipboardNone finds an empty name,
    // not uninitialised bytes.
    if (nameBuffer && nameBufferSize > 0)
        nameBuffer[0] = 0;
    if (!text || !text[0])
        return kGemvaneClipboardNone;
    KxString clip;
    if (KxXmlFindElementText(text, KxStrLen(text), "gemvaneclipboard", &clip) < 0)
        return kGemvaneClipboardNone;

    KxString element;
    int32_t n = 0;
    // An instance is looked for before a parameter, and once an objinst element is found the param
    // branch is never reached: a bad type or empty id ends in kGemvaneClipboardNone.
    if (KxXmlFindElementText(clip.GetText(), clip.GetLength(), "objinst", &element) >= 0) {
        const char* typeText = TagAttribute(element, "type=\"", &n);
        if (!typeText)
            return kGemvaneClipboardNone;
        int32_t objectType = GemvaneObjectTypeFromName(std::string(typeText, static_cast<size_t>(n)).c_str());
        if (objectType == 0)
            return kGemvaneClipboardNone;
        if (type)
            *type = objectType;
        const char* name = TagAttribute(element, "id=\"", &n);
        if (!name || n == 0)
            return kGemvaneClipboardNone;
        // The id attribute as it stands (entity-encoded); pasting decodes it.
        CopyName(nameBuffer, nameBufferSize, name, n);
        return kGemvaneClipboardInstance;
    }

    if (KxXmlFindElementText(clip.GetText(), clip.GetLength(), "param", &element) < 0)
        return kGemvaneClipboardNone;
    const char* idText = TagAttribute(element, "id=\"", &n);
    if (!idText || n == 0)
        return kGemvaneClipboardNone;
    int32_t parameterId = KxAtoL(idText);
    // The id, and below it the type, are stored before the remaining checks, so they can be set
    // even when the result is kGemvaneClipboardNone. Callers must go by the returned kind.
    if (id)
        *id = parameterId;
    const ZnParameterRow* row = ZnFindParameterRow(parameterId);
    if (!row)
        return kGemvaneClipboardNone;
    if (type)
        *type = row->objectType;
    KxString parinst;
    // A param element without a parinst, which is what GemvaneAppendParamXml writes for a null
    // value, does not count as a parameter; neither does an empty value.
    if (KxXmlFindElementText(clip.GetText(), clip.GetLength(), "parinst", &parinst) < 0)
        return kGemvaneClipboardNone;
    const char* value = TagAttribute(parinst, "value=\"", &n);
    if (!value || n == 0)
        return kGemvaneClipboardNone;
    // The name comes from the parameter table, not from the clipboard text, so unlike an instance
    // name it is not entity-encoded.
    CopyName(nameBuffer, nameBufferSize, row->name, KxStrLen(row->name));
    return kGemvaneClipboardParameter;
}

bool Gemvane_File::CopyObjectInstanceToClipboard(Gemvane_File_ObjectInstance* instance, KxString* target)
{
    if (!instance)
        return false;
    std::string xml;
    GemvaneAppendObjinstXml(xml, instance);
    return Deliver(xml, target);
}

bool Gemvane_File::CopyParameterToClipboard(Gemvane_File_ParameterInstance* value, KxString* target)
{
    if (!value || !value->GetParameter())
        return false;
    std::string xml;
    GemvaneAppendParamXml(xml, value->GetParameter(), value);
    return Deliver(xml, target);
}

// Returns true only for an instance or a parameter. The kind is reset first, so it is valid even
// when the clipboard has no text; name is assigned only on success.
bool Gemvane_File::ReadClipboard(KxString* name, int32_t* kind, int32_t* type, int32_t* id)
{
    if (kind)
        *kind = kGemvaneClipboardNone;
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    if (!text)
        return false;
    char buffer[256];
    int32_t found = GemvaneClipboardKind(text, type, id, buffer, sizeof buffer);
    // The text can be freed here because the classifier has already copied the name into buffer.
    KxFree(text);
    if (kind)
        *kind = found;
    if (found != kGemvaneClipboardInstance && found != kGemvaneClipboardParameter)
        return false;
    if (name)
        name->Assign(buffer);
    return true;
}

// Returns null, before anything is read into the document, unless the text classifies as an
// instance with a known type and a non-empty id.
Gemvane_File_ObjectInstance* Gemvane_File::PasteObjectInstance(const char* text, Gemvane_File_ObjectInstance* after)
{
    int32_t type = 0;
    if (!text || !text[0] || GemvaneClipboardKind(text, &type, nullptr, nullptr, 0) != kGemvaneClipboardInstance)
        return nullptr;
    KxString element;
    if (KxXmlFindElementText(text, KxStrLen(text), "objinst", &element) < 0)
        return nullptr;
    int32_t n = 0;
    const char* typeText = TagAttribute(element, "type=\"", &n);
    // The classifier searched inside the wrapper, while the search above covers the whole text, so
    // the element found must still have the type that was classified.
    if (!typeText || GemvaneObjectTypeFromName(std::string(typeText, static_cast<size_t>(n)).c_str()) != type)
        return nullptr;
    Gemvane_File_Object* object = GetObjectOfType(type);
    const char* name = TagAttribute(element, "id=\"", &n);
    if (!object || !name || n == 0)
        return nullptr;
    Gemvane_File_ObjectInstance* instance = object->ReadObjinst(element.GetText(), after);
    // The document stays complete: parameters the text left out get their defaults.
    if (instance)
        instance->EnsureParameterValues();
    return instance;
}

// Accepts only text copied from a parameter with the same id as the target's. SetValue is the last
// step, so each refusal leaves the value as it was.
bool Gemvane_File::PasteParameterText(Gemvane_File_ParameterInstance* value, const char* text)
{
    int32_t id = 0;
    if (!value || !value->GetParameter() || !text || !text[0] ||
        GemvaneClipboardKind(text, nullptr, &id, nullptr, 0) != kGemvaneClipboardParameter ||
        id != value->GetParameter()->GetId())
        return false;
    int32_t length = KxStrLen(text);
    KxString param, parinst;
    if (KxXmlFindElementText(text, length, "param", &param) < 0 ||
        KxXmlFindElementText(param.GetText(), param.GetLength(), "parinst", &parinst) < 0)
        return false;
    int32_t n = 0;
    const char* v = TagAttribute(parinst, "value=\"", &n);
    if (!v || n == 0)
        return false;
    // The attribute is stored entity-encoded, so A&amp;B has to become A&B before it is set.
    KxString decoded = KxXmlDecodeEntities(v, n);
    value->SetValue(decoded.GetText());
    return true;
}
