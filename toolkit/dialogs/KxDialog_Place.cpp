// Opening, placing, sizing and scrolling dialogs; the dialog stack.
#include <algorithm>
#include <cstdlib>

#include "base/KxHostServices.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialog.h"

void KxDialog::OpenOn(KxDialog* dialog, KxWidget* parent)
{
    if (dialog && parent) parent->AddChild(dialog, 0);
}

// The dialog joins the tree before Centre runs, because Centre looks for a window-filling ancestor
// by walking up the parent chain and would find none for a detached dialog.
void KxDialog::OpenCentred(KxDialog* dialog, KxWidget* parent)
{
    if (!dialog || !parent) return;
    parent->AddChild(dialog, 0);
    dialog->GrabFocus();
    Centre(dialog);
}

// Inside a window-filling container the dialog takes the container's whole area; otherwise it
// keeps its size and is centred on the surface. It is hidden while it moves, and ends up shown
// even if it was hidden before.
void KxDialog::Centre(KxDialog* dialog)
{
    if (!dialog) return;
    dialog->Hide();
    KxWidget* container = FindDialogContainer(dialog, nullptr);
    if (container)
    {
        dialog->Move(0, 0);
        dialog->SetSize(container->GetWidth(), container->GetHeight());
    }
    else
    {
        const KxPoint surface = dialog->GetSurfaceSize();
        // Negative offsets are raised to 0 below, so an oversized dialog keeps its top left corner
        // visible: on a surface 800 wide, a width of 300 gives x = 250, while 1000 gives -100 and
        // so 0.
        const int64_t x = (int64_t(surface.x) - dialog->GetWidth()) / 2;
        const int64_t y = (int64_t(surface.y) - dialog->GetHeight()) / 2;
        dialog->Move(static_cast<int32_t>(std::max<int64_t>(0, x)), static_cast<int32_t>(std::max<int64_t>(0, y)));
    }
    dialog->Show();
    dialog->Repaint();
}

// A given start is itself the first candidate and widget is then ignored; without start the search
// begins at widget's parent, so a widget is not found as its own container.
KxWidget* KxDialog::FindDialogContainer(KxWidget* widget, KxWidget* start)
{
    KxWidget* w = start ? start : (widget ? widget->GetRealParent() : nullptr);
    // Bounded: a parent chain never loops in a sane tree, but a corrupted
    // one must not hang the user interface.
    for (int32_t depth = 0; w && depth < 10000; ++depth, w = w->GetRealParent())
        if (w->FillsWindow()) return w;
    return nullptr;
}

KxPoint KxDialog::GetAvailableSize(KxWidget* widget)
{
    KxWidget* container = FindDialogContainer(this, widget);
    return container ? container->GetSize() : GetSurfaceSize();
}

void KxDialog::SetSize(int32_t width, int32_t height)
{
    KxWidget* container = FindDialogContainer(this, nullptr);
    // A container that sizes its dialogs overrides the requested size, so m_sizeRecord holds the
    // size applied, not the one asked for.
    if (container && container->SizesDialog(this))
    {
        width = container->GetWidth();
        height = container->GetHeight();
    }
    m_sizeRecord = {width, height};
    KxWidget::SetSize(width, height);
}

KxWidget* KxDialog::GetScrollTarget() const
{
    if (!m_scrollWidget) return const_cast<KxDialog*>(this);
    KxWidget* target = m_scrollWidget;
    // Climbs m_scrollSteps parents above the scroll widget, stopping early at the topmost one, so
    // too large a count still yields a valid widget.
    for (int32_t i = 0; i < m_scrollSteps && target->GetRealParent(); ++i) target = target->GetRealParent();
    return target;
}

void KxDialog::ScrollIntoView(KxWidget* gadget)
{
    if (!gadget) return;
    const KxPoint surface = GetSurfaceSize();
    // A dialog within one pixel of the surface size in both directions is not scrolled.
    if (std::abs(int64_t(GetWidth()) - surface.x) <= 1 && std::abs(int64_t(GetHeight()) - surface.y) <= 1) return;
    const KxPoint at = GetAbsolutePosition();
    int64_t dx = 0, dy = 0;
    if (at.x < 0) dx = -int64_t(at.x);
    if (at.y < 0) dy = -int64_t(at.y);
    if (dx == 0 && dy == 0)
    {
        const KxPoint size = gadget->GetSize();
        const int64_t right = int64_t(at.x) + size.x - 1, bottom = int64_t(at.y) + size.y - 1;
        if (right > surface.x - 1) dx = int64_t(surface.x - 1) - right;
        if (bottom > surface.y - 1) dy = int64_t(surface.y - 1) - bottom;
    }
    if (dx != 0 || dy != 0)
        ScrollBy(static_cast<int32_t>(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX)));
}

void KxDialog::ScrollBy(int32_t dx, int32_t dy)
{
    KxWidget* target = GetScrollTarget();
    const KxPoint p = target->GetPosition();
    // The sum is made in 64 bits and then clamped, since adding two int32_t values could overflow.
    const int64_t x = std::clamp<int64_t>(int64_t(p.x) + dx, INT32_MIN, INT32_MAX);
    const int64_t y = std::clamp<int64_t>(int64_t(p.y) + dy, INT32_MIN, INT32_MAX);
    target->Move(static_cast<int32_t>(x), static_cast<int32_t>(y));
    target->Repaint();
}

void KxDialog::PushOnDialogStack()
{
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    // Without sound services the flag stays false, so a later call can still push and the matching
    // pop does nothing.
    if (!sound || m_onDialogStack) return;
    sound->PushDialog(this);
    m_onDialogStack = true;
}

void KxDialog::PopFromDialogStack()
{
    if (!m_onDialogStack) return;
    // Cleared before the call, so a second pop, such as the destructor's after
    // KxHideAndReleaseLater, has no effect.
    m_onDialogStack = false;
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    if (sound) sound->PopDialog(this);
}
