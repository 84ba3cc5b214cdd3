/*
 * Lets the user type or edit one text, with on-screen keys or in a native JUCE editor, and hands
 * it to the caller's receiver. Show opens the dialog, while Init copies the request, finds the
 * gadgets and chooses the editor. The button callbacks then reach the dialog through their user
 * pointer and work on m_field, which holds the text unless a native editor exists. Accepting and
 * cancelling, by button or key, meet in Finish, which gathers the text, closes the dialog and
 * reports from local copies.
 */
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <new>

#include "base/KxHostServices.h"
#include "platform/KxNativeTextEditor.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace
{
// The cast is unchecked, so the callbacks below may only be registered with a
// KxDialog_EditTextDialog as their user pointer.
KxDialog_EditTextDialog* DialogOf(void* user) { return static_cast<KxDialog_EditTextDialog*>(user); }

void OnKeyButton(KxGadget* gadget, void* user)
{
    if (user) DialogOf(user)->KeyPressed(gadget);
}
void OnOk(KxGadget*, void* user)
{
    if (user) DialogOf(user)->Finish(true);
}
void OnCancel(KxGadget*, void* user)
{
    if (user) DialogOf(user)->Finish(false);
}
void OnLeft(KxGadget*, void* user)
{
    // With the caret at 0 this asks for -1: keeping the caret in range is left to SetCaret.
    if (KxGadget_EditText* f = user ? DialogOf(user)->GetField() : nullptr) f->SetCaret(f->GetCaret() - 1);
}
void OnRight(KxGadget*, void* user)
{
    if (KxGadget_EditText* f = user ? DialogOf(user)->GetField() : nullptr) f->SetCaret(f->GetCaret() + 1);
}
void OnHome(KxGadget*, void* user)
{
    if (KxGadget_EditText* f = user ? DialogOf(user)->GetField() : nullptr) f->SetCaret(0);
}
void OnEnd(KxGadget*, void* user)
{
    if (KxGadget_EditText* f = user ? DialogOf(user)->GetField() : nullptr) f->SetCaret(f->GetCharCount());
}
void OnDel(KxGadget*, void* user)
{
    // The sign picks the direction: 1 for the del key, -1 for backspace below.
    if (KxGadget_EditText* f = user ? DialogOf(user)->GetField() : nullptr) f->DeleteChar(1);
}
void OnBackspace(KxGadget*, void* user)
{
    if (KxGadget_EditText* f = user ? DialogOf(user)->GetField() : nullptr) f->DeleteChar(-1);
}

// Character keys share one handler. It takes the character from the button's message text, not
// from the name listed here; only space and caps are told apart by name.
#define KEY(name) {name, &OnKeyButton}
// The null pair ends the table, so new entries go above it.
const KxLayoutCallback kCallbacks[] = {
    KEY("abutton"), KEY("bbutton"), KEY("cbutton"), KEY("dbutton"), KEY("ebutton"), KEY("fbutton"), KEY("gbutton"),
    KEY("hbutton"), KEY("ibutton"), KEY("jbutton"), KEY("kbutton"), KEY("lbutton"), KEY("mbutton"), KEY("nbutton"),
    KEY("obutton"), KEY("pbutton"), KEY("qbutton"), KEY("rbutton"), KEY("sbutton"), KEY("tbutton"), KEY("ubutton"),
    KEY("vbutton"), KEY("wbutton"), KEY("xbutton"), KEY("ybutton"), KEY("zbutton"),
    KEY("n0_button"), KEY("n1_button"), KEY("n2_button"), KEY("n3_button"), KEY("n4_button"),
    KEY("n5_button"), KEY("n6_button"), KEY("n7_button"), KEY("n8_button"), KEY("n9_button"),
    KEY("and_button"), KEY("at_button"), KEY("closebra_button"), KEY("closepar_button"),
    KEY("closesquare_button"), KEY("comma_button"), KEY("dollar_button"), KEY("dquote_button"),
    KEY("equal_button"), KEY("exc_button"), KEY("fwslash_button"), KEY("hash_button"), KEY("hat_button"),
    KEY("minus_button"), KEY("openbra_button"), KEY("openpar_button"), KEY("opensquare_button"),
    KEY("percent_button"), KEY("plus_button"), KEY("point_button"), KEY("pound_button"), KEY("question_button"),
    KEY("semi_button"), KEY("star_button"), KEY("tilde_button"), KEY("caps_button"), KEY("space_button"),
    KEY("button"),
    {"textedit", nullptr},
    {"okbutton", &OnOk},
    {"cancelbutton", &OnCancel},
    {"left_button", &OnLeft},
    {"right_button", &OnRight},
    {"home_button", &OnHome},
    {"end_button", &OnEnd},
    {"del_button", &OnDel},
    {"bs_button", &OnBackspace},
    {nullptr, nullptr},
};
#undef KEY

bool NameIs(const KxGadget* gadget, const char* name)
{
    // A null gadget matches no name, so a failed lookup can be passed in.
    return gadget && strcasecmp(gadget->GetNameText().GetText(), name) == 0;
}
}  // namespace

KxDialog_EditTextDialog* KxDialog_EditTextDialog::Show(KxWidget* parent, const KxEditTextDialogRequest* request)
{
    if (!request) return nullptr;
    // Nothing past the caller's own size is read.
    if (request->size < sizeof(uint32_t)) return nullptr;
    // The nothrow new turns a failed allocation into a null pointer instead of an exception.
    KxDialog_EditTextDialog* dialog = KxOpenStockDialog<KxDialog_EditTextDialog>(
        parent, [](KxHostSurface* surface) { return new (std::nothrow) KxDialog_EditTextDialog(surface); },
        [&](KxDialog_EditTextDialog* d) { return d->Init(parent, request); });
    if (dialog) dialog->GrabFocus();
    return dialog;
}

bool KxDialog_EditTextDialog::Init(KxWidget* parent, const KxEditTextDialogRequest* request)
{
    m_accepted = true;
    // The layout has to be built first: the gadget lookups below search what it creates.
    if (!KxBuildStockDialog(this, parent, kLayoutPath, kCallbacks, KX_BUILD_SCALE)) return false;

    // The caller's record may be older and smaller than ours.
    const size_t bytes = request->size < sizeof(KxEditTextDialogRequest) ? request->size : sizeof(KxEditTextDialogRequest);
    // Starting from the defaults means that fields beyond the caller's size keep them. The struct
    // has default member initializers but is still trivially copyable, so memcpy is allowed; the
    // cast to void* keeps compilers from warning about it.
    m_request = KxEditTextDialogRequest();
    std::memcpy(static_cast<void*>(&m_request), request, bytes);
    // The copy has just put the caller's own size here; it is replaced by the number of bytes
    // really taken.
    m_request.size = static_cast<uint32_t>(bytes);
    // The texts are copied now: the caller's may go before the dialog does.
    const bool hasTitle = bytes >= offsetof(KxEditTextDialogRequest, title) + sizeof(const char*) && m_request.title;
    // A pointer counts only if all its bytes were copied. On a usual 64-bit layout text lies at
    // offset 16, so a size of 24 includes it, while a size of 20 would leave half a pointer and is
    // treated as no text.
    const bool hasText = bytes >= offsetof(KxEditTextDialogRequest, text) + sizeof(const char*) && m_request.text;
    m_titleCopy = hasTitle ? m_request.title : "";
    m_textCopy = hasText ? m_request.text : "";
    // The pointers now lead into m_titleCopy and m_textCopy, which must not be changed while
    // m_request is in use. A null title is kept to mean the layout's own; the text is never null
    // from here on.
    m_request.title = hasTitle ? m_titleCopy.c_str() : nullptr;
    m_request.text = m_textCopy.c_str();
    if (bytes < offsetof(KxEditTextDialogRequest, nativeEditor) + sizeof(bool)) m_request.nativeEditor = false;
    if (bytes < offsetof(KxEditTextDialogRequest, result) + sizeof(IEditTextDialogResult*)) m_request.result = nullptr;
    if (bytes < offsetof(KxEditTextDialogRequest, id) + sizeof(int32_t)) m_request.id = 0;
    // Worked out now, while the receiver still exists: dynamic_cast reads the object and could not
    // be used on one already destroyed. Null means that the receiver is no widget.
    m_receiverWidget = dynamic_cast<KxWidget*>(m_request.result);

    m_title = FindGadget("titletext");
    m_ok = FindButton("okbutton");
    m_cancel = FindButton("cancelbutton");
    m_field = dynamic_cast<KxGadget_EditText*>(FindEditText("textedit"));
    m_home = FindGadget("home_button");
    m_end = FindGadget("end_button");
    m_dquote = FindGadget("dquote_button");
    // The edit field is the only gadget the dialog cannot do without; the others may be missing
    // from the layout.
    if (!m_field) return false;
    // A catalogue text cannot hold a double quote: the key gets it here.
    if (auto* dquote = dynamic_cast<KxGadget_Button*>(m_dquote))
        if (!*dquote->GetMessageText()) dquote->SetMessageText("\"");

    m_field->SetKeyboardDialogAllowed(false);
    if (m_title && m_request.title) m_title->SetText(m_request.title);
    m_field->SetOption(1, 0);
    m_field->SetText(m_request.text);
    FocusGadget(m_field);

    if (m_request.nativeEditor)
    {
        auto* host = dynamic_cast<KxHostSurface_Juce*>(GetSurface());
        juce::Component* component = host ? host->GetComponent() : nullptr;
        // Without a JUCE host the on-screen keys stay.
        if (component)
        {
            m_native = KxCreateNativeTextEditor(component, m_request.text, GetWidth(), GetHeight());
            PlaceNativeEditor();
            // The keys and the edit field give way to the native editor. OK and cancel are passed
            // over first because their names contain "button" too and would be hidden with the
            // rest.
            for (KxGadget* g : GetGadgets())
            {
                const char* name = g->GetNameText().GetText();
                if (NameIs(g, "okbutton") || NameIs(g, "cancelbutton")) continue;
                if (NameIs(g, "textedit") || strcasestr(name, "button")) g->Hide();
            }
        }
    }
    // Comes after the last failure return, so that only a fully built dialog is pushed.
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

KxDialog_EditTextDialog::~KxDialog_EditTextDialog()
{
    // The native editor was created on the host's component, not among the dialog's gadgets, so it
    // is destroyed explicitly here.
    if (m_native)
    {
        auto* host = dynamic_cast<KxHostSurface_Juce*>(GetSurface());
        KxDestroyNativeTextEditor(host ? host->GetComponent() : nullptr, m_native);
        m_native = nullptr;
    }
    PopFromDialogStack();
}

void KxDialog_EditTextDialog::PlaceNativeEditor()
{
    // SetSize calls this whether or not there is a native editor.
    if (!m_native) return;
    const float w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());
    // Absolute coordinates are needed because the editor sits on the host component. A 500 by 400
    // dialog at (100, 50) gives an editor at (120, 106) of 460 by 312, leaving 8% of the height
    // free at the bottom for the buttons that stay.
    const KxPoint at = GetAbsolutePosition();
    KxSetNativeEditorBounds(m_native, at.x + static_cast<int>(w * 0.04f), at.y + static_cast<int>(h * 0.14f),
                            static_cast<int>(w * 0.92f), static_cast<int>(h * 0.78f));
}

void KxDialog_EditTextDialog::SetSize(int32_t width, int32_t height)
{
    // The base class goes first, since PlaceNativeEditor reads the new width and height back from
    // the dialog.
    KxDialog::SetSize(width, height);
    PlaceNativeEditor();
}

void KxDialog_EditTextDialog::GrabFocus()
{
    if (m_field && GetSurface())
        GetSurface()->SetFocus(m_field);
    else
        KxWidget::GrabFocus();
}

bool KxDialog_EditTextDialog::OnKey(KxKeyEvent* event)
{
    switch (event->code)
    {
    case KX_KEY_SOFTKEY_OK: Finish(true); return true;
    // Escape acts as the cancel button; handled here so that nothing runs
    // on the dialog after it has closed.
    case KX_KEY_ESCAPE:
    case KX_KEY_SOFTKEY_CANCEL: Finish(false); return true;
    default: return KxDialog::OnKey(event);
    }
}

void KxDialog_EditTextDialog::UpdateHostMenu() { KxSetOkCancelSoftKeys(this); }

void KxDialog_EditTextDialog::Finish(bool accepted)
{
    // A second OK, cancel or key press must not close or report again; the first call decides.
    if (m_finished) return;
    m_finished = true;
    m_accepted = accepted;
    // All that the report needs is copied to locals before closing, as the lambda runs when the
    // dialog may be gone and must not touch its members.
    IEditTextDialogResult* result = m_request.result;
    KxWidget* receiverWidget = m_receiverWidget;
    const int32_t id = m_request.id;
    std::string text;
    if (accepted)
    {
        // The native editor has priority: the hidden m_field still holds the initial text. On
        // cancel neither is read and the text stays empty.
        if (m_native)
            text = KxNativeTextEditorText(m_native);
        else if (m_field)
            text = m_field->GetText();
    }
    KxHostSurface* surface = GetSurface();
    // The text is captured by reference, so the lambda has to run before KxCloseThenReport
    // returns. A receiver that is no widget cannot be checked and must outlive the dialog by its
    // owner's care.
    KxCloseThenReport(this, [result, receiverWidget, surface, accepted, id, &text] {
        // A widget receiver that left the tree meanwhile gets nothing.
        const bool alive = !receiverWidget || (surface && surface->IsWidgetAlive(receiverWidget));
        if (result && alive) KxReportEditTextResult(result, accepted, id, text.c_str());
    });
}

void KxDialog_EditTextDialog::ToggleCaps()
{
    // There is no caps flag: each key flips according to the case of its current label. As
    // KeyPressed inserts the label, changing "a" to "A" also changes what the key types.
    for (KxGadget* g : GetGadgets())
    {
        // The home and end keys are left out, so a one-letter label on them would keep its case.
        if (g->GetKind() != KX_KIND_BUTTON || g == m_home || g == m_end) continue;
        auto* button = dynamic_cast<KxGadget_Button*>(g);
        if (!button) continue;
        const char* message = button->GetMessageText();
        // Longer labels are words or the two-character form that KeyPressed decodes; neither has a
        // case to toggle.
        if (!message || std::strlen(message) != 1) continue;
        const unsigned char c = static_cast<unsigned char>(message[0]);
        if (c >= 'a' && c <= 'z')
            button->MakeUpper();
        else if (c >= 'A' && c <= 'Z')
            button->MakeLower();
    }
}

void KxDialog_EditTextDialog::KeyPressed(KxGadget* gadget)
{
    auto* button = dynamic_cast<KxGadget_Button*>(gadget);
    if (!button || !m_field) return;
    const char* message = button->GetMessageText();
    const size_t length = message ? std::strlen(message) : 0;
    // The cast to unsigned char keeps bytes above 127 from turning negative. A label of "n" alone
    // is handled here and types n; in a two-character label the leading n is dropped, so "n7"
    // types 7. Space and caps are looked up by name only if their labels fit neither form.
    if (length == 1)
        m_field->InsertChar(static_cast<unsigned char>(message[0]));
    else if (length == 2 && message[0] == 'n')
        m_field->InsertChar(static_cast<unsigned char>(message[1]));
    else if (NameIs(button, "space_button"))
        m_field->InsertChar(' ');
    else if (NameIs(button, "caps_button"))
        ToggleCaps();
}
