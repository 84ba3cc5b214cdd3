/*
 * Implements the base node of the widget tree: lifetime, child lists, geometry, flags, posted
 * messages and scaling. Create runs the constructor and then Construct, and gives the widget up if
 * the second step fails. AddChild and RemoveChild edit the child list under the surface's tree
 * lock and tell the surface about the change. Position changes go through UpdateAbsolutePosition,
 * which keeps the cached m_absolute of the whole subtree in step, and visible changes end in
 * Repaint, which only sends a request to the surface. A widget may have no surface, so each use of
 * it here is guarded.
 */
#include "toolkit/core/KxWidget.h"

#include <algorithm>
#include <new>

#include "base/KxContext.h"
#include "base/KxHostServices.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"

namespace
{
// Holds the tree lock for one scope. With a null surface it does nothing, so a widget without a
// surface can still edit its child list.
class WidgetTreeLock
{
public:
    explicit WidgetTreeLock(KxHostSurface* s) : m_s(s)
    {
        if (m_s) m_s->LockTree();
    }
    ~WidgetTreeLock()
    {
        if (m_s) m_s->UnlockTree();
    }

private:
    KxHostSurface* m_s;
};
} // namespace

KxWidget::KxWidget(KxHostSurface* surface) : m_surface(surface) {}

KxWidget::~KxWidget()
{
    if (m_surface)
    {
        // The focus is handed over before it is forgotten: the other order
        // leaves the surface without a focus, and keys reach nobody.
        m_surface->OnWidgetRemoved(this, m_parent);
        m_surface->ForgetWidget(this);
    }
    // Every listed child is released, during the surface's tear-down too: a
    // destroyed widget always leaves its parent's list (below), so the list
    // holds no dangling entry. Children are detached before they go, so none
    // reaches back into this half-destroyed widget or hands the focus to it.
    std::vector<KxWidget*> children;
    // The swap leaves m_children empty, so the loop runs over a private list that nothing reached
    // through Release can change.
    children.swap(m_children);
    for (KxWidget* child : children)
    {
        child->m_parent = nullptr;
        child->Release();
    }
    // A parent the surface still knows gets the full RemoveChild, with its lock, focus repair and
    // repaint.
    if (m_parent && m_surface && m_surface->IsWidgetAlive(m_parent)) m_parent->RemoveChild(this);
    else if (m_parent)
    {
        // A detached parent still lists this widget: drop the entry so it does
        // not keep a dangling pointer.
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // RemoveChild has just passed this pointer to the surface again, so it is forgotten once more
    // before the memory goes.
    if (m_surface) m_surface->ForgetWidget(this);
}

KxWidget* KxWidget::Create(KxHostSurface* surface)
{
    KxWidget* w = new (std::nothrow) KxWidget(surface);
    if (!w) return nullptr;
    if (!w->Construct())
    {
        w->Release();
        return nullptr;
    }
    return w;
}

const char* KxWidget::GetName() const { return m_name.IsEmpty() ? "KxWidget" : m_name.GetText(); }

// A failing KxBase::Init leaves the surface's table unmarked and makes Create return null.
bool KxWidget::Construct()
{
    if (!KxBase::Init()) return false;
    if (m_surface) m_surface->MarkTreeChanged();
    return true;
}

const char* KxWidget::GetText() const { return "<notext>"; }

void KxWidget::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    Repaint();
}

void KxWidget::SetSize(int32_t width, int32_t height)
{
    if (width == m_size.x && height == m_size.y) return;
    m_size = {width, height};
    Repaint();
}

// Takes no reference of its own: the caller's reference passes to this widget, whose destructor
// releases it.
void KxWidget::AddChild(KxWidget* child, int32_t layer)
{
    if (!child || child == this) return;
    WidgetTreeLock lock(m_surface);
    // Listed once: a second entry would be released twice with this widget.
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    child->m_layer = child->IsDialog() ? kDialogLayer : layer;
    // The search stops at the first child on a higher layer. With layers 0, 0, 5, 99, a new child
    // on layer 0 goes to index 2, after its equals. The child's layer must be set before this,
    // since the comparison reads it.
    auto at = std::find_if(m_children.begin(), m_children.end(),
                           [&](const KxWidget* c) { return c->m_layer > child->m_layer; });
    m_children.insert(at, child);
    child->m_parent = this;
    if (m_surface) m_surface->MarkTreeChanged();
    // Needs the parent pointer set above, because the absolute position is computed from it.
    child->UpdateAbsolutePosition();
}

void KxWidget::RemoveChild(KxWidget* child)
{
    if (!child) return;
    WidgetTreeLock lock(m_surface);
    // What a shown child covered is drawn again (a dialog closed at once
    // hides nothing first).
    const bool shown = child->m_parent == this && child->IsShowing();
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    // A child that already belongs to another parent keeps that link.
    if (child->m_parent == this) child->m_parent = nullptr;
    if (m_surface) m_surface->OnWidgetRemoved(child, this);
    if (shown) Repaint();
}

void KxWidget::Repaint()
{
    if (m_surface && !m_surface->IsClosing()) m_surface->RequestRepaint();
}

// The base hooks do nothing. False from an input hook means "not handled", so a press on a plain
// widget is offered to the next widget under the pointer.
void KxWidget::Paint(KxGraphicsContext*) {}
bool KxWidget::OnMouseMove(KxMouseEvent*) { return false; }
bool KxWidget::OnMouseDown(KxMouseEvent*) { return false; }
bool KxWidget::OnMouseUp(KxMouseEvent*) { return false; }
bool KxWidget::OnMouseWheel(KxMouseEvent*) { return false; }
bool KxWidget::OnKey(KxKeyEvent*) { return false; }
bool KxWidget::OnKeyRelease(KxKeyEvent*) { return false; }
void KxWidget::OnButton(KxWidget*, uint64_t) {}
void KxWidget::OnXyChanged(KxWidget*, uint64_t, int32_t, int32_t) {}
void KxWidget::OnSliderChanged(KxWidget*, uint64_t, int32_t) {}
void KxWidget::OnListNotify(KxWidget*, uint64_t, int32_t) {}
void KxWidget::OnTextChanged(KxWidget*, uint64_t, int32_t, const char*) {}
int32_t KxWidget::GetKind() const { return KX_KIND_WIDGET; }
void KxWidget::SetFont(KxFont*) {}
bool KxWidget::SizesDialog(KxWidget*) { return true; }

bool KxWidget::HasKeyboardFocus() const
{
    return m_surface && m_surface->GetFocus() == this && m_surface->HostHasKeyboardFocus();
}

void KxWidget::GrabFocus()
{
    if (m_surface) m_surface->SetFocus(this);
}

KxWidget* KxWidget::GetFocus() const { return m_surface ? m_surface->GetFocus() : nullptr; }

// Only sizes are compared, so a widget as large as the window but placed at 50, 0 counts too.
// Without a surface the size compared against is 0, 0.
bool KxWidget::IsFullWindow() const
{
    KxPoint s = GetSurfaceSize();
    return s.x == m_size.x && s.y == m_size.y;
}

// With a design size of 12, a design height of 200 and a current height of 300, the wanted size is
// 300 × 12 ÷ 200 = 18. The product is formed in 64 bits so it cannot overflow, then clamped to fit
// the adaptor's argument. The old font is released only once its replacement is in hand; a null
// font simply gets a new one.
KxFont* KxWidget::ScaleFont(KxFont* font, int32_t designSize)
{
    if (m_fixedFontSize || m_designSize.y == 0) return font;
    int64_t wanted = int64_t(m_size.y) * designSize / m_designSize.y;
    wanted = std::clamp<int64_t>(wanted, INT32_MIN + 1, INT32_MAX);
    if (font && font->GetSize() == wanted) return font;
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    KxFont* scaled = adaptor ? adaptor->GetFont(static_cast<int32_t>(wanted), true) : nullptr;
    // Without a new font the caller keeps the old one rather than none.
    if (!scaled) return font;
    if (font) font->Release();
    return scaled;
}

// The height, design height and fixed-size flag of the other widget decide the result, so several
// widgets can follow one reference widget.
KxFont* KxWidget::ScaleFontBy(KxWidget* other, KxFont* font, int32_t designSize)
{
    if (m_fixedFontSize || !other) return font;
    return other->ScaleFont(font, designSize);
}

void KxWidget::SetName(const char* name) { m_name.Assign(name ? name : ""); }

void KxWidget::FillWindow(int32_t width, int32_t height)
{
    Move(0, 0);
    SetSize(width, height);
}

KxPoint KxWidget::GetSurfaceSize() const
{
    return m_surface ? m_surface->GetSizeValue() : KxPoint{0, 0};
}

void KxWidget::SetPosition(const KxPoint& position)
{
    m_position = position;
    UpdateAbsolutePosition();
    Repaint();
}

void KxWidget::Move(int32_t x, int32_t y)
{
    m_position = {x, y};
    UpdateAbsolutePosition();
}

void KxWidget::AdjustBounds(int32_t dx, int32_t dy, int32_t dw, int32_t dh)
{
    m_position.x += dx;
    m_position.y += dy;
    m_size.x += dw;
    m_size.y += dh;
    UpdateAbsolutePosition();
    Repaint();
}

// Move does not repaint and SetSize returns early for an unchanged size, so a pure shift requests
// no repaint here.
void KxWidget::SetBounds(int32_t x, int32_t y, int32_t w, int32_t h)
{
    SetSize(w, h);
    Move(x, y);
}

// A parent at 100, 50 and a position of 10, 5 give 110, 55. The widget's own value is stored
// before the recursion because the children add to it.
void KxWidget::UpdateAbsolutePosition()
{
    m_absolute = m_parent ? AddPoints(m_parent->m_absolute, m_position) : m_position;
    for (KxWidget* child : m_children) child->UpdateAbsolutePosition();
}

void KxWidget::SetVisible(bool visible)
{
    m_visible = visible;
    Repaint();
}

bool KxWidget::IsShowing() const
{
    for (const KxWidget* w = this; w; w = w->m_parent)
        if (!w->m_visible) return false;
    return true;
}

// KxHostSurface::Paint starts at a full-window widget only if it is not see-through, so this flag
// also decides whether the widgets behind it are painted.
void KxWidget::SetTransparent(bool seeThrough)
{
    m_seeThrough = seeThrough;
    Repaint();
}

bool KxWidget::ContainsWidget(const KxWidget* w) const
{
    if (w == this) return true;
    for (const KxWidget* child : m_children)
        if (child->ContainsWidget(w)) return true;
    return false;
}

KxContext* KxWidget::GetContext() const
{
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    return adaptor ? adaptor->GetContext() : nullptr;
}

KxFileSystem* KxWidget::GetFileSystem() const
{
    KxContext* context = GetContext();
    return context ? context->GetFileSystem() : nullptr;
}

VosContext* KxWidget::GetVosContext() const
{
    // Through the registered sound services: the toolkit does not link the sound system.
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    return sound ? sound->GetVosContext() : nullptr;
}

void KxWidget::PostMessage(int32_t code, uint64_t parameter)
{
    if (m_surface) m_surface->PostMessage(code, this, parameter);
}

// The event carries a plain pointer and no reference; the dispatcher checks that the target is
// alive before delivery. A negative delay counts as 0. As ProcessEvents compares strictly, a 10 ms
// delay posted at tick 1000 runs once the tick reads 1011.
void KxWidget::PostTimedMessage(int32_t code, int32_t delayMs)
{
    if (!m_surface) return;
    KxKeyEvent* e = new KxKeyEvent();
    e->kind = KxKeyEvent::kPress;
    e->code = code;
    e->target = this;
    // A due time of 0 would mean "at once"; a timed message is never that.
    uint64_t due = m_surface->GetTick() + static_cast<uint64_t>(delayMs > 0 ? delayMs : 0);
    e->dueTime = due ? due : 1;
    m_surface->PostEvent(e);
}

// Drops one reference through the dispatcher, and only if the surface is still open by then.
void KxWidget::ReleaseLater() { PostTimedMessage(KX_MSG_RELEASE_WIDGET, kReleaseDelayMs); }

void KxWidget::RequestExit()
{
    if (m_surface) m_surface->RequestExit();
}

// With a surface height of 900 and a skin height of 600, 10 becomes 15, while 1 becomes 1.5, is
// cut to 1 and raised to 3. Negative values also end as 3. The minimum does not apply when the
// value is returned unscaled.
int32_t KxWidget::ScaleForSkin(int32_t value) const
{
    KxContext* context = GetContext();
    KxSkin* skin = context ? context->GetSkin() : nullptr;
    int32_t skinHeight = skin ? skin->GetScreenHeight() : 0;
    if (skinHeight <= 0) return value;
    float scaled = static_cast<float>(GetSurfaceSize().y) / static_cast<float>(skinHeight) * static_cast<float>(value);
    // The bounds are floats that fit in int32_t; converting a larger float would be undefined.
    scaled = std::clamp(scaled, -2147483520.0f, 2147483520.0f);
    int32_t result = static_cast<int32_t>(scaled);
    return result < 3 ? 3 : result;
}
