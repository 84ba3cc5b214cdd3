/*
 * Edits one line of UTF-8 text with a caret counted in characters, while the string itself is
 * changed by byte offset. OnKey and OnMouseDown turn input into SetCaret, InsertChar and
 * DeleteChar, and each change of the text recounts the characters so that the caret can be held
 * within them. Paint works out the scroll offset from the caret, and GetCharIndexAt uses that same
 * offset to turn a click back into a character. Finished or replaced text is announced through
 * Report, and the text entry dialog answers through OnEditTextResult.
 */
#include "toolkit/gadgets/edit/KxGadget_EditText.h"


#include "base/KxUtf8.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/gadgets/KxGadgetParams.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

KxGadget_EditText::~KxGadget_EditText()
{
    if (m_font) m_font->Release();
}

KxGadget_EditText* KxGadget_EditText::Create(KxHostSurface* surface, const KxGadgetParams_EditText* params)
{
    return KxCreateGadget<KxGadget_EditText>(surface, params);
}

bool KxGadget_EditText::Init(const KxGadgetParams_EditText& p)
{
    if (!Construct()) return false;
    m_scroll = 0;
    m_params = p;
    m_params.text = nullptr;  // the caller's text is not kept
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    m_inFocusCycle = true;
    ReplaceText(p.text ? p.text : "");
    m_callback = p.callback;
    m_plainCallback = p.plainCallback;
    m_context = p.context;
    m_textColour = (p.colourFlags & KX_GADGET_C1) ? p.textColour : 0;
    // ReplaceText left the caret behind the text; a new field starts with it in front.
    m_caret = 0;
    SetWantsMouse(true);
    m_caretColour = KxControlFocusColour(this);
    // Kept apart from the font itself, so that each SetSize scales from the design size and not
    // from an already scaled one.
    m_designFontSize = p.font ? p.font->GetSize() : 0;
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    if (adaptor) m_font = adaptor->GetFont(m_designFontSize, true);
    if (p.parent) p.parent->AddChild(this, 0);
    SetBounds(p.x, p.y, p.width, p.height);
    return true;
}

void KxGadget_EditText::SetSize(int32_t width, int32_t height)
{
    KxWidget::SetSize(width, height);
    if (!m_font) return;
    KxWidget* dialog = GetOwnerDialog();
    // Without an owner dialog the font stays at its design size.
    if (dialog) m_font = ScaleFontBy(dialog, m_font, m_designFontSize);
}

// Turns a caret position into a byte offset: in "aéb" position 2 is byte 3, because "é" takes two
// bytes.
size_t KxGadget_EditText::ByteOfChar(int32_t index) const
{
    return static_cast<size_t>(KxUtf8ByteCount(m_text.c_str(), index));
}

// Needs a non-null text, which the callers make sure of. It neither repaints nor reports; that is
// left to them.
void KxGadget_EditText::ReplaceText(const char* text)
{
    m_text.assign(text);
    m_charCount = KxUtf8CharCount(m_text.c_str());
    m_caret = m_charCount;
    m_scroll = 0;
}

bool KxGadget_EditText::SetText(const char* text)
{
    if (text)
    {
        ReplaceText(text);
        Repaint();
    }
    return true;
}

int32_t KxGadget_EditText::SetOption(int32_t option, int64_t value)
{
    if (option == 1) m_inFocusCycle = value != 0;
    return 0;
}

int32_t KxGadget_EditText::SetCaret(int32_t index)
{
    if (index < 0) index = 0;
    if (index > m_charCount) index = m_charCount;
    if (index != m_caret)
    {
        m_caret = index;
        Repaint();
    }
    return m_caret;
}

int32_t KxGadget_EditText::GetCharIndexAt(int32_t x, int32_t)
{
    // Text starts 7 pixels in, shifted left by the scroll offset.
    const int32_t px = x - 7 + m_scroll;
    if (!m_font || px <= 0 || m_charCount == 0) return 0;
    int32_t n = m_font->FitChars(m_text.c_str(), px);
    if (n < 0) n = 0;
    // Leaving here keeps n + 1 within the text for the second measurement below.
    if (n >= m_charCount) return m_charCount;
    // The nearer of the two boundaries around the pointer.
    const int32_t before = m_font->TextWidthN(m_text.c_str(), n);
    const int32_t after = m_font->TextWidthN(m_text.c_str(), n + 1);
    // With boundaries at 20 and 30, px 24 stays at n and px 27 moves on, since 7 is more than 3.
    // The tie at 25 stays.
    if (px - before > after - px) ++n;
    return n > m_charCount ? m_charCount : n;
}

int32_t KxGadget_EditText::InsertChar(int32_t code)
{
    // Only one-byte characters pass, so the insert adds a single byte and the caret moves by one.
    if (!IsInsertable(code)) return -999;
    const size_t at = ByteOfChar(m_caret);
    try
    {
        m_text.insert(at, 1, static_cast<char>(code));
    }
    catch (const std::bad_alloc&)
    {
        // A failed insert leaves the string as it was, and the count and caret have not been
        // touched yet, so the three still agree.
        return -998;
    }
    m_charCount = KxUtf8CharCount(m_text.c_str());
    ++m_caret;
    Repaint();
    return 0;
}

int32_t KxGadget_EditText::DeleteChar(int32_t direction)
{
    if (m_text.empty()) return -999;
    if (direction < 0)
    {
        if (m_caret < 1) return -999;
        // Backspace is a step left followed by the same removal as Delete: in "abc" with the caret
        // at 2, it moves to 1 and "b" goes.
        --m_caret;
    }
    else if (m_caret >= m_charCount)
        return -999;
    // One whole character as the counting sees it (a stray continuation
    // byte is one of its own), never past the text.
    const size_t at = ByteOfChar(m_caret);
    const size_t end = ByteOfChar(m_caret + 1);
    m_text.erase(at, end > at ? end - at : 1);
    m_charCount = KxUtf8CharCount(m_text.c_str());
    if (m_caret > m_charCount) m_caret = m_charCount;
    Repaint();
    return 0;
}

void KxGadget_EditText::Report(int32_t code)
{
    // Stored before anyone is told, because the plain callback is not passed the code. Only the
    // first receiver found is called: callback, plain callback, then parent.
    m_lastCode = code;
    if (m_callback)
        m_callback(this, m_context, code);
    else if (m_plainCallback)
        m_plainCallback(this, m_context);
    else if (KxWidget* parent = GetParent())
        parent->OnTextChanged(this, reinterpret_cast<uint64_t>(m_context), code, m_text.c_str());
}

KxWidget* KxGadget_EditText::OpenKeyboardDialog()
{
    KxEditTextDialogRequest request;
    request.text = m_text.c_str();
    request.result = this;
    request.id = 0;
    request.nativeEditor = false;
    KxWidget* parent = GetOwnerDialog();
    if (!parent) parent = GetRealParent();
    if (!parent) return nullptr;
    return KxDialog_EditTextDialog::Show(parent, &request);
}

void KxGadget_EditText::OnEditTextResult(bool accepted, int32_t, const char* text)
{
    if (accepted && text)
    {
        ReplaceText(text);
        Repaint();
    }
    // Reported once the new text is in place, so a receiver that reads the field sees it. An
    // accepted answer with null text is still reported, though the text stays.
    if (accepted) Report(KX_EDIT_REPLACED);
    GrabFocus();
}

bool KxGadget_EditText::OnMouseDown(KxMouseEvent* event)
{
    GrabFocus();
    SetCaret(GetCharIndexAt(event->localX, event->localY));
    if (m_keyboardDialogAllowed && event->isDoubleClick) OpenKeyboardDialog();
    Repaint();
    return true;
}

bool KxGadget_EditText::OnKey(KxKeyEvent* event)
{
    switch (event->code)
    {
    case KX_KEY_LEFT:
        // The cursor keys, Home and End count as handled even when the caret cannot move, so they
        // do not go on to the listener.
        if (m_caret > 0) SetCaret(m_caret - 1);
        return true;
    case KX_KEY_RIGHT:
        if (m_caret < m_charCount) SetCaret(m_caret + 1);
        return true;
    case KX_KEY_HOME:
        if (m_caret > 0) SetCaret(0);
        return true;
    case KX_KEY_END:
        if (m_caret < m_charCount) SetCaret(m_charCount);
        return true;
    case KX_KEY_BACKSPACE: DeleteChar(-1); return true;
    case KX_KEY_DELETE: DeleteChar(1); return true;
    case KX_KEY_SELECT:
    {
        KxPoint screen = {0, 0};
        if (m_surface) m_surface->GetSize(screen);
        // Both sides must be below the limit: 320 by 240 is small, 320 by 480 is not. Without a
        // surface the size stays 0 by 0, which also counts as small.
        const bool small = screen.x < kSmallScreen && screen.y < kSmallScreen;
        if (m_keyboardDialogAllowed && (event->shift || small))
            OpenKeyboardDialog();
        else
            Report(KX_EDIT_FINISHED);
        return true;
    }
    // A single line has no use for these, so they go straight to the listener.
    case KX_KEY_UP:
    case KX_KEY_DOWN: break;
    default:
        if (IsInsertable(event->code))
        {
            InsertChar(event->code);
            return true;
        }
        break;
    }
    // The listener may close the dialog around the field (Escape).
    AddRef();
    const bool handled = NotifyListener(this, event);
    Release();
    // The answer is held in a local because Release may destroy the field.
    return handled;
}

void KxGadget_EditText::Paint(KxGraphicsContext* ctx)
{
    const int32_t w = GetWidth(), h = GetHeight();
    ctx->FillRoundedRect(0, 0, kBackground, w, h, h < 20 ? h / 2 : 10);
    const int32_t e = (m_font && m_caret > 0) ? m_font->TextWidthN(m_text.c_str(), m_caret) : 0;
    // With w 100, a caret 150 pixels into the text sets the scroll to 62, which draws the caret at
    // 93. For 1 to 90 pixels the previous scroll is kept. This must come before the text and the
    // caret are drawn, as both use it.
    if (e <= 0 || e > w - 10) m_scroll = e >= w - 2 ? e - w + 12 : 0;
    ClipToRect(ctx, 6, 0, w - 10, h - 2);
    if (m_font && m_charCount > 0)
        LayoutTextInRect(ctx, m_font, 7 - m_scroll, 0, m_scroll + w - 2, h - 2, m_text.c_str(), m_charCount,
                         kAlignMiddle, m_textColour);
    // The clip ends before the caret is drawn: at the start of the text the caret stands at x 5,
    // left of the clip's edge at 6.
    Unclip(ctx);
    // A field in the focus cycle shows its caret only while focused; one outside the cycle always
    // shows it, in its own colour.
    if (m_inFocusCycle && (!m_surface || m_surface->GetFocus() != this)) return;
    const int32_t x = e - m_scroll + 5;
    ctx->DrawLine(x, 1, m_inFocusCycle ? m_caretColour : kOutOfCycleCaret, x, h - 1, 1);
}
