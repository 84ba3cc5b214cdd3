/*
 * Edits a working copy of the randomisation record, so the caller's record changes only on
 * acceptance. A table ties each slider to its label, its field and its range, and one routine
 * handles a move of any of them: clamp, store, show, then push a partner that would be out of
 * order. The generative minimum has a special zero that means no end and switches off the other
 * two generative sliders.
 */
#include "mixer_dialogs/newmix/BrevlinNewSettingsDialog.h"

#include <cstdio>
#include <new>

#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/KxSliderOperations.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"

using R = BrevlinNewRandomizeValues;

// The repeat range runs 0..99 through position, label and value alike, as
// the generative range does (the generator takes 0 as well).
const BrevlinNewSettingsDialog::KnobRow BrevlinNewSettingsDialog::kKnobs[kKnobCount] = {
    {"tracksslider", "trackslabel", &R::tracks, 11, 1},
    {"cellsslider", "cellslabel", &R::cells, 3, 1},
    {"volminslider", "volminlabel", &R::volmin, 127, 0},
    {"volmaxslider", "volmaxlabel", &R::volmax86, 127, 0},
    {"panslider", "panminlabel", &R::pan, 100, 0},
    {"temposlider", "tempolabel", &R::tempo, 100, 0},
    {"genslider", "genlabel", &R::genpercent, 100, 0},
    {"blankcellsslider", "blankcellslabel", &R::bcp, 100, 0},
    {"generativeminslider", "generativeminlabel", &R::gbmin, 100, 0},
    {"generativemaxslider", "generativemaxlabel", &R::gbmax, 100, 0},
    {"generativerangeslider", "generativerangelabel", &R::gbrange, 100, 0},
    {"repeatminslider", "repeatminlabel", &R::repmin, 99, 1},
    {"repeatmaxslider", "repeatmaxlabel", &R::repmax, 99, 1},
    {"repeatrangeslider", "repeatrangelabel", &R::reprange, 99, 0},
    {"rampmaxslider", "rampmaxlabel", &R::rampmax, 100, 0},
    {"rampminslider", "rampminlabel", &R::rampmin, 100, 0},
};

namespace
{
// The ramp controls are kept but never shown.
const char* const kHiddenRampGadgets[] = {"rootcell",     "rampmaxtext",   "rampmaxlabel", "rampmaxslider",
                                          "rmpmaxtext",   "rampminlabel",  "rampminslider", "rampmintext",
                                          "rampvarslider", "rampvartext",  "rampvarlabel"};

// The pairs kept in order: (lower, upper).
const int32_t kOrderedPairs[][2] = {
    {BrevlinNewSettingsDialog::kVolMin, BrevlinNewSettingsDialog::kVolMax},
    {BrevlinNewSettingsDialog::kRepeatMin, BrevlinNewSettingsDialog::kRepeatMax},
    {BrevlinNewSettingsDialog::kRampMin, BrevlinNewSettingsDialog::kRampMax},
};
}  // namespace

// The record pointer is kept for Accept to write through, so the record must outlive the dialog.
BrevlinNewSettingsDialog::BrevlinNewSettingsDialog(KxWidget* parent, BrevlinNewRandomizeValues* record)
    : KxDialog(parent ? parent->GetSurface() : nullptr), m_parent(parent), m_record(record)
{
    if (record) m_work.CopyFrom(*record);
}

BrevlinNewSettingsDialog::~BrevlinNewSettingsDialog() { PopFromDialogStack(); }

BrevlinNewSettingsDialog* BrevlinNewSettingsDialog::Show(KxWidget* parent, BrevlinNewRandomizeValues* record)
{
    if (!parent || !parent->GetSurface() || !record) return nullptr;
    auto* dialog = new (std::nothrow) BrevlinNewSettingsDialog(parent, record);
    if (!dialog) return nullptr;
    // A dialog that could not be built is released here and never opened.
    if (!dialog->Build())
    {
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, parent);
    return dialog;
}

bool BrevlinNewSettingsDialog::Build()
{
    if (!KxBuildStockDialog(this, m_parent, kLayoutPath, nullptr, 0)) return false;
    // The ramp sliders are disabled as well as hidden, yet they stay in kKnobs and their values
    // travel with the working copy, so accepting hands the ramp settings back.
    for (const char* name : {"rampmaxlabel", "rampmaxslider", "rampminlabel", "rampminslider"})
        DisableGadget(name);
    for (const char* name : kHiddenRampGadgets)
        HideGadget(name);
    m_ok = FindButton("okbutton");
    m_cancel = FindButton("cancelbutton");
    m_rootBox = static_cast<KxGadget_Toggle*>(FindCheckbox("rootmix"));
    m_usedCellsBox = static_cast<KxGadget_Toggle*>(FindCheckbox("targetpopulatedcellscheck"));
    m_loopBox = static_cast<KxGadget_Toggle*>(FindCheckbox("looptrk"));
    for (int32_t k = 0; k < kKnobCount; ++k)
    {
        m_knobs[k] = static_cast<KxGadget_Slider_Base*>(FindSlider(kKnobs[k].slider));
        m_labels[k] = FindText(kKnobs[k].label);
        // Positions start at 0 for every slider; the row's offset turns them into values. Tracks
        // has last position 11 and offset 1, so it covers 1 to 12.
        SliderSetPositionRange(m_knobs[k], 0, kKnobs[k].lastPosition);
    }
    // Runs as a second pass, when every slider has been found and has its range.
    for (int32_t k = 0; k < kKnobCount; ++k)
        ShowKnob(k);
    // Needed at opening too: a record with an endless minimum must start with the other two
    // sliders disabled.
    RefreshGenerativeGroup();
    if (m_rootBox) m_rootBox->SetChecked(m_work.rmr != 0);
    if (m_usedCellsBox) m_usedCellsBox->SetChecked(m_work.usedcells != 0);
    if (m_loopBox) m_loopBox->SetChecked(m_work.looptracks != 0);
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

// Takes the offset off again for the slider while the label shows the value itself: 12 tracks puts
// the slider at position 11 and the text at "12".
void BrevlinNewSettingsDialog::ShowKnob(int32_t knob)
{
    const int32_t value = Field(knob);
    SliderSetPosition(m_knobs[knob], value - kKnobs[knob].offset);
    if (!m_labels[knob]) return;
    // Room for the longest 32-bit number, 11 characters with its sign, and the terminator.
    char text[16];
    // Zero reads as a word only for the generative minimum; the maximum and the range show "0".
    if (knob == kGenBarMin && value == 0)
        std::snprintf(text, sizeof text, "Infinite");
    else
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    m_labels[knob]->SetText(text);
}

// With the minimum at 0 the maximum is forced to 0 and both it and the range are disabled. The
// range keeps its value, which is there again when the minimum rises. All three are shown anew,
// because callers may have changed a field without showing it.
void BrevlinNewSettingsDialog::RefreshGenerativeGroup()
{
    const bool endless = m_work.gbmin == 0;
    if (endless) m_work.gbmax = 0;
    for (int32_t knob : {kGenBarMax, kGenBarRange})
        if (m_knobs[knob]) m_knobs[knob]->SetEnabled(!endless);
    for (int32_t knob : {kGenBarMin, kGenBarMax, kGenBarRange})
        ShowKnob(knob);
}

// Takes a slider position, not a value. The position is clamped to the row's range before the
// offset is added, so repeat minimum at position 150 becomes 99 and is stored as 100.
void BrevlinNewSettingsDialog::MoveKnob(int32_t knob, int32_t position)
{
    if (knob < 0 || knob >= kKnobCount || m_closing) return;
    if (position < 0) position = 0;
    if (position > kKnobs[knob].lastPosition) position = kKnobs[knob].lastPosition;
    const int32_t value = position + kKnobs[knob].offset;
    Field(knob) = value;
    ShowKnob(knob);
    // The moved slider wins and pushes its partner: with volume at 20 to 80, moving the minimum to
    // 90 gives 90 to 90. Both halves of a pair have the same range and offset in kKnobs, so a
    // pushed value fits its partner; keep that when changing a row.
    for (const auto& pair : kOrderedPairs)
    {
        if (knob == pair[0] && Field(pair[1]) < value)
        {
            Field(pair[1]) = value;
            ShowKnob(pair[1]);
        }
        if (knob == pair[1] && Field(pair[0]) > value)
        {
            Field(pair[0]) = value;
            ShowKnob(pair[0]);
        }
    }
    // The generative pair is kept in order apart from the others because of its zero. Raising the
    // minimum from 0 to 8 lifts the maximum to 8; pulling the maximum down to 0 takes the minimum
    // with it, and the refresh then treats the group as endless.
    if (knob == kGenBarMin && m_work.gbmax < value) m_work.gbmax = value;
    if (knob == kGenBarMax && m_work.gbmin > value) m_work.gbmin = value;
    if (knob == kGenBarMin || knob == kGenBarMax || knob == kGenBarRange) RefreshGenerativeGroup();
}

void BrevlinNewSettingsDialog::OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value)
{
    // The null test matters because a gadget that has gone leaves a null slot, which a null sender
    // would match.
    for (int32_t k = 0; gadget && k < kKnobCount; ++k)
        if (gadget == m_knobs[k])
        {
            MoveKnob(k, value);
            return;
        }
    KxDialog::OnSliderChanged(gadget, parameter, value);
}

// The boxes change only the working copy, as 1 or 0, so Cancel drops them with the slider values.
void BrevlinNewSettingsDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    if (!gadget || m_closing)
        KxDialog::OnButton(gadget, parameter);
    else if (gadget == m_ok)
        Accept();
    else if (gadget == m_cancel)
        Cancel();
    else if (gadget == m_rootBox)
        m_work.rmr = m_rootBox->IsChecked() ? 1 : 0;
    else if (gadget == m_usedCellsBox)
        m_work.usedcells = m_usedCellsBox->IsChecked() ? 1 : 0;
    else if (gadget == m_loopBox)
        m_work.looptracks = m_loopBox->IsChecked() ? 1 : 0;
    else
        KxDialog::OnButton(gadget, parameter);
}

bool BrevlinNewSettingsDialog::OnKey(KxKeyEvent* event)
{
    if (event && event->code == KX_KEY_SOFTKEY_OK)
    {
        Accept();
        return true;
    }
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Cancel();
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinNewSettingsDialog::UpdateHostMenu() { KxSetOkCancelSoftKeys(this); }

void BrevlinNewSettingsDialog::Accept()
{
    if (m_closing) return;
    // Copied before closing, and the check above keeps a second Accept, or one after Cancel, from
    // writing to the record.
    if (m_record) m_record->CopyFrom(m_work);
    Close();
}

void BrevlinNewSettingsDialog::Cancel() { Close(); }

void BrevlinNewSettingsDialog::Close()
{
    if (m_closing) return;
    // From here on MoveKnob and the button handler leave the working copy alone, though the object
    // lives until its release.
    m_closing = true;
    KxHideAndReleaseLater(this);
}

// Clears the slots of a departing gadget. Values are held in the working copy, not in the gadgets,
// so losing a slider or label loses no setting.
void BrevlinNewSettingsDialog::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    for (int32_t k = 0; k < kKnobCount; ++k)
    {
        if (gadget == m_knobs[k]) m_knobs[k] = nullptr;
        if (gadget == m_labels[k]) m_labels[k] = nullptr;
    }
    if (gadget == m_ok) m_ok = nullptr;
    if (gadget == m_cancel) m_cancel = nullptr;
    if (gadget == m_rootBox) m_rootBox = nullptr;
    if (gadget == m_usedCellsBox) m_usedCellsBox = nullptr;
    if (gadget == m_loopBox) m_loopBox = nullptr;
}
