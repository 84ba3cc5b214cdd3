/*
 * Makes a mixer skin on request and hands it over only once its folder has loaded and it has
 * registered; cell images come last.
 */
#include "mixer/skin/BrevlinHostSkinFactory.h"

#include <new>

#include "mixer/skin/BrevlinSkin.h"

KxSkin* BrevlinHostSkinFactory::CreateHostSkin(VosContext* sound, KxContext* context, KxHostSurface* surface,
                                               const char* skinsFolder)
{
    if (!context || !surface || !skinsFolder) return nullptr;
    BrevlinSkin* skin = new (std::nothrow) BrevlinSkin(sound, context, surface, skinsFolder);
    if (!skin) return nullptr;
    // Register runs only when Load returned 0; either failure releases the skin and gives null.
    if (skin->Load(skinsFolder, "") != 0 || !skin->Register())
    {
        skin->Release();
        return nullptr;
    }
    skin->LoadCellImages();
    return skin;
}

void BrevlinRegisterHostSkinFactory()
{
    // One object for the process: the editor keeps a pointer to it.
    static BrevlinHostSkinFactory factory;
    SetGemvaneHostSkinFactory(&factory);
}
