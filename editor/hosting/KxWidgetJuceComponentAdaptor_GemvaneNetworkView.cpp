/*
 * Makes the network view when the surface asks for its root and passes later changes on to it. The
 * document adaptor and the Sylbrin flag are stored here as well, so a setter called before the
 * view exists still counts: CreateRoot hands the stored values over.
 */
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneNetworkView.h"

#include "editor/network/KxWidget_GemvaneNetworkView.h"

KxWidget* KxWidgetJuceComponentAdaptor_GemvaneNetworkView::CreateRoot(KxHostSurface* surface)
{
    if (!surface) return nullptr;
    LoadSharedResources();
    KxWidget_GemvaneNetworkView* view = KxWidget_GemvaneNetworkView::Create(surface);
    if (!view) return nullptr;
    view->SetParameterListener(parameterListener);
    view->SetDocumentAdaptor(documentAdaptor);
    view->SetSylbrin(sylbrin);
    hosted = view;
    root = view;
    return view;
}

void KxWidgetJuceComponentAdaptor_GemvaneNetworkView::Refresh()
{
    if (hosted) hosted->MarkLayoutDirty();
}

void KxWidgetJuceComponentAdaptor_GemvaneNetworkView::SetDocumentAdaptor(Gemvane_FileAdaptor* adaptor)
{
    documentAdaptor = adaptor;
    if (hosted) hosted->SetDocumentAdaptor(adaptor);
}

void KxWidgetJuceComponentAdaptor_GemvaneNetworkView::SetSylbrin(bool on)
{
    sylbrin = on;
    if (hosted) hosted->SetSylbrin(on);
}
