/*
 * Provides a widget with no drawing or mouse behaviour of its own, which passes both to callbacks
 * set at creation.
 */
#include "mixer_dialogs/help/VosAppLibTextpanel.h"

#include <new>

#include "toolkit/core/KxGuiEvent.h"

VosAppLibTextpanel* VosAppLibTextpanel::Create(KxWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                                               VosTextpanelPaintFn paint, VosTextpanelMouseFn mouse, int32_t layer,
                                               void* argument)
{
    if (!parent || !parent->GetSurface())
        return nullptr;
    auto* panel = new (std::nothrow) VosAppLibTextpanel(parent->GetSurface());
    if (!panel)
        return nullptr;
    if (!panel->Construct())
    {
        // The object exists even though Construct failed, so it is given up through Release.
        panel->Release();
        return nullptr;
    }
    panel->m_paint = paint;
    panel->m_mouse = mouse;
    panel->m_argument = argument;
    panel->Move(x, y);
    panel->SetSize(width, height);
    parent->AddChild(panel, layer);
    return panel;
}

void VosAppLibTextpanel::Paint(KxGraphicsContext* ctx)
{
    if (m_paint)
        m_paint(GetContext(), ctx, m_text, m_argument);
}

bool VosAppLibTextpanel::OnMouseDown(KxMouseEvent* event)
{
    if (!m_mouse || !event)
        return false;
    const int32_t x = event->x, y = event->y;
    // A press at 5 in a panel placed at 100 reaches the callback as 105. The event belongs to the
    // caller, so its coordinates are put back afterwards.
    event->x += GetPosition().x;
    event->y += GetPosition().y;
    const bool handled = m_mouse(GetContext(), this, event);
    event->x = x;
    event->y = y;
    return handled;
}
