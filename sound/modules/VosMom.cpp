/*
 * Gives sound modules a default Open and a null-tolerant value setter.
 */
#include "sound/modules/VosMom.h"

bool VosMom::Open(VosContext*, VosMomConfig*)
{
    return KxBase::Init();
}

intptr_t VosMomSetValue(VosMom* module, int32_t key, intptr_t value)
{
    return module ? module->SetValue(key, value) : 0;
}
