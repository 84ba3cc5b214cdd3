#pragma once
// The host of the document panel's transport strip: a see-through root that
// fills its surface, holding a GemvaneTransportPanelDialog. Message thread.
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneGeneric.h"

class GemvaneTransportPanelDialog;
class IGemvaneTransportPanelDialog_Observer;

class KxWidgetJuceComponentAdaptor_GemvaneTransportDialog : public KxWidgetJuceComponentAdaptor_GemvaneGeneric
{
public:
    static constexpr int32_t kX = 0, kY = 0, kWidth = 800, kHeight = 96;

    KxWidgetJuceComponentAdaptor_GemvaneTransportDialog(juce::Component* parent, KxContext* context,
                                                        IGemvaneParameterInstanceChangedListener* parameterListener);

    // The shared resources, then the root sized to the design size with the
    // dialog on it. The root even when the dialog cannot be built (hosted null).
    KxWidget* CreateRoot(KxHostSurface* surface) override;
    // The generic focus, then the toolkit focus to the play button when it is
    // shown, else the stop button when it is shown, else the Play This File box.
    void GrabFocus() override;

    // The dialog, or null.
    GemvaneTransportPanelDialog* GetHosted() const { return hosted; }
    void SetObserver(IGemvaneTransportPanelDialog_Observer* observer);

protected:
    KxWidget* CreateRootForSurface(KxHostSurface* surface) override { return CreateRoot(surface); }

    GemvaneTransportPanelDialog* hosted = nullptr;
    int32_t designWidth = kWidth;
    int32_t designHeight = kHeight;
};
