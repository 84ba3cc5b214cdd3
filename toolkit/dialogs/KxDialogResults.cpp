/*
 * Delivers alert and edit-text results through the result interfaces.
 */
#include "toolkit/dialogs/KxDialogResults.h"

void KxAlertResult_OneShot::OnAlertResult(IKxAlertResult*, int32_t id, bool firstButton)
{
    OnAnswer(id, firstButton);
    // No member may be touched after this.
    delete this;
}

void KxReportEditTextResult(IEditTextDialogResult* result, bool accepted, int32_t id, const char* text)
{
    if (!result) return;
    result->OnEditTextResult(accepted, id, accepted && text ? text : "");
}
