#pragma once
// Setters of the parameter table: each applies one value instance to a runtime object,
// when the object is built and whenever the value changes while the document plays.
// Composer thread, or any thread holding the document lock.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "composer/core/ZnMeter.h"

class Gemvane_File_ObjectInstance;
class Gemvane_File_ParameterInstance;
class NPattern;
class ZnRuntimeClass;

using ZnParameterSetter = void (*)(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);

// Setter of a parameter id; null for rows that reach no runtime object (File rows).
ZnParameterSetter ZnFindSetter(int32_t parameterId);
// Applies the value through its row's setter; nothing without object, value or setter.
void ZnApplyParameterValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);

// What a setter derives from a value's text, made before the document lock is taken
// (a parsed pattern, the roots, numbers, meters, names), so that an edit of a playing
// document holds the lock only to swap it in. What the setter gives back in exchange
// (the pattern or name it replaced) stays here and goes with the record, after the lock.
struct ZnPreparedValue
{
    ZnPreparedValue() = default;
    ZnPreparedValue(const ZnPreparedValue&) = delete;
    ZnPreparedValue& operator=(const ZnPreparedValue&) = delete;
    ~ZnPreparedValue();

    int32_t number = 0;          // ZnReadInt of the text
    ZnMeter meter;               // "Meter" rows
    int32_t program = 0, bank = 0, bank2 = 0;  // "Patch"
    bool hasBank = false, hasBank2 = false, drum = false;
    std::string name;            // "Follow Named Voice", "Repeat Specific Voice"
    std::vector<uint8_t> roots;  // "Piece Roots": the root note of each word
    NPattern* pattern = nullptr; // "Patterns"
    NPattern* replaced = nullptr;
};

// The prepared form of `text` for the setter of `parameterId`. Any thread, no lock.
ZnPreparedValue* ZnPrepareValue(int32_t parameterId, const char* text);
// Applies the value through its row's setter, which takes what it needs from
// `prepared` (made from the value's text) instead of reading the text. Under the
// document lock.
void ZnApplyPreparedValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value, ZnPreparedValue* prepared);
// Inside a setter: the prepared form of this value while ZnApplyPreparedValue
// applies it or a build from ZnPreparedInstance runs, else null (read the text).
ZnPreparedValue* ZnPreparedFor(const Gemvane_File_ParameterInstance* value);

// The prepared forms of every value of an instance whose row has a setter, made
// before the lock under which its runtime object is built (an instance added while
// playing, a paste): the build then only swaps. Any thread, no lock.
struct ZnPreparedInstance
{
    ZnPreparedInstance() = default;
    ZnPreparedInstance(const ZnPreparedInstance&) = delete;
    ZnPreparedInstance& operator=(const ZnPreparedInstance&) = delete;
    ~ZnPreparedInstance();

    std::vector<std::pair<const Gemvane_File_ParameterInstance*, ZnPreparedValue*>> values;
};
ZnPreparedInstance* ZnPrepareInstance(Gemvane_File_ObjectInstance* instance);
// Makes the setters of this thread take the prepared forms (null: none) until reset.
void ZnUsePreparedInstance(ZnPreparedInstance* prepared);
