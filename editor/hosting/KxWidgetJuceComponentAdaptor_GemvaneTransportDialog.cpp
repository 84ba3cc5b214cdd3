/*
 * Puts the transport dialog on a plain root widget, forwards the observer to it and chooses which
 * of its gadgets gets the focus. CreateRoot has to build the dialog before SetObserver has any
 * effect, as the observer is not stored here.
 */
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneTransportDialog.h"

#include "editor/dialogs/GemvaneTransportPanelDialog.h"
#include "editor/hosting/GemvaneHostRoot.h"
#include "toolkit/gadgets/KxGadget.h"

KxWidgetJuceComponentAdaptor_GemvaneTransportDialog::KxWidgetJuceComponentAdaptor_GemvaneTransportDialog(
    juce::Component* parentComponent, KxContext* appContext, IGemvaneParameterInstanceChangedListener* listener)
    : KxWidgetJuceComponentAdaptor_GemvaneGeneric(parentComponent, appContext, kX, kY, kWidth, kHeight, listener)
{
}

KxWidget* KxWidgetJuceComponentAdaptor_GemvaneTransportDialog::CreateRoot(KxHostSurface* surface)
{
    if (!surface) return nullptr;
    LoadSharedResources();
    KxWidget* plain = GemvaneCreateHostRoot(surface, designWidth, designHeight);
    if (!plain) return nullptr;
    hosted = GemvaneTransportPanelDialog::Create(plain);
    root = plain;
    return plain;
}

void KxWidgetJuceComponentAdaptor_GemvaneTransportDialog::GrabFocus()
{
    // This goes first because it gives the toolkit focus to the root; run last, it would take the
    // focus away from the chosen gadget.
    KxWidgetJuceComponentAdaptor_GemvaneGeneric::GrabFocus();
    if (!hosted) return;
    KxGadget* play = hosted->GetPlayButton();
    KxGadget* stop = hosted->GetStopButton();
    // A null button counts as hidden: with no play button and a hidden stop button, the check box
    // is chosen.
    KxGadget* target = play && play->IsVisible()   ? play
                       : stop && stop->IsVisible() ? stop
                                                   : hosted->GetPlayThisFileCheckbox();
    if (target) target->GrabFocus();
}

void KxWidgetJuceComponentAdaptor_GemvaneTransportDialog::SetObserver(IGemvaneTransportPanelDialog_Observer* observer)
{
    if (hosted) hosted->SetObserver(observer);
}
