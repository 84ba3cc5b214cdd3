/*
 * Makes and sizes the root widget of a hosted tree, passing a failed creation on as null before
 * any setter is called.
 */
#include "editor/hosting/GemvaneHostRoot.h"

#include "toolkit/core/KxWidget.h"

KxWidget* GemvaneCreateHostRoot(KxHostSurface* surface, int32_t designWidth, int32_t designHeight)
{
    KxWidget* root = KxWidget::Create(surface);
    if (!root) return nullptr;
    root->SetTransparent(true);
    root->SetFillsWindow(true);
    root->SetDesignSize(designWidth, designHeight);
    root->SetSize(designWidth, designHeight);
    return root;
}
