/*
 * Hands over the new mixer only after Init succeeds; a failed one is released here.
 */
#include "mixer/app/BrevlinMixerAppAdaptor.h"

#include "mixer/app/VosAppBrevlin.h"

KxWidget* BrevlinMixerAppAdaptor::CreateRootWidget(KxHostSurface* surface)
{
    auto* app = new VosAppBrevlin(surface);
    if (!app->Init(m_sound))
    {
        app->Release();
        return nullptr;
    }
    return app;
}
