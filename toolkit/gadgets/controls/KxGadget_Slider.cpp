/*
 * Draws a linear slider and moves it by mouse, either in place or through a popup. A press notes
 * the starting point, then either opens a popup that reports back to this slider or goes to
 * DragTo, which later drag moves use too. DragTo is the one place here that changes m_position,
 * and it repaints and reports only real changes. On a popup, mouse activity refreshes
 * m_lastActivity, and the tick handled in OnKey closes it once that is too old.
 */
#include "toolkit/gadgets/controls/KxGadget_Slider.h"


#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

namespace
{
constexpr uint32_t kTrackColour = 0x888888;
constexpr uint32_t kDisabledTrackColour = 0x444444;
constexpr float kDisabledKnobOpacity = 0.4f;
}  // namespace

// Each image is tested on its own, since a failed Init can leave one loaded and the other null.
KxGadget_Slider::~KxGadget_Slider()
{
    if (m_horizontalKnob) m_horizontalKnob->Release();
    if (m_verticalKnob) m_verticalKnob->Release();
}

KxGadget_Slider* KxGadget_Slider::Create(KxHostSurface* surface, const KxGadgetParams_Slider* params)
{
    return KxCreateGadget<KxGadget_Slider>(surface, params);
}

bool KxGadget_Slider::Init(const KxGadgetParams_Slider& p)
{
    // Values start at 1 here, while the knob passes 0.
    if (!InitBase(p, 1)) return false;
    m_focusColour = KxControlFocusColour(this);
    // Fixed here from the record; equal sides count as horizontal.
    m_vertical = p.width < p.height;
    if (p.colourFlags & (KX_BUTTON_ALL_COLOURS | KX_GADGET_C1)) m_firstColour = p.firstColour;
    SetWantsMouse(true);
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    if (!adaptor) return false;
    const bool horizontal = adaptor->ReplaceImage(kHorizontalKnob, &m_horizontalKnob, false);
    const bool vertical = adaptor->ReplaceImage(kVerticalKnob, &m_verticalKnob, false);
    // Both images are required whatever the direction, and Paint relies on that by drawing them
    // without a null test.
    if (!horizontal || !vertical) return false;
    m_knobH = KxControlMetric(this, kKxMetricSliderKnobH, 50);
    m_knobW = KxControlMetric(this, kKxMetricSliderKnobW, 50);
    if (p.parent) p.parent->AddChild(this, 0);
    Move(p.x, p.y);
    SetSize(p.width, p.height);
    m_indent = KxControlMetric(this, kKxMetricSliderIndent, 5);
    return true;
}

uint64_t KxGadget_Slider::Now() const { return m_surface ? m_surface->GetTick() : 0; }

void KxGadget_Slider::Paint(KxGraphicsContext* ctx)
{
    const int32_t W = GetWidth(), H = GetHeight();
    const uint32_t track = IsEnabled() ? kTrackColour : kDisabledTrackColour;
    const float opacity = IsEnabled() ? 1.0f : kDisabledKnobOpacity;
    // Keeps the divisions below from a zero divisor.
    const int32_t n = m_steps > 0 ? m_steps : 1;
    // The knob's place along a travel: in floating point while there are
    // fewer steps than pixels of design length, else in integers.
    auto place = [&](int32_t travel, int32_t position, int32_t designLength) {
        // The small addition keeps a product that lands just under a whole number from being cut
        // to the pixel before. A travel of 150 with 100 steps puts position 50 at 75.
        int64_t at = n < designLength ? static_cast<int64_t>(static_cast<double>(travel) / n * position + 0.00001)
                                      : int64_t(travel) * position / n;
        if (at < 0) at = 0;
        if (at > travel) at = travel;
        return static_cast<int32_t>(at);
    };
    if (!m_vertical)
    {
        // The knob is a square no larger than the slider's height, and the track is a third of it:
        // H 60 and a knob of 50 give a track 16 high from y 22.
        const int32_t e = m_knobH < H ? m_knobH : H;
        ctx->FillRoundedRect(0, H / 2 - e / 6, track, W, e / 3, e / 6);
        if (HasKeyboardFocus()) ctx->DrawRect(0, 0, m_focusColour, W, H, 1);
        const int32_t x = place(W - e, m_position, m_designW);
        ctx->DrawImage(m_horizontalKnob, x, (H - e) / 2, e, e, opacity);
    }
    else
    {
        const int32_t e = m_knobW < W ? m_knobW : W;
        ctx->FillRoundedRect(W / 2 - e / 6, 0, track, e / 3, H, e / 6);
        if (HasKeyboardFocus()) ctx->DrawRect(0, 0, m_focusColour, W, H, 1);
        // Counted from the far end, because y grows downwards while position 0 is at the bottom.
        const int32_t y = place(H - e, m_steps - m_position, m_designH);
        ctx->DrawImage(m_verticalKnob, (W - e) / 2, y, e, e, opacity);
    }
}

bool KxGadget_Slider::DragTo(const KxMouseEvent* event)
{
    // There are m_steps + 1 positions, 0 included, so each gets an equal share of the length.
    const int64_t n1 = int64_t(m_steps) + 1;
    int64_t next;
    if (m_vertical)
        next = m_designH > 0 ? n1 * (int64_t(m_designH) - event->localY) / m_designH : m_position;
    else
        next = (int64_t(event->localX) - m_dragStartX) * n1 / m_designW + m_dragStartPosition;
    if (next < 0) next = 0;
    if (next > m_steps) next = m_steps;
    if (next == m_position) return false;
    m_position = static_cast<int32_t>(next);
    Repaint();
    ReportChange();
    return true;
}

bool KxGadget_Slider::OnMouseDown(KxMouseEvent* event)
{
    if (!IsEnabled()) return true;
    m_lastActivity = Now();
    m_dragStartPosition = m_position;
    m_dragStartX = event->localX;
    const KxPoint reference = KxControlReferenceSize(this, GetOwnerDialog());
    // With a reference width of 1000, a slider 649 wide opens the popup and one of 650 is dragged
    // in place. The m_popupMode test keeps a popup from opening another.
    if (!m_popupMode && int64_t(GetWidth()) < int64_t(reference.x) * 65 / 100)
    {
        KxGadgetParams_Slider popup = m_params;
        popup.parent = GetRealParent();
        popup.steps = m_steps - m_offset;
        popup.position = GetPosition();
        popup.context = this;
        popup.callback = &KxGadget_Slider_Base::PopupWriteBack;
        // Cleared because ReportChange would choose it over PopupWriteBack.
        popup.plainCallback = nullptr;
        OpenPopup(popup, nullptr, this);
        return true;
    }
    GrabFocus();
    // DragTo repaints only on a change, so an unmoved slider is repainted here to show its new
    // focus.
    if (!DragTo(event)) Repaint();
    return true;
}

bool KxGadget_Slider::OnMouseMove(KxMouseEvent* event)
{
    if (!IsEnabled()) return true;
    m_lastActivity = Now();
    // A start of -1 means that no press has been seen yet, so there is nothing to measure from.
    if (event->isDrag && m_dragStartX != -1) DragTo(event);
    return true;
}

bool KxGadget_Slider::OnMouseUp(KxMouseEvent*)
{
    if (!IsEnabled()) return true;
    if (m_popupMode) ClosePopup();
    return true;
}

bool KxGadget_Slider::OnKey(KxKeyEvent* event)
{
    if (event->code == KX_MSG_TICK)
    {
        // Returning without a new message ends the chain of ticks.
        if (!m_popupMode || m_closing) return true;
        if (Now() - m_lastActivity > static_cast<uint64_t>(kPopupIdleMs)) ClosePopup();
        else PostTimedMessage(KX_MSG_TICK, kPopupTickMs);
        return true;
    }
    if (event->code == KX_KEY_ESCAPE && m_popupMode)
    {
        ClosePopup();
        return true;
    }
    return NotifyListener(this, event);
}
