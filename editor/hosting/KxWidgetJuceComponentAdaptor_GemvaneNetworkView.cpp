#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneNetworkView.h"

#include "toolkit/core/KxWidget.h"

KxWidget* KxWidgetJuceComponentAdaptor_GemvaneNetworkView::CreateRoot(KxHostSurface* surface)
{
    if (!surface) return nullptr;
    LoadSharedResources();
    KxWidget* view = KxWidget::Create(surface);
    if (!view) return nullptr;
    view->SetTransparent(true);
    hosted = view;
    root = view;
    return view;
}

void KxWidgetJuceComponentAdaptor_GemvaneNetworkView::Refresh()
{
    if (root) root->Repaint();
}

void KxWidgetJuceComponentAdaptor_GemvaneNetworkView::SetDocumentAdaptor(Gemvane_FileAdaptor* adaptor)
{
    documentAdaptor = adaptor;
    if (hosted) hosted->Repaint();
    if (root) root->Repaint();
}
