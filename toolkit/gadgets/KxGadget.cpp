#include "toolkit/gadgets/KxGadget.h"

#include "toolkit/core/KxHostSurface.h"

KxGadget::~KxGadget()
{
    KxHostSurface* surface = GetSurface();
    if (!surface) return;
    // A listener still standing forgets the gadget first. A gadget whose
    // parent is being destroyed has been detached from it: then the parent
    // (and a dialog above it) may be half gone and is not called.
    if (m_listener && GetRealParent() && surface->IsWidgetAlive(m_listener)) m_listener->OnGadgetGone(this);
    surface->OnWidgetRemoved(this, GetRealParent());
}

const char* KxGadget::GetName() const { return m_name.IsEmpty() ? "KxGadget" : m_name.GetText(); }

KxWidget* KxGadget::GetParent() const
{
    if (m_owner) return m_owner;
    if (m_listener) return m_listener;
    return m_parent;
}

bool KxGadget::OnKey(KxKeyEvent* event) { return NotifyListener(this, event); }

int32_t KxGadget::Query(int32_t) { return 0; }
int32_t KxGadget::SetOption(int32_t, int64_t) { return 0; }
bool KxGadget::SetText(const char*) { return false; }

void KxGadget::SetListener(KxGadget* gadget, KxWidget* listener)
{
    if (gadget) gadget->m_listener = listener;
}

bool KxGadget::NotifyListener(KxGadget* gadget, KxKeyEvent* event)
{
    if (!gadget || !gadget->m_listener) return false;
    // The listener is not owned: it may be gone while the gadget lives on.
    KxHostSurface* surface = gadget->GetSurface();
    if (surface && !surface->IsWidgetAlive(gadget->m_listener)) return false;
    return gadget->m_listener->OnKey(event);
}

KxWidget* KxGadget::GetOwnerDialog() const
{
    return m_listener && m_listener->IsDialog() ? m_listener : nullptr;
}
