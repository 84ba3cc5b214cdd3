/*
 * Keeps a dialog's table of gadgets and moves the keyboard focus among them. Gadgets and their
 * kinds sit in two parallel lists that must change together; the table order is also the Tab order
 * and the search order of the finders. OnKey turns keys into focus moves, which end in GiveFocus,
 * where the chosen gadget is remembered so that focus can later return to it. Bounds recorded once
 * serve as the base for every later rescaling. On destruction the focus goes back to the widget
 * that held it before the build.
 */
#include "toolkit/dialogs/KxDialog.h"

#include <cstdlib>
#include <cstring>

#include "base/StringResource.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"

namespace
{
__extension__ typedef __int128 Wide;

// Converting an out-of-range double to int32_t is undefined in C++, so NaN becomes 0 and large
// values are clamped first. Fractions are cut towards zero: -3.7 gives -3.
int32_t Truncate(double v)
{
    if (!(v == v)) return 0;
    if (v > 2147483647.0) return INT32_MAX;
    if (v < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
}  // namespace

KxDialog::KxDialog(KxHostSurface* surface) : KxGadget(surface) {}

KxDialog::~KxDialog()
{
    PopFromDialogStack();
    KxHostSurface* surface = GetSurface();
    KxWidget* focus = surface ? surface->GetFocus() : nullptr;
    // Has to be worked out before ClearGadgets, because IndexOf searches the table that call
    // empties.
    const bool ownFocus = focus && IndexOf(focus) >= 0;
    // A focused gadget that already left the tree hands the focus up first.
    if (ownFocus && surface && !surface->IsWidgetAlive(focus))
    {
        KxWidget* parent = GetRealParent();
        surface->SetFocus(parent && surface->IsWidgetAlive(parent) ? parent : nullptr);
        focus = surface->GetFocus();
    }
    ClearGadgets();
    if (m_font)
    {
        m_font->Release();
        m_font = nullptr;
    }
    if (!surface) return;
    // Focus is given back only when nobody holds it or one of this dialog's gadgets did; a widget
    // elsewhere that has taken it since keeps it. The remembered pointer may be stale, so the
    // surface is asked before it is used.
    if ((!focus || ownFocus) && m_focusBeforeBuild && m_focusBeforeBuild != this
        && surface->IsWidgetAlive(m_focusBeforeBuild))
    {
        KxWidget* target = m_focusBeforeBuild;
        KxWidget* parent = target->GetRealParent();
        // When the old widget sits directly in a focus scope, such as another dialog, the scope
        // gets the focus instead of the widget.
        if (!target->IsFocusScope() && parent && parent->IsFocusScope()) target = parent;
        surface->SetFocus(target);
        target->Repaint();
    }
}

void KxDialog::AddGadget(KxGadget* gadget, int32_t kind)
{
    if (!gadget) return;
    m_gadgets.push_back(gadget);
    m_kinds.push_back(kind);
    SetListener(gadget, this);
}

void KxDialog::RegisterGadget(KxGadget* gadget)
{
    if (!gadget) return;
    const KxPoint p = gadget->GetPosition();
    const KxPoint s = gadget->GetSize();
    m_rescale.push_back({gadget, gadget->GetKind(), double(p.x), double(p.y), double(s.x), double(s.y)});
}

void KxDialog::RecordRescaleBounds()
{
    m_rescale.clear();
    m_rescaleDesign = GetSize();
    for (size_t i = 0; i < m_gadgets.size(); ++i)
    {
        RegisterGadget(m_gadgets[i]);
        // Replaces the gadget's own kind with the one given to AddGadget. back() is the record
        // just pushed, which relies on the table holding no null gadget; AddGadget refuses null.
        m_rescale.back().kind = m_kinds[i];
    }
}

// Forgets the gadgets without releasing them.
void KxDialog::ClearGadgets()
{
    m_gadgets.clear();
    m_kinds.clear();
    m_rescale.clear();
    m_rememberedFocus = nullptr;
    m_cancelButton = nullptr;
    m_okButton = nullptr;
}

void KxDialog::OnGadgetGone(KxWidget* gadget)
{
    // Walks backwards so that an erase does not shift entries still to be visited, and goes on
    // after a match so that a gadget added twice is dropped twice. The gadget is only compared by
    // address, not called.
    for (size_t i = m_gadgets.size(); i-- > 0;)
    {
        if (m_gadgets[i] != gadget) continue;
        m_gadgets.erase(m_gadgets.begin() + static_cast<std::ptrdiff_t>(i));
        m_kinds.erase(m_kinds.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (size_t i = m_rescale.size(); i-- > 0;)
        if (m_rescale[i].gadget == gadget) m_rescale.erase(m_rescale.begin() + static_cast<std::ptrdiff_t>(i));
    if (m_rememberedFocus == gadget) m_rememberedFocus = nullptr;
    if (m_cancelButton == gadget) m_cancelButton = nullptr;
    if (m_okButton == gadget) m_okButton = nullptr;
}

void KxDialog::RememberFocusBeforeBuild()
{
    m_focusBeforeBuild = GetSurface() ? GetSurface()->GetFocus() : nullptr;
}

int32_t KxDialog::IndexOf(const KxWidget* widget) const
{
    for (size_t i = 0; i < m_gadgets.size(); ++i)
        if (m_gadgets[i] == widget) return static_cast<int32_t>(i);
    return -1;
}

// A gadget of kind 0 stays in the table but is passed over by Tab and by FocusFirst. The index
// must be within the table.
bool KxDialog::IsEligible(size_t index) const
{
    KxGadget* g = m_gadgets[index];
    return g && m_kinds[index] != 0 && g->IsVisible() && g->Query(1) == 1;
}

void KxDialog::GiveFocus(KxGadget* gadget, KxWidget* old)
{
    // Set before GrabFocus, so that anything it triggers already sees the new choice.
    m_rememberedFocus = gadget;
    gadget->GrabFocus();
    gadget->Repaint();
    if (old && old != gadget) old->Repaint();
    Repaint();
}

int32_t KxDialog::FocusGadget(KxGadget* gadget)
{
    const int32_t i = IndexOf(gadget);
    if (i < 0 || !IsEligible(static_cast<size_t>(i))) return kKxDialogError;
    GiveFocus(gadget, nullptr);
    return 0;
}

KxGadget* KxDialog::FocusFirst()
{
    if (m_gadgets.empty()) return nullptr;
    for (size_t i = 0; i < m_gadgets.size(); ++i)
    {
        if (IsEligible(i))
        {
            GiveFocus(m_gadgets[i], nullptr);
            return m_gadgets[i];
        }
    }
    // Nothing took the focus in this case; the returned gadget alone does not tell the caller so.
    return m_gadgets[0];
}

KxGadget* KxDialog::FocusFirstGadget()
{
    KxGadget* chosen = nullptr;
    // The table lookup comes first, so the remembered pointer is called only while it is still an
    // entry.
    if (m_rememberedFocus && IndexOf(m_rememberedFocus) >= 0 && m_rememberedFocus->IsVisible()
        && m_rememberedFocus->Query(1) == 1)
        chosen = m_rememberedFocus;
    for (size_t i = 0; !chosen && i < m_gadgets.size(); ++i)
        if (m_gadgets[i] && m_gadgets[i]->Query(1) == 1) chosen = m_gadgets[i];
    if (!chosen) return nullptr;
    m_rememberedFocus = chosen;
    chosen->GrabFocus();
    chosen->Repaint();
    return chosen;
}

void KxDialog::OnFocusGained()
{
    KxWidget* focus = GetSurface() ? GetSurface()->GetFocus() : nullptr;
    // A widget inside the dialog that already has the focus keeps it.
    if (!focus || focus == this || !ContainsWidget(focus)) FocusFirstGadget();
}

KxWidget* KxDialog::MoveFocus(KxWidget* widget, int32_t step)
{
    if (m_gadgets.empty()) return nullptr;
    if (step == 0) return widget;
    const int32_t i = IndexOf(widget);
    if (i < 0) return nullptr;
    const int32_t n = static_cast<int32_t>(m_gadgets.size());
    // Only the sign of step counts: -5 moves to the previous eligible gadget, just like -1.
    const int32_t d = step < 1 ? -1 : 1;
    // The % operator keeps the sign in C++, so n is added to wrap backwards: with 4 gadgets, from
    // index 0 with d = -1, (-1 + 4) % 4 gives 3. The search below ends when it is back at i.
    int32_t c = ((i + d) % n + n) % n;
    while (c != i && !IsEligible(static_cast<size_t>(c))) c = ((c + d) % n + n) % n;
    if (c == i) return widget;
    GiveFocus(m_gadgets[static_cast<size_t>(c)], widget);
    return m_gadgets[static_cast<size_t>(c)];
}

KxWidget* KxDialog::MoveFocusSpatial(int32_t direction)
{
    if (m_gadgets.empty()) return nullptr;
    KxWidget* f = GetSurface() ? GetSurface()->GetFocus() : nullptr;
    // Positions are relative to the parent, so boxes compare correctly only between direct
    // children of this dialog.
    if (!f || f->GetRealParent() != this) return nullptr;
    const int64_t DW = GetWidth(), DH = GetHeight();
    struct Box
    {
        int64_t x, y, right, bottom, cx, cy;
    };
    auto box = [](KxWidget* w) {
        const KxPoint p = w->GetPosition();
        const KxPoint s = w->GetSize();
        Box b;
        b.x = p.x;
        b.y = p.y;
        // Right and bottom are inclusive: x 10 with width 20 ends at 29, and the centre is 39 / 2
        // = 19.
        b.right = b.x + s.x - 1;
        b.bottom = b.y + s.y - 1;
        b.cx = (b.x + b.right) / 2;
        b.cy = (b.y + b.bottom) / 2;
        return b;
    };
    const Box F = box(f);
    const bool horizontal = direction == 0 || direction == 1;

    KxGadget* best = nullptr;
    bool bestOverlaps = false;
    Wide bestDistance = 0;
    int64_t bestEdge = 0;
    for (size_t i = 0; i < m_gadgets.size(); ++i)
    {
        KxGadget* g = m_gadgets[i];
        if (!g || g == f || !g->IsVisible() || g->Query(1) == 0) continue;
        const Box G = box(g);
        int64_t edge = horizontal ? G.x : G.y;
        int64_t cx = G.cx, cy = G.cy;
        switch (direction)
        {
        case 0:
            if (G.x == F.x) continue;
            // A gadget on the far side is treated as wrapped round, two dialog widths away. Moving
            // left in a dialog 800 wide from centre 350, a gadget centred at 550 counts as -1050,
            // a distance of 1400, so one really on the left at 50, only 300 away, wins. The other
            // directions mirror this.
            if (G.x > F.x) edge = G.cx - DW, cx = G.cx - 2 * DW;
            break;
        case 1:
            if (G.x == F.x) continue;
            if (G.x < F.x) edge = G.cx + DW, cx = G.cx + 2 * DW;
            break;
        case 2:
            if (G.y == F.y) continue;
            if (G.y > F.y) edge = G.cy - DH, cy = G.cy - 2 * DH;
            break;
        case 3:
            if (G.y == F.y) continue;
            if (G.y < F.y) edge = G.cy + DH, cy = G.cy + 2 * DH;
            break;
        default:
            return nullptr;
        }
        // Overlap across the movement: left/right compare vertical extents
        // (shifted top edge only when moving vertically) and the reverse.
        int64_t a0, a1, b0, b1;
        if (horizontal)
            a0 = G.y, a1 = G.bottom, b0 = F.y, b1 = F.bottom;
        else
            a0 = G.x, a1 = G.right, b0 = F.x, b1 = F.right;
        const bool overlaps = (a0 >= b0 && a0 <= b1) || (a1 >= b0 && a1 <= b1) || (b0 >= a0 && b0 <= a1)
                              || (b1 >= a0 && b1 <= a1);
        // Layouts may place gadgets billions of pixels apart: square exactly.
        const Wide dx = static_cast<Wide>(cx - F.cx), dy = static_cast<Wide>(cy - F.cy);
        // The 128-bit type holds the squares of differences that would overflow 64 bits.
        const Wide distance = dx * dx + dy * dy;
        // Once a gadget in the same row or column band is found, one outside the band cannot
        // replace it, however near.
        if (best && bestOverlaps && !overlaps) continue;
        const int64_t ownEdge = horizontal ? F.y : F.x;
        const int64_t otherEdge = horizontal ? G.y : G.x;
        bool replace = !best;
        if (best && !replace)
        {
            if (overlaps && !bestOverlaps)
                replace = true;
            else if (distance < bestDistance)
                replace = true;
            else if (distance == bestDistance)
                replace = std::llabs(ownEdge - otherEdge) < std::llabs(bestEdge - otherEdge);
        }
        if (replace)
        {
            best = g;
            bestOverlaps = overlaps;
            bestDistance = distance;
            bestEdge = otherEdge;
        }
        (void)edge;
    }
    // With no candidate, the move falls back to table order: right and down go forwards, left and
    // up go backwards.
    if (!best) return MoveFocus(f, direction == 1 || direction == 3 ? 1 : -1);
    GiveFocus(best, f);
    return best;
}

void KxDialog::PressEscapeButton()
{
    KxHostSurface* surface = GetSurface();
    // The OK button stands in only when no cancel button is set.
    KxGadget* button = m_cancelButton ? m_cancelButton : m_okButton;
    if (button && (!surface || surface->IsWidgetAlive(button))) button->Press();
}

bool KxDialog::OnKey(KxKeyEvent* event)
{
    if (!event) return false;
    KxWidget* focus = GetSurface() ? GetSurface()->GetFocus() : nullptr;
    switch (event->code)
    {
    case '0':
    case KX_KEY_PAD0:
        FocusFirst();
        return true;
    case KX_KEY_UP:
        MoveFocusSpatial(2);
        return true;
    case KX_KEY_DOWN:
        MoveFocusSpatial(3);
        return true;
    case KX_KEY_LEFT:
        MoveFocusSpatial(0);
        return true;
    case KX_KEY_RIGHT:
        MoveFocusSpatial(1);
        return true;
    case KX_KEY_TAB:
        MoveFocus(focus, event->shift ? -1 : 1);
        return true;
    case KX_KEY_ESCAPE:
        PressEscapeButton();
        // The listener hears of Escape even after a button was pressed. The dialog must outlive
        // Press because it is used here, so a handler that closes it has to use ReleaseLater.
        return NotifyListener(this, event);
    default:
        return NotifyListener(this, event);
    }
}

void KxDialog::OnWindowResized()
{
    if (m_font && m_fontSize > 0)
    {
        // Scaling starts from the size at build time, not the current one, so repeated resizes do
        // not add up.
        m_font = ScaleFont(m_font, m_fontSize);
        for (KxGadget* g : m_gadgets)
            if (g && g->HasFixedFontSize() && (!GetSurface() || GetSurface()->IsWidgetAlive(g))) g->SetFont(m_font);
    }
    // Also keeps the divisions below from dividing by zero when no design size was recorded.
    if (m_rescale.empty() || m_rescaleDesign.x <= 0 || m_rescaleDesign.y <= 0) return;
    const double fx = double(GetWidth()) / m_rescaleDesign.x;
    const double fy = double(GetHeight()) / m_rescaleDesign.y;
    KxHostSurface* surface = GetSurface();
    for (const Rescale& r : m_rescale)
    {
        if (!r.gadget || (surface && !surface->IsWidgetAlive(r.gadget)) || !r.gadget->ScalesWithWindow()) continue;
        // Works from the recorded bounds, so truncation does not build up. Going from a width of
        // 400 to 600, fx is 1.5 and x 33 becomes 49.
        r.gadget->SetBounds(Truncate(r.x * fx), Truncate(r.y * fy), Truncate(r.w * fx), Truncate(r.h * fy));
    }
}

KxGadget* KxDialog::FindGadget(const char* name, bool byText) const
{
    if (!name) return nullptr;
    for (KxGadget* g : m_gadgets)
    {
        if (!g) continue;
        const char* s = byText ? g->GetText() : g->GetName();
        if (s && std::strcmp(s, name) == 0) return g;
    }
    return nullptr;
}

KxGadget* KxDialog::FindOfKind(const char* name, int32_t kind, int32_t otherKind) const
{
    if (!name) return nullptr;
    for (size_t i = 0; i < m_gadgets.size(); ++i)
    {
        KxGadget* g = m_gadgets[i];
        if (!g || std::strcmp(g->GetName(), name) != 0) continue;
        // The first gadget of that name decides, even if a later one has the right kind. An
        // otherKind of 0 means there is no second kind to accept.
        return (m_kinds[i] == kind || (otherKind && m_kinds[i] == otherKind)) ? g : nullptr;
    }
    return nullptr;
}

// An unknown name is ignored silently, here and in the four methods below.
void KxDialog::EnableGadget(const char* name)
{
    if (KxGadget* g = FindGadget(name)) g->SetEnabled(true);
}
void KxDialog::DisableGadget(const char* name)
{
    if (KxGadget* g = FindGadget(name)) g->SetEnabled(false);
}
void KxDialog::ShowGadget(const char* name)
{
    if (KxGadget* g = FindGadget(name)) g->Show();
}
void KxDialog::HideGadget(const char* name)
{
    if (KxGadget* g = FindGadget(name)) g->Hide();
}
void KxDialog::HideGadgetByText(const char* text)
{
    if (KxGadget* g = FindGadget(text, true)) g->Hide();
}

// The callback must not add or remove gadgets, because the loop runs over the live table. An empty
// table is an error, while a null function still returns 0.
int32_t KxDialog::ForEachGadget(void (*function)(KxGadget*, void*), void* user)
{
    if (m_gadgets.empty()) return kKxDialogError;
    for (KxGadget* g : m_gadgets)
        if (g && function) function(g, user);
    return 0;
}
