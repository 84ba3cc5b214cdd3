#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/KxHostServices.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"

namespace
{
class HostSurfacePaintTreeLock
{
public:
    explicit HostSurfacePaintTreeLock(KxHostSurface* s) : m_s(s) { m_s->LockTree(); }
    ~HostSurfacePaintTreeLock() { m_s->UnlockTree(); }

private:
    KxHostSurface* m_s;
};

int32_t ScaleBy(int32_t value, float ratio)
{
    // Clamped: content may place widgets far outside the window.
    const float v = std::clamp(static_cast<float>(value) * ratio, -2147483520.0f, 2147483520.0f);
    return static_cast<int32_t>(v);
}
} // namespace

void KxHostSurface::Paint(KxGraphicsContext* ctx)
{
    if (!ctx) return;
    HostSurfacePaintTreeLock lock(this);
    if (!m_root) return;
    RebuildTable();
    const KxPoint target = ctx->GetTargetSize();
    const KxPoint rootSize = m_root->GetSize();
    if (rootSize.x != target.x || rootSize.y != target.y) Resize(target);
    // The nearest opaque full-window widget above the focus hides the rest.
    KxWidget* start = m_root;
    for (KxWidget* w = IsWidgetAlive(m_focus) ? m_focus : nullptr; w; w = w->GetRealParent())
    {
        if (w->IsFullWindow() && !w->IsTransparent())
        {
            start = w;
            break;
        }
    }
    const KxPoint saved = ctx->GetOrigin();
    KxWidget* parent = start->GetRealParent();
    ctx->SetOrigin(AddPoints(saved, parent ? parent->GetAbsolutePosition() : KxPoint{0, 0}));
    start->PaintTree(ctx);
    ctx->SetOrigin(saved);
    IKxMixerServices* mixer = KxGetMixerServices(m_adaptor ? m_adaptor->GetContext() : nullptr);
    if (mixer) mixer->PaintOverlay(ctx);
}

void KxHostSurface::Resize(const KxPoint& size)
{
    HostSurfacePaintTreeLock lock(this);
    if (!m_root) return;
    const KxPoint old = m_root->GetSize();
    const int32_t w = size.x, h = size.y;
    if (old.x != w || old.y != h) m_root->SetSize(w, h);
    // Rebuilt whenever stale, not only when empty: a widget added since the
    // last paint must be scaled too.
    RebuildTable();
    // Handlers may destroy widgets (entries become null) or rebuild the
    // table, hence indices with a bound check rather than iterators.
    for (size_t i = 0; i < m_table.size(); ++i)
    {
        KxWidget* widget = m_table[i];
        if (widget && widget != m_root && widget->FillsWindow()) widget->FillWindow(w, h);
    }
    // The ratios divide by the root's old size: nothing to scale from 0.
    const bool canScale = old.x > 0 && old.y > 0;
    const float rx = canScale ? static_cast<float>(w) / static_cast<float>(old.x) : 0.0f;
    const float ry = canScale ? static_cast<float>(h) / static_cast<float>(old.y) : 0.0f;
    for (size_t i = 0; i < m_table.size(); ++i)
    {
        KxWidget* widget = m_table[i];
        if (!widget || widget == m_root || widget->FillsWindow() || !widget->ScalesWithWindow()) continue;
        const KxPoint ws = widget->GetSize();
        if (ws.x == old.x && ws.y == old.y)
        {
            widget->SetSize(w, h);
            continue;
        }
        // A dialog lays out its own items.
        KxWidget* parent = widget->GetRealParent();
        if (!widget->IsDialog() && parent && parent->IsDialog()) continue;
        if (!canScale) continue;
        KxPoint scaled = {ScaleBy(ws.x, rx), ScaleBy(ws.y, ry)};
        if (std::abs(int64_t(scaled.x) - w) <= 1 && std::abs(int64_t(scaled.y) - h) <= 1) scaled = {w, h};
        widget->SetSizeFromPoint(scaled);
        const KxPoint pos = widget->GetPosition();
        widget->SetPosition({ScaleBy(pos.x, rx), ScaleBy(pos.y, ry)});
    }
    for (size_t i = 0; i < m_table.size(); ++i)
    {
        KxWidget* widget = m_table[i];
        if (widget && widget->IsDialog()) widget->OnWindowResized();
    }
}
