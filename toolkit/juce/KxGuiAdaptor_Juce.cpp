/*
 * Makes the JUCE-backed objects that the toolkit asks for through its adaptor interface. Where
 * initialisation can fail, the factory releases the half-made object and answers null, so the
 * caller has nothing to clean up. Surfaces, images and fonts receive the adaptor as they
 * initialise, while a bitmap takes the adaptor's current surface, so CreateSurface comes first.
 */
#include "toolkit/juce/KxGuiAdaptor_Juce.h"

#include <new>

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/juce/KxDrawableBitmap_Juce.h"
#include "toolkit/juce/KxFont_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"
#include "toolkit/juce/KxImage_Juce.h"

KxGuiAdaptor_Juce* KxGuiAdaptor_Juce::Create(KxContext* context, const char* userFolder, const char* separator)
{
    KxGuiAdaptor_Juce* adaptor = new (std::nothrow) KxGuiAdaptor_Juce();
    if (!adaptor) return nullptr;
    if (!adaptor->Init(context, userFolder, separator))
    {
        // Ended through Release rather than delete, as in the other factories here.
        adaptor->Release();
        return nullptr;
    }
    return adaptor;
}

KxHostSurface* KxGuiAdaptor_Juce::CreateSurface(void* hostComponent)
{
    KxHostSurface_Juce* surface = new (std::nothrow) KxHostSurface_Juce();
    if (!surface) return nullptr;
    // The void pointer must have been made from a juce::Component pointer: under multiple
    // inheritance, one taken straight from a derived class may hold another address.
    if (!surface->Init(this, static_cast<juce::Component*>(hostComponent)))
    {
        surface->Release();
        return nullptr;
    }
    SetSurface(surface);
    return surface;
}

KxImage* KxGuiAdaptor_Juce::CreateImageFromMemory(const void* data, int32_t size)
{
    KxImage_Juce* image = new (std::nothrow) KxImage_Juce();
    if (!image) return nullptr;
    // The short-circuit keeps the decoding from running when the basic setup fails.
    if (!image->Init(this) || !image->InitFromMemory(this, data, size))
    {
        image->Release();
        return nullptr;
    }
    return image;
}

KxDrawableBitmap* KxGuiAdaptor_Juce::CreateDrawableBitmap(int32_t width, int32_t height, bool withAlpha)
{
    KxDrawableBitmap_Juce* bitmap = new (std::nothrow) KxDrawableBitmap_Juce(GetSurface(), width, height, withAlpha);
    if (bitmap) bitmap->Init();
    return bitmap;
}

void KxGuiAdaptor_Juce::Sleep(int32_t milliseconds) { juce::Thread::sleep(milliseconds); }

KxImage* KxGuiAdaptor_Juce::LoadImageFile(const char* path)
{
    KxImage_Juce* image = new (std::nothrow) KxImage_Juce();
    if (!image) return nullptr;
    if (!image->Init(this) || !image->LoadFile(this, path))
    {
        image->Release();
        return nullptr;
    }
    return image;
}

KxFont* KxGuiAdaptor_Juce::CreatePlatformFont(int32_t size)
{
    KxFont_Juce* font = new (std::nothrow) KxFont_Juce();
    if (!font) return nullptr;
    if (!font->Init(this, size))
    {
        font->Release();
        return nullptr;
    }
    return font;
}
