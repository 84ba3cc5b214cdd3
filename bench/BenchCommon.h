#pragma once
// What several benchmarks share: the sixteen-voice document and the resident memory figure.
#include <cstdio>
#include <fstream>
#include <string>

#include "composer/document/Gemvane_File.h"

namespace bench {

inline void SetParameter(Gemvane_File_ObjectInstance* inst, const char* name, const char* value)
{
    if (Gemvane_File_ParameterInstance* v = inst->GetParameterInstanceByName(name))
        v->SetValue(value);
}

// Sixteen voices: six rhythmic with chords, four fixed pattern, two follows,
// two repeat bar, one ambient and one drum voice, all but the drums harmonising.
inline void BuildSixteenVoices(Gemvane_File& doc)
{
    const auto Set = SetParameter;
    Gemvane_File_ObjectInstance* piece = doc.GetObjectOfType(6)->GetInstance(1);
    Set(piece, "Tempo", "120");
    Set(piece, "Piece Length", "100000");
    Set(piece, "Piece Roots", "C");
    Gemvane_File_Object* voices = doc.GetObjectOfType(7);
    const char* patches[] = {"001", "005", "012", "025", "033", "041", "049", "057",
                             "066", "069", "074", "081", "089", "090", "092", "D038"};
    for (int i = 0; i < 16; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "V%02d", i);
        Gemvane_File_ObjectInstance* v =
            i == 0 ? voices->GetInstance(1) : voices->AddInstance(name, true, true, nullptr);
        if (i == 0)
            doc.RenameObjectInstance(v, name);
        const char* type = i < 6    ? "Rhythmic"
                           : i < 10 ? "Fixed Pattern"
                           : i < 12 ? "Follows"
                           : i < 14 ? "Repeat Bar"
                           : i < 15 ? "Ambient"
                                    : "Rhythmic";
        Set(v, "Voice Type", type);
        Set(v, "Patch", patches[i]);
        char pitch[8];
        std::snprintf(pitch, sizeof pitch, "%d", 36 + (i % 6) * 6);
        Set(v, "Pitch", pitch);
        Set(v, "Pitch Range", "18");
        Set(v, "Harmonize?", i == 15 ? "No" : "Yes");
        if (i < 6)
            Set(v, "Chord Depth", i % 2 ? "3" : "2");
        if (i >= 6 && i < 10)
            Set(v, "Patterns", "<100 B 30 1 30 3 30 5 30 3 60 1 60 5> <50 B 60 1 60 2 60 3 60 5> <30 R 60 60 -60 60>");
        if (i >= 10 && i < 12)
            Set(v, "Follow Named Voice", "V00");
        if (i >= 12 && i < 14)
            Set(v, "Repeat Bars Percent", "80");
    }
}

// A hostile document: `count` harmonising Fixed Pattern voices of 1-tick notes at
// the highest tempo, so every voice composes notes as densely as it can.
inline void BuildDenseVoices(Gemvane_File& doc, int count)
{
    Gemvane_File_ObjectInstance* piece = doc.GetObjectOfType(6)->GetInstance(1);
    SetParameter(piece, "Tempo", "400");
    SetParameter(piece, "Piece Length", "100000");
    Gemvane_File_Object* voices = doc.GetObjectOfType(7);
    for (int i = 0; i < count; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "D%03d", i);
        Gemvane_File_ObjectInstance* v =
            i == 0 ? voices->GetInstance(1) : voices->AddInstance(name, true, true, nullptr);
        SetParameter(v, "Voice Type", "Fixed Pattern");
        SetParameter(v, "Patterns", "<100 B 1 1 1 3 1 5 1 2>");
        SetParameter(v, "Harmonize?", "Yes");
    }
}

// The process's resident memory in KiB, 0 where it cannot be read.
inline long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

}  // namespace bench
