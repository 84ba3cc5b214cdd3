#pragma once
#include <cstdint>

#include "base/KxString.h"

class VosContext;
class VosHostMenuClass;

// Called by the host when one of its two soft keys is pressed, with the
// command that key carries. User-interface thread.
using VosHostMenuKeyCallback = void (*)(VosHostMenuClass* menu, int32_t command);

// What the host handler receives each time the soft keys change: the key
// callback to call on a press, the menu, and the first and second key (command
// 0 and an empty label for a key that is not there). The labels live only for
// the call; a handler that keeps them copies them.
struct VosHostMenuKeys
{
    VosHostMenuKeyCallback callback;
    VosHostMenuClass* menu;
    int32_t firstCommand;
    const char* firstLabel;
    int32_t secondCommand;
    const char* secondLabel;
};

// The bridge to a host with two soft keys under its screen, one per
// sound-system context (made by VosContext::Init, owned by the context). The
// dialog on top of the context's dialog stack sets the keys; the menu hands
// them to the handler the host installed in the context
// (VosContext::SetHostMenuHandler); a press comes back through KeyCallback
// and reaches the top dialog as a key event. Without a handler (the desktop
// application, the plug-in) the keys reach no host.
//
// User-interface thread only.
class VosHostMenuClass
{
public:
    // The five default labels "Back", "Cancel", "Done", "Menu", "Ok"; enabled.
    explicit VosHostMenuClass(VosContext* context);
    virtual ~VosHostMenuClass();

    // Replaces the five labels the host handler may show (each copied; null
    // reads as empty). The menu itself does not use them.
    void SetLabels(const char* back, const char* cancel, const char* done, const char* menu, const char* ok);
    const KxString& GetBackLabel() const { return m_back; }
    const KxString& GetCancelLabel() const { return m_cancel; }
    const KxString& GetDoneLabel() const { return m_done; }
    const KxString& GetMenuLabel() const { return m_menu; }
    const KxString& GetOkLabel() const { return m_ok; }

    // Tells the host the two keys. A pair counts when its first label is
    // present (not null, not empty); the counted pairs go in order, so a right
    // pair without a left one is the first key. The second labels are
    // accepted and not passed on. Nothing while disabled.
    void SetSoftKeys(const char* leftLabel, const char* leftSecondLabel, int32_t leftCommand,
                     const char* rightLabel, const char* rightSecondLabel, int32_t rightCommand);
    // Tells the host both keys are empty (commands 0, empty labels). Nothing
    // while disabled.
    void Clear();

    // The host's soft-key press: the command goes as a key event to the dialog
    // on top of the context's dialog stack; with no dialog there (or no menu)
    // the press is dropped.
    static void KeyCallback(VosHostMenuClass* menu, int32_t command);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    VosContext* GetContext() const { return m_context; }

private:
    KxString m_back{"Back"};
    KxString m_cancel{"Cancel"};
    KxString m_done{"Done"};
    KxString m_menu{"Menu"};
    KxString m_ok{"Ok"};
    VosContext* m_context;
    bool m_enabled = true;
};
