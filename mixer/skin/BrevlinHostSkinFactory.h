#pragma once
// The mixer skin for the composer editor's hosted widget trees (the editor
// cannot link the mixer): BrevlinRegisterHostSkinFactory hands the editor
// this factory. Programs that link the mixer call it once at start-up.
// Message thread.
#include "editor/hosting/GemvaneHostSkins.h"

class BrevlinHostSkinFactory : public IGemvaneHostSkinFactory
{
public:
    // A BrevlinSkin for the contexts on the surface, loaded from the skins
    // folder with the default skin (images included), registered and with
    // its cell images; null when the folder cannot be loaded.
    KxSkin* CreateHostSkin(VosContext* sound, KxContext* context, KxHostSurface* surface,
                           const char* skinsFolder) override;
};

// The process's factory as the editor's (SetGemvaneHostSkinFactory).
void BrevlinRegisterHostSkinFactory();
