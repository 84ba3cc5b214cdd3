#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/KxBase.h"
#include "base/KxMutex.h"
#include "toolkit/core/KxGraphics.h"

class KxGraphicsContext;
class KxGuiAdaptor;
class KxGuiEvent;
class KxImage;
class KxKeyEvent;
class KxMouseEvent;
class KxWidget;

// Told when a widget receives the keyboard focus. Not owned by the surface.
class IKxWidgetFocusChangeListener
{
public:
    virtual ~IKxWidgetFocusChangeListener() = default;
    virtual void OnFocusChanged(KxWidget* focus) = 0;
};

// The root object of one widget tree: owns the root widget, knows the focus
// and the mouse capture, keeps the flattened pre-order table of the tree,
// queues events and is the drawing back end behind KxGraphicsContext (its
// primitives are abstract; a platform surface implements them).
//
// KxHostSurface.cpp: tree, focus, queues. KxHostSurface_Pump.cpp: the pump,
// dispatch and hit testing. KxHostSurface_Paint.cpp: painting and resizing.
//
// Threads: everything runs on the JUCE message thread except PostEvent,
// which any thread may call (it takes only the event lock). The tree lock is
// re-entrant and guards the table, the tree structure, painting, resizing
// and focus repair. The two locks are never nested event lock -> tree lock.
class KxHostSurface : public KxBase
{
public:
    enum : int32_t
    {
        kOpen = 0,
        kExitRequested = 1,  // a widget asked to quit; the pump turns it into kClosed
        kClosed = 2,         // posting deletes events unread
    };

    KxHostSurface() = default;
    // Sets the closing flag, then deletes queued events unread. The host
    // runs TearDown first: widgets must not outlive their surface.
    ~KxHostSurface() override;

    using KxBase::Init;
    // KxBase::Init and the adaptor.
    virtual bool Init(KxGuiAdaptor* adaptor);

    // ---- Drawing primitives: coordinates arrive translated; colours are
    // never invisible (the context filters them).
    virtual void PushClip(KxGraphicsContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual void PopClip(KxGraphicsContext* ctx) = 0;
    virtual void DrawImagePart(KxGraphicsContext* ctx, KxImage* image, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                               int32_t sx, int32_t sy, int32_t sw, int32_t sh, float alpha) = 0;
    virtual void DrawImage(KxGraphicsContext* ctx, KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                           float alpha) = 0;
    virtual void DrawRectOutline(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h,
                                 int32_t thickness) = 0;
    virtual void FillRect(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h) = 0;
    virtual void DrawEllipseOutline(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w,
                                    int32_t h, int32_t thickness) = 0;
    virtual void FillEllipse(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h) = 0;
    // Base: FillEllipse with x − w/2, y − h/2 (truncated).
    virtual void FillEllipseCentred(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w,
                                    int32_t h);
    virtual void DrawLine(KxGraphicsContext* ctx, int32_t x1, int32_t y1, uint32_t colour, int32_t x2, int32_t y2,
                          int32_t thickness) = 0;
    // From point 1 through control point 2 to point 3.
    virtual void DrawCurve(KxGraphicsContext* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                           int32_t y3, uint32_t colour, int32_t thickness) = 0;
    // The segments offset by x, y; the surface closes the path.
    virtual void FillPath(KxGraphicsContext* ctx, int32_t x, int32_t y, const KxPathSegment* segments, int32_t count,
                          uint32_t colour) = 0;
    virtual void StrokePath(KxGraphicsContext* ctx, int32_t x, int32_t y, const KxPathSegment* segments,
                            int32_t count, uint32_t colour) = 0;
    virtual void DrawPixel(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour) = 0;
    // No drawing defined; the base ignores them.
    virtual void Reserved1(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t a, int32_t b,
                           int32_t c, int32_t d);
    virtual void Reserved2(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t a, int32_t b,
                           int32_t c, int32_t d);
    virtual void FillTriangle(KxGraphicsContext* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                              int32_t y3, uint32_t colour) = 0;

    // ---- Surface
    virtual void RequestRepaint() { m_repaintRequested = true; }
    // True when a repaint was requested since the last call; clears the request.
    virtual bool TakeRepaintRequest();
    // The host component's size.
    virtual void GetSize(KxPoint& size) const = 0;
    KxPoint GetSizeValue() const;
    // Whether the host component has the platform keyboard focus; the base
    // has no component and answers false.
    virtual bool HostHasKeyboardFocus() const { return false; }
    // The millisecond tick that due times are counted in: the 32-bit platform
    // tick (or the tick source) widened to 64 bits, so that due times keep
    // their order across its wrap. Any thread.
    uint64_t GetTick() const;
    // The 32-bit tick: the tick source when set, else the platform tick.
    virtual uint32_t GetTick32() const;
    // Replaces the platform tick (tests move time without sleeping); null
    // restores it. Set before events are posted.
    using TickSource = uint32_t (*)(void* context);
    void SetTickSource(TickSource source, void* context)
    {
        m_tickSource = source;
        m_tickContext = context;
    }

    KxGuiAdaptor* GetGuiAdaptor() const { return m_adaptor; }

    // ---- Tree
    // Stores the root (taking over the caller's reference) and sizes it.
    void SetRoot(KxWidget* root, int32_t width, int32_t height);
    KxWidget* GetRoot() const { return m_root; }
    // Releases the root with the tearing-down flag set and empties the table.
    void TearDown();
    // False for null, while closing and without a root; else whether the
    // widget is the root or a descendant (pointer comparison only, so a
    // dangling pointer is never dereferenced).
    bool IsWidgetAlive(const KxWidget* widget);
    void LockTree() { m_treeLock.Lock(); }
    void UnlockTree() { m_treeLock.Unlock(); }
    // Structural change: the table is rebuilt before its next use.
    void MarkTreeChanged();
    // Rebuilds the table when stale (pre-order from the root).
    void RebuildTable();
    const std::vector<KxWidget*>& GetTable() const { return m_table; }
    // A widget left the tree or is being destroyed (parent: where it hung):
    // stale table; a focus on it or below it passes, with OnFocusGained, to
    // the nearest ancestor from that parent on that is still in the tree and
    // accepts the focus (none while tearing down), and a focus left outside
    // the tree goes to the root.
    void OnWidgetRemoved(KxWidget* widget, KxWidget* parent);
    // A widget is being destroyed: its table entries become null and neither
    // the focus nor the capture keeps pointing at it.
    void ForgetWidget(KxWidget* widget);

    // ---- Focus and capture
    // Nothing when the widget has the focus already or refuses it; else the
    // old focus loses it, the new one gains it and the listeners hear of it.
    void SetFocus(KxWidget* widget);
    KxWidget* GetFocus() const { return m_focus; }
    KxWidget* GetCapture() const { return m_capture; }
    void SetCapture(KxWidget* widget) { m_capture = widget; }
    void AddListener(IKxWidgetFocusChangeListener* listener);
    void RemoveListener(IKxWidgetFocusChangeListener* listener);
    // Where a key meant for the focus goes instead (answering the focus keeps
    // it there): a program whose dialogs lie over one another hands keys to
    // the one on top. Null removes it; GetKeyRouterContext says whose it is.
    using KeyRouter = KxWidget* (*)(void* context, KxWidget* focus);
    void SetKeyRouter(KeyRouter router, void* context)
    {
        m_keyRouter = router;
        m_keyRouterContext = router ? context : nullptr;
    }
    void* GetKeyRouterContext() const { return m_keyRouterContext; }

    // ---- Events (any thread)
    // Takes ownership. Deleted at once when the close state is above 0;
    // else queued: due time 0 on the immediate queue, others on the timed one.
    void PostEvent(KxGuiEvent* event);
    // A key event (kind 0, due time 0) with this code, target and parameter.
    void PostMessage(int32_t code, KxWidget* target, uint64_t parameter);
    // How many key events with this code for this target wait on the timed
    // queue; *due (when given) the earliest due time of them, 0 for none.
    int32_t CountTimedMessages(const KxWidget* target, int32_t code, uint64_t* due = nullptr);
    // How many events wait on the immediate queue (not yet dispatched).
    int32_t CountImmediateEvents();
    // Whether a button release waits on either queue: a long press is not
    // decided by the clock while the release that ends it is still queued.
    bool IsMouseUpQueued();
    // The earliest due time on the timed queue; false when it is empty.
    bool NextDueTime(uint64_t& due);

    // ---- Pump and dispatch (JUCE message thread; KxHostSurface_Pump.cpp)
    // Dispatches every immediate event (those posted meanwhile too), then
    // every timed event due strictly before the tick. True when one ran.
    bool ProcessEvents();
    // Routes one event by type and kind, then deletes it.
    void DispatchEvent(KxGuiEvent* event);
    // Each answers whether a widget handled the event.
    // A drag goes to the focus first, then to the hit widgets; a buttonless move to nobody.
    virtual bool OnMouseMove(KxMouseEvent* event);
    // Offered to the hit widgets in hit order; the one that accepts is the capture.
    virtual bool OnMouseDown(KxMouseEvent* event);
    // To the capture when alive; the capture stays.
    virtual bool OnMouseUp(KxMouseEvent* event);
    // To the first hit widget only.
    virtual bool OnMouseWheel(KxMouseEvent* event);
    // Keys to the focus; widget messages (KX_MSG_FIRST and up) and keys
    // marked toTarget to their target, when it is still in the tree.
    virtual bool OnKey(KxKeyEvent* event);
    virtual bool OnKeyRelease(KxKeyEvent* event);
    // The topmost widget under the event's point that is showing and wants
    // the mouse, after skipping; fills the target and the local point.
    KxWidget* HitTest(KxMouseEvent* event, size_t& from);

    // ---- Painting and layout (JUCE message thread; KxHostSurface_Paint.cpp)
    // Under the tree lock: resizes to the context's target when the root's
    // size differs, paints from the nearest opaque full-window widget above
    // the focus (else the root), then lets the mixer's overlay draw.
    virtual void Paint(KxGraphicsContext* ctx);
    // Under the tree lock: sizes the root, fills full-window widgets and
    // scales the others by the ratio to the root's old size (skipped while
    // that size is 0), then tells every dialog.
    virtual void Resize(const KxPoint& size);

    // ---- State
    void RequestExit() { m_closeState = kExitRequested; }
    int32_t GetCloseState() const { return m_closeState; }
    void SetCloseState(int32_t state) { m_closeState = state; }
    bool IsClosing() const { return m_closing; }
    bool IsTearingDown() const { return m_tearingDown; }
    bool IsStarted() const { return m_started; }
    void SetStarted(bool started) { m_started = started; }
    bool GetShowBoundaries() const { return m_showBoundaries; }
    void SetShowBoundaries(bool show) { m_showBoundaries = show; }

protected:
    void FillTable(KxWidget* widget);
    // Called with the event lock held once an event was queued (any
    // thread): a host that sleeps between pumps wakes for it. Nothing here.
    virtual void OnEventQueued() {}

    KxGuiAdaptor* m_adaptor = nullptr;
    KxWidget* m_root = nullptr;
    KxWidget* m_capture = nullptr;
    KxWidget* m_focus = nullptr;
    KeyRouter m_keyRouter = nullptr;
    void* m_keyRouterContext = nullptr;
    KxMutex m_treeLock;
    bool m_closing = false;
    bool m_tearingDown = false;
    bool m_started = false;
    std::vector<KxWidget*> m_table;
    bool m_tableStale = true;
    KxMutex m_eventLock;
    std::deque<KxGuiEvent*> m_immediate;
    // Timed events, kept as a heap by (due time, serial).
    std::vector<KxGuiEvent*> m_timed;
    std::atomic<int32_t> m_closeState{kOpen};
    bool m_showBoundaries = false;
    bool m_repaintRequested = false;
    std::vector<IKxWidgetFocusChangeListener*> m_listeners;
    TickSource m_tickSource = nullptr;
    void* m_tickContext = nullptr;
    // The last widened tick handed out.
    mutable std::atomic<uint64_t> m_wideTick{0};
};
