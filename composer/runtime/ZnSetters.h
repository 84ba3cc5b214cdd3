#pragma once
// Setters of the parameter table: each applies one value instance to a runtime object,
// when the object is built and whenever the value changes while the document plays.
// Composer thread, or any thread holding the document lock.
#include <cstdint>

class Gemvane_File_ParameterInstance;
class ZnRuntimeClass;

using ZnParameterSetter = void (*)(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);

// Setter of a parameter id; null for rows that reach no runtime object (File rows).
ZnParameterSetter ZnFindSetter(int32_t parameterId);
// Applies the value through its row's setter; nothing without object, value or setter.
void ZnApplyParameterValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
