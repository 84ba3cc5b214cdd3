/*
 * Holds the position, step count and value mapping that the knob and the linear slider share.
 * m_position is the raw step; SetPosition takes the offset off and ReportChange adds it again
 * before telling one receiver. Linear, logarithmic and curved values are worked out from the
 * position on request and not stored. In popup mode the gadget remembers the focus and a hidden
 * widget, and its destructor brings them back. PopupWriteBack carries a popup's changes to the
 * slider that opened it.
 */
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"

namespace
{
// Cuts towards zero and pins values out of range to the int32_t limits, because casting such a
// double, or NaN, is undefined.
int32_t ToInt(double v)
{
    if (!(v == v)) return 0;  // NaN
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }
}  // namespace

KxGadget_Slider_Base::~KxGadget_Slider_Base()
{
    // Only a popup has something to bring back, and a surface on its way out is left alone.
    if (!m_popupMode || !m_surface || m_surface->IsTearingDown() || m_surface->IsClosing()) return;
    // Forget this popup first, so the focus change below does not call back
    // into a half-destroyed gadget.
    m_surface->ForgetWidget(this);
    // Both widgets may have been destroyed while the popup was open, so each is checked with the
    // surface before it is used.
    if (m_hiddenWidget && m_surface->IsWidgetAlive(m_hiddenWidget)) m_hiddenWidget->Show();
    if (m_focusToRestore && m_surface->IsWidgetAlive(m_focusToRestore))
    {
        m_surface->SetFocus(m_focusToRestore);
        m_focusToRestore->Show();
    }
}

bool KxGadget_Slider_Base::InitBase(const KxGadgetParams_Slider& p, int32_t valueMinimum)
{
    if (!Construct()) return false;
    // The copy is kept because a later popup is opened from this record with a few fields
    // replaced.
    m_params = p;
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    m_valueSteps = 100;
    m_valueMin = valueMinimum;
    m_valueMax = 100;
    m_logarithmic = false;
    m_offset = 0;
    m_steps = p.steps <= 1 ? kDefaultSteps : p.steps;
    m_keyAdjust = false;
    m_lastStep = 1;
    m_designW = p.width;
    m_designH = p.height;
    // Has to follow m_steps, as in SetSteps and SetRange, so that the position is clamped against
    // the new step count.
    m_position = Clamp(p.position);
    // The callbacks are copied only after this test, so a refused record leaves them unset.
    if (p.width <= 0) return false;
    m_callback = p.callback;
    m_plainCallback = p.plainCallback;
    m_context = p.context;
    return true;
}

int32_t KxGadget_Slider_Base::Query(int32_t attribute)
{
    return attribute == 1 ? 1 : KxGadget::Query(attribute);
}

// Exactly one receiver is told: the plain callback, which gets no value, then the callback, then
// the parent widget. A position of 30 with an offset of -10 is reported as 20.
void KxGadget_Slider_Base::ReportChange()
{
    const int32_t value = Saturate(int64_t(m_position) + m_offset);
    if (m_plainCallback) m_plainCallback(this, m_context);
    else if (m_callback) m_callback(this, m_context, value);
    else if (KxWidget* receiver = GetParent()) receiver->OnSliderChanged(this, reinterpret_cast<uintptr_t>(m_context), value);
}

void KxGadget_Slider_Base::SetPosition(int32_t value, bool notify)
{
    const int32_t p = Clamp(Saturate(int64_t(value) - m_offset));
    // An unchanged position causes neither a report nor a repaint, so a receiver that sets the
    // same value again starts no loop.
    if (p == m_position) return;
    m_position = p;
    if (notify) ReportChange();
    Repaint();
}

bool KxGadget_Slider_Base::SetSteps(int32_t n)
{
    if (n <= 1) return false;
    m_offset = 0;
    m_steps = n;
    m_position = Clamp(m_position);
    Repaint();
    return true;
}

bool KxGadget_Slider_Base::SetRange(int32_t first, int32_t second)
{
    // With 10 and 30 this gives 20 steps and offset 0; with -10 and 30 it gives 30 steps and
    // offset -10. The difference is taken in 64 bits, and a result that does not fit is refused
    // before any field changes.
    const int64_t steps = first > 0 ? int64_t(second) - first : int64_t(second);
    if (steps <= 1 || steps > INT32_MAX) return false;
    m_offset = first > 0 ? 0 : first;
    m_steps = static_cast<int32_t>(steps);
    m_position = Clamp(m_position);
    Repaint();
    return true;
}

void KxGadget_Slider_Base::SetValueRange(int32_t steps, int32_t a, int32_t b, bool logarithmic)
{
    m_valueMin = a < b ? a : b;
    m_valueMax = a < b ? b : a;
    // Equal ends are moved one apart, 5 and 5 becoming 5 and 6; at INT32_MAX the minimum goes down
    // instead. SetValue divides by this difference, so it may not be 0.
    if (m_valueMax == m_valueMin) m_valueMax = m_valueMin == INT32_MAX ? INT32_MAX : m_valueMin + 1;
    if (m_valueMax == m_valueMin) m_valueMin = m_valueMax - 1;
    m_valueSteps = steps;
    m_logarithmic = logarithmic;
    // Also resets the offset to 0. A count of 1 or less is refused there and leaves m_steps as it
    // was, although m_valueSteps has already taken it.
    SetSteps(steps);
}

// A logarithmic range needs a positive minimum: log10 of 0 or less has no
// value, so the mapping starts at 1 then.
int32_t KxGadget_Slider_Base::GetValue() const
{
    const int32_t p = GetPosition();
    if (m_valueSteps <= 0) return m_valueMin;
    if (!m_logarithmic)
        return Saturate(int64_t(p) * (int64_t(m_valueMax) - m_valueMin) / m_valueSteps + m_valueMin);
    const float lo = std::log10(static_cast<float>(m_valueMin > 0 ? m_valueMin : 1));
    const float hi = std::log10(static_cast<float>(m_valueMax > 1 ? m_valueMax : 2));
    // Equal steps in the exponent: for 1 to 1000 over 100 steps, position 50 is 10 to the power of
    // 1.5, cut to 31.
    return ToInt(std::pow(10.0f, lo + static_cast<float>(p) * (hi - lo) / static_cast<float>(m_valueSteps)));
}

// The inverse of GetValue; it moves the slider without a report.
void KxGadget_Slider_Base::SetValue(int32_t v)
{
    if (m_valueSteps <= 0) return;
    int32_t p;
    if (!m_logarithmic)
    {
        p = Saturate((int64_t(v) - m_valueMin) * m_valueSteps / (int64_t(m_valueMax) - m_valueMin));
    }
    else
    {
        const int32_t minimum = m_valueMin > 0 ? m_valueMin : 1;
        const float lo = std::log10(static_cast<float>(minimum));
        const float hi = std::log10(static_cast<float>(m_valueMax > minimum ? m_valueMax : minimum + 1));
        const float value = std::log10(static_cast<float>(v > minimum ? v : minimum));
        // The half rounds to the nearest step and makes up for the cut in GetValue: 31 in the
        // range 1 to 1000 comes to 49.7 and so returns to position 50.
        p = ToInt((value - lo) / ((hi - lo) / static_cast<float>(m_valueSteps)) + 0.5f);
    }
    SetPosition(p, false);
}

void KxGadget_Slider_Base::EnableCurve(int32_t minimum, int32_t maximum)
{
    m_curveMin = minimum;
    m_curveMax = maximum;
    m_curved = true;
    // The curve works on quarters of 25 steps, so it needs exactly 100 steps and no offset.
    SetRange(0, 100);
}

int32_t KxGadget_Slider_Base::GetCurvedValue() const
{
    const double D = double(m_curveMax) - m_curveMin;
    const double p = GetPosition();
    double v;
    // The four quarters cover 1, 4, 15 and 80 percent of the range, which gives fine control at
    // the low end. For 0 to 1000 the positions 25, 50, 75 and 100 give 10, 50, 200 and 1000, and
    // position 60 gives 50 + 60 = 110.
    if (p < 25) v = p / 25 * D * 1 / 100;
    else if (p < 50) v = D * 1 / 100 + (p - 25) / 25 * D * 4 / 100;
    else if (p < 75) v = D * 5 / 100 + (p - 50) / 25 * D * 15 / 100;
    else v = D * 20 / 100 + (p - 75) / 25 * D * 80 / 100;
    return ToInt(double(m_curveMin) + std::trunc(v));
}

void KxGadget_Slider_Base::SetCurvedValue(int32_t value, bool notify)
{
    const double D = double(m_curveMax) - m_curveMin;
    const double v = double(value) - m_curveMin;
    double start, width;
    int32_t first;
    // Finds the quarter that holds the value, then goes back along its straight line: 110 of 1000
    // lies in the third, 25 * 60 / 150 + 50 = 60.
    if (v < D * 1 / 100) start = 0, width = D * 1 / 100, first = 0;
    else if (v < D * 5 / 100) start = D * 1 / 100, width = D * 4 / 100, first = 25;
    else if (v < D * 20 / 100) start = D * 5 / 100, width = D * 15 / 100, first = 50;
    else start = D * 20 / 100, width = D * 80 / 100, first = 75;
    // The width is 0 when both ends of the curve are equal, so the test avoids dividing by it.
    const double p = width > 0 ? 25 * (v - start) / width + first : first;
    SetPosition(ToInt(p), notify);
}

void KxGadget_Slider_Base::SetPopupMode(KxWidget* widgetToHide)
{
    // Read before the widget is hidden, so that the destructor restores the focus as it was before
    // the popup.
    m_focusToRestore = m_surface ? m_surface->GetFocus() : nullptr;
    m_popupMode = true;
    m_hiddenWidget = widgetToHide;
    if (widgetToHide) widgetToHide->Hide();
}

void KxGadget_Slider_Base::PopupWriteBack(KxGadget* popup, void* context, int32_t value)
{
    auto* source = static_cast<KxGadget_Slider_Base*>(context);
    KxHostSurface* surface = popup ? popup->GetSurface() : nullptr;
    // The source may have gone while its popup was open.
    if (!source || !surface || !surface->IsWidgetAlive(source)) return;
    source->m_position = source->Clamp(value);
    source->Repaint();
    // Runs the source's own callbacks, so its client hears of the change as if the source had been
    // moved directly.
    source->ReportChange();
}

// Keyboard stepping. The keypad digits count as digits; n is the step count.
//   Up, Right / Down, Left   key adjust mode: ± |last step|; else to the listener
//   Page up, '#' / down, '*' ± 1 (last step ± 1)
//   Select, Space, '5'       key adjust mode toggles
//   Home, '1' / End, '3'     0 / n;  '2', '8': n / 2
//   '4' / '6'                ∓ n/10 (± 1 under 10 steps);  '7' / '9': ∓ 5 (± 1 under 50)
//   Escape                   closes a popup
bool KxGadget_Slider_Base::OnKey(KxKeyEvent* event)
{
    if (!IsEnabled()) return true;
    int32_t code = event->code;
    const int digit = KxKeypadDigit(code);
    if (digit >= 0) code = '0' + digit;
    const int32_t n = m_steps, p = m_position;
    // The sign is dropped so that the arrow alone sets the direction: after '4' with 100 steps the
    // last step is -10, and Up then adds 10.
    const int32_t step = std::abs(m_lastStep);
    int64_t next = p;
    int32_t last = m_lastStep;
    switch (code)
    {
    case KX_KEY_UP:
    case KX_KEY_RIGHT:
        if (!m_keyAdjust) return NotifyListener(this, event);
        next = int64_t(p) + step;
        break;
    case KX_KEY_DOWN:
    case KX_KEY_LEFT:
        if (!m_keyAdjust) return NotifyListener(this, event);
        next = int64_t(p) - step;
        break;
    case KX_KEY_PAGEUP:
    case '#': next = int64_t(p) + 1, last = 1; break;
    case KX_KEY_PAGEDOWN:
    case '*': next = int64_t(p) - 1, last = -1; break;
    case KX_KEY_SELECT:
    case ' ':
    case '5':
        m_keyAdjust = !m_keyAdjust;
        Repaint();
        return true;
    case KX_KEY_HOME:
    case '1': next = 0; break;
    case KX_KEY_END:
    case '3': next = n; break;
    case '2':
    case '8': next = n / 2; break;
    case '4':
        last = n < 10 ? -1 : -(n / 10);
        next = int64_t(p) + last;
        break;
    case '6':
        last = n < 10 ? 1 : n / 10;
        next = int64_t(p) + last;
        break;
    case '7':
        last = n < 50 ? -1 : -5;
        next = int64_t(p) + last;
        break;
    case '9':
        last = n < 50 ? 1 : 5;
        next = int64_t(p) + last;
        break;
    case KX_KEY_ESCAPE:
        if (m_popupMode)
        {
            ClosePopup();
            return true;
        }
        break;
    default: return NotifyListener(this, event);
    }
    // A step past either end is ignored, not shortened: with n 100 and position 95, '6' would
    // reach 105, so position and last step both stay. The key counts as handled only in key adjust
    // mode.
    if (next < 0 || next > n || next == p) return m_keyAdjust;
    m_position = static_cast<int32_t>(next);
    m_lastStep = last;
    ReportChange();
    Repaint();
    // Outside key adjust mode the listener gets the key as well, even though it has already moved
    // the slider.
    if (!m_keyAdjust) return NotifyListener(this, event);
    return true;
}
