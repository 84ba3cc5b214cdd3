/*
 * Edits the settings of an oscillator generator and writes them out as parameter text. Defaults
 * and parsed parameters fill m_state, UpdateControls shows it, and the gadget handlers write back
 * to it and report a change. The shared waveform and pitch-offset groups handle their own ids and
 * sliders, so this code asks them first. The envelope is edited in a second dialog, which returns
 * its text through callbacks and is taken down by a delayed message.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Osc.h"

#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/fx/VosFxKnobs.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "toolkit/core/KxGuiEvent.h"

namespace
{
struct Flag
{
    const char* box;
    int32_t id;
    int32_t defaultValue;
};
// In the order of VosFxDialog_Osc::Flag, which is the texts' order.
const Flag kFlagRows[VosFxDialog_Osc::kFlags] = {
    {"usemidipitchcheckbox", 1030, 1},
    {"usemidinotecheckbox", 1031, 1},
    {"useringmodulatecheckbox", 1297, 0},
};
}  // namespace

VosFxDialog* VosFxDialog_Osc::Make(KxHostSurface* surface) { return new (std::nothrow) VosFxDialog_Osc(surface); }

// An open panel holds a pointer to m_state as its userData, so it has to be cut off before the
// state goes.
VosFxDialog_Osc::~VosFxDialog_Osc() { ReleasePanel(); }

const KxLayoutCallback* VosFxDialog_Osc::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"lfotypelist", &OnType},
        {"frequencyslider", &OnKnob},
        {"amplitudeslider", &OnKnob},
        {"phaseslider", &OnKnob},
        {"updownratioslider", &OnKnob},
        {"squareratioslider", &OnKnob},
        {"slantratioslider", &OnKnob},
        {"minslider", &OnKnob},
        {"maxslider", &OnKnob},
        {"usemidipitchcheckbox", &OnBox},
        {"usemidinotecheckbox", &OnBox},
        {"useringmodulatecheckbox", &OnBox},
        {"portamentoslider", &OnKnob},
        {"octaveoffsetslider", &OnKnob},
        {"semioffsetslider", &OnKnob},
        {"microoffsetslider", &OnKnob},
        {"envelopebutton", &OnEnvelope},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Osc::FindGadgets()
{
    State& s = m_state;
    s.wave.Find(*this);
    s.offsets.Find(*this);
    for (int32_t i = 0; i < kFlags; ++i) s.boxes[i] = FindCheckbox(kFlagRows[i].box);
    s.portamentoKnob = FindSlider("portamentoslider");
    s.portamentoLabel = FindText("portamentolabel");
    s.envelopeButton = FindButton("envelopebutton");
}

void VosFxDialog_Osc::SetDefaults()
{
    State& s = m_state;
    s.wave.SetDefaults();
    s.offsets.ids[VosFxPitchOffsets::kSemitones] = 1033;
    s.offsets.ids[VosFxPitchOffsets::kOctaves] = 1034;
    s.offsets.ids[VosFxPitchOffsets::kCents] = 1035;
    s.offsets.SetDefaults();
    for (int32_t i = 0; i < kFlags; ++i) s.flags[i] = kFlagRows[i].defaultValue;
    s.portamento = 0;
    VosFxDialog_Envelope::SetDefaultValues(s.envelope);
}

void VosFxDialog_Osc::SetParameter(int32_t id, int32_t value)
{
    State& s = m_state;
    // A group that returns true has taken the id, which ends the search; the ids below are kept by
    // this dialog itself.
    if (s.wave.SetParameter(id, value) || s.offsets.SetParameter(id, value)) return;
    if (id == 1026) s.portamento = value;
    for (int32_t i = 0; i < kFlags; ++i)
        if (kFlagRows[i].id == id) s.flags[i] = value;
    // A negative index means the id is not one of the envelope's, so an unknown id changes
    // nothing.
    const int32_t e = VosFxDialog_Envelope::IndexOfId(id);
    if (e >= 0) s.envelope[e] = value;
}

void VosFxDialog_Osc::UpdateControls()
{
    State& s = m_state;
    s.wave.UpdateControls("6-Random Noise");
    s.offsets.UpdateControls();
    VosGadget::SetPosition(s.portamentoKnob, s.portamento);
    VosFxSetLabel(s.portamentoLabel, "%d", s.portamento);
    // Only the value 1 shows as ticked. A flag read as 2 shows unticked, yet WriteTexts still puts
    // out 2 until the box is clicked.
    for (int32_t i = 0; i < kFlags; ++i) VosGadget::SetChecked(s.boxes[i], s.flags[i] == 1);
    ShowEnvelopeButton();
}

void VosFxDialog_Osc::ShowEnvelopeButton()
{
    // Noise has no envelope of its own.
    if (!m_state.envelopeButton) return;
    if (m_state.wave.waveType == VosFxWaveControls::kRandomWave) m_state.envelopeButton->Hide();
    else m_state.envelopeButton->Show();
}

void VosFxDialog_Osc::WriteTexts(VosFxTextWriter& writer)
{
    const State& s = m_state;
    s.wave.WriteType(writer);
    for (int32_t i = 0; i < kFlags; ++i) writer.Int(kFlagRows[i].id, s.flags[i], kFlagRows[i].defaultValue);
    writer.Int(1026, s.portamento, 0);
    s.offsets.Write(writer);
    s.wave.WriteFrequency(writer);
    s.wave.WriteLevels(writer);
    VosFxDialog_Envelope::WriteValues(writer, s.envelope);
}

void VosFxDialog_Osc::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    // The groups are asked in turn, and the first to take the gadget ends the test. A gadget that
    // belongs to neither group and is not the portamento slider leaves without reporting a change.
    if (!s->wave.Moved(gadget) && !s->offsets.Moved(gadget))
    {
        if (gadget != s->portamentoKnob) return;
        s->portamento = VosGadget::GetPosition(gadget);
        VosFxSetLabel(s->portamentoLabel, "%d", s->portamento);
    }
    s->dialog->ReportChange();
}

void VosFxDialog_Osc::OnBox(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    const int32_t i = VosFxIndexOf(s->boxes, kFlags, gadget);
    if (i < 0) return;
    s->flags[i] = VosGadget::IsChecked(gadget) ? 1 : 0;
    s->dialog->ReportChange();
}

void VosFxDialog_Osc::OnType(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    if (s->wave.Chosen(gadget) < 0) return;
    auto* d = static_cast<VosFxDialog_Osc*>(s->dialog);
    d->ShowEnvelopeButton();
    d->ReportChange();
}

void VosFxDialog_Osc::OnEnvelope(KxGadget*, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Osc*>(s->dialog);
    // A second click replaces the open panel, so there is at most one for envelopePanel to track.
    d->ReleasePanel();
    VosFxTextWriter writer;
    VosFxDialog_Envelope::WriteValues(writer, s->envelope);
    KxString nonDefault, all;
    writer.Finish(nonDefault, all);
    VosFxDialogOpenParams p;
    p.parent = d;
    p.soundContext = s->open.soundContext;
    // The pointer is into a local string, which lives until this method returns and so outlasts
    // the call that creates the panel.
    p.parameterText = all.GetText();
    p.parameterTextLength = all.GetLength();
    p.userData = s;
    p.onOk = &OnPanelClose;
    p.onCancel = &OnPanelClose;
    p.onChange = &OnPanelChange;
    // The result is an integer that holds an error code, zero or the panel's address, so it is
    // tested before the cast.
    const intptr_t r = CreateFxDialogForUnit(VosFxDialog_Envelope::kPath, d, &p);
    // Without the panel the dialog carries on as it was.
    s->envelopePanel = VosSoundDialogFailed(r) || r == 0 ? nullptr : reinterpret_cast<VosFxDialog*>(r);
}

void VosFxDialog_Osc::OnPanelChange(void* userData, VosFxDialog*, void*, const char* nonDefault, const char* all)
{
    if (!userData || !nonDefault || !all) return;
    VosFxDialog* d = static_cast<State*>(userData)->dialog;
    // The panel's full text is applied to this dialog, whose SetParameter knows the envelope ids.
    // The other text is only checked for null.
    d->ApplyParameterText(all);
    d->ReportChange();
}

void VosFxDialog_Osc::OnPanelClose(void* userData, VosFxDialog*, void*)
{
    // Not now: the panel is still inside its own handler.
    if (userData) static_cast<State*>(userData)->dialog->PostTimedMessage(kCloseEnvelopeKey, kCloseDelayMs);
}

void VosFxDialog_Osc::ReleasePanel()
{
    VosFxDialog* panel = m_state.envelopePanel;
    if (!panel) return;
    // The member is cleared before the calls below, so a nested call finds no panel and returns at
    // once.
    m_state.envelopePanel = nullptr;
    // Nothing more from it reaches this dialog.
    panel->ForgetOpener();
    panel->PopFromDialogStack();
    panel->ReleaseLater();
}

bool VosFxDialog_Osc::OnKey(KxKeyEvent* event)
{
    if (event && event->code == kCloseEnvelopeKey)
    {
        // Does nothing if the panel has gone by the time the message arrives, because ReleasePanel
        // returns on null.
        ReleasePanel();
        return true;
    }
    return VosFxDialog::OnKey(event);
}
