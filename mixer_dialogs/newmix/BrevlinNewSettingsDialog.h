#pragma once
// BrevlinNewSettingsDialog ("Randomisation Settings"): the ranges a random
// new mix is drawn from, one knob with a label per value, and three check
// boxes. It edits a working copy of the mixer's record and copies it back
// only on OK; Cancel leaves the record as it was. A stored value outside its
// knob's range puts the knob at its end and stays until the knob moves.
// Message thread.
#include <cstdint>

#include "mixer/app/BrevlinSettingsRecords.h"
#include "toolkit/dialogs/KxDialog.h"

class KxGadget_Slider_Base;
class KxGadget_Toggle;

class BrevlinNewSettingsDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_new_settings/gui.xml";
    // The knobs, in table order.
    enum Knob : int32_t
    {
        kTracks, kCells, kVolMin, kVolMax, kPan, kTempo, kGen, kBlank,
        kGenBarMin, kGenBarMax, kGenBarRange, kRepeatMin, kRepeatMax, kRepeatRange, kRampMax, kRampMin,
        kKnobCount
    };
    struct KnobRow
    {
        const char* slider;
        const char* label;
        int32_t BrevlinNewRandomizeValues::*field;
        int32_t lastPosition;  // positions run 0..lastPosition
        int32_t offset;        // stored value = position + offset
    };
    static const KnobRow kKnobs[kKnobCount];

    // parent: the widget it opens on (the new-mix dialog); record: the
    // caller's, which outlives the dialog.
    BrevlinNewSettingsDialog(KxWidget* parent, BrevlinNewRandomizeValues* record);
    ~BrevlinNewSettingsDialog() override;

    // Builds and opens the dialog on parent; null (the record unchanged) when
    // the layout cannot be built.
    static BrevlinNewSettingsDialog* Show(KxWidget* parent, BrevlinNewRandomizeValues* record);
    bool Build();

    const char* GetName() const override { return "BrevlinNewSettingsDialog"; }
    // The OK soft key acts as OK; Escape and the Cancel soft key as Cancel.
    bool OnKey(KxKeyEvent* event) override;
    // "OK" on the left, "Cancel" on the right.
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value) override;
    void OnGadgetGone(KxWidget* gadget) override;

    // A knob moved to position (as its report does): the value stored, the
    // invariants kept, the labels shown.
    void MoveKnob(int32_t knob, int32_t position);
    // Copies the working copy into the record, then closes.
    void Accept();
    // Closes; the record is unchanged.
    void Cancel();

    const BrevlinNewRandomizeValues& GetWorkingCopy() const { return m_work; }
    KxGadget_Slider_Base* GetKnob(int32_t knob) const { return m_knobs[knob]; }
    KxGadget* GetLabel(int32_t knob) const { return m_labels[knob]; }
    KxGadget_Toggle* GetRootBox() const { return m_rootBox; }
    KxGadget_Toggle* GetUsedCellsBox() const { return m_usedCellsBox; }
    KxGadget_Toggle* GetLoopBox() const { return m_loopBox; }
    bool IsClosing() const { return m_closing; }

private:
    int32_t& Field(int32_t knob) { return m_work.*(kKnobs[knob].field); }
    // The knob at the stored value less its offset (clamped by the knob),
    // the label at the stored value.
    void ShowKnob(int32_t knob);
    void RefreshGenerativeGroup();
    void Close();

    KxWidget* m_parent;
    BrevlinNewRandomizeValues* m_record;
    BrevlinNewRandomizeValues m_work;
    KxGadget_Slider_Base* m_knobs[kKnobCount] = {};
    KxGadget* m_labels[kKnobCount] = {};
    KxGadget* m_ok = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget_Toggle* m_rootBox = nullptr;
    KxGadget_Toggle* m_usedCellsBox = nullptr;
    KxGadget_Toggle* m_loopBox = nullptr;
    bool m_closing = false;
};
