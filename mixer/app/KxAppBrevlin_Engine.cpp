#include "mixer/app/KxAppBrevlin_Engine.h"

KxAppBrevlin_Engine::KxAppBrevlin_Engine(KxHostSurface* surface) : VosAppBrevlin(surface)
{
    m_engineOnly = true;
    // It runs inside another program's window: the host's soft keys are not its own.
    GetMixerState().softKeysInUse = false;
}

bool KxAppBrevlin_Engine::Init(VosContext* context)
{
    const bool result = VosAppBrevlin::Init(context);
    SetVisible(false);
    return result;
}
