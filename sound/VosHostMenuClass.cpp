/*
 * Carries soft-key labels and commands out to the context's host handler and brings key presses
 * back to the top dialog. SetSoftKeys and Clear each build a complete key record on the stack,
 * with KeyCallback and this menu as the return path, so each call describes both keys. The five
 * stored labels take no part in this.
 */
#include "sound/VosHostMenuClass.h"

#include "base/KxDialogHooks.h"
#include "sound/VosContext.h"

VosHostMenuClass::VosHostMenuClass(VosContext* context) : m_context(context) {}

VosHostMenuClass::~VosHostMenuClass() = default;

void VosHostMenuClass::SetLabels(const char* back, const char* cancel, const char* done, const char* menu,
                                 const char* ok)
{
    m_back.Assign(back);
    m_cancel.Assign(cancel);
    m_done.Assign(done);
    m_menu.Assign(menu);
    m_ok.Assign(ok);
}

void VosHostMenuClass::SetSoftKeys(const char* leftLabel, const char* /*leftSecondLabel*/, int32_t leftCommand,
                                   const char* rightLabel, const char* /*rightSecondLabel*/, int32_t rightCommand)
{
    if (!m_enabled || !m_context)
        return;
    VosHostMenuKeys keys{&VosHostMenuClass::KeyCallback, this, 0, "", 0, ""};
    int32_t* commands[2] = {&keys.firstCommand, &keys.secondCommand};
    const char** labels[2] = {&keys.firstLabel, &keys.secondLabel};
    int n = 0;
    const struct
    {
        const char* label;
        int32_t command;
    } pairs[2] = {{leftLabel, leftCommand}, {rightLabel, rightCommand}};
    // Counted pairs fill the slots in order through n. With a null left label and a right pair of
    // "Ok" and 7, n is still 0 at the right pair, so the first key gets "Ok" and 7 while the
    // second keeps 0 and "".
    for (const auto& pair : pairs)
    {
        if (!pair.label || !pair.label[0])
            continue;
        *commands[n] = pair.command;
        *labels[n] = pair.label;
        ++n;
    }
    m_context->CallHostMenuHandler(keys);
}

void VosHostMenuClass::Clear()
{
    if (!m_enabled || !m_context)
        return;
    const VosHostMenuKeys keys{&VosHostMenuClass::KeyCallback, this, 0, "", 0, ""};
    m_context->CallHostMenuHandler(keys);
}

void VosHostMenuClass::KeyCallback(VosHostMenuClass* menu, int32_t command)
{
    if (!menu || !menu->m_context)
        return;
    // The top dialog at the moment of the press: a dialog leaves the stack
    // before it is destroyed, so a press never reaches a freed one.
    KxDialogPostKey(menu->m_context->TopDialog(), command);
}
