#pragma once
// BrevlinContentDialog: the selected grid cell's content dialog. It shows the
// content's name, pak and root, edits the mixer's four exchange values (the
// cell's generative bars and range, repeat count and range) with knobs, and
// offers the cell's actions. An action button closes it and hands its code
// to the mixer (OnCellContentDialogClosed), which stores the exchange values
// into the cell and then acts; Cancel and Escape put back the cell's composer
// values and the exchange values it opened with, then report -1. Roots &
// Rules opens the cell composer dialog above it. Message thread.
#include <cstdint>

#include "base/KxString.h"
#include "mixer/app/BrevlinDialogOpeners.h"
#include "mixer/celldialog/IBrevlinCellComposerHost.h"
#include "mixer/grid/GemvaneRule.h"
#include "toolkit/dialogs/KxDialog.h"

class BrevlinGemvaneDialog;
class IBrevlinContentDialogHost;
class KxGadget_Slider_Base;

class BrevlinContentDialog : public KxDialog, public IBrevlinCellContentDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_content/gui.xml";
    // Action codes handed to the mixer.
    enum : int32_t
    {
        kNoAction = -1,
        kOk = 1,
        kClear = 2,
        kChooseContent = 3,
        kToggleLock = 8,
        kAdvanced = 12,
        kTrigger = 13,
    };

    // application: the widget it opens on; host: the mixer's cell operations
    // (outliving the dialog); request.values must stay valid while it is open.
    BrevlinContentDialog(KxWidget* application, IBrevlinContentDialogHost* host,
                         const BrevlinCellContentRequest& request);
    ~BrevlinContentDialog() override;

    // Builds and opens the dialog; null (nothing shown or reported) when the
    // layout cannot be built or the request has no exchange values.
    static BrevlinContentDialog* Show(KxWidget* application, IBrevlinContentDialogHost* host,
                                      const BrevlinCellContentRequest& request);
    bool Build();

    const char* GetName() const override { return "BrevlinContentDialog"; }
    // Escape and the Cancel soft key cancel; other keys go to the dialog.
    bool OnKey(KxKeyEvent* event) override;
    // The Cancel and OK codes on the soft keys, without labels.
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value) override;
    void OnFocusGained() override;
    void OnGadgetGone(KxWidget* gadget) override;
    // The cell composer dialog changed the root: the root value again.
    void UpdateCellTitle() override { UpdateRootValue(); }

    // "rootvalue": the name of the mix root plus the selected cell's root.
    void UpdateRootValue();
    // Closes and reports the code (once).
    void Close(int32_t code);
    // Puts the opening composer and exchange values back, then closes with -1.
    void Cancel();
    // Opens the cell composer dialog on the selected cell's values.
    BrevlinGemvaneDialog* OpenCellComposer();

    // The note name of a mix root text plus a root index: A..G give 57, 59,
    // 60, 62, 64, 65, 67, a following "#" adds 1 and "b" subtracts 1, an
    // empty text is 60 and another letter counts as C; the name is taken at
    // (note + index + 183) modulo 12 of "A", "A#", ... "G#", never outside it.
    static const char* RootName(const char* mixRoot, int32_t index);

    bool IsClosing() const { return m_closing; }
    KxGadget_Slider_Base* GetKnob(int32_t which) const { return which >= 0 && which < 4 ? m_knobs[which] : nullptr; }

private:
    void ShowKnobValue(int32_t which);

    KxWidget* m_application;
    IBrevlinContentDialogHost* m_host;
    BrevlinCellContentRequest m_request;
    BrevlinCellDialogValues m_opening;
    GemvaneRule m_saved;
    bool m_hasComposer = false;
    KxGadget_Slider_Base* m_knobs[4] = {};
    KxGadget* m_labels[4] = {};
    KxGadget* m_content = nullptr;
    bool m_closing = false;
};
