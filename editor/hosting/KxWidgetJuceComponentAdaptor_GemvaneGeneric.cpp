/*
 * Joins the native component adaptor and the widget application adaptor in one object that hosts a
 * tree. Construction only builds the component; Start must follow to initialise the application
 * side and hand this object to the component. LoadSharedResources fetches the catalogue and skin
 * shared through the context.
 */
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneGeneric.h"

#include "base/KxContext.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"

KxWidgetJuceComponentAdaptor_GemvaneGeneric::KxWidgetJuceComponentAdaptor_GemvaneGeneric(
    juce::Component* parentComponent, KxContext* appContext, int32_t x, int32_t y, int32_t width, int32_t height,
    IGemvaneParameterInstanceChangedListener* listener)
    : KxWidgetJuceComponentAdaptor(parentComponent, appContext, x, y, width, height),
      KxWidget_AppAdaptor(appContext),
      context(appContext),
      parameterListener(listener)
{
}

KxWidgetJuceComponentAdaptor_GemvaneGeneric::~KxWidgetJuceComponentAdaptor_GemvaneGeneric()
{
    // The component releases its reference to this object while it is whole.
    DestroyComponent();
    // The widget tree went with the component, so the pointer would dangle.
    root = nullptr;
}

bool KxWidgetJuceComponentAdaptor_GemvaneGeneric::Start()
{
    KxWidget_AppAdaptor::Init();
    if (component) component->Start(this);
    return true;
}

void KxWidgetJuceComponentAdaptor_GemvaneGeneric::GrabFocus()
{
    KxWidgetJuceComponentAdaptor::GrabFocus();
    // The native component needs the keyboard first; then the focus is placed inside the tree.
    if (root) root->GrabFocus();
}

void KxWidgetJuceComponentAdaptor_GemvaneGeneric::LoadSharedResources()
{
    VosContext* sound = GetSoundContext();
    GemvaneHostSkins::EnsureCatalogue(context, sound);
    if (GemvaneHostSkins* skins = GemvaneHostSkins::Find(context))
        if (KxSkin* made = skins->MakeSkinUnlessRegistered(sound)) skin = made;
}
