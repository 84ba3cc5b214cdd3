/*
 * Opens a slider as a temporary popup along the bottom of a parent widget. OpenPopup covers the
 * parent's reference area with a transparent underlay and makes the slider its child, so that
 * releasing the underlay takes the slider with it. A press that reaches the underlay releases it
 * on the spot, while ClosePopup hides it and defers the release.
 */
#include <new>

#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"
#include "toolkit/gadgets/controls/MySliderUnderlay.h"

MySliderUnderlay::MySliderUnderlay(KxHostSurface* surface, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour)
    : KxWidget(surface), m_band{x, y, w, h}, m_colour(colour)
{
}

MySliderUnderlay* MySliderUnderlay::Create(KxHostSurface* surface, int32_t x, int32_t y, int32_t w, int32_t h,
                                           uint32_t colour)
{
    MySliderUnderlay* underlay = new (std::nothrow) MySliderUnderlay(surface, x, y, w, h, colour);
    if (!underlay) return nullptr;
    if (!underlay->Construct())
    {
        underlay->Release();
        return nullptr;
    }
    underlay->Move(x, y);
    underlay->SetSize(w, h);
    return underlay;
}

bool MySliderUnderlay::OnMouseDown(KxMouseEvent*)
{
    // The parent holds the only reference: this release destroys the
    // underlay and the popup on it. Nothing of this object is touched after.
    KxHostSurface* surface = m_surface;
    Release();
    if (surface) surface->RequestRepaint();
    return false;
}

void MySliderUnderlay::SetColour(uint32_t colour)
{
    m_colour = colour;
    Repaint();
}

KxGadget_Slider* KxGadget_Slider::OpenPopup(const KxGadgetParams_Slider& params, KxWidget* hidden,
                                            KxGadget_Slider_Base* source)
{
    KxWidget* parent = params.parent;
    KxHostSurface* surface = parent ? parent->GetSurface() : (source ? source->GetSurface() : nullptr);
    if (!parent || !surface) return nullptr;
    const KxPoint reference = KxControlReferenceSize(parent, parent->IsDialog() ? parent : nullptr);
    const int32_t indent = KxControlMetric(parent, kKxMetricSliderIndent, 5);
    const int32_t kh = KxControlMetric(parent, kKxMetricSliderKnobH, 50);

    MySliderUnderlay* underlay = MySliderUnderlay::Create(surface, 0, 0, reference.x, reference.y, 0);
    if (!underlay) return nullptr;
    underlay->SetTransparent(true);
    parent->AddChild(underlay, 0);

    KxGadgetParams_Slider p = params;
    p.parent = underlay;
    // With an indent of 5 and a knob height of 50, a reference size of 400 by 300 gives a slider
    // at (5, 250) that is 390 wide and 50 high.
    p.x = indent;
    p.y = reference.y - kh;
    p.width = reference.x - 2 * indent;
    p.height = kh;
    KxGadget_Slider* popup = Create(surface, &p);
    if (!popup)
    {
        // The underlay is already a child of the parent, so it has to go too, or it would stay
        // there with no slider on it.
        underlay->Release();
        return nullptr;
    }
    // The underlay was made with colour 0 because the background colour is read from the finished
    // slider.
    underlay->SetColour(popup->GetBackgroundColour());
    // This must come before GrabFocus: it remembers the surface's current focus, which would
    // otherwise already be the popup itself.
    popup->SetPopupMode(hidden);
    popup->GrabFocus();
    // A linear source leaves the popup with the range Create gave it. SetValueRange also sets the
    // step count and puts the offset back to 0.
    if (source && source->IsLogarithmic())
        popup->SetValueRange(source->GetValueSteps(), source->GetValueMinimum(), source->GetValueMaximum(), true);
    // Set before the first tick is posted, so the opening time is already there when the tick
    // arrives.
    popup->m_lastActivity = popup->Now();
    popup->PostTimedMessage(KX_MSG_TICK, kPopupTickMs);
    return popup;
}

void KxGadget_Slider::ClosePopup()
{
    // The popup lives on until the deferred release, so a second call can still come in; it must
    // not queue another release of the same underlay.
    if (m_closing) return;
    m_closing = true;
    // Inside the popup's own handler: the underlay (and this popup with it)
    // goes a moment later, hidden at once.
    KxWidget* underlay = GetRealParent();
    if (!underlay) return;
    underlay->Hide();
    underlay->ReleaseLater();
    if (m_surface) m_surface->RequestRepaint();
}
