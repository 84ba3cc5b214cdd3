/*
 * Builds a message box from a layout, fills in its texts and reports how it ended. The Show
 * functions all lead to Init, and the buttons, Escape and the soft keys all lead to Finish.
 * m_result marks who must dispose of the result object: while it is set the alert's destructor
 * deletes it, and both Finish and a failed Show clear it first. Finish copies what the report
 * needs, because the alert no longer exists when the report runs.
 */
#include "toolkit/dialogs/KxDialog_Alert.h"

#include <new>

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/dialogs/KxStockDialog.h"

KxWidget* KxDialog_Alert::Show(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                               const char* message, const char* first, const char* second)
{
    return KxOpenStockDialog<KxDialog_Alert>(
        parent, [](KxHostSurface* surface) { return new (std::nothrow) KxDialog_Alert(surface); },
        [&](KxDialog_Alert* alert) {
            // Init stores result before its first step that can fail. The destructor deletes a
            // stored result, so without the reset below a failed alert would delete an object the
            // caller still owns.
            if (alert->Init(parent, result, id, heading, message, first, second)) return true;
            // Not shown: nothing is reported and the caller keeps the result object.
            alert->m_result = nullptr;
            return false;
        });
}

KxWidget* KxDialog_Alert::ShowMessage(KxWidget* parent, const char* heading, const char* message)
{
    // The null labels make Init take the first label from the message "bv_1" and show the
    // information form.
    return Show(parent, nullptr, 0, heading, message, nullptr, nullptr);
}

KxWidget* KxDialog_Alert::ShowOk(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                                 const char* message)
{
    return Show(parent, result, id, heading, message, "Ok", nullptr);
}

KxWidget* KxDialog_Alert::ShowOkCancel(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                                       const char* message)
{
    return Show(parent, result, id, heading, message, "Ok", "Cancel");
}

KxWidget* KxDialog_Alert::ShowYesNo(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                                    const char* message)
{
    return Show(parent, result, id, heading, message, "Yes", "No");
}

bool KxDialog_Alert::Init(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                          const char* message, const char* first, const char* second)
{
    m_result = result;
    m_id = id;
    // The names are matched with the layout's item names, ignoring case.
    static const KxLayoutCallback kCallbacks[] = {
        {"okbutton", &KxDialog_Alert::OnOkButton},
        {"cancelbutton", &KxDialog_Alert::OnCancelButton},
        {nullptr, nullptr},
    };
    if (!KxBuildStockDialog(this, parent, kLayoutPath, kCallbacks)) return false;

    // A reference of the alert's own, given back in the destructor.
    m_fontRef = GetDialogFont();
    if (m_fontRef) m_fontRef->AddRef();
    KxGadget* heading_ = FindTextArea("headingtext");
    KxGadget* ok = FindButton("okbutton");
    KxGadget* cancel = FindButton("cancelbutton");
    KxGadget* messageText = FindTextArea("messagetext");
    KxGadget* question = FindGadget("okcancelbackground");
    KxGadget* info = FindGadget("alert");
    (void)ok;

    if (heading_ && heading) heading_->SetText(heading);
    // The message area is the one gadget the alert cannot do without; the others may be missing
    // from the layout.
    if (!messageText) return false;
    if (message) messageText->SetText(message);

    // The pointer decides, not the text: an empty second label still makes a question.
    m_question = second != nullptr;
    if (!m_question)
    {
        if (cancel) cancel->Hide();
        if (question) question->Hide();
    }
    else if (info)
        info->Hide();

    m_first.Assign(first ? first : GetMessage("bv_1"));
    m_second.Assign(second ? second : GetMessage("bv_2"));

    // Comes after every return of false, so Init does not push an alert that failed.
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

KxDialog_Alert::~KxDialog_Alert()
{
    PopFromDialogStack();
    if (m_fontRef) m_fontRef->Release();
    // Gone without an answer (its parent or the surface closed first): the
    // one-shot object is never called, but it is deleted here, exactly once.
    IKxAlertResult* result = m_result;
    m_result = nullptr;
    // Does nothing when Finish has already taken the result or when there was none.
    delete result;
}

void KxDialog_Alert::UpdateHostMenu() { KxSetOkCancelSoftKeys(this); }

bool KxDialog_Alert::OnKey(KxKeyEvent* event)
{
    // Escape counts as the second button even on an alert with only one. Finish destroys the
    // alert, so these cases return without touching a member.
    switch (event->code)
    {
    case KX_KEY_ESCAPE:
    case KX_KEY_SOFTKEY_CANCEL: Finish(false); return true;
    case KX_KEY_SOFTKEY_OK: Finish(true); return true;
    default: return KxDialog::OnKey(event);
    }
}

void KxDialog_Alert::Finish(bool firstButton)
{
    // Only the first ending counts; a later key or button must not report again.
    if (m_finished) return;
    m_finished = true;
    // Everything the report needs, before the alert is destroyed.
    IKxAlertResult* result = m_result;
    // Cleared before closing, or the destructor would delete the object that is about to be
    // called.
    m_result = nullptr;
    const int32_t id = m_id;
    // The lambda holds copies and not this, since it runs after the alert is gone.
    KxCloseThenReport(this, [result, id, firstButton] {
        if (result) result->OnAlertResult(result, id, firstButton);
    });
}

void KxDialog_Alert::OnOkButton(KxGadget*, void* user)
{
    // user is the context given to the build and must be the alert itself.
    if (user) static_cast<KxDialog_Alert*>(user)->Finish(true);
}

void KxDialog_Alert::OnCancelButton(KxGadget*, void* user)
{
    if (user) static_cast<KxDialog_Alert*>(user)->Finish(false);
}
