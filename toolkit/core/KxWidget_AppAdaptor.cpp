/*
 * Builds the root widget for a new surface and puts the surface into its started state.
 */
#include "toolkit/core/KxWidget_AppAdaptor.h"

#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"

bool KxWidget_AppAdaptor::Attach(KxHostSurface* surface, int32_t, int32_t, int32_t width, int32_t height)
{
    if (!surface) return false;
    KxWidget* root = CreateRootWidget(surface);
    if (!root) return false;
    m_root = root;
    // OnAttached runs last, so it finds the root sized and its surface already marked as started.
    surface->SetRoot(root, width, height);
    root->SetSize(width, height);
    surface->SetStarted(true);
    root->OnAttached();
    return true;
}

KxWidget* KxWidget_AppAdaptor::CreateRootWidget(KxHostSurface* surface)
{
    return m_factory ? m_factory(surface) : KxWidget::Create(surface);
}
