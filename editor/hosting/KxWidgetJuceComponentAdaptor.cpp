/*
 * Owns the native component of a hosted tree and passes calls on to it. The constructor creates
 * the component, attaches it to the parent and records its window handle; it does not start it,
 * which is left to derived classes. DestroyComponent ends that life early if needed, and the
 * forwarding methods do nothing afterwards because they test the pointer first.
 */
#include "editor/hosting/KxWidgetJuceComponentAdaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxContext.h"
#include "base/KxNda.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace gemvane_hosting
{
// Replaces the context's handle block: blocks cannot change their data.
void StoreWindowHandle(KxContext* context, void* handle)
{
    if (!context) return;
    // The old block has to go first, since the context refuses a second one under the same name.
    if (KxNda* old = context->FindNda(kGemvaneNativeWindowNda)) old->Release();
    context->AddNda(kGemvaneNativeWindowNda, handle, 0);
}
}  // namespace gemvane_hosting

KxWidgetJuceComponentAdaptor::KxWidgetJuceComponentAdaptor(juce::Component* parentComponent, KxContext* appContext,
                                                           int32_t x, int32_t y, int32_t width, int32_t height)
    : parent(parentComponent),
      context(appContext),
      soundContext(appContext ? appContext->GetSoundContext() : nullptr),
      initialWidth(width),
      initialHeight(height)
{
    component = std::make_unique<Kx2dComponent_Juce>(context);
    if (parent) parent->addAndMakeVisible(component.get());
    component->setBounds(x, y, width, height);
    // JUCE takes the handle from the window the component sits in, so this must follow the adding
    // to the parent.
    gemvane_hosting::StoreWindowHandle(context, component->getWindowHandle());
    component->setVisible(true);
}

KxWidgetJuceComponentAdaptor::~KxWidgetJuceComponentAdaptor() { DestroyComponent(); }

void KxWidgetJuceComponentAdaptor::DestroyComponent()
{
    // Makes a second call harmless: a derived destructor may call this, and the base destructor
    // then calls it again.
    if (!component) return;
    if (parent) parent->removeChildComponent(component.get());
    component.reset();
}

uintptr_t KxWidgetJuceComponentAdaptor::GetStoredWindowHandle(KxContext* context)
{
    KxNda* block = context ? context->FindNda(kGemvaneNativeWindowNda) : nullptr;
    // A stored null handle also gives 0, so the answer does not tell it from a missing block.
    return block ? reinterpret_cast<uintptr_t>(block->GetData()) : 0;
}

void KxWidgetJuceComponentAdaptor::SetSize(int32_t width, int32_t height)
{
    if (component) component->setSize(width, height);
}

void KxWidgetJuceComponentAdaptor::SetPosition(int32_t x, int32_t y)
{
    if (component) component->setTopLeftPosition(x, y);
}

void KxWidgetJuceComponentAdaptor::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (component) component->setBounds(x, y, width, height);
}

void KxWidgetJuceComponentAdaptor::GrabFocus()
{
    if (component) component->grabKeyboardFocus();
}

KxHostSurface* KxWidgetJuceComponentAdaptor::CloseSurface()
{
    KxHostSurface* surface = component ? component->GetSurface() : nullptr;
    // This only marks the surface; it stays alive, and the returned pointer valid, until the
    // component is destroyed.
    if (surface) surface->SetCloseState(KxHostSurface::kClosed);
    return surface;
}

void KxWidgetJuceComponentAdaptor::SetVisible(bool visible)
{
    if (component) component->setVisible(visible);
}

void KxWidgetJuceComponentAdaptor::Refresh()
{
    // GetRoot is virtual, so the derived class decides which widget is repainted.
    if (KxWidget* root = GetRoot()) root->Repaint();
}

juce::Component* KxWidgetJuceComponentAdaptor::GetComponent() { return component.get(); }
