#pragma once
// The host of the document panel's network view. Until the network view
// widget exists the root is an empty see-through widget, so the panel's
// background shows through. Message thread.
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneGeneric.h"

class KxWidgetJuceComponentAdaptor_GemvaneNetworkView : public KxWidgetJuceComponentAdaptor_GemvaneGeneric
{
public:
    // Where the panel puts it at its design size.
    static constexpr int32_t kX = 184, kY = 96, kWidth = 616, kHeight = 300;

    using KxWidgetJuceComponentAdaptor_GemvaneGeneric::KxWidgetJuceComponentAdaptor_GemvaneGeneric;

    // The shared resources, then the view as the root; null when none can be made.
    KxWidget* CreateRoot(KxHostSurface* surface) override;
    void Refresh() override;
    // The document the view shows (borrowed); repaints the root.
    void SetDocumentAdaptor(Gemvane_FileAdaptor* adaptor);

    KxWidget* GetHosted() const { return hosted; }

protected:
    KxWidget* CreateRootForSurface(KxHostSurface* surface) override { return CreateRoot(surface); }

    KxWidget* hosted = nullptr;
};
