#pragma once
#include <cstdint>
#include <new>

class KxHostSurface;

// What every gadget's Create does: refuses a missing creation record or one
// smaller than its form, makes the gadget on the surface and lets init (the
// gadget's Init unless named) read the record. A gadget that init refuses
// is released; null is answered then and when out of memory.
template <class Gadget, class Record>
Gadget* KxCreateGadget(KxHostSurface* surface, const Record* params,
                       bool (Gadget::*init)(const Record&) = &Gadget::Init)
{
    if (!params || params->size < static_cast<int32_t>(sizeof(Record))) return nullptr;
    Gadget* gadget = new (std::nothrow) Gadget(surface);
    if (!gadget) return nullptr;
    if (!(gadget->*init)(*params))
    {
        gadget->Release();
        return nullptr;
    }
    return gadget;
}
