#pragma once
// The JUCE side of a hosted widget tree: owns one toolkit host component
// (Kx2dComponent_Juce), adds it to the parent at the given bounds, records
// its native window handle in the application context (the last host made
// wins) and forwards size, position, visibility and focus to it. The root is
// left to the derived adaptors. Message thread.
#include <cstdint>
#include <memory>

#include "editor/hosting/IKxWidgetNativeComponentAdaptor.h"

class Kx2dComponent_Juce;
class KxContext;
class VosContext;

// The named block of the application context that holds the native window
// handle (its data is the handle, not a pointer to read).
constexpr const char* kGemvaneNativeWindowNda = "nativewindowhandle";

class KxWidgetJuceComponentAdaptor : public IKxWidgetNativeComponentAdaptor
{
public:
    // The parent is borrowed and must outlive the adaptor.
    KxWidgetJuceComponentAdaptor(juce::Component* parent, KxContext* context, int32_t x, int32_t y, int32_t width,
                                 int32_t height);
    // Removes the host component from the parent and deletes it (with its
    // surface and widget tree).
    ~KxWidgetJuceComponentAdaptor() override;

    void SetSize(int32_t width, int32_t height) override;
    void SetPosition(int32_t x, int32_t y) override;
    void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void GrabFocus() override;
    KxHostSurface* CloseSurface() override;
    void SetVisible(bool visible) override;
    // Repaints the root widget when there is one.
    void Refresh() override;
    juce::Component* GetComponent() override;

    Kx2dComponent_Juce* GetHostComponent() const { return component.get(); }
    KxContext* GetAppContext() const { return context; }
    VosContext* GetSoundContext() const { return soundContext; }
    int32_t GetInitialWidth() const { return initialWidth; }
    int32_t GetInitialHeight() const { return initialHeight; }
    // The handle kept in the context's "nativewindowhandle" block; 0 when none.
    static uintptr_t GetStoredWindowHandle(KxContext* context);

protected:
    // Removes and deletes the host component now (a derived destructor that
    // the component holds a reference to calls it first).
    void DestroyComponent();

    juce::Component* parent;
    KxContext* context;
    VosContext* soundContext;
    std::unique_ptr<Kx2dComponent_Juce> component;
    int32_t initialWidth;
    int32_t initialHeight;
};
