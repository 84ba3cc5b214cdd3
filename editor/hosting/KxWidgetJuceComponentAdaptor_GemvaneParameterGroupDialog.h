#pragma once
// The host of the document panel's parameter-group list: a see-through root
// that fills its surface, holding a GemvaneParameterGroupPanelDialog.
// Message thread.
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneGeneric.h"

class GemvaneParameterGroupPanelDialog;
class IGemvaneParameterGroupPanelDialog_Observer;

class KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog : public KxWidgetJuceComponentAdaptor_GemvaneGeneric
{
public:
    static constexpr int32_t kX = 0, kY = 96, kWidth = 184, kHeight = 504;

    KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog(juce::Component* parent, KxContext* context,
                                                             IGemvaneParameterInstanceChangedListener* parameterListener);

    // The shared resources, then the root sized to the design size with the
    // dialog on it. The root even when the dialog cannot be built (hosted null).
    KxWidget* CreateRoot(KxHostSurface* surface) override;

    // The dialog, or null.
    GemvaneParameterGroupPanelDialog* GetHosted() const { return hosted; }
    void SetObserver(IGemvaneParameterGroupPanelDialog_Observer* observer);
    // The selected item's text of "parametergrouplist", or null.
    const char* GetSelectedText() const;
    // Selects the item with exactly that text (the observer is not told): its index, or -1.
    int32_t SelectText(const char* text);

protected:
    KxWidget* CreateRootForSurface(KxHostSurface* surface) override { return CreateRoot(surface); }

    GemvaneParameterGroupPanelDialog* hosted = nullptr;
    int32_t designWidth = kWidth;
    int32_t designHeight = kHeight;
};
