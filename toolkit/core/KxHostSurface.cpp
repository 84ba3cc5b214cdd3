/*
 * Holds one widget tree together with its focus and its event queues. Structural changes mark the
 * flat table stale, and RebuildTable refills it on demand. Removing a widget hands the focus on,
 * so the tree code calls SetFocus and IsWidgetAlive while already holding the tree lock, which
 * therefore has to be re-entrant. Posted events go under the separate event lock into a first-in
 * queue or, with a due time, into a heap. TearDown must run before destruction, because the
 * destructor frees queued events but does not release the root.
 */
#include "toolkit/core/KxHostSurface.h"

#include <algorithm>

#include "platform/KxPlatform.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget.h"

namespace
{
// Heap order: the earliest due time on top, then the earliest posted.
bool LaterThan(const KxGuiEvent* a, const KxGuiEvent* b)
{
    // The standard heap functions keep the greatest element in front, so comparing by "later" puts
    // the earliest there. With equal due times, serial 7 comes out before serial 9.
    if (a->dueTime != b->dueTime) return a->dueTime > b->dueTime;
    return a->serial > b->serial;
}

// Ties the tree lock to a scope, so the early returns in the methods below release it too.
class HostSurfaceTreeLock
{
public:
    explicit HostSurfaceTreeLock(KxHostSurface* s) : m_s(s) { m_s->LockTree(); }
    ~HostSurfaceTreeLock() { m_s->UnlockTree(); }

private:
    KxHostSurface* m_s;
};
} // namespace

KxHostSurface::~KxHostSurface()
{
    m_closing = true;
    // Closed before the lock is taken: a post that gets the lock afterwards deletes its own event
    // instead of queueing it.
    m_closeState = kClosed;
    m_eventLock.Lock();
    for (KxGuiEvent* e : m_immediate) delete e;
    for (KxGuiEvent* e : m_timed) delete e;
    m_immediate.clear();
    m_timed.clear();
    m_eventLock.Unlock();
}

bool KxHostSurface::Init(KxGuiAdaptor* adaptor)
{
    if (!KxBase::Init()) return false;
    m_adaptor = adaptor;
    return true;
}

void KxHostSurface::FillEllipseCentred(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w,
                                       int32_t h)
{
    // The cast cuts towards zero: x 10 with w 5 gives 7, but x 0 with w 5 gives −2.
    FillEllipse(ctx, static_cast<int32_t>(x - w * 0.5), static_cast<int32_t>(y - h * 0.5), colour, w, h);
}

void KxHostSurface::Reserved1(KxGraphicsContext*, int32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) {}
void KxHostSurface::Reserved2(KxGraphicsContext*, int32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) {}

bool KxHostSurface::TakeRepaintRequest()
{
    bool was = m_repaintRequested;
    m_repaintRequested = false;
    return was;
}

KxPoint KxHostSurface::GetSizeValue() const
{
    KxPoint p = {0, 0};
    GetSize(p);
    return p;
}

uint32_t KxHostSurface::GetTick32() const { return m_tickSource ? m_tickSource(m_tickContext) : KxGetTickCount(); }

uint64_t KxHostSurface::GetTick() const
{
    const uint32_t now = GetTick32();
    uint64_t last = m_wideTick.load();
    for (;;)
    {
        // The signed distance from the last tick handed out: a wrap moves
        // forward, and a thread that read the tick a moment earlier than
        // another gets a value just below, never one 2^32 away.
        // The first reading starts the wide count where the tick stands.
        const int64_t step = last == 0 ? int64_t(now) : int64_t(static_cast<int32_t>(now - static_cast<uint32_t>(last)));
        // A reading behind the last one is answered but not stored: last 1000 and now 998 give
        // 998. The comparison keeps the unsigned subtraction from passing below 0.
        if (step <= 0) return uint64_t(-step) > last ? 0 : last - uint64_t(-step);
        // Across a wrap, last 0xFFFFFFF0 and now 0x10 give a step of 32 and the result
        // 0x100000010. This holds while successive readings lie less than 2^31 ms apart, about 24
        // days.
        const uint64_t wide = last + uint64_t(step);
        // A failed exchange reloads last, and the step is worked out again from the same reading,
        // so the stored tick only grows.
        if (m_wideTick.compare_exchange_weak(last, wide)) return wide;
    }
}

void KxHostSurface::SetRoot(KxWidget* root, int32_t width, int32_t height)
{
    {
        HostSurfaceTreeLock lock(this);
        m_root = root;
        m_tableStale = true;
    }
    if (root) root->SetSize(width, height);
}

void KxHostSurface::TearDown()
{
    HostSurfaceTreeLock lock(this);
    // Set before Release, so that an OnWidgetRemoved arriving during it drops the focus without
    // looking for an heir among widgets that are going away.
    m_tearingDown = true;
    if (m_root) m_root->Release();
    m_root = nullptr;
    m_focus = nullptr;
    m_capture = nullptr;
    m_tableStale = true;
    RebuildTable();
}

bool KxHostSurface::IsWidgetAlive(const KxWidget* widget)
{
    if (!widget || m_closing || !m_root) return false;
    HostSurfaceTreeLock lock(this);
    return m_root->ContainsWidget(widget);
}

void KxHostSurface::MarkTreeChanged()
{
    HostSurfaceTreeLock lock(this);
    m_tableStale = true;
}

void KxHostSurface::FillTable(KxWidget* widget)
{
    // A widget goes in before its children: a root with children A and B, where A holds C, gives
    // root, A, C, B.
    m_table.push_back(widget);
    for (KxWidget* child : widget->GetChildren()) FillTable(child);
}

void KxHostSurface::RebuildTable()
{
    HostSurfaceTreeLock lock(this);
    if (!m_tableStale) return;
    m_table.clear();
    if (m_root) FillTable(m_root);
    m_tableStale = false;
}

void KxHostSurface::OnWidgetRemoved(KxWidget* widget, KxWidget* parent)
{
    HostSurfaceTreeLock lock(this);
    m_tableStale = true;
    if (widget && m_focus && (m_focus == widget || widget->ContainsWidget(m_focus)))
    {
        // The removed widget hears no OnFocusLost; the nearest live ancestor
        // that accepts the focus takes it, so keys keep reaching somebody. A
        // parent that is itself leaving the tree is skipped.
        m_focus = nullptr;
        // The focus is already cleared here, which also keeps SetFocus below from calling
        // OnFocusLost on the removed widget.
        if (m_tearingDown) return;
        KxWidget* heir = IsWidgetAlive(parent) ? parent : nullptr;
        while (heir && !heir->AcceptsFocus()) heir = heir->GetRealParent();
        SetFocus(heir);
        // An heir that passed the focus on into the leaving subtree keeps it.
        if (m_focus && widget->ContainsWidget(m_focus)) m_focus = heir;
    }
    else if (m_focus && !IsWidgetAlive(m_focus))
    {
        // Cleared first because the old focus is outside the tree and may be gone; SetFocus would
        // otherwise call it. If the root refuses the focus, it stays null.
        m_focus = nullptr;
        SetFocus(m_root);
    }
}

void KxHostSurface::ForgetWidget(KxWidget* widget)
{
    HostSurfaceTreeLock lock(this);
    // Entries are nulled rather than erased, so the other widgets keep their positions in the
    // table; whoever walks it has to skip nulls.
    std::replace(m_table.begin(), m_table.end(), widget, static_cast<KxWidget*>(nullptr));
    if (m_focus == widget) m_focus = nullptr;
    if (m_capture == widget) m_capture = nullptr;
}

void KxHostSurface::SetFocus(KxWidget* widget)
{
    if (widget == m_focus) return;
    // Tested before the old focus is told, so a refusal leaves the focus where it was.
    if (widget && !widget->AcceptsFocus()) return;
    if (m_focus) m_focus->OnFocusLost();
    m_focus = widget;
    if (!widget) return;
    widget->OnFocusGained();
    // Listeners may add or remove listeners while being told.
    std::vector<IKxWidgetFocusChangeListener*> listeners = m_listeners;
    for (IKxWidgetFocusChangeListener* l : listeners) l->OnFocusChanged(widget);
}

void KxHostSurface::AddListener(IKxWidgetFocusChangeListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void KxHostSurface::RemoveListener(IKxWidgetFocusChangeListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void KxHostSurface::PostEvent(KxGuiEvent* event)
{
    if (!event) return;
    // Only the queue is touched: other threads may post.
    m_eventLock.Lock();
    // Tested under the event lock, so no event slips into a queue after the destructor has emptied
    // it. An exit request is enough to refuse events.
    if (m_closeState > kOpen)
    {
        m_eventLock.Unlock();
        delete event;
        return;
    }
    if (event->dueTime == 0)
    {
        m_immediate.push_back(event);
    }
    else
    {
        m_timed.push_back(event);
        std::push_heap(m_timed.begin(), m_timed.end(), LaterThan);
    }
    // Still under the lock: after the unlock the dispatcher may already have deleted the event, so
    // it must not be touched from there on.
    OnEventQueued();
    m_eventLock.Unlock();
}

bool KxHostSurface::NextDueTime(uint64_t& due)
{
    m_eventLock.Lock();
    const bool any = !m_timed.empty();
    // The heap's front is the earliest event; due stays unchanged when nothing waits.
    if (any) due = m_timed.front()->dueTime;
    m_eventLock.Unlock();
    return any;
}

int32_t KxHostSurface::CountTimedMessages(const KxWidget* target, int32_t code, uint64_t* due)
{
    int32_t count = 0;
    uint64_t earliest = 0;
    m_eventLock.Lock();
    // Only the front of a heap is in a known place, so finding the earliest match takes a walk
    // over all entries. An answer of 0 is unambiguous, as events with due time 0 never enter this
    // queue.
    for (const KxGuiEvent* e : m_timed)
    {
        const auto* key = dynamic_cast<const KxKeyEvent*>(e);
        if (!key || key->target != target || key->code != code) continue;
        if (!count || key->dueTime < earliest) earliest = key->dueTime;
        ++count;
    }
    m_eventLock.Unlock();
    if (due) *due = earliest;
    return count;
}

int32_t KxHostSurface::CountImmediateEvents()
{
    m_eventLock.Lock();
    const auto count = static_cast<int32_t>(m_immediate.size());
    m_eventLock.Unlock();
    return count;
}

bool KxHostSurface::IsMouseUpQueued()
{
    const auto isUp = [](const KxGuiEvent* e) {
        const auto* mouse = dynamic_cast<const KxMouseEvent*>(e);
        return mouse && mouse->kind == KxMouseEvent::kUp;
    };
    m_eventLock.Lock();
    // Both queues are searched under one hold of the lock, so the answer describes a single
    // moment.
    const bool queued = std::any_of(m_immediate.begin(), m_immediate.end(), isUp) ||
                        std::any_of(m_timed.begin(), m_timed.end(), isUp);
    m_eventLock.Unlock();
    return queued;
}

void KxHostSurface::PostMessage(int32_t code, KxWidget* target, uint64_t parameter)
{
    KxKeyEvent* e = new KxKeyEvent();
    e->kind = KxKeyEvent::kPress;
    e->code = code;
    e->target = target;
    e->parameter = parameter;
    PostEvent(e);
}
