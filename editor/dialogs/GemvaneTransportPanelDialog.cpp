/*
 * Turns the gadget events of the strip into observer calls and writes values into its labels.
 * Build has to run first: it looks the gadgets up by name and keeps each label's layout text as a
 * caption, which the setters later put in front of a value. The observer is given names rather
 * than pointers, so one callback serves several gadgets. The gadget pointers start null and are
 * cleared again when a gadget goes, so the code tests them before use.
 */
#include "editor/dialogs/GemvaneTransportPanelDialog.h"

#include "editor/dialogs/GemvanePanelDialogCreate.h"
#include "editor/dialogs/IGemvaneTransportPanelDialog_Observer.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/KxGadget_Text.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

GemvaneTransportPanelDialog::GemvaneTransportPanelDialog(KxHostSurface* surface, KxWidget* parent)
    : KxDialog(surface), parentWidget(parent)
{
}

GemvaneTransportPanelDialog* GemvaneTransportPanelDialog::Create(KxWidget* parent)
{
    return GemvaneCreatePanelDialog<GemvaneTransportPanelDialog>(parent);
}

bool GemvaneTransportPanelDialog::Build()
{
    if (!GemvaneBuildPanelLayout(this, parentWidget, kLayoutPath)) return false;

    playButton = FindButton("playbutton");
    stopButton = FindButton("stopbutton");
    recordingLabel = FindText("recordinglabel");
    tempoLabel = FindText("tempolabel");
    timeLabel = FindText("timelabel");
    percentLabel = FindText("percentlabel");
    // The result is cast down without a check, so the layout has to use these two names for
    // KxGadget_List gadgets.
    midiOutputList = static_cast<KxGadget_List*>(FindList("midioutputlist"));
    midiInputList = static_cast<KxGadget_List*>(FindList("midiinputlist"));
    playThisFileCheckbox = FindCheckbox("playthisfilecheckbox");
    sylbrinCheckbox = FindCheckbox("sylbrincheckbox");
    syncCheckbox = FindCheckbox("synccheckbox");
    listenCheckbox = FindCheckbox("listencheckbox");

    // The captions are read here, before a setter can run, because SetLabel replaces the whole
    // text of a label. A missing label or text gives an empty caption.
    auto caption = [](KxGadget* label, KxString& out) { out.Assign(label && label->GetText() ? label->GetText() : ""); };
    caption(recordingLabel, recordingCaption);
    caption(tempoLabel, tempoCaption);
    caption(timeLabel, timeCaption);
    caption(percentLabel, percentCaption);

    if (stopButton) stopButton->Hide();
    return true;
}

void GemvaneTransportPanelDialog::OnButton(KxWidget* gadget, uint64_t)
{
    if (!gadget) return;
    if (gadget == playButton)
    {
        // The observer hears of the click before the buttons change places. Both members are read
        // again after its call, so a button cleared by OnGadgetGone in between is skipped.
        if (observer) observer->OnTransportButton("playbutton");
        if (playButton) playButton->Hide();
        if (stopButton) stopButton->Show();
    }
    else if (gadget == stopButton)
    {
        if (observer) observer->OnTransportButton("stopbutton");
        if (stopButton) stopButton->Hide();
        if (playButton) playButton->Show();
    }
    else if (gadget == playThisFileCheckbox || gadget == sylbrinCheckbox || gadget == syncCheckbox ||
             gadget == listenCheckbox)
    {
        // The cast relies on the four pointers matched above, which Build took from FindCheckbox.
        const auto* box = static_cast<KxGadget_Toggle*>(gadget);
        if (observer) observer->OnTransportCheckbox(static_cast<KxGadget*>(gadget)->GetName(), box->IsChecked());
    }
}

void GemvaneTransportPanelDialog::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    if (code != KX_NOTIFY_LIST_CHOSEN || !gadget || !observer) return;
    const char* name = gadget == midiOutputList ? "midioutputlist" : gadget == midiInputList ? "midiinputlist" : nullptr;
    if (!name) return;
    const char* text = static_cast<KxGadget_List*>(gadget)->GetSelectedText();
    if (text) observer->OnTransportList(name, KxString(text));
}

bool GemvaneTransportPanelDialog::OnKey(KxKeyEvent* event)
{
    if (event && event->code == KX_KEY_ESCAPE) return true;
    return KxDialog::OnKey(event);
}

void GemvaneTransportPanelDialog::SetLabel(KxGadget* label, const KxString& caption, const char* value)
{
    if (!label) return;
    KxString text;
    // With the caption "Tempo:" and the value "120" the label reads "Tempo: 120"; a null value
    // leaves the caption and the blank.
    text.Format("%s %s", caption.GetText(), value ? value : "");
    label->SetText(text.GetText());
}

void GemvaneTransportPanelDialog::SetTempo(int32_t tempo)
{
    KxString number;
    number.Format("%d", tempo);
    SetLabel(tempoLabel, tempoCaption, number.GetText());
}

void GemvaneTransportPanelDialog::SetPercent(int32_t percent)
{
    KxString number;
    number.Format("%d", percent);
    SetLabel(percentLabel, percentCaption, number.GetText());
}

void GemvaneTransportPanelDialog::SetTimeText(const char* text) { SetLabel(timeLabel, timeCaption, text); }

void GemvaneTransportPanelDialog::SetRecordingText(const char* text)
{
    SetLabel(recordingLabel, recordingCaption, text);
}

void GemvaneTransportPanelDialog::FillMidiOutputs(KxStringArray& entries)
{
    if (!midiOutputList) return;
    midiOutputList->BeginUpdate();
    midiOutputList->Clear();
    for (int32_t i = 0; i < entries.GetCount(); ++i)
        midiOutputList->AddItem(entries.Get(i).GetText(), KxGadget_List::kAppend);
    midiOutputList->EndUpdate();
    // With no entries the list stays empty and no index is selected.
    if (midiOutputList->GetCount() > 0) midiOutputList->SetSelectedIndex(0);
}

void GemvaneTransportPanelDialog::OnGadgetGone(KxWidget* gadget)
{
    // The base class handles the gadget first. Each pointer equal to it is then nulled, so later
    // setters and handlers skip it; the lists are compared apart because their pointer type does
    // not fit the slot array.
    KxDialog::OnGadgetGone(gadget);
    KxGadget** slots[] = {&playButton, &stopButton, &recordingLabel, &tempoLabel, &timeLabel, &percentLabel,
                          &playThisFileCheckbox, &sylbrinCheckbox, &syncCheckbox, &listenCheckbox};
    for (KxGadget** slot : slots)
        if (*slot == gadget) *slot = nullptr;
    if (gadget == midiOutputList) midiOutputList = nullptr;
    if (gadget == midiInputList) midiInputList = nullptr;
}
