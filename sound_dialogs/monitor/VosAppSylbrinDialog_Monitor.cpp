/*
 * Shows incoming MIDI messages in sixteen rows of text gadgets, the row taken from the channel.
 * Open copies the opener's record, loads the layout, looks up the gadgets by name and resets them;
 * after that ShowEvent decodes each message. Controller messages only update the shared bank
 * state, which a program change then writes to its row together with the patch, while note
 * messages extend the row's event line. OK and Cancel, from button or key, end in the opener's
 * callbacks.
 */
#include "sound_dialogs/monitor/VosAppSylbrinDialog_Monitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/KxMidiNoteName.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxStockDialog.h"

VosAppSylbrinDialog_Monitor::~VosAppSylbrinDialog_Monitor() { PopFromDialogStack(); }

VosAppSylbrinDialog* VosAppSylbrinDialog_Monitor::Make(KxHostSurface* surface, int32_t)
{
    return new (std::nothrow) VosAppSylbrinDialog_Monitor(surface);
}

const KxLayoutCallback* VosAppSylbrinDialog_Monitor::Handlers()
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &OnOkButton},
        {"cancelbutton", &OnCancelButton},
        {"topbutton", &OnFocusButton},
        {"bottombutton", &OnFocusButton},
        {nullptr, nullptr},
    };
    return kHandlers;
}

bool VosAppSylbrinDialog_Monitor::Open(KxWidget* parent, void* model, const void* openRecord)
{
    // 1.
    if (m_opened || !openRecord) return false;
    const auto* record = static_cast<const VosFxDialogOpenParams*>(openRecord);
    if (record->size < kVosFxDialogOpenParamsMinSize) return false;
    m_open = VosFxDialogOpenParams();
    // A shorter record fills only the front of m_open and leaves the other fields at their
    // defaults; the size copied with it is then replaced by the full one.
    std::memcpy(static_cast<void*>(&m_open), record,
                std::min(static_cast<size_t>(record->size), sizeof(VosFxDialogOpenParams)));
    m_open.size = sizeof(VosFxDialogOpenParams);
    m_model = model;
    // 2.
    KxDialogBuildParams build;
    build.layoutPath = kLayoutPath;
    build.callbacks = Handlers();
    build.user = this;
    if (!LoadLayout(parent, &build)) return false;
    // 3. A missing gadget stays absent.
    for (int32_t n = 0; n < kRows; ++n)
    {
        char name[16];
        std::snprintf(name, sizeof name, "flash%d", n);
        m_flash[n] = FindText(name);
        std::snprintf(name, sizeof name, "bank%d", n);
        m_bank[n] = FindText(name);
        std::snprintf(name, sizeof name, "patch%d", n);
        m_patch[n] = FindText(name);
    }
    // 4.
    Reset();
    // 5.
    PushOnDialogStack();
    UpdateHostMenu();
    // Set last, so an Open that failed earlier can be tried again, while a second Open on a built
    // panel is refused.
    m_opened = true;
    return true;
}

bool VosAppSylbrinDialog_Monitor::OnKey(KxKeyEvent* event)
{
    switch (event->code)
    {
    case KX_KEY_SOFTKEY_OK: OkAction(); return true;
    case KX_KEY_SOFTKEY_CANCEL:
    case KX_KEY_ESCAPE: CancelAction(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void VosAppSylbrinDialog_Monitor::UpdateHostMenu() { KxSetOkCancelSoftKeys(this, true); }

void VosAppSylbrinDialog_Monitor::Reset()
{
    for (int32_t n = 0; n < kRows; ++n)
    {
        VosGadget::SetText(m_flash[n], "");
        VosGadget::SetText(m_bank[n], "0");
        VosGadget::SetText(m_patch[n], "0");
    }
    m_bankNumber = 0;
    m_bankHigh = 0;
    m_bankLow = -1;
}

void VosAppSylbrinDialog_Monitor::ShowEvent(const void* event)
{
    if (!event) return;
    uint32_t word = 0;
    // Copied, so event need not be aligned. For example 0x00643C90 gives status 0x90, channel 0,
    // d1 60 and d2 100.
    std::memcpy(&word, event, sizeof word);
    const int32_t status = static_cast<int32_t>(word & 0xFF);
    const int32_t d1 = static_cast<int32_t>((word >> 8) & 0x7F);
    const int32_t d2 = static_cast<int32_t>((word >> 16) & 0x7F);
    // 0 to 15, matching kRows, so it can index the rows directly.
    const int32_t channel = status & 0x0F;
    char text[32];
    switch (status & 0xF0)
    {
    case 0xB0:
        if (d1 == 0)
        {
            m_bankHigh = d2;
            // The high value alone is the bank number until a low one arrives: 5 counts as 5, then
            // a low 3 makes it 5 * 256 + 3 = 1283.
            m_bankNumber = d2;
            if (d2 != 120 && d2 != 121) m_bankLow = 0;
        }
        else if (d1 == 32)
        {
            m_bankLow = d2;
            m_bankNumber = m_bankHigh * 256 + d2;
        }
        // No row changes here; the bank number appears with the next program change, on whichever
        // channel that comes.
        return;
    case 0xC0:
        std::snprintf(text, sizeof text, "%d", d1);
        VosGadget::SetText(m_patch[channel], text);
        std::snprintf(text, sizeof text, "%d", m_bankNumber);
        VosGadget::SetText(m_bank[channel], text);
        return;
    default: break;
    }
    KxGadget* row = m_flash[channel];
    if (!row) return;
    const char* current = row->GetText();
    std::string line = current ? current : "";
    // Cut before the new entry is added: a 45-byte line loses its first 15 bytes. The cut counts
    // bytes, so the line may start in the middle of an entry.
    if (line.size() > static_cast<size_t>(kKeptBytes)) line.erase(0, line.size() - kKeptBytes);
    const char* name = KxMidiNoteName(d1);
    // By the MIDI standard a note on with velocity 0 is a note off, so it is marked as one.
    const bool on = (status & 0xF0) == 0x90 && d2 > 0;
    std::snprintf(text, sizeof text, ",%d-%s%s", d1, name ? name : "", on ? "" : "(off)");
    line += text;
    VosGadget::SetText(row, line.c_str());
}

void VosAppSylbrinDialog_Monitor::OkAction()
{
    if (m_open.onOk) m_open.onOk(m_open.userData, AsDialogArgument(), m_open.callerValue);
}

void VosAppSylbrinDialog_Monitor::CancelAction()
{
    if (m_open.onCancel) m_open.onCancel(m_open.userData, AsDialogArgument(), m_open.callerValue);
}

void VosAppSylbrinDialog_Monitor::OnOkButton(KxGadget*, void* user)
{
    // user is the panel itself, which Open put in build.user.
    static_cast<VosAppSylbrinDialog_Monitor*>(user)->OkAction();
}

void VosAppSylbrinDialog_Monitor::OnCancelButton(KxGadget*, void* user)
{
    static_cast<VosAppSylbrinDialog_Monitor*>(user)->CancelAction();
}

void VosAppSylbrinDialog_Monitor::OnFocusButton(KxGadget* gadget, void* user)
{
    static_cast<VosAppSylbrinDialog_Monitor*>(user)->MoveFocusBy(gadget, 1);
}
