/*
 * Builds and maintains one instance of an object type, with its name, parameters and values. The
 * constructor makes parameters from the table rows that match the type, and EnsureParameterValues
 * fills in defaults where no value is set. Other instances refer to rules and voices by name, so a
 * checked rename in SetName also rewrites those references across the document. The destructor
 * removes the runtime object under the document's lock while the values it points into still
 * exist.
 */
#include "composer/document/Gemvane_File.h"

#include <cstring>

#include "base/KxStr.h"
#include "composer/document/GemvaneRuntimeLink.h"

namespace {

// Parameters that name a rule or voice instance: the piece's rule links (25, 26, 27),
// a voice's follow and repeat links (41, 138) and its rule links (61..64).
bool IsReferenceParameter(int32_t id)
{
    switch (id)
    {
    // SetName updates only the ids listed here. A new parameter that holds an instance's name must
    // be added, or a rename leaves it with the old name.
    case 25: case 26: case 27: case 41: case 61: case 62: case 63: case 64: case 138:
        return true;
    default:
        return false;
    }
}

} // namespace

// Length of at most max bytes of text, not splitting a UTF-8 sequence.
int32_t GemvaneCutNameLength(const char* text, int32_t max)
{
    // Looking at max + 1 bytes is enough to tell whether the text is too long, without measuring
    // all of it.
    int32_t n = static_cast<int32_t>(strnlen(text, static_cast<size_t>(max) + 1));
    if (n <= max)
        return n;
    n = max;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a character's
    // first byte. For bytes 61 62 C3 A9 and max 3, text[3] is A9, text[2] is C3, and the result is
    // 2.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

Gemvane_File_ObjectInstance::Gemvane_File_ObjectInstance(Gemvane_File_Object* object, const char* name)
    : m_object(object)
{
    const int32_t type = object->GetType();
    if (type == kZnObjectFile || type == kZnObjectPiece)
        name = object->GetTypeRow()->label;
    // Mode 0 stores the name without the checks of a rename, cutting it if too long, and cannot be
    // refused.
    SetName(name, 0);
    // A row with a null name ends the table.
    for (const ZnParameterRow* row = ZnObjectParameterTable(); row->name; ++row)
    {
        if (row->objectType != type)
            continue;
        auto* parameter = new Gemvane_File_Parameter(this, row);
        if (m_parameters.Insert(parameter) != 0)
            delete parameter;
    }
}

Gemvane_File_ObjectInstance::~Gemvane_File_ObjectInstance()
{
    // The document is reached through m_object, so the owning object must still exist when an
    // instance is deleted.
    Gemvane_File* document = GetDocument();
    if (m_runtime || document->HasEditsWaiting())
    {
        document->Lock();
        // Edits handed to the render may name this instance's values: in place first.
        document->SwapInHandedOver();
        // The runtime object points into this instance's values: it goes first.
        // Deletes the runtime object and clears m_runtime.
        if (m_runtime)
            GemvaneRuntimeRemoveObject(document->GetPlayingFile(), this);
        document->Unlock();
    }
}

int32_t Gemvane_File_ObjectInstance::GetType() const
{
    return m_object->GetType();
}

Gemvane_File* Gemvane_File_ObjectInstance::GetDocument() const
{
    return m_object->GetDocument();
}

bool Gemvane_File_ObjectInstance::SetName(const char* name, int32_t mode)
{
    if (!name)
        name = "";
    if (mode == 0)
    {
        m_name.Assign(name, GemvaneCutNameLength(name, kGemvaneMaxNameLength));
        return true;
    }
    // A rename is refused here, not cut to fit. The instance's own present name counts as taken,
    // so renaming it to the same text returns false.
    if (name[0] == 0 || strcmp(name, "?") == 0 ||
        strnlen(name, kGemvaneMaxNameLength + 1) > static_cast<size_t>(kGemvaneMaxNameLength) ||
        !m_object->IsInstanceNameFree(name))
        return false;
    const int32_t type = GetType();
    // The range test relies on the rule types having consecutive values. For types outside this
    // condition only m_name changes.
    if ((type >= kZnObjectFrequencyJumpRule && type <= kZnObjectScaleRule) || type == kZnObjectVoice)
    {
        KxString oldName(m_name);
        TKxElementListIterator<Gemvane_File_Object> objects(GetDocument()->GetObjects());
        while (Gemvane_File_Object* object = objects.Next())
        {
            if (object->GetType() == kZnObjectFile)
                continue;
            TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
            while (Gemvane_File_ObjectInstance* instance = instances.Next())
            {
                if (instance == this)
                    continue;
                TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
                while (Gemvane_File_Parameter* parameter = parameters.Next())
                {
                    if (!IsReferenceParameter(parameter->GetId()))
                        continue;
                    // Only the first value is compared. When "A" is renamed to "B", a reference
                    // that reads "A" becomes "B"; other text stays as it is.
                    Gemvane_File_ParameterInstance* value = parameter->GetFirstValue();
                    if (value && strcmp(value->GetValueText(), oldName.GetText()) == 0)
                        value->SetValue(name);
                }
            }
        }
    }
    m_name.Assign(name);
    return true;
}

Gemvane_File_Parameter* Gemvane_File_ObjectInstance::FindParameterByName(const char* name)
{
    if (!name)
        return nullptr;
    TKxElementListIterator<Gemvane_File_Parameter> it(m_parameters);
    while (Gemvane_File_Parameter* parameter = it.Next())
    {
        if (KxStrICmp(parameter->GetRow()->name, name) == 0)
            return parameter;
    }
    return nullptr;
}

Gemvane_File_Parameter* Gemvane_File_ObjectInstance::FindParameterById(int32_t id)
{
    TKxElementListIterator<Gemvane_File_Parameter> it(m_parameters);
    while (Gemvane_File_Parameter* parameter = it.Next())
    {
        if (parameter->GetId() == id)
            return parameter;
    }
    return nullptr;
}

Gemvane_File_ParameterInstance* Gemvane_File_ObjectInstance::GetParameterInstanceByName(const char* name)
{
    Gemvane_File_Parameter* parameter = FindParameterByName(name);
    // Null means either that there is no such parameter or that it has no value yet.
    return parameter ? parameter->GetFirstValue() : nullptr;
}

Gemvane_File_ParameterInstance* Gemvane_File_ObjectInstance::GetParameterInstanceById(int32_t id)
{
    Gemvane_File_Parameter* parameter = FindParameterById(id);
    return parameter ? parameter->GetFirstValue() : nullptr;
}

void Gemvane_File_ObjectInstance::EnsureParameterValues()
{
    TKxElementListIterator<Gemvane_File_Parameter> it(m_parameters);
    while (Gemvane_File_Parameter* parameter = it.Next())
    {
        // Values already set are kept, so a parameter that has one is left alone when this runs
        // again.
        if (!parameter->GetFirstValue())
            parameter->AddValue(parameter->GetRow()->defaultText);
    }
}
