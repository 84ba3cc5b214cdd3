#pragma once
// The host of the document panel's network view: it makes the view the root
// of its surface, hands it the document adaptor and the panel's parameter
// listener, and has it rebuild its graph when the panel reports that the
// document may have changed (Refresh). Message thread.
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneGeneric.h"

class KxWidget_GemvaneNetworkView;

class KxWidgetJuceComponentAdaptor_GemvaneNetworkView : public KxWidgetJuceComponentAdaptor_GemvaneGeneric
{
public:
    // Where the panel puts it at its design size.
    static constexpr int32_t kX = 184, kY = 96, kWidth = 616, kHeight = 300;

    using KxWidgetJuceComponentAdaptor_GemvaneGeneric::KxWidgetJuceComponentAdaptor_GemvaneGeneric;

    // The shared resources, then the view as the root (given the document
    // adaptor, the listener and the Sylbrin flag held so far); null when none can be made.
    KxWidget* CreateRoot(KxHostSurface* surface) override;
    // The graph is rebuilt at the view's next paint.
    void Refresh() override;
    // The document the view shows (borrowed); repaints the view.
    void SetDocumentAdaptor(Gemvane_FileAdaptor* adaptor);
    // The panel's Sylbrin check box: whether the sound side is drawn.
    void SetSylbrin(bool on);

    KxWidget_GemvaneNetworkView* GetHosted() const { return hosted; }

protected:
    KxWidget* CreateRootForSurface(KxHostSurface* surface) override { return CreateRoot(surface); }

    KxWidget_GemvaneNetworkView* hosted = nullptr;
    bool sylbrin = true;
};
