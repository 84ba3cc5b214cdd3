#pragma once
// KxGemvaneFxmPanelConstrainerWidget: the see-through child of the network
// view that a node's sound-design panel opens in. It takes the right half of
// the view (Resize with the view's size), and of the surface when that is
// resized; as the dialog container of what opens in it (fill-surface flag)
// it keeps a panel to that half. It remembers the view it belongs to.
// Message thread only.
#include <cstdint>

#include "toolkit/core/KxWidget.h"

class KxGemvaneFxmPanelConstrainerWidget : public KxWidget
{
public:
    KxGemvaneFxmPanelConstrainerWidget(KxHostSurface* surface, KxWidget* view) : KxWidget(surface), m_view(view) {}

    const char* GetName() const override { return "KxGemvaneFxmPanelConstrainerWidget"; }
    // The widget's own second phase (false ends it), then see-through and
    // the dialog container of its panels, then sized from the view's width
    // and height.
    bool Construct() override;
    // The surface was resized: the right half of it.
    void FillWindow(int32_t width, int32_t height) override { Resize(width, height); }
    // The view's new size: the widget moves to (width / 2, 0) and takes
    // (width / 2, height).
    void Resize(int32_t width, int32_t height);
    KxWidget* GetView() const { return m_view; }

private:
    KxWidget* m_view;
};
