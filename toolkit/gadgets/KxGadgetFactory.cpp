/*
 * Keeps a map from gadget kind to factory function, filled by the family registrations and read by
 * kind when a dialog is built.
 */
#include "toolkit/gadgets/KxGadgetFactory.h"

#include <map>

namespace
{
std::map<int32_t, KxGadgetFactoryFn>& Factories()
{
    // Built on the first call, so a registration during static initialisation still finds a
    // constructed map.
    static std::map<int32_t, KxGadgetFactoryFn> factories;
    return factories;
}
}  // namespace

void KxRegisterGadgetFactory(int32_t kind, KxGadgetFactoryFn factory)
{
    // A null factory removes the kind.
    if (factory)
        Factories()[kind] = factory;
    else
        Factories().erase(kind);
}

KxGadgetFactoryFn KxFindGadgetFactory(int32_t kind)
{
    auto it = Factories().find(kind);
    return it == Factories().end() ? nullptr : it->second;
}

void KxGadgetsSetUp()
{
    KxRegisterTextGadgets();
    KxRegisterControlGadgets();
    KxRegisterDisplayGadgets();
    KxRegisterEditGadgets();
}
