/*
 * Ties two registrations in an application context to one object's lifetime and answers the
 * toolkit's paint and text calls for the mixer. With a null context both handles stay null, so the
 * destructor has nothing to release.
 */
#include "mixer/app/BrevlinMixerServices.h"

#include <cstring>

#include "base/KxContext.h"
#include "base/KxNda.h"
#include "mixer/app/VosAppBrevlin.h"

#ifndef GEMVANE_PROJECT_VERSION
#define GEMVANE_PROJECT_VERSION "0.0.0"
#endif

const char* BrevlinBuildVersion()
{
    return GEMVANE_PROJECT_VERSION;
}

BrevlinMixerServices::BrevlinMixerServices(KxContext* context)
{
    if (!context)
        return;
    m_services = KxRegisterMixerServices(context, this);
    const char* version = BrevlinBuildVersion();
    // The length leaves out the terminating zero: "0.0.0" is registered as 5 bytes.
    m_version = context->AddNda("BREVLIN_VERSION_STRING", const_cast<char*>(version),
                                static_cast<int32_t>(std::strlen(version)));
}

BrevlinMixerServices::~BrevlinMixerServices()
{
    if (m_version)
        m_version->Release();
    if (m_services)
        m_services->Release();
}

void BrevlinMixerServices::PaintOverlay(KxGraphicsContext* ctx)
{
    PaintMixerOverlay(ctx);
}

const char* BrevlinMixerServices::GetMessageText(int32_t id)
{
    VosAppBrevlin* app = VosAppBrevlin::GetCurrent();
    return app ? app->GetMessageText(id) : "";
}
