/*
 * Edits a particle voice through twelve sliders and one checkbox, driven by a single table. A
 * row's form and offset say how a slider position becomes a stored value, how the value becomes a
 * position again and how the label prints it. The index k is shared by the table, the knobs, the
 * labels and the values, so a gadget found at k leads straight to its row. The play notes flag has
 * no row and is handled separately in each step.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Particle.h"

#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxKnobs.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
enum ParticleForm
{
    kParticleWhole, // value = p + offset, "%d" (offset 0 for hertz, "%d Hz")
    kThousandth, // p × 0.001 (less the offset's thousandths), "%0.3f"
    kMillis,     // amplitude: p × 0.001, "%d ms" of the value × 1000
    kTenSeconds, // p × 0.0001 of 10 s, "%d ms" of the value × 10000
};

// One slider with its label, parameter id and scale. The slider runs from 0 to steps, and offset
// shifts that onto ranges that start elsewhere: 19 steps with offset 1 cover 1..20 elements.
struct ParticleRow
{
    const char* slider;
    const char* label;
    int32_t id;
    int32_t steps;
    int32_t defaultValue;
    ParticleForm form;
    int32_t offset;  // kParticleWhole: value = p + offset; kThousandth: value = (p - offset) / 1000
};

constexpr int32_t kNotesId = 1292;
// In the texts' order; play notes (1292) goes after the elements.
const ParticleRow kParticleRows[VosFxDialog_Particle::kKnobs] = {
    {"frequencyslider", "frequencylabel", 1280, 10000, 400, kParticleWhole, 0},
    {"harmonicsslider", "harmonicslabel", 1281, 1000, 8388608, kThousandth, 0},
    {"frequencyvelocityslider", "frequencyvelocitylabel", 1282, 2000, 0, kThousandth, 1000},
    {"amplitudeslider", "amplitudelabel", 1283, 1000, 16777216, kMillis, 0},
    {"attackslider", "attacklabel", 1284, 10000, 838860, kTenSeconds, 0},
    {"sustainslider", "sustainlabel", 1285, 10000, 838860, kTenSeconds, 0},
    {"decayslider", "decaylabel", 1286, 10000, 3355443, kTenSeconds, 0},
    {"pauseslider", "pauselabel", 1287, 10000, 0, kTenSeconds, 0},
    {"numelementsslider", "numelementslabel", 1291, 19, 10, kParticleWhole, 1},
    {"octaveoffsetslider", "octaveoffsetlabel", 1288, 10, 0, kParticleWhole, -5},
    {"semioffsetslider", "semioffsetlabel", 1289, 12, 0, kParticleWhole, -6},
    {"microoffsetslider", "microoffsetlabel", 1290, 2000, 0, kThousandth, 1000},
};
// Play notes goes out right after the row with this id, and would be left out of the texts if the
// table had no such row.
constexpr int32_t kNotesAfter = 1291;

// A fraction of its steps as 8.24, and back, in single precision and
// truncated as the unit's own figures are ("499 ms" for 0.05 of 10 s).
int32_t Fraction(int64_t p, float perStep)
{
    return VosFxClampToInt(static_cast<double>(static_cast<float>(p) * perStep * 16777216.0f));
}
int32_t Steps(int32_t v, float stepsPerUnit)
{
    // The decay default 3355443 is a hair under 0.2, so with 10000 steps it comes back as 1999,
    // not 2000.
    return VosFxClampToInt(static_cast<double>(static_cast<float>(v) / 16777216.0f * stepsPerUnit));
}
}  // namespace

VosFxDialog* VosFxDialog_Particle::Make(KxHostSurface* surface)
{
    return new (std::nothrow) VosFxDialog_Particle(surface);
}

const KxLayoutCallback* VosFxDialog_Particle::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"frequencyslider", &OnKnob},
        {"harmonicsslider", &OnKnob},
        {"frequencyvelocityslider", &OnKnob},
        {"amplitudeslider", &OnKnob},
        {"attackslider", &OnKnob},
        {"sustainslider", &OnKnob},
        {"decayslider", &OnKnob},
        {"pauseslider", &OnKnob},
        {"numelementsslider", &OnKnob},
        {"octaveoffsetslider", &OnKnob},
        {"semioffsetslider", &OnKnob},
        {"microoffsetslider", &OnKnob},
        {"usenotescheckbox", &OnBox},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Particle::FindGadgets()
{
    VosFxFindKnobs(*this, kParticleRows, kKnobs, m_state.knobs, m_state.labels);
    m_state.notesBox = FindCheckbox("usenotescheckbox");
}

void VosFxDialog_Particle::SetDefaults()
{
    for (int32_t k = 0; k < kKnobs; ++k) m_state.values[k] = kParticleRows[k].defaultValue;
    m_state.playNotes = 1;
}

void VosFxDialog_Particle::SetParameter(int32_t id, int32_t value)
{
    // No row has this id, so the loop below leaves it alone. Values are stored as given, without a
    // check against the slider's range.
    if (id == kNotesId) m_state.playNotes = value;
    for (int32_t k = 0; k < kKnobs; ++k)
        if (kParticleRows[k].id == id) m_state.values[k] = value;
}

void VosFxDialog_Particle::WriteLabel(int32_t k)
{
    const int32_t v = m_state.values[k];
    KxGadget* label = m_state.labels[k];
    switch (kParticleRows[k].form)
    {
    case kParticleWhole: VosFxSetLabel(label, kParticleRows[k].id == 1280 ? "%d Hz" : "%d", v); break;
    case kThousandth: VosFxSetLabel(label, "%0.3f", v / 16777216.0); break;
    case kMillis: VosFxSetLabel(label, "%d ms", Steps(v, 1000.0f)); break;
    case kTenSeconds: VosFxSetLabel(label, "%d ms", Steps(v, 10000.0f)); break;
    }
}

void VosFxDialog_Particle::UpdateControls()
{
    for (int32_t k = 0; k < kKnobs; ++k)
    {
        const ParticleRow& r = kParticleRows[k];
        const int32_t v = m_state.values[k];
        int32_t position = 0;
        switch (r.form)
        {
        // Taking the offset off in double keeps a value near the ends of the 32-bit range from
        // wrapping. Zero semitones with offset -6 lands on 6, the middle of 0..12.
        case kParticleWhole: position = VosFxClampToInt(double(v) - r.offset); break;
        case kThousandth: position = VosFxClampToInt(double(Steps(v, 1000.0f)) + r.offset); break;
        case kMillis: position = Steps(v, 1000.0f); break;
        case kTenSeconds: position = Steps(v, 10000.0f); break;
        }
        // The range goes in before the position, so the position is set against the table's steps
        // and not whatever range the slider had.
        VosGadget::SetRange(m_state.knobs[k], 0, r.steps);
        VosGadget::SetPosition(m_state.knobs[k], position);
        WriteLabel(k);
    }
    VosGadget::SetChecked(m_state.notesBox, m_state.playNotes == 1);
}

void VosFxDialog_Particle::WriteTexts(VosFxTextWriter& writer)
{
    for (int32_t k = 0; k < kKnobs; ++k)
    {
        const ParticleRow& r = kParticleRows[k];
        // Whole-number rows go out as plain integers and the other forms as 8.24 fractions at 3
        // places, each with the default that SetDefaults uses.
        if (r.form == kParticleWhole) writer.Int(r.id, m_state.values[k], r.defaultValue);
        else writer.Fix(r.id, m_state.values[k], 3, r.defaultValue, true);
        if (r.id == kNotesAfter) writer.Int(kNotesId, m_state.playNotes, 1);
    }
}

void VosFxDialog_Particle::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    const int32_t k = VosFxIndexOf(s->knobs, kKnobs, gadget);
    if (k < 0) return;
    const ParticleRow& r = kParticleRows[k];
    const int64_t p = VosGadget::GetPosition(gadget);
    // The inverse of the switch in UpdateControls, so a change to a form has to be made in both.
    // Velocity position 1500 gives (1500 - 1000) / 1000, stored as 8388608 and labelled 0.500.
    switch (r.form)
    {
    case kParticleWhole: s->values[k] = VosFxClampToInt(double(p + r.offset)); break;
    case kThousandth: s->values[k] = Fraction(p - r.offset, 0.001f); break;
    case kMillis: s->values[k] = Fraction(p, 0.001f); break;
    case kTenSeconds: s->values[k] = Fraction(p, 0.0001f); break;
    }
    // The label is built from the stored value, not from the position, so it shows what truncation
    // left: attack at position 500 reads 499 ms.
    static_cast<VosFxDialog_Particle*>(s->dialog)->WriteLabel(k);
    s->dialog->ReportChange();
}

void VosFxDialog_Particle::OnBox(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    s->playNotes = VosGadget::IsChecked(gadget) ? 1 : 0;
    s->dialog->ReportChange();
}
