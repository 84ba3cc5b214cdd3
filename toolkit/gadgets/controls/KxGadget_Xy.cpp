/*
 * Turns pointer and key input into a pair of step positions and draws a handle there. The pointer
 * path scales pixels to steps, the key path adds steps to the current position, and both store m_x
 * and m_y before they call Report. Report keeps the pair it sends and passes it to one receiver.
 * The pair (-1, -1) marks the end of a drag or of key mode and leaves the stored position alone.
 * Paint maps steps back to pixels with the same extents, which SetRanges replaces.
 */
#include "toolkit/gadgets/controls/KxGadget_Xy.h"


#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

namespace
{
constexpr uint32_t kHandleColour = 0xAAAAAA;
constexpr int32_t kHandleSize = 10;
constexpr int32_t kDigitStep = 5;

// Takes 64 bits so that a position plus a step cannot overflow before it is limited. SetPosition
// stores any value, so m_x may be INT32_MAX when a key adds 5; the result is then hi.
int32_t Clamp(int64_t v, int32_t hi)
{
    if (v < 0) return 0;
    return v > hi ? hi : static_cast<int32_t>(v);
}
}  // namespace

KxGadget_Xy::~KxGadget_Xy()
{
    if (m_background) m_background->Release();
    if (m_handle) m_handle->Release();
}

KxGadget_Xy* KxGadget_Xy::Create(KxHostSurface* surface, const KxGadgetParams_Xy* params)
{
    return KxCreateGadget<KxGadget_Xy>(surface, params);
}

KxImage* KxGadget_Xy::LoadDescImage(const KxXyDesc& desc)
{
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    return adaptor ? adaptor->GetImage(desc.path.c_str(), desc.plainPath) : nullptr;
}

bool KxGadget_Xy::Init(const KxGadgetParams_Xy& p)
{
    if (!Construct()) return false;
    // The size and both descriptions are checked before any image is loaded or the pad joins its
    // parent, so a refused record leaves nothing attached.
    if (p.width < 1 || p.height < 1) return false;
    if (!KxParseXyDesc(p.background, kKxXyBackgroundDescMax, m_backgroundDesc)) return false;
    // A null or empty handle description is allowed and gives the plain square; one that does not
    // parse fails the whole pad.
    if (p.handle && p.handle[0])
    {
        if (!KxParseXyDesc(p.handle, kKxXyHandleDescMax, m_handleDesc)) return false;
        m_hasHandleDesc = true;
    }
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    // An image that does not load is no failure: Paint leaves out the background, or draws the
    // square in place of the handle.
    m_background = LoadDescImage(m_backgroundDesc);
    if (m_hasHandleDesc) m_handle = LoadDescImage(m_handleDesc);
    if (p.colourFlags & (KX_BUTTON_ALL_COLOURS | KX_GADGET_C1)) m_firstColour = p.firstColour;
    m_callback = p.callback;
    m_plainCallback = p.plainCallback;
    m_context = p.context;
    m_focusColour = KxControlFocusColour(this);
    SetWantsMouse(true);
    if (p.parent) p.parent->AddChild(this, 0);
    Move(p.x, p.y);
    SetSize(p.width, p.height);
    return true;
}

int32_t KxGadget_Xy::Query(int32_t attribute) { return attribute == 1 ? 1 : KxGadget::Query(attribute); }

int32_t KxGadget_Xy::SetOption(int32_t option, int64_t value)
{
    if (option != kQueryKeyMode) return KxGadget::SetOption(option, value);
    // Switching key mode off this way sends no (-1, -1), unlike the toggle in OnKey.
    m_keyMode = value == 1;
    Repaint();
    return 0;
}

void KxGadget_Xy::SetPosition(int32_t x, int32_t y)
{
    m_x = x;
    m_y = y;
    Repaint();
}

void KxGadget_Xy::SetRanges(int32_t xSteps, int32_t xa, int32_t xb, bool xLog, int32_t ySteps, int32_t ya, int32_t yb,
                            bool yLog)
{
    auto set = [](Range& r, int32_t steps, int32_t a, int32_t b, bool log) {
        r.minimum = a < b ? a : b;
        r.maximum = a < b ? b : a;
        if (r.maximum == r.minimum)
        {
            // Equal ends are widened by one so that the range is not empty: 5 and 5 become 5 to 6.
            // At INT32_MAX the maximum cannot grow, so the minimum goes down instead.
            if (r.maximum == INT32_MAX) --r.minimum;
            else ++r.maximum;
        }
        r.steps = steps;
        r.logarithmic = log;
    };
    set(m_xRange, xSteps, xa, xb, xLog);
    set(m_yRange, ySteps, ya, yb, yLog);
    // The step counts become the extents that input and drawing use. m_x and m_y keep their
    // values; the next key move clamps them to the new extents.
    m_xExtent = xSteps;
    m_yExtent = ySteps;
    Repaint();
}

void KxGadget_Xy::Report(int32_t x, int32_t y)
{
    // Stored before the call, because the plain callback gets no coordinates and has to read them
    // back from the pad. It also takes precedence when both callbacks are set.
    m_reportX = x;
    m_reportY = y;
    if (m_plainCallback) m_plainCallback(this, m_context);
    else if (m_callback) m_callback(this, m_context, x, y);
    else if (KxWidget* receiver = GetParent()) receiver->OnXyChanged(this, reinterpret_cast<uintptr_t>(m_context), x, y);
}

void KxGadget_Xy::Paint(KxGraphicsContext* ctx)
{
    const int32_t W = GetWidth(), H = GetHeight();
    if (m_background)
    {
        if (m_backgroundDesc.stretch) ctx->DrawImage(m_background, 0, 0, W, H, 1.0f);
        else ctx->DrawImage(m_background, 0, 0, m_background->GetWidth(), m_background->GetHeight(), 1.0f);
    }
    // Steps become pixels: at a width of 200 and an extent of 100, step 25 lies at pixel 50. The
    // product is taken in 64 bits, and an extent of 0 puts the handle at 0 instead of dividing by
    // it.
    const int32_t hx = m_xExtent ? static_cast<int32_t>(int64_t(W) * m_x / m_xExtent) : 0;
    const int32_t hy = m_yExtent ? static_cast<int32_t>(int64_t(H) * m_y / m_yExtent) : 0;
    if (m_handle)
    {
        int32_t w = m_handle->GetWidth(), h = m_handle->GetHeight();
        // A stretched handle follows the background's scale to the pad.
        if (m_handleDesc.stretch && m_background)
        {
            w = static_cast<int32_t>(int64_t(w) * m_background->GetWidth() / W);
            h = static_cast<int32_t>(int64_t(h) * m_background->GetHeight() / H);
        }
        ctx->DrawImage(m_handle, hx - w / 2, hy - h / 2, w, h, 1.0f);
    }
    else
    {
        const bool focused = m_surface && m_surface->GetFocus() == this;
        // Centred on the position, so at step 0 the square runs from -5 to 5 and half of it lies
        // beyond the pad's edge.
        ctx->FillRect(hx - kHandleSize / 2, hy - kHandleSize / 2, focused ? m_focusColour : kHandleColour, kHandleSize,
                      kHandleSize);
    }
    if (HasKeyboardFocus()) ctx->DrawRect(0, 0, m_focusColour, W, H, 1);
}

void KxGadget_Xy::PositionFromPointer(const KxMouseEvent* event)
{
    const int32_t W = GetWidth(), H = GetHeight();
    // A drag that leaves the pad sticks to its edge pixel. Steps are rounded down: at a width of
    // 200 and an extent of 100, pixel 50 gives step 25 and the last pixel, 199, gives 99.
    const int32_t x = Clamp(event->localX, W - 1);
    const int32_t y = Clamp(event->localY, H - 1);
    m_x = W > 0 ? static_cast<int32_t>(int64_t(x) * m_xExtent / W) : 0;
    m_y = H > 0 ? static_cast<int32_t>(int64_t(y) * m_yExtent / H) : 0;
    Repaint();
    // The report comes last because it may destroy the pad; the mouse handlers that call this
    // touch no member afterwards.
    Report(m_x, m_y);
}

bool KxGadget_Xy::OnMouseDown(KxMouseEvent* event)
{
    m_dragging = true;
    GrabFocus();
    PositionFromPointer(event);
    return true;
}

bool KxGadget_Xy::OnMouseMove(KxMouseEvent* event)
{
    if (m_dragging) PositionFromPointer(event);
    return true;
}

bool KxGadget_Xy::OnMouseUp(KxMouseEvent*)
{
    if (!m_dragging) return true;
    // Cleared before the report, so a receiver that asks IsDragging already hears that the drag is
    // over.
    m_dragging = false;
    // Released: (-1, -1), as when key mode is switched off.
    AddRef();  // the report may close the dialog around the pad
    Report(-1, -1);
    Release();
    return true;
}

// Arrows move one step in key mode (else they go to the listener); the
// digits move five steps in the directions of the keypad, 5 excepted.
bool KxGadget_Xy::OnKey(KxKeyEvent* event)
{
    int32_t code = event->code;
    // Keypad keys are turned into the plain digit characters, so the switch below handles both
    // kinds with the same cases.
    const int digit = KxKeypadDigit(code);
    if (digit >= 0) code = '0' + digit;
    int32_t dx = 0, dy = 0;
    switch (code)
    {
    case KX_KEY_UP:
    case KX_KEY_DOWN:
    case KX_KEY_LEFT:
    case KX_KEY_RIGHT:
        if (!m_keyMode) return NotifyListener(this, event);
        dx = code == KX_KEY_LEFT ? -1 : (code == KX_KEY_RIGHT ? 1 : 0);
        dy = code == KX_KEY_UP ? -1 : (code == KX_KEY_DOWN ? 1 : 0);
        break;
    case ' ':
    case '5':
    case KX_KEY_SELECT:
        // These keys are used up here and do not reach the listener. Switching on reports nothing;
        // switching off sends the end mark.
        m_keyMode = !m_keyMode;
        Repaint();
        if (!m_keyMode) Report(-1, -1);
        return true;
    // The row 1 2 3 lowers y and the row 7 8 9 raises it. As y 0 is drawn at the top, 1 moves up
    // and left, 9 down and right.
    case '1':
    case KX_KEY_HOME: dx = -kDigitStep, dy = -kDigitStep; break;
    case '2': dy = -kDigitStep; break;
    case '3':
    case KX_KEY_END: dx = kDigitStep, dy = -kDigitStep; break;
    case '4': dx = -kDigitStep; break;
    case '6': dx = kDigitStep; break;
    case '7': dx = -kDigitStep, dy = kDigitStep; break;
    case '8': dy = kDigitStep; break;
    case '9': dx = kDigitStep, dy = kDigitStep; break;
    default: return NotifyListener(this, event);
    }
    const int32_t x = Clamp(int64_t(m_x) + dx, m_xExtent);
    const int32_t y = Clamp(int64_t(m_y) + dy, m_yExtent);
    // A key that cannot move the handle, such as 4 at x 0, is returned as not handled, with no
    // report and no call to the listener. A shortened step still counts: from 98, with an extent
    // of 100, five steps end at 100 and are reported.
    if (x == m_x && y == m_y) return false;
    m_x = x;
    m_y = y;
    Repaint();
    AddRef();  // the report may close the dialog around the pad
    Report(x, y);
    const bool handled = NotifyListener(this, event);
    Release();
    return handled;
}
