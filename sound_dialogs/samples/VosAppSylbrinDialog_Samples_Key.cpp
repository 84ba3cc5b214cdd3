/*
 * Edits a copy of one sample region's key, velocity, frame and loop settings and keeps them
 * consistent with each other. Open copies region->info twice, sets the slider ranges from the
 * sample length, then calls ShowValues and Recompute. Recompute is the centre: each control's
 * callback ends there, and it reads the gadgets, corrects values that conflict, stores them,
 * rewrites the labels and reports. The gadgets are the source on every pass, so code that changes
 * m_values must call ShowValues before Recompute or the change is lost. The region entry itself is
 * only read here; edits leave through onChange.
 */
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples_Key.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/KxHostServices.h"
#include "base/KxMidiNoteName.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "synth/documents/KxSampleModel.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxStockDialog.h"

namespace samplekey
{
// The format must take exactly one int.
void Label(KxGadget* label, const char* format, int32_t value)
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    VosGadget::SetText(label, text);
}

// The control's position, or the value kept when the layout lacks it.
int32_t Read(KxGadget* slider, int32_t kept) { return slider ? VosGadget::GetPosition(slider) : kept; }

// Moves a pushed slider without a report.
void Push(KxGadget* slider, int32_t value) { VosGadget::SetPosition(slider, value); }

// A 64-bit value back into the 32-bit field (documents hold any 32-bit number).
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); }
}  // namespace samplekey

// Done in this destructor for the sake of virtual calls, which still reach this class here.
VosAppSylbrinDialog_Samples_Key::~VosAppSylbrinDialog_Samples_Key() { PopFromDialogStack(); }

VosAppSylbrinDialog* VosAppSylbrinDialog_Samples_Key::Make(KxHostSurface* surface, int32_t)
{
    // Null when memory runs out; the caller must test for it.
    return new (std::nothrow) VosAppSylbrinDialog_Samples_Key(surface);
}

const KxLayoutCallback* VosAppSylbrinDialog_Samples_Key::Handlers()
{
    // The sliders and the checkbox share OnControl, because Recompute reads them all whichever one
    // moved. The radio buttons need handlers of their own to settle the pair first.
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &OnOkButton},
        {"cancelbutton", &OnCancelButton},
        {"pitch_slider", &OnControl},
        {"key_min_slider", &OnControl},
        {"key_max_slider", &OnControl},
        {"vel_min_slider", &OnControl},
        {"vel_max_slider", &OnControl},
        {"start_slider", &OnControl},
        {"end_slider", &OnControl},
        {"loop_numberoflooppoints_checkbox", &OnControl},
        {"loop_type_forward_radiobutton", &OnForward},
        {"loop_type_release_radiobutton", &OnRelease},
        {"loop_start_slider", &OnControl},
        {"loop_length_slider", &OnControl},
        {nullptr, nullptr},
    };
    return kHandlers;
}

bool VosAppSylbrinDialog_Samples_Key::Open(KxWidget* parent, void* model, const void* openRecord)
{
    if (!TakeOpenRecord(openRecord, offsetof(VosSampleSubpanelOpenParams, subjectSize))) return false;
    auto* region = static_cast<KxSampleRegionEntry*>(m_open.subject);
    // Tested before the layout is loaded, so a record without a region fails with no gadgets
    // built.
    if (!region) return false;
    if (!LoadPanelLayout(parent, model, kLayoutPath, Handlers())) return false;

    // 2. The gadgets.
    m_g.pitch = FindSlider("pitch_slider");
    m_g.keyMin = FindSlider("key_min_slider");
    m_g.keyMax = FindSlider("key_max_slider");
    m_g.velMin = FindSlider("vel_min_slider");
    m_g.velMax = FindSlider("vel_max_slider");
    m_g.start = FindSlider("start_slider");
    m_g.end = FindSlider("end_slider");
    m_g.loop = FindCheckbox("loop_numberoflooppoints_checkbox");
    m_g.forward = FindRadio("loop_type_forward_radiobutton");
    m_g.release = FindRadio("loop_type_release_radiobutton");
    m_g.loopStart = FindSlider("loop_start_slider");
    m_g.loopLength = FindSlider("loop_length_slider");
    m_g.pitchLabel = FindText("pitch_label");
    m_g.keyMinLabel = FindText("key_min_label");
    m_g.keyMaxLabel = FindText("key_max_label");
    m_g.velMinLabel = FindText("vel_min_label");
    m_g.velMaxLabel = FindText("vel_max_label");
    m_g.startLabel = FindText("start_label");
    m_g.endLabel = FindText("end_label");
    m_g.loopStartLabel = FindText("loop_start_label");
    m_g.loopLengthLabel = FindText("loop_length_label");

    // 3.-4. The copies and the ranges (a sample of 0 or 1 frames refuses its
    // ranges, so those sliders keep their layout's).
    m_values = region->info;
    // Stays as it was opened, so Cancel can bring back even values that Recompute has changed
    // while opening.
    m_openingValues = region->info;
    m_sampleLength = region->sampleLength;
    for (KxGadget* g : {m_g.pitch, m_g.keyMin, m_g.keyMax, m_g.velMin, m_g.velMax}) VosGadget::SetRange(g, 0, 127);
    // Start and end go down to -1, one below the first frame, while the loop sliders begin at 0.
    VosGadget::SetRange(m_g.start, -1, m_sampleLength);
    VosGadget::SetRange(m_g.end, -1, m_sampleLength);
    VosGadget::SetRange(m_g.loopStart, 0, m_sampleLength);
    VosGadget::SetRange(m_g.loopLength, 0, m_sampleLength);

    // 5.-7.
    ShowValues();
    // Ranges, positions and this pass must stay in that order, as Recompute takes its values from
    // the positions. The pass may already correct the copy, but it reports nothing.
    Recompute(false);
    FinishOpen();
    return true;
}

void VosAppSylbrinDialog_Samples_Key::ShowValues()
{
    VosGadget::SetPosition(m_g.pitch, m_values.unityNote);
    VosGadget::SetPosition(m_g.keyMin, m_values.keyLow);
    VosGadget::SetPosition(m_g.keyMax, m_values.keyHigh);
    VosGadget::SetPosition(m_g.velMin, m_values.velocityLow);
    VosGadget::SetPosition(m_g.velMax, m_values.velocityHigh);
    VosGadget::SetPosition(m_g.start, m_values.startFrame);
    VosGadget::SetPosition(m_g.end, m_values.endFrame);
    VosGadget::SetPosition(m_g.loopStart, m_values.loopStart);
    VosGadget::SetPosition(m_g.loopLength, m_values.loopLength);
    // Any count other than 0 ticks the box, and Recompute stores a ticked box as 1, so a count of
    // 3 becomes 1 when the layout has the box.
    VosGadget::SetChecked(m_g.loop, m_values.loopCount != 0);
    // Both buttons are cleared before one is set, so a second call, as on Cancel, cannot leave two
    // of them on. Type 0 selects forward and every other type selects release.
    VosGadget::SetChecked(m_g.forward, false);
    VosGadget::SetChecked(m_g.release, false);
    VosGadget::SetChecked(m_values.loopType == 0 ? m_g.forward : m_g.release, true);
}

// The lower bounds win: a minimum or a start is taken as read, and the value that depends on it
// gives way. Each correction changes both the local value and the slider, since the next pass
// would otherwise read the old position again. Later steps use the values already corrected, so
// their order matters.
void VosAppSylbrinDialog_Samples_Key::Recompute(bool report)
{
    using samplekey::Read;
    // 1. The controls (a missing one keeps its value).
    const int32_t pitch = Read(m_g.pitch, m_values.unityNote);
    const int32_t keyMin = Read(m_g.keyMin, m_values.keyLow);
    int32_t keyMax = Read(m_g.keyMax, m_values.keyHigh);
    const int32_t velMin = Read(m_g.velMin, m_values.velocityLow);
    int32_t velMax = Read(m_g.velMax, m_values.velocityHigh);
    const int32_t start = Read(m_g.start, m_values.startFrame);
    int32_t end = Read(m_g.end, m_values.endFrame);
    int32_t loopStart = Read(m_g.loopStart, m_values.loopStart);
    int32_t loopLength = Read(m_g.loopLength, m_values.loopLength);
    // 2.-6. Only maximum, end and loop sliders are pushed. Sums in 64 bits:
    // a document may hold any 32-bit numbers.
    if (keyMax < keyMin) samplekey::Push(m_g.keyMax, keyMax = keyMin);
    if (velMax < velMin) samplekey::Push(m_g.velMax, velMax = velMin);
    // An end before the start is raised to it: start 100 and end 40 give end 100.
    if (end <= start) samplekey::Push(m_g.end, end = start);
    const int64_t length = m_sampleLength;
    // The loop start counts from the start frame, not from the beginning of the sample. With 1000
    // frames and start 300, a loop start of 800 would reach 1100, so it is cut to 700.
    if (int64_t(start) + loopStart > length) samplekey::Push(m_g.loopStart, loopStart = samplekey::Clamp32(length - start));
    // Must follow the line above, because it uses the corrected loop start. Continuing that
    // example, 300 + 700 leaves no frames, so a loop length of 50 becomes 0; with a loop start of
    // 600 it would stay at 50.
    if (int64_t(start) + loopStart + loopLength > length)
        samplekey::Push(m_g.loopLength, loopLength = samplekey::Clamp32(length - start - loopStart));
    // 7.
    m_values.unityNote = pitch;
    m_values.keyLow = keyMin;
    m_values.keyHigh = keyMax;
    m_values.velocityLow = velMin;
    m_values.velocityHigh = velMax;
    m_values.startFrame = start;
    m_values.endFrame = end;
    m_values.loopStart = loopStart;
    m_values.loopLength = loopLength;
    // A layout without the checkbox leaves the stored count alone, whatever it is.
    if (m_g.loop) m_values.loopCount = VosGadget::IsChecked(m_g.loop) ? 1 : 0;
    // The type is read from the forward button alone, so the handlers must have set that button
    // before they call Recompute. When it is on the type becomes 0, otherwise 1.
    if (m_g.forward) m_values.loopType = VosGadget::IsChecked(m_g.forward) ? 0 : 1;
    // 8. The labels.
    char text[48];
    // The name may be null, which must not reach %s; the label is then just the number and the
    // dash.
    const char* note = KxMidiNoteName(pitch);
    std::snprintf(text, sizeof text, "%d-%s", pitch, note ? note : "");
    VosGadget::SetText(m_g.pitchLabel, text);
    samplekey::Label(m_g.keyMinLabel, "%d", keyMin);
    samplekey::Label(m_g.keyMaxLabel, "%d", keyMax);
    samplekey::Label(m_g.velMinLabel, "%d", velMin);
    samplekey::Label(m_g.velMaxLabel, "%d", velMax);
    samplekey::Label(m_g.startLabel, "%d", start);
    samplekey::Label(m_g.endLabel, "%d", end);
    samplekey::Label(m_g.loopStartLabel, "%d", loopStart);
    samplekey::Label(m_g.loopLengthLabel, "%d", loopLength);
    // 9.
    if (report && m_open.onChange) m_open.onChange(m_open.userData, this, m_open.callerValue, &m_values, &m_values);
}

// ShowValues has to come between the restore and Recompute, which would otherwise copy the edited
// positions back over the opening values. The opener thus receives the opening state, after the
// same corrections as any other pass, before the base class handles the cancel.
void VosAppSylbrinDialog_Samples_Key::CancelAction()
{
    m_values = m_openingValues;
    ShowValues();
    Recompute(true);
    VosSampleSubpanel::CancelAction();
}

void VosAppSylbrinDialog_Samples_Key::OnControl(KxGadget*, void* user)
{
    // The gadget that moved is not needed, because a pass reads every control. The user pointer
    // must be the panel itself, as the cast is unchecked.
    static_cast<VosAppSylbrinDialog_Samples_Key*>(user)->Recompute(true);
}

// Sets both buttons itself, so the pair is settled before Recompute reads it. Pressing a button
// that is already on leaves it on.
void VosAppSylbrinDialog_Samples_Key::OnForward(KxGadget*, void* user)
{
    auto* panel = static_cast<VosAppSylbrinDialog_Samples_Key*>(user);
    VosGadget::SetChecked(panel->m_g.forward, true);
    VosGadget::SetChecked(panel->m_g.release, false);
    panel->Recompute(true);
}

void VosAppSylbrinDialog_Samples_Key::OnRelease(KxGadget*, void* user)
{
    auto* panel = static_cast<VosAppSylbrinDialog_Samples_Key*>(user);
    VosGadget::SetChecked(panel->m_g.release, true);
    // This is the line that changes the stored type: Recompute finds the forward button off and
    // writes 1.
    VosGadget::SetChecked(panel->m_g.forward, false);
    panel->Recompute(true);
}
