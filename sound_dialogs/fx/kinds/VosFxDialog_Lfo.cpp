/*
 * Edits an LFO's waveform, beat sync and note options. The waveform part is delegated to
 * m_state.wave, which finds its own gadgets, takes its own parameters and writes its own texts,
 * while this class keeps the sync code and two flags. Handlers change the state, adjust dependent
 * controls and then call ReportChange. OnType and OnSync keep two exclusions between them: a
 * random waveform clears the sync code, and a sync code replaces a random waveform and clears the
 * note flag.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Lfo.h"

#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxListItems.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
// Serves both as a waveType value and as the item index in the type list, so the two numberings
// have to agree.
constexpr int32_t kSquareWave = 4;

void SetShown(KxGadget* gadget, bool shown)
{
    if (!gadget) return;
    if (shown) gadget->Show();
    else gadget->Hide();
}
}  // namespace

VosFxDialog* VosFxDialog_Lfo::Make(KxHostSurface* surface) { return new (std::nothrow) VosFxDialog_Lfo(surface); }

const KxLayoutCallback* VosFxDialog_Lfo::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"lfotypelist", &OnType},
        {"freqlist", &OnSync},
        {"frequencyslider", &OnKnob},
        {"amplitudeslider", &OnKnob},
        {"updownratioslider", &OnKnob},
        {"squareratioslider", &OnKnob},
        {"slantratioslider", &OnKnob},
        {"minslider", &OnKnob},
        {"maxslider", &OnKnob},
        {"usemidinotecheckbox", &OnBox},
        {"phaseslider", &OnKnob},
        {"randomlevelswhenbeatsyncedcheckbox", &OnBox},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Lfo::FindGadgets()
{
    m_state.wave.Find(*this);
    m_state.syncList = FindList("freqlist");
    m_state.noteBox = FindCheckbox("usemidinotecheckbox");
    m_state.randomBox = FindCheckbox("randomlevelswhenbeatsyncedcheckbox");
}

void VosFxDialog_Lfo::SetDefaults()
{
    m_state.wave.SetDefaults();
    m_state.syncCode = 0;
    m_state.useMidiNote = 0;
    m_state.randomLevels = 0;
}

void VosFxDialog_Lfo::SetParameter(int32_t id, int32_t value)
{
    // The waveform controls see the id first; the ids below are reached only when they do not
    // claim it.
    if (m_state.wave.SetParameter(id, value)) return;
    switch (id)
    {
    case 1031: m_state.useMidiNote = value; break;
    case 1346: m_state.syncCode = value; break;
    case 1347: m_state.randomLevels = value; break;
    default: break;
    }
}

void VosFxDialog_Lfo::UpdateControls()
{
    State& s = m_state;
    s.wave.UpdateControls("6-Random");
    // The list has to be filled before the stored code can be matched to one of its items.
    VosFxFillSyncList(s.syncList);
    VosGadget::Select(s.syncList, VosFxSyncItem(s.syncList, s.syncCode));
    // A synced LFO follows the tempo, not the note.
    SetShown(s.noteBox, s.syncCode <= 0);
    VosGadget::SetChecked(s.noteBox, s.useMidiNote == 1);
    VosGadget::SetChecked(s.randomBox, s.randomLevels == 1);
}

void VosFxDialog_Lfo::WriteTexts(VosFxTextWriter& writer)
{
    const State& s = m_state;
    // The waveform's texts are written in separate parts so that the note flag lands between type
    // and frequency.
    s.wave.WriteType(writer);
    writer.Int(1031, s.useMidiNote, 0);
    s.wave.WriteFrequency(writer);
    s.wave.WriteLevels(writer);
    writer.Int(1346, s.syncCode, 0);
    writer.Int(1347, s.randomLevels, 0);
}

void VosFxDialog_Lfo::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    if (s->wave.Moved(gadget)) s->dialog->ReportChange();
}

void VosFxDialog_Lfo::OnBox(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    const int32_t on = VosGadget::IsChecked(gadget) ? 1 : 0;
    if (gadget == s->noteBox) s->useMidiNote = on;
    else if (gadget == s->randomBox) s->randomLevels = on;
    else return;
    s->dialog->ReportChange();
}

void VosFxDialog_Lfo::OnType(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    // A negative result means no choice was made, and the sync state stays untouched.
    if (s->wave.Chosen(gadget) < 0) return;
    // Random levels have no beat to follow.
    const bool random = s->wave.waveType == VosFxWaveControls::kRandomWave;
    SetShown(s->syncList, !random);
    if (random)
    {
        // List and code are reset together; otherwise the hidden list would still leave a sync
        // code to be written as 1346.
        VosGadget::Select(s->syncList, 0);
        s->syncCode = 0;
    }
    s->dialog->ReportChange();
}

void VosFxDialog_Lfo::OnSync(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    // Writes the chosen code straight into the state; on false the handler ends without a report.
    if (!VosFxChosenSyncCode(gadget, &s->syncCode)) return;
    // Codes below 1 mean no sync, so the note box returns. Its flag is not restored: it stays 0 if
    // a sync code cleared it earlier.
    if (s->syncCode < 1) SetShown(s->noteBox, true);
    else
    {
        if (s->wave.waveType == VosFxWaveControls::kRandomWave)
        {
            // A synced LFO cannot be random: it becomes a square.
            SetShown(gadget, false);
            // The type list is set along with the value so that the display matches what
            // WriteTexts will write.
            s->wave.waveType = kSquareWave;
            VosGadget::Select(s->wave.typeList, kSquareWave);
        }
        VosGadget::Select(gadget, VosFxSyncItem(gadget, s->syncCode));
        SetShown(s->noteBox, false);
        // Clearing the flag as well as the box keeps a hidden option from being written as active.
        s->useMidiNote = 0;
        VosGadget::SetChecked(s->noteBox, false);
    }
    s->dialog->ReportChange();
}
