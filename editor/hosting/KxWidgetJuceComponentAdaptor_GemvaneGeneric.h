#pragma once
// A hosted widget tree of the composer editor's document panel: the JUCE
// host component and the application adaptor through which its surface asks
// for the root. Its variants make the root (the network view, the
// parameter-group dialog, the transport dialog); before that, the first
// tree of the process loads the mixer catalogue and skin (GemvaneHostSkins).
// The owner constructs it, calls Start once, then SetVisible(true), and
// deletes it. Message thread.
#include <cstdint>

#include "editor/hosting/KxWidgetJuceComponentAdaptor.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"

class Gemvane_FileAdaptor;
class IGemvaneParameterInstanceChangedListener;
class KxSkin;

class KxWidgetJuceComponentAdaptor_GemvaneGeneric : public KxWidgetJuceComponentAdaptor, public KxWidget_AppAdaptor
{
public:
    KxWidgetJuceComponentAdaptor_GemvaneGeneric(juce::Component* parent, KxContext* context, int32_t x, int32_t y,
                                                int32_t width, int32_t height,
                                                IGemvaneParameterInstanceChangedListener* parameterListener);
    // The host component (which holds a reference to this application
    // adaptor) goes first, with its surface and widget tree.
    ~KxWidgetJuceComponentAdaptor_GemvaneGeneric() override;

    // Initialises the application-adaptor part and has the host component
    // attach it: surface, root (CreateRoot in the variants), keyboard focus,
    // the 20 ms pump. True.
    virtual bool Start();

    KxWidget* GetRoot() override { return root; }
    // The host component takes the keyboard focus, then the root the toolkit focus.
    void GrabFocus() override;
    virtual void SetRoot(KxWidget* widget) { root = widget; }

    Gemvane_FileAdaptor* GetDocumentAdaptor() const { return documentAdaptor; }
    // The skin this adaptor made and registered, or null (the first tree of the process makes it).
    KxSkin* GetCreatedSkin() const { return skin; }
    IGemvaneParameterInstanceChangedListener* GetParameterListener() const { return parameterListener; }
    using KxWidgetJuceComponentAdaptor::GetAppContext;

protected:
    // The common first steps of every variant's CreateRoot: the mixer
    // catalogue into the sound-system context and the mixer skin, each when
    // not there yet.
    void LoadSharedResources();

    // The variants' CreateRoot, reached from the surface's request.
    KxWidget* CreateRootWidget(KxHostSurface* surface) override { return CreateRootForSurface(surface); }
    // The application adaptor's default here; variants answer CreateRoot.
    virtual KxWidget* CreateRootForSurface(KxHostSurface* surface)
    {
        return KxWidget_AppAdaptor::CreateRootWidget(surface);
    }

    KxContext* context;
    Gemvane_FileAdaptor* documentAdaptor = nullptr;
    KxWidget* root = nullptr;
    KxSkin* skin = nullptr;
    IGemvaneParameterInstanceChangedListener* parameterListener;
};
