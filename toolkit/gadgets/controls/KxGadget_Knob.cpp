/*
 * Draws a knob with a pointer and turns mouse input into a step position. In direct style a press
 * goes through Track, which sets the position from the pointer's angle, or from vertical movement
 * when the press hit the centre grip; otherwise a press opens a popup slider that writes back
 * through the slider base. Track keeps the position within 0 and m_steps, repaints and reports.
 * The grip mode lasts from the press to the release.
 */
#include "toolkit/gadgets/controls/KxGadget_Knob.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

namespace
{
constexpr int32_t kGrip = 5;
constexpr uint32_t kPointerColour = 0x444444;
constexpr uint32_t kDisabledPointerColour = 0x666666;
constexpr uint32_t kTipOuter = 0x000000;
constexpr uint32_t kTipInner = 0xFF6600;
}  // namespace

KxGadget_Knob::~KxGadget_Knob()
{
    if (m_image) m_image->Release();
}

KxGadget_Knob* KxGadget_Knob::Create(KxHostSurface* surface, const KxGadgetParams_Slider* params)
{
    return KxCreateGadget<KxGadget_Knob>(surface, params);
}

bool KxGadget_Knob::Init(const KxGadgetParams_Slider& p)
{
    // The base sets the steps, position and callbacks, and a failure there ends the set-up before
    // the knob joins its parent.
    if (!InitBase(p, 0)) return false;
    m_dragMode = false;
    m_direct = p.knobStyle == 1;
    m_focusColour = KxControlFocusColour(this);
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    // The result is not tested: without an image the knob still exists, and Paint returns at once.
    if (adaptor) adaptor->ReplaceImage(kKnobImage, &m_image, false);
    SetWantsMouse(true);
    if (p.parent) p.parent->AddChild(this, 0);
    SetBounds(p.x, p.y, p.width, p.height);
    return true;
}

void KxGadget_Knob::Paint(KxGraphicsContext* ctx)
{
    if (!m_image) return;
    const int32_t W = GetWidth(), H = GetHeight();
    const int32_t d = W < H ? W : H;
    ctx->DrawImage(m_image, (W - d) / 2, (H - d) / 2, d, d, IsEnabled() ? 1.0f : (127.0f - 77.0f) / 127.0f);
    const int32_t n = m_steps > 0 ? m_steps : 1;
    // Radians, counted anticlockwise from the right. Position 0 lies at 243°, n at -63° and n / 2
    // at 90°, straight up, so a rising position turns clockwise.
    const double angle = 4.2411466 - m_position * 5.3407035 / n;
    const int32_t cx = W / 2, cy = H / 2;
    // Two pixels short of the edge, half the width of the dot drawn around the tip.
    const float r = static_cast<float>(d) / 2.0f - 2.0f;
    const int32_t tx = cx + static_cast<int32_t>(std::cos(angle) * r);
    // Subtracted because y grows downwards on the screen.
    const int32_t ty = cy - static_cast<int32_t>(std::sin(angle) * r);
    const uint32_t colour = IsEnabled() ? kPointerColour : kDisabledPointerColour;
    static const int32_t kShift[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // Five lines from the centre and its four neighbours meet at the tip, which makes a pointer
    // that tapers outwards.
    for (const auto& s : kShift) ctx->DrawLine(cx + s[0], cy + s[1], colour, tx, ty, 1);
    ctx->FillEllipse(tx - 2, ty - 2, kTipOuter, 5, 5);
    ctx->FillEllipse(tx - 1, ty - 1, kTipInner, 3, 3);
    if (HasKeyboardFocus()) KxDrawDottedOutline(ctx, W, H, m_focusColour);
}

bool KxGadget_Knob::OnMouseDown(KxMouseEvent* event)
{
    if (!IsEnabled()) return true;
    if (!m_direct)
    {
        KxGadgetParams_Slider popup = m_params;
        popup.parent = GetRealParent();
        popup.steps = m_steps - m_offset;
        popup.position = GetPosition();
        popup.context = this;
        popup.callback = &KxGadget_Slider_Base::PopupWriteBack;
        // ReportChange prefers the plain callback, so one left over from the copied record would
        // take the popup's changes away from PopupWriteBack.
        popup.plainCallback = nullptr;
        KxGadget_Slider::OpenPopup(popup, nullptr, this);
        return true;
    }
    GrabFocus();
    // First pixel of the grip square, used for both axes: a width of 50 gives 21, so the grip
    // covers 21 to 25.
    const int32_t g = (GetWidth() - kGrip) / 2 - 1;
    const int32_t x = event->localX, y = event->localY;
    m_dragMode = x >= g && x < g + kGrip && y >= g && y < g + kGrip;
    // Has to be set before Track, which takes the difference from it; the press itself then moves
    // nothing.
    if (m_dragMode) m_lastY = y;
    if (!Track(x, y, false)) Repaint();
    return true;
}

bool KxGadget_Knob::OnMouseMove(KxMouseEvent* event)
{
    if (!IsEnabled()) return true;
    if (event->isDrag) Track(event->localX, event->localY, true);
    return true;
}

bool KxGadget_Knob::OnMouseUp(KxMouseEvent*)
{
    if (!IsEnabled()) return true;
    if (m_dragMode)
    {
        m_dragMode = false;
        Repaint();
    }
    return true;
}

// 270° of travel: from the lower left diagonal (0) over the top (n/2) to
// the lower right diagonal (n).
bool KxGadget_Knob::Track(int32_t x, int32_t y, bool jumpLimit)
{
    const int32_t n = m_steps;
    int64_t next;
    if (m_dragMode)
    {
        // One step per pixel, upwards positive. The sum is 64 bits wide, so it cannot overflow
        // before it is clamped.
        next = int64_t(m_position) + (int64_t(m_lastY) - y);
        m_lastY = y;
    }
    else
    {
        const int32_t cx = GetWidth() / 2, cy = GetHeight() / 2;
        const int32_t dx = x - cx, dy = cy - y;
        if (dx == 0 && dy == 0) next = m_position;
        else if (dx == 0) next = dy > 0 ? n / 2 : 0;
        else if (dy == 0) next = dx < 0 ? n / 4 : 3 * n / 4;
        else
        {
            // Each half of the dial maps 135° to n / 2 steps. With n 100, a point 45° up on the
            // right gives 100 - 33 = 67 and its mirror on the left 50 - 16 = 34. Angles in the gap
            // at the bottom fall outside 0 to n and are clamped to the nearer end.
            const double t = std::atan(static_cast<double>(dy) / dx);
            const double half = n / 2;
            if (dx > 0) next = int64_t(n / 2) * 2 - static_cast<int64_t>((t + 0.7853975) / 2.3561926 * half);
            else next = int64_t(n / 2) - static_cast<int64_t>((t + 1.570795) / 2.3561926 * half);
        }
    }
    if (next < 0) next = 0;
    if (next > n) next = n;
    // Keeps a drag across the bottom gap from flipping between the ends: with n 100, going from 95
    // to 5 is a move of 90 and is refused. A press passes false and may jump any distance.
    if (jumpLimit && std::llabs(next - m_position) > n / 2) return false;
    // In grip mode an unchanged position is still repainted and reported.
    if (!m_dragMode && next == m_position) return false;
    m_position = static_cast<int32_t>(next);
    Repaint();
    ReportChange();
    return true;
}
