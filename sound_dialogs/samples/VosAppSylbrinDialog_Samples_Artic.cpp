/*
 * Ties a table of fourteen rows to the sliders and labels of a layout and moves articulation
 * values between a private copy and those gadgets. Open copies the subject, finds the gadgets by
 * row name and sets their ranges; ShowValues then puts the copy on the sliders, and Recompute
 * reads it back and writes the labels. From then on a slider callback leads to Recompute(true),
 * which hands the copy to the opener's onChange. The row number is also the index into m_sliders
 * and m_labels, so the table and both arrays must stay in step.
 */
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples_Artic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/KxHostServices.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"

namespace sampleartic
{
struct Row
{
    const char* name;  // slider "<name>_slider", label "<name>_label"
    int32_t index;     // in the articulation record
    int32_t maximum;   // the range is -1..maximum
    // Passed to snprintf with a single int32_t, so it must hold exactly one %d.
    const char* format;
};

// Row order does not matter to the record, because index picks the value. A new row needs a larger
// kSliderCount and one more entry in the name list of Handlers.
const Row kRows[VosAppSylbrinDialog_Samples_Artic::kSliderCount] = {
    {"AmplitudeEnvelope_delay_ms", kDlsArtEg1Delay, 10000, "%d ms"},
    {"AmplitudeEnvelope_attack_ms", kDlsArtEg1Attack, 10000, "%d ms"},
    {"AmplitudeEnvelope_hold_ms", kDlsArtEg1Hold, 10000, "%d ms"},
    {"AmplitudeEnvelope_decay_ms", kDlsArtEg1Decay, 10000, "%d ms"},
    {"AmplitudeEnvelope_release_ms", kDlsArtEg1Release, 10000, "%d ms"},
    {"AmplitudeEnvelope_sustain_level", kDlsArtEg1Sustain, 127, "%d"},
    {"VibratoLfo_frequency_millihertz", kDlsArtVibratoFrequency, 10000, "%d mHz"},
    {"VibratoLfo_delay_ms", kDlsArtVibratoDelay, 10000, "%d ms"},
    {"VibratoLfo_topitch_millicents", kDlsArtVibratoPitch, 10000, "%d mCents"},
    {"VibratoLfo_CC1_topitch_millicents", kDlsArtVibratoPitchByWheel, 10000, "%d mCents"},
    {"ModulationLfo_frequency_millihertz", kDlsArtModLfoFrequency, 10000, "%d mHz"},
    {"ModulationLfo_delay_ms", kDlsArtModLfoDelay, 10000, "%d ms"},
    {"ModulationLfo_topitch_millicents", kDlsArtModLfoPitch, 10000, "%d mCents"},
    {"ModulationLfo_CC1_topitch_millicents", kDlsArtModLfoPitchByWheel, 10000, "%d mCents"},
};
}  // namespace sampleartic

// The pop happens in this destructor, while virtual calls such as GetName still reach this class;
// in a base destructor they no longer would.
VosAppSylbrinDialog_Samples_Artic::~VosAppSylbrinDialog_Samples_Artic() { PopFromDialogStack(); }

VosAppSylbrinDialog* VosAppSylbrinDialog_Samples_Artic::Make(KxHostSurface* surface, int32_t)
{
    // Gives null when memory runs out, so the caller must test the result.
    return new (std::nothrow) VosAppSylbrinDialog_Samples_Artic(surface);
}

const KxLayoutCallback* VosAppSylbrinDialog_Samples_Artic::Handlers()
{
    // The table below keeps bare c_str() pointers, so the joined names must live as long as it
    // does; temporaries would leave the pointers dangling.
    static const std::string kNames[kSliderCount] = {
        std::string(sampleartic::kRows[0].name) + "_slider",  std::string(sampleartic::kRows[1].name) + "_slider",
        std::string(sampleartic::kRows[2].name) + "_slider",  std::string(sampleartic::kRows[3].name) + "_slider",
        std::string(sampleartic::kRows[4].name) + "_slider",  std::string(sampleartic::kRows[5].name) + "_slider",
        std::string(sampleartic::kRows[6].name) + "_slider",  std::string(sampleartic::kRows[7].name) + "_slider",
        std::string(sampleartic::kRows[8].name) + "_slider",  std::string(sampleartic::kRows[9].name) + "_slider",
        std::string(sampleartic::kRows[10].name) + "_slider", std::string(sampleartic::kRows[11].name) + "_slider",
        std::string(sampleartic::kRows[12].name) + "_slider", std::string(sampleartic::kRows[13].name) + "_slider",
    };
    // Three extra entries: OK and Cancel at 0 and 1, the sliders at 2 to 15, and the null pair
    // that ends the table at 16.
    static KxLayoutCallback handlers[kSliderCount + 3];
    static bool filled = false;
    if (!filled)
    {
        handlers[0] = {"okbutton", &OnOkButton};
        handlers[1] = {"cancelbutton", &OnCancelButton};
        for (int32_t i = 0; i < kSliderCount; ++i) handlers[2 + i] = {kNames[i].c_str(), &OnSlider};
        handlers[kSliderCount + 2] = {nullptr, nullptr};
        filled = true;
    }
    return handlers;
}

bool VosAppSylbrinDialog_Samples_Artic::Open(KxWidget* parent, void* model, const void* openRecord)
{
    if (!TakeOpenRecord(openRecord, offsetof(VosSampleSubpanelOpenParams, subjectSize))) return false;
    const auto* subject = static_cast<const DlsNoteArticulationInfo*>(m_open.subject);
    if (!subject) return false;
    if (!LoadPanelLayout(parent, model, kLayoutPath, Handlers())) return false;
    // 2. Every value travels, shown or not.
    m_values = *subject;  // every value travels, shown or not
    // Kept untouched for Cancel, since the Recompute below already writes into m_values.
    m_openingValues = *subject;
    // 3.
    for (int32_t i = 0; i < kSliderCount; ++i)
    {
        const std::string name = sampleartic::kRows[i].name;
        m_sliders[i] = FindSlider((name + "_slider").c_str());
        m_labels[i] = FindText((name + "_label").c_str());
        // The range comes before ShowValues sets a position, because Recompute reads that position
        // back into the copy.
        VosGadget::SetRange(m_sliders[i], -1, sampleartic::kRows[i].maximum);
    }
    // 4.-6.
    ShowValues();
    // Fills the labels without a report, so opening the panel does not look like an edit.
    Recompute(false);
    FinishOpen();
    return true;
}

void VosAppSylbrinDialog_Samples_Artic::ShowValues()
{
    for (int32_t i = 0; i < kSliderCount; ++i)
    {
        const int32_t v = m_values.values[sampleartic::kRows[i].index];
        VosGadget::SetPosition(m_sliders[i], v == kAbsent ? -1 : v);
    }
}

// Reads each slider into the copy and rewrites its label. Position -1 is stored as -201, so after
// a pass a row with a slider holds either a real value or the absent mark: position 250 is stored
// as 250 and shown as "250 ms" in a millisecond row.
void VosAppSylbrinDialog_Samples_Artic::Recompute(bool report)
{
    for (int32_t i = 0; i < kSliderCount; ++i)
    {
        const sampleartic::Row& row = sampleartic::kRows[i];
        // A reference into the copy, so the assignment at the end of the loop body changes the
        // record that is reported.
        int32_t& value = m_values.values[row.index];
        // A missing slider keeps the subject's value.
        const int32_t shown = m_sliders[i] ? VosGadget::GetPosition(m_sliders[i]) : (value == kAbsent ? -1 : value);
        char text[48];
        std::snprintf(text, sizeof text, row.format, shown);
        VosGadget::SetText(m_labels[i], text);
        if (m_sliders[i]) value = shown == -1 ? kAbsent : shown;
    }
    if (report && m_open.onChange) m_open.onChange(m_open.userData, this, m_open.callerValue, &m_values, &m_values);
}

// The sliders must be set back before Recompute runs, or it would read the edited positions over
// the restored copy. The report goes out before the base class handles the cancel.
void VosAppSylbrinDialog_Samples_Artic::CancelAction()
{
    m_values = m_openingValues;
    ShowValues();
    Recompute(true);
    VosSampleSubpanel::CancelAction();
}

void VosAppSylbrinDialog_Samples_Artic::OnSlider(KxGadget*, void* user)
{
    static_cast<VosAppSylbrinDialog_Samples_Artic*>(user)->Recompute(true);
}
