/*
 * Stores and finds the two service interfaces as named data of a context, each under its own name.
 */
#include "base/KxHostServices.h"

#include "base/KxContext.h"

KxNda* KxRegisterSoundServices(KxContext* context, IKxSoundServices* services)
{
    if (!context || !services) return nullptr;
    return context->AddNda(kKxSoundServicesNdaName, services, 1);
}

KxNda* KxRegisterMixerServices(KxContext* context, IKxMixerServices* services)
{
    if (!context || !services) return nullptr;
    return context->AddNda(kKxMixerServicesNdaName, services, 1);
}

IKxSoundServices* KxGetSoundServices(KxContext* context)
{
    // The cast is unchecked, so whatever is stored under this name must be an IKxSoundServices
    // pointer.
    return context ? static_cast<IKxSoundServices*>(context->FindNdaData(kKxSoundServicesNdaName)) : nullptr;
}

IKxMixerServices* KxGetMixerServices(KxContext* context)
{
    return context ? static_cast<IKxMixerServices*>(context->FindNdaData(kKxMixerServicesNdaName)) : nullptr;
}
