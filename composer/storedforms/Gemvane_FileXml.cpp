// The XML form of a composer document: a byte-exact writer and a tolerant reader that
// finds elements and attributes by name.
#include "base/KxStr.h"
#include "base/KxStream.h"
#include "base/KxString.h"
#include "base/KxXml.h"
#include "composer/document/GemvaneRuntimeLink.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "composer/document/Gemvane_File.h"

#include <cstring>
#include <string>

namespace {

void AppendEncoded(std::string& out, const char* text)
{
    KxString encoded = KxXmlEncodeEntities(text);
    out.append(encoded.GetText(), static_cast<size_t>(encoded.GetLength()));
}

// The value of an attribute in the start tag of element (pattern is name=" ), or null.
const char* XmlTagAttribute(const KxString& element, const char* pattern, int32_t* length)
{
    return KxXmlFindTagAttribute(element.GetText(), element.GetLength(), pattern, KxStrLen(pattern), length);
}

// Calls visit(element) for every element of tag inside text, one after another, each
// search starting just after the previous element; stops when visit returns false.
template <class Visit>
void ForEachElement(const char* text, int32_t length, const char* tag, Visit visit)
{
    KxString element;
    int32_t from = 0;
    while (from < length) {
        int32_t at = KxXmlFindElementText(text + from, length - from, tag, &element);
        if (at < 0)
            return;
        if (!visit(element))
            return;
        from += at + element.GetLength();
    }
}

} // namespace

void GemvaneAppendParamXml(std::string& out, Gemvane_File_Parameter* parameter,
                           const Gemvane_File_ParameterInstance* value)
{
    const ZnParameterRow* row = parameter->GetRow();
    out += "      <param id=\"";
    out += std::to_string(row->id);
    out += "\" name=\"";
    AppendEncoded(out, row->name);
    out += "\">\n";
    if (value) {
        char buffer[kGemvaneValueBufferSize];
        out += "        <parinst value=\"";
        AppendEncoded(out, GemvaneStoredValueText(value, buffer, sizeof buffer));
        out += "\"> </parinst>\n";
    }
    out += "      </param>\n";
}

void GemvaneAppendObjinstXml(std::string& out, Gemvane_File_ObjectInstance* instance)
{
    out += "    <objinst type=\"";
    out += instance->GetObject()->GetTypeRow()->xmlName;
    out += "\" id=\"";
    AppendEncoded(out, instance->GetName());
    out += "\">\n";
    TKxElementListIterator<Gemvane_File_Parameter> it(instance->GetParameters());
    while (Gemvane_File_Parameter* parameter = it.Next())
        GemvaneAppendParamXml(out, parameter, parameter->GetFirstValue());
    out += "    </objinst>\n";
}

namespace {

bool XmlWriteAll(KxStream* stream, const std::string& text)
{
    return stream->Write(text.data(), static_cast<int32_t>(text.size())) == static_cast<int32_t>(text.size());
}

void WriteXmlForm(Gemvane_File* document, KxStream* stream)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gemvane>\n <objects>\n";
    TKxElementListIterator<Gemvane_File_Object> objects(document->GetObjects());
    while (Gemvane_File_Object* object = objects.Next()) {
        const char* xmlName = object->GetTypeRow()->xmlName;
        out += "  <";
        out += xmlName;
        out += ">\n";
        TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = instances.Next()) {
            if (GemvaneIsLiveRuleInstance(instance))
                continue;
            GemvaneAppendObjinstXml(out, instance);
            // Hand over in pieces so a large document never builds one huge text.
            if (out.size() > 65536) {
                XmlWriteAll(stream, out);
                out.clear();
            }
        }
        out += "  </";
        out += xmlName;
        out += ">\n";
    }
    out += " </objects>\n</gemvane>\n";
    XmlWriteAll(stream, out);
}

} // namespace

// Compact JSON writer, defined with the share text.
void GemvaneWriteCompactJson(Gemvane_File* document, KxStream* stream);

bool Gemvane_File::WriteText(KxStream* stream, bool json)
{
    if (!stream)
        return true;
    if (json)
        GemvaneWriteCompactJson(this, stream);
    else
        WriteXmlForm(this, stream);
    return true;
}

int32_t Gemvane_File::LoadXml(const char* bytes, int32_t length)
{
    if (!bytes || length <= 0)
        return 0;
    for (const ZnObjectTypeRow* row = ZnObjectTypeTable(); row->name; ++row) {
        KxString element;
        if (KxXmlFindElementText(bytes, length, row->xmlName, &element) < 0)
            return -1;
        int32_t type = 0;
        Gemvane_File_Object* object = FindObjectByXmlNameNoCase(row->xmlName, &type);
        if (!object)
            return -1;
        ForEachElement(element.GetText(), element.GetLength(), "objinst", [&](const KxString& objinst) {
            object->ReadObjinst(objinst.GetText(), nullptr);
            return true;
        });
    }
    return 0;
}

Gemvane_File_ObjectInstance* Gemvane_File_Object::ReadObjinst(const char* element,
                                                              Gemvane_File_ObjectInstance* position)
{
    if (!element)
        return nullptr;
    int32_t length = KxStrLen(element);
    int32_t idLength = 0;
    const char* id = KxXmlFindTagAttribute(element, length, "id=\"", 4, &idLength);
    if (!id)
        return nullptr;
    KxString name = KxXmlDecodeEntities(id, idLength);
    Gemvane_File_ObjectInstance* instance = AddInstance(name.GetText(), false, false, position);
    if (!instance)
        return nullptr;

    ForEachElement(element, length, "param", [&](const KxString& param) {
        int32_t n = 0;
        const char* paramId = XmlTagAttribute(param, "id=\"", &n);
        if (!paramId)
            return false; // a param without id ends this instance's parameters
        Gemvane_File_Parameter* parameter = instance->FindParameterById(KxAtoL(paramId));
        if (!parameter)
            return true;
        ForEachElement(param.GetText(), param.GetLength(), "parinst", [&](const KxString& parinst) {
            int32_t valueLength = 0;
            const char* value = XmlTagAttribute(parinst, "value=\"", &valueLength);
            if (!value)
                return false;
            KxString text = KxXmlDecodeEntities(value, valueLength);
            parameter->AddValue(text.GetText());
            return true;
        });
        return true;
    });

    Gemvane_File* document = GetDocument();
    if (document && document->IsPlaying()) {
        // A runtime object reads every parameter: give the missing ones their defaults.
        instance->EnsureParameterValues();
        // What its setters derive (a long pattern parsed) is made before the lock the
        // render takes: under it the object is only put together.
        ZnPreparedInstance* prepared = GemvaneRuntimePrepareInstance(instance);
        document->Lock();
        if (PlayingFile* playing = document->GetPlayingFile())
            GemvaneRuntimeCreateObject(playing, instance, prepared);
        document->Unlock();
        GemvaneRuntimeReleasePreparedInstance(prepared);
    }
    return instance;
}
