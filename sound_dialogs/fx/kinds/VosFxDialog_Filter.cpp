/*
 * Edits a filter's settings either with separate knobs, lists and boxes or with one X/Y pad.
 * Parameters arrive in m_state through SetParameter, and UpdateControls turns them into knob
 * positions; KnobMoved holds the inverse formulas, so the two have to change together. User
 * actions update the state first and then go through Report, which the reporting flag can silence.
 * The sample rate sets the upper end of the frequency knobs, so these are ranged again whenever
 * SetOption accepts a rate. The pad takes its start position from the cutoff and Q knobs, which
 * therefore have to be set before ApplyXySwitch runs.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Filter.h"

#include <cstring>
#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxListItems.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/KxSliderOperations.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"

namespace
{
// The order matters: the item index plus one is the stored type, while for the phase list below
// the index itself is stored. Another item also needs wider limits in SetParameter, UpdateControls
// and OnList.
const char* const kFilterTypeItems[] = {"1 - Low", "2 - Band", "3 - High", "4 - Notch"};
const char* const kPhaseItems[] = {"0 - + -> -", "1 - 0 -> -", "2 - - -> +", "3 - 0 -> +"};
constexpr int32_t kFilterXyId = 2048;
constexpr int32_t kCutoffSteps = 100;
constexpr int32_t kLowestCutoff = 40;
// With 100 units of Q x 1000 a step and an offset of 1000, 90 steps cover 1000 to 10000, shown as
// 1.000 to 10.000.
constexpr int32_t kQSteps = 90;
// A hundred positions for each further section: 0, 100 and 200 stand for 1, 2 and 3 sections.
constexpr int32_t kSectionsSteps = 200;
// A step is 20 millihertz, so the knob ends at 20000, which is 20 Hz.
constexpr int32_t kSweepRateSteps = 1000;

// Saturates instead of wrapping. The callers compute in 64 bits first, because a parameter can
// hold any 32-bit value and the scaling or offset could overflow.
int32_t FilterClamp(int64_t v) { return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v)); }
// The cast is unchecked, so it may only be given gadgets that really are sliders; the callers pass
// the cutoff knobs that FindSlider returned.
KxGadget_Slider_Base* AsSlider(KxGadget* g) { return static_cast<KxGadget_Slider_Base*>(g); }
}  // namespace

VosFxDialog* VosFxDialog_Filter::Make(KxHostSurface* surface) { return new (std::nothrow) VosFxDialog_Filter(surface); }

const KxLayoutCallback* VosFxDialog_Filter::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"xycheckbox", &OnXyBox},
        {"xypanel", &OnXyPanel},
        {"wetslider", &OnKnob},
        {"dryslider", &OnKnob},
        {"filtertypelist", &OnList},
        {"filterqslider", &OnKnob},
        {"filtersweepcheckbox", &OnBox},
        {"filtertrackcheckbox", &OnBox},
        {"filtersectionsslider", &OnKnob},
        {"filtercutofffixedslider", &OnKnob},
        {"filtercutoffminslider", &OnKnob},
        {"filtercutoffrangeslider", &OnKnob},
        {"filtersweeprateslider", &OnKnob},
        {"filtersweepphaselist", &OnList},
        {"octaveoffsetslider", &OnKnob},
        {"semioffsetslider", &OnKnob},
        {"microoffsetslider", &OnKnob},
        {"usemidinotecheckbox", &OnBox},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Filter::FindGadgets()
{
    State& s = m_state;
    s.ok = FindButton("okbutton");
    s.typeList = FindList("filtertypelist");
    s.phaseList = FindList("filtersweepphaselist");
    s.qSlider = FindSlider("filterqslider");
    s.sweepBox = FindCheckbox("filtersweepcheckbox");
    s.trackBox = FindCheckbox("filtertrackcheckbox");
    s.sectionsSlider = FindSlider("filtersectionsslider");
    s.cutFixedSlider = FindSlider("filtercutofffixedslider");
    s.cutMinSlider = FindSlider("filtercutoffminslider");
    s.rangeSlider = FindSlider("filtercutoffrangeslider");
    s.sweepRateSlider = FindSlider("filtersweeprateslider");
    s.wetSlider = FindSlider("wetslider");
    s.drySlider = FindSlider("dryslider");
    s.octaveSlider = FindSlider("octaveoffsetslider");
    s.semiSlider = FindSlider("semioffsetslider");
    s.microSlider = FindSlider("microoffsetslider");
    s.restartBox = FindCheckbox("usemidinotecheckbox");
    s.qLabel = FindText("filterqlabel");
    s.sectionsLabel = FindText("filtersectionslabel");
    s.cutFixedLabel = FindText("filtercutofffixedlabel");
    s.cutMinLabel = FindText("filtercutoffminlabel");
    s.rangeLabel = FindText("filtercutoffrangelabel");
    s.sweepRateLabel = FindText("filtersweepratelabel");
    s.wetLabel = FindText("wetlabel");
    s.dryLabel = FindText("drylabel");
    s.octaveLabel = FindText("octaveoffsetlabel");
    s.semiLabel = FindText("semioffsetlabel");
    s.microLabel = FindText("microoffsetlabel");
    s.xyBox = FindCheckbox("xycheckbox");
    s.xyPanel = FindGadget("xypanel");
}

void VosFxDialog_Filter::SetDefaults()
{
    State& s = m_state;
    VosFxSetChoiceList(s.typeList);
    VosFxSetChoiceList(s.phaseList);
    // The pad starts hidden; ApplyXySwitch shows it once the switch is on.
    if (s.xyPanel) s.xyPanel->Hide();
    // Stands in until SetOption brings the engine's rate; half of it, 11025 Hz, is the first upper
    // limit of the cutoff knobs.
    s.sampleRate = 22050;
    s.type = 1;
    s.phase = 0;  // the unit starts at 2; the dialog's own default is kept
    s.q = 3100;
    s.sweepOn = 1;
    s.track = 0;
    s.sections = 1;
    s.cutFixed = 1500;
    s.cutMin = 200;
    s.range = 4000;
    s.sweepRate = 200;
    s.dry = 0;
    s.wet = kVosFxOne;
    s.octave = s.cents = s.semi = 0;
    s.restart = 0;
    s.reporting = true;
}

void VosFxDialog_Filter::SetParameter(int32_t id, int32_t v)
{
    State& s = m_state;
    switch (id)
    {
    case 1024:
        // Type and phase select list items, so a value outside the list is dropped and the earlier
        // one stays. The numeric parameters below are stored unchecked.
        if (v >= 1 && v <= 4) s.type = v;
        break;
    case 1030:
        if (v >= 0 && v <= 3) s.phase = v;
        break;
    case 1052: s.sections = v; break;
    case 1025: s.cutFixed = v; break;
    case 1026: s.q = v; break;
    case 1027: s.cutMin = v; break;
    case 1028: s.range = v; break;
    case 1029: s.sweepRate = v; break;
    case 1031: s.sweepOn = v; break;
    case 1032: s.track = v; break;
    case 1042: s.semi = v; break;
    case 1043: s.octave = v; break;
    case 1044: s.cents = v; break;
    case 1033: s.restart = v; break;
    // The pad switch has no field in State: the checkbox itself holds it, and WriteTexts reads it
    // back from there. The box therefore has to be found before parameters arrive.
    case kFilterXyId: VosGadget::SetChecked(s.xyBox, v == 1); break;
    case 0: s.dry = v; break;
    case 1: s.wet = v; break;
    default: break;
    }
}

// Expects sampleRate and the three frequencies to be up to date. Ranges are set before values,
// since a position only has a meaning within its range.
void VosFxDialog_Filter::RangeFrequencyKnobs()
{
    State& s = m_state;
    const int32_t half = s.sampleRate >> 1;
    for (KxGadget* knob : {s.cutFixedSlider, s.cutMinSlider})
        SliderSetValueRange(AsSlider(knob), kCutoffSteps, kLowestCutoff, half, 1);
    SliderSetValue(AsSlider(s.cutFixedSlider), s.cutFixed);
    SliderSetValue(AsSlider(s.cutMinSlider), s.cutMin);
    // With 50 Hz a step, rate / 100 steps reach about half the rate: 22050 gives 220 steps, or
    // 11000 Hz, and the default range of 4000 Hz sits at 80.
    VosGadget::SetRange(s.rangeSlider, 0, s.sampleRate / 100);
    VosGadget::SetPosition(s.rangeSlider, s.range / 50);
}

void VosFxDialog_Filter::UpdateControls()
{
    State& s = m_state;
    // The lists are emptied before they are filled, so that a repeated call does not double the
    // items, and filled before Select picks one.
    VosGadget::Clear(s.typeList);
    for (const char* item : kFilterTypeItems) VosGadget::AddItem(s.typeList, item);
    VosGadget::Clear(s.phaseList);
    for (const char* item : kPhaseItems) VosGadget::AddItem(s.phaseList, item);

    VosGadget::SetRange(s.sectionsSlider, 0, kSectionsSteps);
    // Widened to 64 bits because sections may be any value; 2 sections give 200 - 100 = 100.
    VosGadget::SetPosition(s.sectionsSlider, FilterClamp(int64_t(s.sections) * 100 - 100));
    RangeFrequencyKnobs();
    VosGadget::SetRange(s.qSlider, 0, kQSteps);
    // The default 3100 gives 31 - 10 = 21, and KnobMoved turns 21 back into 2100 + 1000 = 3100.
    VosGadget::SetPosition(s.qSlider, s.q / 100 - 10);
    VosGadget::SetRange(s.sweepRateSlider, 0, kSweepRateSteps);
    VosGadget::SetPosition(s.sweepRateSlider, s.sweepRate / 20);
    VosGadget::SetRange(s.semiSlider, 0, 12);
    // These three offsets are signed while their knobs start at 0, so the middle of the knob means
    // no offset: 6 for semi, 5 for octave and 100 for cents.
    VosGadget::SetPosition(s.semiSlider, FilterClamp(int64_t(s.semi) + 6));
    VosGadget::SetRange(s.octaveSlider, 0, 10);
    VosGadget::SetPosition(s.octaveSlider, FilterClamp(int64_t(s.octave) + 5));
    VosGadget::SetRange(s.microSlider, 0, 200);
    VosGadget::SetPosition(s.microSlider, FilterClamp(int64_t(s.cents) + 100));
    VosGadget::SetPosition(s.wetSlider, VosFxPercentToPosition(s.wet));
    VosGadget::SetPosition(s.drySlider, VosFxPercentToPosition(s.dry));
    VosGadget::SetChecked(s.sweepBox, s.sweepOn == 1);
    VosGadget::SetChecked(s.trackBox, s.track == 1);
    VosGadget::SetChecked(s.restartBox, s.restart == 1);
    // Types count from 1 and list items from 0, so type 2 selects item 1, "2 - Band".
    VosGadget::Select(s.typeList, s.type >= 1 && s.type <= 4 ? s.type - 1 : 0);
    VosGadget::Select(s.phaseList, s.phase >= 0 && s.phase <= 3 ? s.phase : 0);
    WriteLabels();
    // Comes last because it copies the positions of the cutoff and Q knobs to the pad.
    ApplyXySwitch();
}

void VosFxDialog_Filter::WriteLabels()
{
    State& s = m_state;
    VosFxSetLabel(s.sectionsLabel, "%d", s.sections);
    VosFxSetLabel(s.cutFixedLabel, "%d Hz", s.cutFixed);
    // Q and the sweep rate are kept in thousandths: 3100 reads 3.100, and a rate of 200 reads
    // 0.200 Hz.
    VosFxSetLabel(s.qLabel, "%0.3f", s.q / 1000.0);
    VosFxSetLabel(s.cutMinLabel, "%d Hz", s.cutMin);
    VosFxSetLabel(s.rangeLabel, "%d Hz", s.range);
    VosFxSetLabel(s.sweepRateLabel, "%0.3f Hz", s.sweepRate / 1000.0);
    VosFxSetLabel(s.semiLabel, "%d", s.semi);
    VosFxSetLabel(s.octaveLabel, "%d", s.octave);
    VosFxSetLabel(s.microLabel, "%d cents", s.cents);
    VosFxSetLabel(s.wetLabel, "%0.3f", s.wet / 16777216.0);
    VosFxSetLabel(s.dryLabel, "%0.3f", s.dry / 16777216.0);
}

void VosFxDialog_Filter::WriteTexts(VosFxTextWriter& writer)
{
    const State& s = m_state;
    // The last argument of the Int calls repeats the value from SetDefaults and has to change with
    // it.
    writer.Int(1024, s.type, 1);
    writer.Int(1052, s.sections, 1);
    writer.Int(1025, s.cutFixed, 1500);
    writer.Int(1026, s.q, 3100);
    writer.Int(1027, s.cutMin, 200);
    writer.Int(1028, s.range, 4000);
    writer.Int(1029, s.sweepRate, 200);
    writer.Int(1030, s.phase, 0);
    writer.Int(1031, s.sweepOn, 1);
    writer.Int(1032, s.track, 0);
    writer.Int(1042, s.semi, 0);
    writer.Int(1043, s.octave, 0);
    writer.Int(1044, s.cents, 0);
    writer.Int(1033, s.restart, 0);
    writer.Int(kFilterXyId, VosGadget::IsChecked(s.xyBox) ? 1 : 0, 0);
    writer.Fix(0, s.dry, 3, 0);
    writer.Fix(1, s.wet, 3, kVosFxOne);
}

void VosFxDialog_Filter::Report()
{
    // Handlers of this dialog report through here rather than calling ReportChange directly, so
    // that OnXyPanel can hold reports back while it moves several knobs.
    if (m_state.reporting) ReportChange();
}

int32_t VosFxDialog_Filter::SetOption(int32_t option, int64_t value)
{
    if (option != kVosFxDialogOptionRate) return kVosFxDialogBadOption;
    // Half the rate bounds the frequencies: no rate, no bound.
    if (value <= 0 || value > INT32_MAX) return kVosFxDialogFailed;
    State& s = m_state;
    const int32_t rate = static_cast<int32_t>(value);
    // A falling rate reports even when no frequency had to be cut. A rate of 6000 limits to 3000
    // Hz, so the default range of 4000 becomes 3000 while the cutoffs of 1500 and 200 stay.
    // Raising the rate later does not bring the old values back.
    if (rate < s.sampleRate)
    {
        const int32_t half = rate >> 1;
        for (int32_t* v : {&s.cutFixed, &s.cutMin, &s.range})
            if (*v > half) *v = half;
        WriteLabels();
        Report();
    }
    s.sampleRate = rate;
    // Needs the new sampleRate stored above, and has to precede the pad update, which reads the
    // knob positions set here.
    RangeFrequencyKnobs();
    if (VosGadget::IsChecked(s.xyBox)) ApplyXySwitch();
    return 0;
}

void VosFxDialog_Filter::ApplyXySwitch()
{
    State& s = m_state;
    const bool pad = VosGadget::IsChecked(s.xyBox);
    for (KxGadget* g : GetGadgets())
    {
        if (!g) continue;
        const char* name = g->GetNameText().GetText();
        // These stay visible in both modes; without the exception for the checkbox the user could
        // not switch the pad off again.
        if (!std::strcmp(name, "picture") || !std::strcmp(name, "background") || !std::strcmp(name, "okbutton")
            || !std::strcmp(name, "cancelbutton") || !std::strcmp(name, "xycheckbox"))
            continue;
        // With the pad on, the comparison holds for the panel alone; with it off, it holds for
        // everything except the panel.
        if ((g == s.xyPanel) == pad) g->Show();
        else g->Hide();
    }
    // The kind is checked before the cast because the panel was looked up as a plain gadget, by
    // name only.
    if (pad && s.xyPanel && s.xyPanel->GetKind() == KX_KIND_XYPAD)
    {
        auto* xy = static_cast<KxGadget_Xy*>(s.xyPanel);
        xy->SetRanges(kCutoffSteps, kLowestCutoff, s.sampleRate >> 1, true, 100, 0, kQSteps, false);
        xy->SetPosition(VosGadget::GetPosition(s.cutFixedSlider), VosGadget::GetPosition(s.qSlider));
    }
}

int32_t VosFxDialog_Filter::CutoffOfKnob(KxGadget* knob) const
{
    // The knob's logarithmic mapping truncates: its ends would read 39 Hz
    // and a hertz below half the rate.
    const int32_t position = VosGadget::GetPosition(knob);
    const int32_t half = m_state.sampleRate >> 1;
    // Both ends bypass the mapping: at a rate of 22050, position 0 gives exactly 40 Hz and
    // position 100 exactly 11025 Hz.
    if (position <= 0) return kLowestCutoff;
    if (position >= kCutoffSteps) return half;
    const int32_t v = SliderGetValue(AsSlider(knob));
    // Truncation can also drop a position just above the lower end below 40 Hz, so the result is
    // raised to the limit.
    return v < kLowestCutoff ? kLowestCutoff : v;
}

// Updates the state and labels but leaves the report to the caller, so OnXyPanel can call it
// repeatedly for a single change.
void VosFxDialog_Filter::KnobMoved(KxGadget* knob)
{
    State& s = m_state;
    const int64_t p = VosGadget::GetPosition(knob);
    if (knob == s.sectionsSlider)
    {
        // Rounds to the nearest section: position 49 gives 199 / 100 = 1, and 50 gives 200 / 100 =
        // 2. The knob then snaps to 0, 100 or 200.
        s.sections = static_cast<int32_t>((p + 150) / 100);
        VosGadget::SetPosition(knob, s.sections * 100 - 100);
    }
    else if (knob == s.cutFixedSlider) s.cutFixed = CutoffOfKnob(knob);
    else if (knob == s.cutMinSlider) s.cutMin = CutoffOfKnob(knob);
    else if (knob == s.qSlider) s.q = FilterClamp(p * 100 + 1000);
    else if (knob == s.rangeSlider) s.range = FilterClamp(p * 50);
    else if (knob == s.sweepRateSlider) s.sweepRate = FilterClamp(p * 20);
    else if (knob == s.semiSlider) s.semi = FilterClamp(p - 6);
    else if (knob == s.octaveSlider) s.octave = FilterClamp(p - 5);
    else if (knob == s.microSlider) s.cents = FilterClamp(p - 100);
    else if (knob == s.wetSlider) s.wet = VosFxPositionToPercent(static_cast<int32_t>(p));
    else if (knob == s.drySlider) s.dry = VosFxPositionToPercent(static_cast<int32_t>(p));
    WriteLabels();
}

void VosFxDialog_Filter::OnKnob(KxGadget* gadget, void* state)
{
    auto* d = static_cast<VosFxDialog_Filter*>(VosFxStateOf<State>(state)->dialog);
    d->KnobMoved(gadget);
    d->Report();
}

void VosFxDialog_Filter::OnList(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    KxGadget_List* list = VosGadget::AsList(gadget);
    // Other list notifications are ignored, so that only an actual choice changes the state.
    if (!list || list->GetLastNotification() != KX_NOTIFY_LIST_CHOSEN) return;
    const int32_t index = list->GetHighlightedIndex();
    VosGadget::Select(gadget, index);
    if (index < 0 || index > 3) return;
    if (gadget == s->typeList) s->type = index + 1;
    else s->phase = index;
    static_cast<VosFxDialog_Filter*>(s->dialog)->Report();
}

void VosFxDialog_Filter::OnBox(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    const int32_t on = VosGadget::IsChecked(gadget) ? 1 : 0;
    if (gadget == s->sweepBox) s->sweepOn = on;
    else if (gadget == s->trackBox) s->track = on;
    else if (gadget == s->restartBox) s->restart = on;
    static_cast<VosFxDialog_Filter*>(s->dialog)->Report();
}

void VosFxDialog_Filter::OnXyBox(KxGadget*, void* state)
{
    auto* d = static_cast<VosFxDialog_Filter*>(VosFxStateOf<State>(state)->dialog);
    d->ApplyXySwitch();
    // The pad gets the focus only after ApplyXySwitch has shown it.
    if (VosGadget::IsChecked(d->m_state.xyBox) && d->m_state.xyPanel) d->FocusGadget(d->m_state.xyPanel);
    d->Report();
}

void VosFxDialog_Filter::OnXyPanel(KxGadget* gadget, void* state)
{
    auto* d = static_cast<VosFxDialog_Filter*>(VosFxStateOf<State>(state)->dialog);
    State& s = d->m_state;
    if (!gadget || gadget->GetKind() != KX_KIND_XYPAD) return;
    const auto* pad = static_cast<KxGadget_Xy*>(gadget);
    const int32_t x = pad->GetReportedX(), y = pad->GetReportedY();
    // A coordinate of -1 is not taken as a position: the focus goes to the OK button, and nothing
    // is changed or reported.
    if (x == -1 || y == -1)
    {
        if (s.ok) d->FocusGadget(s.ok);
        return;
    }
    // Three knobs move; one report for them all.
    s.reporting = false;
    VosGadget::SetPosition(s.cutFixedSlider, x);
    d->KnobMoved(s.cutFixedSlider);
    // The horizontal axis drives the sweep's minimum as well as the fixed cutoff, so the pad acts
    // on both.
    VosGadget::SetPosition(s.cutMinSlider, x);
    d->KnobMoved(s.cutMinSlider);
    // The pad reaches Q values past the knob's end.
    VosGadget::SetPosition(s.qSlider, y);
    // Computed from y rather than read back from the knob, which could not hold it: a y of 95
    // gives 9500 + 1000 = 10500.
    s.q = FilterClamp(int64_t(y) * 100 + 1000);
    // The KnobMoved calls wrote the labels before Q changed, so they are written once more.
    d->WriteLabels();
    // Has to be true again before Report, or the whole movement would go unreported.
    s.reporting = true;
    d->Report();
}
