#pragma once
// Makes the mixer (VosAppBrevlin, initialised on the sound-system context)
// the root of a new surface; no root when the mixer does not initialise.
// Message thread.
#include "toolkit/core/KxWidget_AppAdaptor.h"

class VosContext;

class BrevlinMixerAppAdaptor : public KxWidget_AppAdaptor
{
public:
    BrevlinMixerAppAdaptor(KxContext* context, VosContext* sound) : KxWidget_AppAdaptor(context), m_sound(sound) {}
    KxWidget* CreateRootWidget(KxHostSurface* surface) override;

private:
    VosContext* m_sound;
};
