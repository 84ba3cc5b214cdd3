#pragma once
// An object that embeds one toolkit widget tree in a native (JUCE)
// component: it places the component, makes the tree's root when the surface
// asks for it and passes focus and visibility on. Message thread.
#include <cstdint>

namespace juce
{
class Component;
}
class KxHostSurface;
class KxWidget;

class IKxWidgetNativeComponentAdaptor
{
public:
    virtual ~IKxWidgetNativeComponentAdaptor() = default;
    virtual void SetSize(int32_t width, int32_t height) = 0;
    virtual void SetPosition(int32_t x, int32_t y) = 0;
    virtual void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // The root widget of the surface; null when none can be made.
    virtual KxWidget* CreateRoot(KxHostSurface* surface) = 0;
    // The root widget, or null.
    virtual KxWidget* GetRoot() = 0;
    virtual void GrabFocus() = 0;
    // Marks the surface as closing (no events, no repaints) and answers it; null without one.
    virtual KxHostSurface* CloseSurface() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void Refresh() = 0;
    // The hosted JUCE component.
    virtual juce::Component* GetComponent() = 0;
};
