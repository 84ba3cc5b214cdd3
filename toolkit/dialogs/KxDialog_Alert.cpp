#include "toolkit/dialogs/KxDialog_Alert.h"

KxWidget* KxDialog_Alert::Show(KxWidget*, IKxAlertResult*, int32_t, const char*, const char*, const char*, const char*)
{
    // The alert dialog is not part of the toolkit yet.
    return nullptr;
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
