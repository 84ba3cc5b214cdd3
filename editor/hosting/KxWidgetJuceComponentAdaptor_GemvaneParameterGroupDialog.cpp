/*
 * Puts the parameter-group dialog on a plain root widget and forwards the panel's calls to it.
 * SetObserver keeps nothing for later, so it has to follow a CreateRoot that built the dialog.
 */
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog.h"

#include "editor/dialogs/GemvaneParameterGroupPanelDialog.h"
#include "editor/hosting/GemvaneHostRoot.h"

KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog::KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog(
    juce::Component* parentComponent, KxContext* appContext, IGemvaneParameterInstanceChangedListener* listener)
    : KxWidgetJuceComponentAdaptor_GemvaneGeneric(parentComponent, appContext, kX, kY, kWidth, kHeight, listener)
{
}

KxWidget* KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog::CreateRoot(KxHostSurface* surface)
{
    if (!surface) return nullptr;
    LoadSharedResources();
    // With the default sizes this is 184 by 504, the same as the constructor gives the host, so
    // the root covers the surface.
    KxWidget* plain = GemvaneCreateHostRoot(surface, designWidth, designHeight);
    if (!plain) return nullptr;
    // A null result is kept as it is: each forwarding method tests hosted before using it.
    hosted = GemvaneParameterGroupPanelDialog::Create(plain);
    root = plain;
    return plain;
}

void KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog::SetObserver(
    IGemvaneParameterGroupPanelDialog_Observer* observer)
{
    if (hosted) hosted->SetObserver(observer);
}

const char* KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog::GetSelectedText() const
{
    return hosted ? hosted->GetSelectedText() : nullptr;
}

int32_t KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog::SelectText(const char* text)
{
    return hosted ? hosted->SelectText(text) : -1;
}
