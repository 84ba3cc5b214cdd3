#pragma once
// Composer documents described as plain settings (object type, instance name,
// parameter values) and built through the document model, for the tools that
// write example documents and content packs.
#include <cstdio>
#include <string>
#include <vector>

#include "base/KxString.h"
#include "composer/document/Gemvane_File.h"

namespace gemvanedoc
{
struct Setting
{
    std::string name;
    std::string value;
};

struct Instance
{
    int type;  // 2 next-note, 3 harmony, 4 rhythm, 5 scale, 6 piece, 7 voice
    std::string name;
    std::vector<Setting> settings;
};

enum { kNextNote = 2, kHarmony = 3, kRhythm = 4, kScale = 5, kPiece = 6, kVoice = 7 };

// Sets one instance's values; false (with a message naming `what`) when the
// document has no such object or parameter or refuses a value.
inline bool Apply(Gemvane_File& doc, const Instance& wanted, const char* what)
{
    Gemvane_File_Object* object = doc.GetObjectOfType(wanted.type);
    if (!object)
        return false;
    // The piece is the document's one "Piece" instance; the first instance of
    // every other type takes the name of the "Default" one it replaces.
    Gemvane_File_ObjectInstance* inst = nullptr;
    if (wanted.type == kPiece) {
        inst = object->GetInstance(1);
    } else if (Gemvane_File_ObjectInstance* def = object->FindInstance("Default")) {
        inst = def;
        if (!doc.RenameObjectInstance(def, wanted.name.c_str()))
            return false;
    } else {
        inst = object->AddInstance(wanted.name.c_str(), false, true, nullptr);
    }
    if (!inst)
        return false;
    for (const Setting& s : wanted.settings) {
        Gemvane_File_ParameterInstance* value = inst->GetParameterInstanceByName(s.name.c_str());
        if (!value || !value->SetValue(s.value.c_str())) {
            std::fprintf(stderr, "%s: %s has no parameter \"%s\" taking \"%s\"\n", what, wanted.name.c_str(),
                         s.name.c_str(), s.value.c_str());
            return false;
        }
    }
    return true;
}

// Fills a new document with a title and the instances; false on the first refusal.
inline bool Build(Gemvane_File& doc, const char* title, const std::vector<Instance>& instances, const char* what)
{
    Gemvane_File_ObjectInstance* file = doc.GetObjectOfType(1)->GetInstance(1);
    file->GetParameterInstanceByName("Title")->SetValue(title);
    file->GetParameterInstanceByName("Author")->SetValue("Gemvane");
    for (const Instance& wanted : instances)
        if (!Apply(doc, wanted, what))
            return false;
    return true;
}
}  // namespace gemvanedoc
