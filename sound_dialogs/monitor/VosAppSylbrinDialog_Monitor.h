#pragma once
// VosAppSylbrinDialog_Monitor: the MIDI monitor ("quenvar/sylbrin/monitor").
// Sixteen rows, one per MIDI channel, show the bank and patch last chosen and
// a line of the latest note events. Its owner hands it each message through
// ShowEvent and clears it through Reset; it opens no sound object. The bank
// select state is one set for all channels. OK and Cancel go to the opener
// through its VosFxDialogOpenParams; the panel never closes itself.
// User-interface (JUCE message) thread only: an owner that gathers events on
// the audio thread hands them over first.
#include <cstdint>

#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/fx/VosFxDialog.h"

class KxGadget;
struct KxLayoutCallback;

class VosAppSylbrinDialog_Monitor : public VosAppSylbrinDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/monitor/gui.xml";
    static constexpr int32_t kRows = 16;
    // Bytes of a row's older text kept in front of the newest entry.
    static constexpr int32_t kKeptBytes = 30;

    explicit VosAppSylbrinDialog_Monitor(KxHostSurface* surface) : VosAppSylbrinDialog(surface) {}
    ~VosAppSylbrinDialog_Monitor() override;
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_Monitor"; }
    // openRecord: a VosFxDialogOpenParams; model is kept, never read.
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;
    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    // Every event line empty, every bank and patch "0", the bank state cleared.
    void Reset() override;
    // event: a uint32_t, status in bits 0-7, data bytes in 8-15 and 16-23.
    void ShowEvent(const void* event) override;
    void OkAction();
    void CancelAction();

    int32_t GetBankNumber() const { return m_bankNumber; }
    int32_t GetBankHigh() const { return m_bankHigh; }
    int32_t GetBankLow() const { return m_bankLow; }

private:
    static const KxLayoutCallback* Handlers();
    static void OnOkButton(KxGadget* gadget, void* user);
    static void OnCancelButton(KxGadget* gadget, void* user);
    static void OnFocusButton(KxGadget* gadget, void* user);
    VosFxDialog* AsDialogArgument()
    {
        return reinterpret_cast<VosFxDialog*>(static_cast<VosAppSylbrinDialog*>(this));
    }

    VosFxDialogOpenParams m_open;
    void* m_model = nullptr;
    KxGadget* m_flash[kRows] = {};
    KxGadget* m_bank[kRows] = {};
    KxGadget* m_patch[kRows] = {};
    int32_t m_bankNumber = 0;
    int32_t m_bankHigh = 0;
    int32_t m_bankLow = -1;
    bool m_opened = false;
};
