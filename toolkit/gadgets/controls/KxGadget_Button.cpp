/*
 * Carries a push button from creation to click. Init applies the record, the mouse and key
 * handlers track the press, and Click picks the one receiver. m_pressed holds the press, m_repress
 * remembers a press that was dragged off the button, and m_longPressArmed lets either the tick or
 * the release complete a long press. The callers of Click in this code hold a reference around it,
 * since the receiver may close the dialog, and set m_lastClickLong beforehand so that the receiver
 * can ask WasLongPress.
 */
#include "toolkit/gadgets/controls/KxGadget_Button.h"

#include <cstring>

#include "base/KxSystem.h"
#include "platform/KxLaunch.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

namespace
{
// Shared by all buttons and read at the moment of a click, so a change counts from the next click
// on.
KxGadget_Button::UrlLauncher g_launcher = nullptr;

// Only web addresses leave the program: a layout or skin must not be able to
// open local files or run handlers for other schemes.
// The scheme is read without regard to case, as the launcher's own check does.
bool IsWebAddress(const char* url) { return KxIsSafeWebAddress(url); }
}  // namespace

void KxGadget_Button::SetUrlLauncher(UrlLauncher launcher) { g_launcher = launcher; }

KxGadget_Button::~KxGadget_Button()
{
    if (m_font) m_font->Release();
    if (m_labelFont) m_labelFont->Release();
    ReleaseFace(0);
    ReleaseFace(1);
    ReleaseSlices();
}

KxGadget_Button* KxGadget_Button::Create(KxHostSurface* surface, const KxGadgetParams_Button* params)
{
    return KxCreateGadget<KxGadget_Button>(surface, params);
}

bool KxGadget_Button::Init(const KxGadgetParams_Button& p)
{
    if (!Construct()) return false;
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    SetListener(this, p.listener);
    if (!ParseSkinString(p.text, 0)) return false;
    if (p.colourFlags & KX_BUTTON_ALL_COLOURS)
    {
        m_textColour = p.textColour;
        m_secondColour = p.secondColour;
        m_backgroundColour = p.backgroundColour;
    }
    // With bit 0 clear, each flag takes just its own colour and the others keep their defaults.
    if (p.colourFlags & KX_GADGET_C1) m_textColour = p.textColour;
    if (p.colourFlags & KX_GADGET_C2) m_secondColour = p.secondColour;
    if (p.colourFlags & KX_GADGET_C3) m_backgroundColour = p.backgroundColour;
    m_focusColour = KxControlFocusColour(this);
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    if (p.font && adaptor)
    {
        // Only the size is taken from the record's font; the pointer itself is not kept. The
        // destructor releases the font obtained here.
        m_font = adaptor->GetFont(p.font->GetSize(), true);
        if (m_font) m_minTextHeight = m_font->GetHeight();
    }
    m_callback = p.callback;
    m_context = p.context;
    SetWantsMouse(true);
    // Comes after the last step that can fail, so a button whose Init fails is not left among the
    // parent's children. It also precedes SetSize, which asks for the owner dialog.
    if (p.parent) p.parent->AddChild(this, 0);
    Move(p.x, p.y);
    SetSize(p.width, p.height);
    return true;
}

const char* KxGadget_Button::GetText() const
{
    return m_overlay[0].IsEmpty() ? m_label[0].GetText() : m_overlay[0].GetText();
}

// Fonts follow the owner dialog's scale: a plain parent keeps its design
// size of 1 × 1 unless someone sets it, which would scale by its height.
void KxGadget_Button::SetSize(int32_t width, int32_t height)
{
    KxWidget::SetSize(width, height);
    KxWidget* dialog = GetOwnerDialog();
    // Rescales only a font that exists already; one not made yet gets its scale in GetLabelFont.
    if (m_labelFont && dialog) m_labelFont = ScaleFontBy(dialog, m_labelFont, m_labelFontSize);
}

KxFont* KxGadget_Button::GetLabelFont()
{
    if (m_labelFont) return m_labelFont;
    KxWidget* dialog = GetOwnerDialog();
    if (dialog) m_labelFont = ScaleFontBy(dialog, nullptr, m_labelFontSize);
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    // Without a dialog, or when scaling gives no font, the plain size is used. If there is no
    // adaptor either, the result is null and the next call tries again.
    if (!m_labelFont && adaptor) m_labelFont = adaptor->GetFont(m_labelFontSize, true);
    return m_labelFont;
}

int32_t KxGadget_Button::Query(int32_t attribute)
{
    if (attribute == 1) return IsEnabled() ? 1 : 0;
    return KxGadget::Query(attribute);
}

bool KxGadget_Button::SetText(const char* text)
{
    if (!ParseSkinString(text, 0)) return false;
    Repaint();
    return true;
}

bool KxGadget_Button::SetAlternateText(const char* text)
{
    if (!ParseSkinString(text, 1)) return false;
    Repaint();
    return true;
}

void KxGadget_Button::PerformClick()
{
    AddRef();  // the click may close the dialog around the button
    m_pressed = true;
    Repaint();
    m_lastClickLong = false;
    Click();
    // The button is still used after its click, so the reference taken above must last until here
    // and Release must stay last.
    m_pressed = false;
    Repaint();
    Release();
}

void KxGadget_Button::Click()
{
    // Disarmed before anything else, so a tick still on its way after this click does not click a
    // second time.
    m_longPressArmed = false;
    // An address that is disabled or fails the check does not swallow the click, which goes on to
    // the callback or the parent.
    if (!m_url.IsEmpty() && m_urlEnabled && IsWebAddress(m_url.GetText()))
    {
        if (g_launcher) g_launcher(GetContext(), m_url.GetText());
        else KxLaunchUrlFor(GetContext(), m_url.GetText());
        return;
    }
    if (m_callback)
    {
        m_callback(this, m_context);
        return;
    }
    // The context pointer travels as an integer here, giving the parent the same value that a
    // callback would get.
    if (KxWidget* receiver = GetParent()) receiver->OnButton(this, reinterpret_cast<uintptr_t>(m_context));
}

namespace
{
// Works on ASCII letters only; the bytes of accented letters in UTF-8 stay as they are.
void ChangeCase(KxString& text, bool upper)
{
    std::string s = text.GetText();
    for (char& c : s)
    {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    text.Assign(s.c_str());
}
}  // namespace

void KxGadget_Button::MakeUpper()
{
    // Changes the message if there is one, else the label of face 0. The stored skin string keeps
    // its case.
    ChangeCase(m_message.IsEmpty() ? m_label[0] : m_message, true);
    Repaint();
}

void KxGadget_Button::MakeLower()
{
    ChangeCase(m_message.IsEmpty() ? m_label[0] : m_message, false);
    Repaint();
}

void KxGadget_Button::SetOpacity(float opacity)
{
    m_opacityOverride = true;
    m_opacity = opacity;
    Repaint();
}

void KxGadget_Button::ResetOpacity()
{
    m_opacityOverride = false;
    m_opacity = 1.0f;
    Repaint();
}

void KxGadget_Button::SetLabelText(const char* text)
{
    m_label[0].Assign(text ? text : "");
    Repaint();
}

void KxGadget_Button::SetMessageText(const char* text)
{
    m_message.Assign(text ? text : "");
    // Set even for an empty text, whereas an empty "m" field in a skin string does not count as a
    // message.
    m_hasMessage = true;
    Repaint();
}

void KxGadget_Button::SetSecondText(const char* text)
{
    if (m_slices[kIcon]) return;
    m_secondLine.Assign(text ? text : "");
    m_hasSecondLine = true;
    // A second line counts as a message too, so HasMessage turns true even if no message text was
    // set.
    m_hasMessage = true;
    Repaint();
}

// ---- Input

bool KxGadget_Button::PointerInside(const KxMouseEvent* event) const
{
    // Compares absolute positions, while OnMouseMove tests the event's local ones against a
    // rectangle at 0, 0.
    const KxPoint at = GetAbsolutePosition();
    return RectContainsPoint({at.x, at.y, GetWidth(), GetHeight()}, {event->x, event->y});
}

bool KxGadget_Button::OnMouseDown(KxMouseEvent* event)
{
    if (!IsEnabled()) return true;
    m_pressed = true;
    // A new press forgets an earlier one that was dragged off the button.
    m_repress = false;
    if (m_longPressEnabled)
    {
        const uint32_t now = m_surface ? m_surface->GetTick32() : KxGetTickCount();
        m_pressTime = event ? event->TimeOr(now) : now;
        m_longPressArmed = true;
        // The tick reaches OnKey under the code KX_MSG_TICK, where the long press is completed.
        PostTimedMessage(KX_MSG_TICK, kLongPressMs);
    }
    GrabFocus();
    Repaint();
    return true;
}

bool KxGadget_Button::OnMouseMove(KxMouseEvent* event)
{
    if (!IsEnabled()) return true;
    const bool inside = RectContainsPoint({0, 0, GetWidth(), GetHeight()}, {event->localX, event->localY});
    if (!inside)
    {
        if (m_pressed)
        {
            m_pressed = false;
            // Remembers that the press began here: dragging back in presses the button again while
            // it has the focus, and a release outside makes no click.
            m_repress = true;
            Repaint();
        }
    }
    else if (!m_pressed && m_surface && m_surface->GetFocus() == this)
    {
        if (m_repress) m_pressed = true;
        Repaint();
    }
    return true;
}

bool KxGadget_Button::OnMouseUp(KxMouseEvent* event)
{
    if (!IsEnabled()) return true;
    // Kept in a copy because the press is cleared before Click runs, so the receiver sees an
    // unpressed button. A release without a press makes no click.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    m_repress = false;
    if (!PointerInside(event)) return true;
    Repaint();
    if (wasPressed)
    {
        AddRef();
        // Held long enough, with the tick waiting behind this release.
        const uint32_t now = m_surface ? m_surface->GetTick32() : KxGetTickCount();
        // Unsigned subtraction stays right when the 32-bit tick wraps: pressed 100 ms before the
        // wrap and released at tick 450, the span is 550, which is a long press.
        m_lastClickLong = m_longPressArmed &&
                          static_cast<uint32_t>(event->TimeOr(now) - m_pressTime) >= static_cast<uint32_t>(kLongPressMs);
        Click();
        Release();
    }
    return true;
}

void KxGadget_Button::OnFocusLost()
{
    // Ends the press, so a release that arrives after the focus has gone does not click.
    m_pressed = false;
    Repaint();
}

bool KxGadget_Button::OnKey(KxKeyEvent* event)
{
    if (!IsEnabled()) return true;
    const int32_t code = event->code;
    if (code == ' ' || code == '5' || code == KX_KEY_SELECT)
    {
        // The host makes no key releases, so a key press is a whole click:
        // the button is drawn unpressed again once the click has run.
        AddRef();
        m_pressed = true;
        m_lastClickLong = false;
        Click();
        m_pressed = false;
        Repaint();
        Release();
        return true;
    }
    if (code == KX_MSG_TICK)
    {
        // A release already queued decides, by its own time.
        if (m_longPressArmed && !(m_surface && m_surface->IsMouseUpQueued()))
        {
            AddRef();
            // The tick ends the press before it clicks, because OnMouseUp clicks only for a button
            // that is still pressed.
            m_pressed = false;
            Repaint();
            m_lastClickLong = true;
            Click();
            Release();
        }
        return true;
    }
    // Keys the button has no use for go to the listener, whose answer is returned.
    return NotifyListener(this, event);
}

bool KxGadget_Button::OnKeyRelease(KxKeyEvent*)
{
    if (!IsEnabled()) return true;
    // Only clears a press that is still shown; the click itself has already run in OnKey.
    if (m_pressed)
    {
        m_pressed = false;
        Repaint();
    }
    return false;
}
