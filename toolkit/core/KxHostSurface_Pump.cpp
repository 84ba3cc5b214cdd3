/*
 * Drains the surface's two event queues and routes each event to a widget. ProcessEvents empties
 * m_immediate, then takes the due entries of m_timed, and hands each one to DispatchEvent, which
 * picks a handler by event type and deletes the event. Presses, wheel turns and drags find their
 * widget through HitTest, which walks m_table from its end; keys go to the focus, a routed widget
 * or the event's own target. Handlers may destroy widgets, so m_focus and m_capture pass
 * IsWidgetAlive before they are used.
 */
#include <algorithm>

#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"

namespace
{
// The standard heap functions keep the greatest element in front, so ordering by "later" puts the
// earliest event there. Equal due times fall back to the serial: of two events due at 500 with
// serials 7 and 8, 7 comes out first.
bool HostSurfacePumpLaterThan(const KxGuiEvent* a, const KxGuiEvent* b)
{
    if (a->dueTime != b->dueTime) return a->dueTime > b->dueTime;
    return a->serial > b->serial;
}

// A widget at absolute 100, 50 sees a pointer at 120, 80 as 20, 30. The values are rewritten for
// each candidate, so a handler reads its own coordinates.
void AimAt(KxMouseEvent* event, KxWidget* widget)
{
    const KxPoint at = widget->GetAbsolutePosition();
    event->target = widget;
    event->localX = event->x - at.x;
    event->localY = event->y - at.y;
}
} // namespace

bool KxHostSurface::ProcessEvents()
{
    bool ran = false;
    // The lock is never held while a handler runs, so handlers may post.
    for (;;)
    {
        m_eventLock.Lock();
        if (m_immediate.empty())
        {
            m_eventLock.Unlock();
            break;
        }
        KxGuiEvent* event = m_immediate.front();
        m_immediate.pop_front();
        m_eventLock.Unlock();
        DispatchEvent(event);
        ran = true;
    }
    for (;;)
    {
        m_eventLock.Lock();
        // The comparison is strict: an event due at 1000 runs once the tick reads 1001. The tick
        // is read again on every pass, so events that fall due while earlier handlers run are
        // still taken in this call.
        if (m_timed.empty() || !(m_timed.front()->dueTime < GetTick()))
        {
            m_eventLock.Unlock();
            break;
        }
        std::pop_heap(m_timed.begin(), m_timed.end(), HostSurfacePumpLaterThan);
        KxGuiEvent* event = m_timed.back();
        m_timed.pop_back();
        m_eventLock.Unlock();
        DispatchEvent(event);
        ran = true;
    }
    return ran;
}

// Takes ownership: the event is gone once its handler returns, so handlers must not keep the
// pointer.
void KxHostSurface::DispatchEvent(KxGuiEvent* event)
{
    if (!event) return;
    if (event->GetType() == KxGuiEvent::kTypeMouse)
    {
        KxMouseEvent* mouse = static_cast<KxMouseEvent*>(event);
        switch (mouse->kind)
        {
        case KxMouseEvent::kDown: OnMouseDown(mouse); break;
        case KxMouseEvent::kUp: OnMouseUp(mouse); break;
        case KxMouseEvent::kMove: OnMouseMove(mouse); break;
        case KxMouseEvent::kWheel: OnMouseWheel(mouse); break;
        default: break;
        }
    }
    else if (event->GetType() == KxGuiEvent::kTypeKey)
    {
        KxKeyEvent* key = static_cast<KxKeyEvent*>(event);
        if (key->code == KX_MSG_RELEASE_WIDGET)
        {
            // The target may have been destroyed between posting and delivery, so it is checked
            // before it is touched.
            if (m_closeState == kOpen && IsWidgetAlive(key->target))
            {
                key->target->Release();
                RequestRepaint();
            }
        }
        else if (key->kind == KxKeyEvent::kPress)
        {
            OnKey(key);
        }
    }
    delete event;
}

// The index is a cursor kept by the caller, who starts it at the table size. After a hit at index
// 3 the next call goes on with 2, so a refused event moves on to the widgets beneath.
KxWidget* KxHostSurface::HitTest(KxMouseEvent* event, size_t& from)
{
    // Last entry first: later siblings' subtrees before earlier ones, children
    // before parents. A handler may destroy widgets (their entries become
    // null) or rebuild the table, hence the bound check on every step.
    const KxPoint p = {event->x, event->y};
    while (from > 0)
    {
        --from;
        if (from >= m_table.size()) continue;
        KxWidget* w = m_table[from];
        if (!w || !w->IsShowing() || !w->WantsMouse()) continue;
        const KxPoint at = w->GetAbsolutePosition();
        const KxRect r = {at.x, at.y, w->GetWidth(), w->GetHeight()};
        if (!RectContainsPoint(r, p)) continue;
        AimAt(event, w);
        return w;
    }
    return nullptr;
}

bool KxHostSurface::OnMouseDown(KxMouseEvent* event)
{
    RebuildTable();
    m_capture = nullptr;
    size_t from = m_table.size();
    while (KxWidget* w = HitTest(event, from))
    {
        if (!w->OnMouseDown(event)) continue;
        // A handler that released its own widget leaves no capture behind.
        if (IsWidgetAlive(w)) m_capture = w;
        return true;
    }
    return false;
}

// The release goes to the widget that took the press, even when the pointer has left it, so local
// coordinates may be negative or exceed its size.
bool KxHostSurface::OnMouseUp(KxMouseEvent* event)
{
    RebuildTable();
    if (!IsWidgetAlive(m_capture)) return false;
    AimAt(event, m_capture);
    return m_capture->OnMouseUp(event);
}

bool KxHostSurface::OnMouseMove(KxMouseEvent* event)
{
    if (!event->isDrag) return false;
    RebuildTable();
    // The focus widget is asked first without a bounds test, so a drag it follows continues
    // outside its rectangle.
    if (IsWidgetAlive(m_focus) && m_focus->WantsMouse())
    {
        AimAt(event, m_focus);
        if (m_focus->OnMouseMove(event)) return true;
    }
    size_t from = m_table.size();
    while (KxWidget* w = HitTest(event, from))
        if (w->OnMouseMove(event)) return true;
    return false;
}

bool KxHostSurface::OnMouseWheel(KxMouseEvent* event)
{
    size_t from = m_table.size();
    KxWidget* w = HitTest(event, from);
    // Only the topmost hit is asked; a refused wheel event is not offered further down.
    return w && w->OnMouseWheel(event);
}

bool KxHostSurface::OnKey(KxKeyEvent* event)
{
    RebuildTable();
    // KX_MSG_TICK lies above KX_MSG_FIRST and so reaches the event's own target, while KX_KEY_UP
    // lies below it and goes to the focus or to the router's choice.
    const bool toFocus = event->code < KX_MSG_FIRST && !event->toTarget;
    KxWidget* target = toFocus ? m_focus : event->target;
    if (toFocus && m_keyRouter)
        if (KxWidget* routed = m_keyRouter(m_keyRouterContext, m_focus); routed && IsWidgetAlive(routed))
            target = routed;
    if (!IsWidgetAlive(target)) return false;
    event->target = target;
    return target->OnKey(event);
}

bool KxHostSurface::OnKeyRelease(KxKeyEvent* event)
{
    RebuildTable();
    if (!IsWidgetAlive(m_focus)) return false;
    event->target = m_focus;
    return m_focus->OnKeyRelease(event);
}
