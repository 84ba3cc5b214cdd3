/*
 * Ties a waveform list and eight knobs to stored values, with a table row per knob giving its id,
 * its default and the form that decides how position, value and label convert. Find must run
 * before the controls are used. SetDefaults and SetParameter change only the stored values, and
 * UpdateControls then pushes them to the gadgets. User input comes back through Moved for the
 * knobs and Chosen for the list, and the Write methods turn the stored values into parameter
 * pairs.
 */
#include "sound_dialogs/fx/VosFxWaveControls.h"

#include <cmath>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxKnobs.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxListItems.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
enum WaveControlsForm
{
    kScale,     // the frequency scale
    kHundredth, // p × 0.01, "%0.3f"
    kPercent,   // p whole percents, "%0.1f %%"
    kSpan,      // -1.0 + p × 0.02, "%0.3f"
};

struct WaveControlsRow
{
    const char* slider;
    const char* label;
    int32_t id;
    int32_t defaultValue;
    WaveControlsForm form;
};

constexpr int32_t kFifty = 50 * kVosFxOne;
// Indexed by Knob, so the rows must keep the enum's order. The frequency default is in thousandths
// of a hertz, 400000 being 400 Hz; the others are 8.24.
const WaveControlsRow kWaveControlsRows[VosFxWaveControls::kKnobs] = {
    {"frequencyslider", "frequencylabel", 1028, 400000, kScale},
    {"amplitudeslider", "amplitudelabel", 1281, kVosFxOne, kHundredth},
    {"phaseslider", "phaselabel", 1282, 0, kHundredth},
    {"updownratioslider", "updownratiolabel", 1283, kFifty, kPercent},
    {"squareratioslider", "squareratiolabel", 1284, kFifty, kPercent},
    {"slantratioslider", "slantratiolabel", 1285, kFifty, kPercent},
    {"minslider", "minlabel", 1288, -kVosFxOne, kSpan},
    {"maxslider", "maxlabel", 1289, kVosFxOne, kSpan},
};

const char* const kWaveItems[] = {"0-Sine", "1-Saw Left", "2-Saw Right", "3-Triangle", "4-Square",
                                  "5-STS (Saw, Triangle, Square)"};

// The scale's segments: from `first` on, hertz = base + (p - first) × span / width.
struct Segment
{
    int32_t first;
    double base, span, width;
};
// Each segment after the first starts at the position and hertz where the one before it ends. The
// rows must stay ascending because both lookups keep the last row whose start is not above the
// input.
const Segment kSegments[] = {
    {0, 0.0, 1.0, 1000.0},       {1000, 1.0, 9.0, 450.0},      {1450, 10.0, 90.0, 360.0},
    {1810, 100.0, 900.0, 180.0}, {1990, 1000.0, 4000.0, 160.0},
};
}  // namespace

// Every step of every segment is a whole number of thousandths of a hertz
// (1, 20, 250, 5000, 25000), so a position's frequency is rounded to keep it
// exact; a stored frequency's position truncates.
int32_t VosFxWaveControls::FrequencyOf(int32_t position)
{
    const int32_t p = position < 0 ? 0 : (position > kFrequencySteps ? kFrequencySteps : position);
    const Segment* s = &kSegments[0];
    for (const Segment& segment : kSegments)
        if (p >= segment.first) s = &segment;
    // Position 1870 lies in the fourth segment: 100 + 60 × 900 / 180 = 400 Hz, returned as 400000.
    return VosFxClampToInt(std::round((s->base + (p - s->first) * s->span / s->width) * 1000.0));
}

int32_t VosFxWaveControls::PositionOf(int32_t frequency)
{
    const double f = frequency * 0.001;
    const Segment* s = &kSegments[0];
    for (const Segment& segment : kSegments)
        if (f >= segment.base) s = &segment;
    // Runs the segment formula backwards: 2510 is 2.51 Hz, so 1000 + 1.51 / 9 × 450 = 1075.5 gives
    // 1075. A frequency below 0 or above 5000 Hz runs off the end segments and is held by the
    // clamp that follows.
    const double p = std::trunc(s->first + (f - s->base) / s->span * s->width);
    return p < 0 ? 0 : (p > kFrequencySteps ? kFrequencySteps : static_cast<int32_t>(p));
}

void VosFxWaveControls::Find(const KxDialog& dialog)
{
    VosFxFindKnobs(dialog, kWaveControlsRows, kKnobs, knobs, labels);
    typeList = dialog.FindList("lfotypelist");
}

void VosFxWaveControls::SetDefaults()
{
    waveType = 0;
    for (int32_t k = 0; k < kKnobs; ++k) values[k] = kWaveControlsRows[k].defaultValue;
}

bool VosFxWaveControls::SetParameter(int32_t id, int32_t value)
{
    if (id == 1280)
    {
        waveType = value;
        return true;
    }
    for (int32_t k = 0; k < kKnobs; ++k)
        if (kWaveControlsRows[k].id == id)
        {
            values[k] = value;
            return true;
        }
    return false;
}

void VosFxWaveControls::UpdateControls(const char* lastItem)
{
    VosGadget::SetDisplayCallback(typeList, &VosFxItemDisplay, nullptr);
    // Emptied first so that a repeated call does not add the items twice.
    VosGadget::Clear(typeList);
    for (const char* item : kWaveItems) VosGadget::AddItem(typeList, item);
    // Added after the six fixed items, so it becomes item 6, the index kRandomWave names.
    VosGadget::AddItem(typeList, lastItem);
    VosGadget::Select(typeList, waveType);
    VosGadget::SetRange(knobs[kFrequency], 0, kFrequencySteps);
    for (int32_t k = 0; k < kKnobs; ++k)
    {
        const int32_t v = values[k];
        int32_t position = 0;
        switch (kWaveControlsRows[k].form)
        {
        case kScale: position = PositionOf(v); break;
        case kHundredth: position = VosFxTruncatedSteps(v, 100); break;
        case kPercent: position = VosFxTruncatedSteps(v, 1); break;
        // Shifts -1.0..1.0 up to 0..100: -1.0 gives 0, 0 gives 50 and 1.0 gives 100. The sum is
        // done in 64 bits because SetParameter stores any value, and v × 50 could overflow int32.
        case kSpan: position = VosFxClampToInt(static_cast<double>((int64_t(v) * 50 + 50LL * kVosFxOne) / kVosFxOne)); break;
        }
        VosGadget::SetPosition(knobs[k], position);
        WriteLabel(k);
    }
    VosFxSetChoiceList(typeList);
}

void VosFxWaveControls::WriteLabel(int32_t k)
{
    const double real = values[k] / 16777216.0;
    switch (kWaveControlsRows[k].form)
    {
    case kScale: VosFxSetLabel(labels[k], "%0.3f Hz", values[k] * 0.001); break;
    case kPercent: VosFxSetLabel(labels[k], "%0.1f %%", real); break;
    default: VosFxSetLabel(labels[k], "%0.3f", real); break;
    }
}

bool VosFxWaveControls::Moved(KxGadget* gadget)
{
    const int32_t k = VosFxIndexOf(knobs, kKnobs, gadget);
    if (k < 0) return false;
    const int64_t p = VosGadget::GetPosition(gadget);
    switch (kWaveControlsRows[k].form)
    {
    case kScale: values[k] = FrequencyOf(static_cast<int32_t>(p)); break;
    case kHundredth: values[k] = VosFxClampToInt(double(p * 167772)); break;
    case kPercent: values[k] = VosFxClampToInt(double(p * kVosFxOne)); break;
    // Undoes the shift: position 75 is 1.5 - 1.0 = 0.5.
    case kSpan: values[k] = VosFxClampToInt(double(p * kVosFxOne / 50 - kVosFxOne)); break;
    }
    WriteLabel(k);
    return true;
}

int32_t VosFxWaveControls::Chosen(KxGadget* gadget)
{
    if (gadget != typeList) return -1;
    const int32_t item = VosFxChosenItem(gadget);
    // A notification other than a choice leaves the stored type alone.
    if (item >= 0) waveType = item;
    return item;
}

void VosFxWaveControls::WriteType(VosFxTextWriter& writer) const { writer.Int(1280, waveType, 0); }

void VosFxWaveControls::WriteFrequency(VosFxTextWriter& writer) const
{
    writer.Int(1028, values[kFrequency], kWaveControlsRows[kFrequency].defaultValue);
}

void VosFxWaveControls::WriteLevels(VosFxTextWriter& writer) const
{
    // Starts past kFrequency, which WriteFrequency writes as a plain integer.
    for (int32_t k = kAmplitude; k < kKnobs; ++k) writer.Fix(kWaveControlsRows[k].id, values[k], 3, kWaveControlsRows[k].defaultValue);
}
