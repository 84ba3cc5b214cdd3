#pragma once
#include "toolkit/adaptor/KxGuiAdaptor.h"

// The GUI adaptor of a JUCE host component: JUCE surfaces, images, bitmaps
// and fonts. JUCE message thread.
class KxGuiAdaptor_Juce : public KxGuiAdaptor
{
public:
    KxGuiAdaptor_Juce() = default;
    ~KxGuiAdaptor_Juce() override = default;

    // A new initialised adaptor, or null.
    static KxGuiAdaptor_Juce* Create(KxContext* context, const char* userFolder, const char* separator);

    // hostComponent: the juce::Component; the surface is kept by the adaptor.
    KxHostSurface* CreateSurface(void* hostComponent) override;
    KxImage* CreateImageFromMemory(const void* data, int32_t size) override;
    KxDrawableBitmap* CreateDrawableBitmap(int32_t width, int32_t height, bool withAlpha) override;
    void Sleep(int32_t milliseconds) override;
    KxImage* LoadImageFile(const char* path) override;
    KxFont* CreatePlatformFont(int32_t size) override;
};
