#pragma once
#include <cstdint>

class IKxAlertResult;
class KxWidget;

// Opening an alert. Until the alert dialog itself is built every opener
// answers null (nothing opened): the result is not called and the caller
// keeps the duty to delete it. JUCE message thread.
class KxDialog_Alert
{
public:
    // One button labelled first, or two; null when the alert cannot be built.
    static KxWidget* Show(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                          const char* message, const char* first, const char* second);
    // "Ok".
    static KxWidget* ShowOk(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                            const char* message);
    // "Ok" and "Cancel".
    static KxWidget* ShowOkCancel(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                                  const char* message);
    // "Yes" and "No".
    static KxWidget* ShowYesNo(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                               const char* message);
};
