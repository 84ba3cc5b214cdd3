#pragma once
#include <cstdint>

#include "base/KxString.h"
#include "toolkit/dialogs/KxDialog.h"

class IKxAlertResult;
class KxFont;
class KxWidget;

// The toolkit's message box: a full-window dialog built from
// "quenvar/gadgets/messagebox/gui.xml" with a heading, a message, the
// information or the question icon and one or two icon buttons. It ends by
// exactly one of OK, Cancel, Escape and the two soft keys; it then leaves the
// screen and the dialog stack and only after that calls its one-shot result
// object once (true for OK), which deletes itself. An alert that goes away
// without ending (its parent or surface closed first) deletes its result
// object without calling it. JUCE message thread.
class KxDialog_Alert : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/messagebox/gui.xml";

    // Builds and opens the alert on parent. Without a second label the
    // cancel button and the question icon are hidden. Answers the open alert,
    // or null when it could not be built: then result is not called and the
    // caller still owns it.
    static KxWidget* Show(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                          const char* message, const char* first, const char* second);
    // An information alert without a result object.
    static KxWidget* ShowMessage(KxWidget* parent, const char* heading, const char* message);
    // "Ok".
    static KxWidget* ShowOk(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                            const char* message);
    // "Ok" and "Cancel".
    static KxWidget* ShowOkCancel(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                                  const char* message);
    // "Yes" and "No".
    static KxWidget* ShowYesNo(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading,
                               const char* message);

    // Pops the dialog stack, deletes a result object never reported to.
    ~KxDialog_Alert() override;

    const char* GetName() const override { return "KxDialog_Alert"; }
    // Escape and the Cancel soft key end it with false, the OK soft key with true.
    bool OnKey(KxKeyEvent* event) override;
    // "OK" / soft key OK on the left, "Cancel" / soft key Cancel on the right.
    void UpdateHostMenu() override;
    // Ends the alert: closes it (it is destroyed), then reports once.
    void Finish(bool firstButton);

    const char* GetFirstLabel() const { return m_first.GetText(); }
    const char* GetSecondLabel() const { return m_second.GetText(); }
    bool IsQuestion() const { return m_question; }

private:
    explicit KxDialog_Alert(KxHostSurface* surface) : KxDialog(surface) {}
    bool Init(KxWidget* parent, IKxAlertResult* result, int32_t id, const char* heading, const char* message,
              const char* first, const char* second);
    static void OnOkButton(KxGadget* gadget, void* user);
    static void OnCancelButton(KxGadget* gadget, void* user);

    KxFont* m_fontRef = nullptr;
    IKxAlertResult* m_result = nullptr;
    int32_t m_id = 0;
    KxString m_first;
    KxString m_second;
    bool m_question = false;
    bool m_finished = false;
};
