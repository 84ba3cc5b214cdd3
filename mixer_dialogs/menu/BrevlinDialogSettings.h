#pragma once
// BrevlinDialogSettings: the mixer's settings dialog: the audio output
// format (applied at once: the mixer rebuilds its audio path and plays on)
// and whether content is listed under its full names. OK and Escape close
// it; there is no separate apply step. Message thread.
#include <cstdint>

#include "mixer_dialogs/menu/BrevlinOkCloseDialog.h"

class VosAppBrevlin;
class KxGadget_List;
class KxGadget_Toggle;

class BrevlinDialogSettings : public BrevlinOkCloseDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_settings/gui.xml";
    // The output formats offered, in order (rate, channels), within the
    // device's maximum rate and channel count.
    struct Format
    {
        int32_t rate;
        int32_t channels;
    };
    static constexpr Format kFormats[] = {{44100, 2}, {44100, 1}, {32000, 2}, {32000, 1},
                                          {22050, 2}, {22050, 1}, {16000, 2}, {16000, 1}};

    explicit BrevlinDialogSettings(VosAppBrevlin* app);
    ~BrevlinDialogSettings() override;

    // Builds and opens it on the application; null when the layout cannot be built.
    static BrevlinDialogSettings* Show(VosAppBrevlin* app);
    bool Build() override;

    const char* GetName() const override { return "BrevlinDialogSettings"; }
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    void OnGadgetGone(KxWidget* gadget) override;

    // The chosen item's format applied (list notification 32050).
    void ChooseSelectedFormat();
    KxGadget_List* GetFormatList() const { return m_list; }
    KxGadget_Toggle* GetFullNamesBox() const { return m_fullNames; }

private:
    VosAppBrevlin* m_app;
    KxGadget_List* m_list = nullptr;
    KxGadget_Toggle* m_fullNames = nullptr;
};
