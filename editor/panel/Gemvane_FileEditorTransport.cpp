// The document panel's transport: the device lists and combo boxes, play and
// stop, the display while playing, the check boxes, and the notifications
// of the render and MIDI threads (which only post to the window).
#include <cstdio>
#include <cstring>

#include "composer/core/ZnEnvelope.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/PlayingFile.h"
#include "editor/dialogs/GemvaneTransportPanelDialog.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneNetworkView.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneTransportDialog.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/panel/GemvaneRenderPublish.h"
#include "editor/panel/IGemvanePlayThisFileListener.h"
#include "editor/playback/MidiDeviceNames.h"
#include "editor/table/GemvaneTableComponent.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "editor/window/Gemvane_Window.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace gemvane_panel_transport
{
constexpr int32_t kHostedInputOptions = 3;
constexpr int32_t kPieceAutoRestart = 291;

juce::String Utf8(const char* text)
{
    // A null text becomes the empty string, so callers can pass on remembered names unchecked. The
    // UTF-8 wrapper matters for device names with characters outside ASCII, because juce::String
    // built from a plain char pointer expects ASCII.
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}

// The running composer of a document; the caller holds the document lock.
Composer* RunningComposer(Gemvane_File* document)
{
    // Null at either step means that nothing plays, and callers take a null composer as stopped.
    // The pointer is for use under the lock only, so callers copy the numbers out before they let
    // it go.
    PlayingFile* playing = document != nullptr ? document->GetPlayingFile() : nullptr;
    return playing != nullptr ? playing->GetComposer() : nullptr;
}

// Holds the document lock for a scope; no call into the window, the table or
// the transport happens while it is held.
class DocumentLock
{
public:
    // A null document is accepted and makes the guard do nothing, which lets Play build it without
    // first checking what GetGemvaneFile returned.
    explicit DocumentLock(Gemvane_File* document) : m_document(document)
    {
        if (m_document != nullptr) m_document->Lock();
    }
    ~DocumentLock()
    {
        if (m_document != nullptr) m_document->Unlock();
    }
    // A copy would call Unlock a second time for a single Lock, so copying is ruled out.
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

private:
    Gemvane_File* m_document;
};
// What the render publishes of the document while the window plays it (not
// hosted); null otherwise. Read it, never the locked document, then.
GemvaneRenderPublish* PublishOf(Gemvane_Window* window, Gemvane_File* document)
{
    // The publish is attached to one document at a time. For a panel with another document this
    // answers null, and callers that need a value then read it under the document lock, while
    // ShowPublishedValues does nothing.
    if (window == nullptr || document == nullptr || window->IsHosted()) return nullptr;
    GemvaneRenderPublish& publish = window->GetRenderPublish();
    return publish.GetAttached() == document ? &publish : nullptr;
}
}  // namespace gemvane_panel_transport

using gemvane_panel_transport::DocumentLock;
using gemvane_panel_transport::PublishOf;

// Adds the host component's own position to the gadget's position inside the transport: a host at
// (10, 20) and a gadget at (5, 30) give (15, 50). The size is taken over unscaled. Without a
// gadget, host or component the rectangle is empty.
juce::Rectangle<int> Gemvane_FileEditorComponent::GadgetBounds(KxWidget* gadget)
{
    if (gadget == nullptr || m_transportHost == nullptr || m_transportHost->GetComponent() == nullptr) return {};
    const juce::Point<int> origin = m_transportHost->GetComponent()->getPosition();
    const KxPoint at = gadget->GetAbsolutePosition();
    return {origin.x + at.x, origin.y + at.y, gadget->GetWidth(), gadget->GetHeight()};
}

juce::String Gemvane_FileEditorComponent::ListSelectedText(KxGadget_List* list)
{
    return list != nullptr ? gemvane_panel_transport::Utf8(list->GetSelectedText()) : juce::String();
}

// Picks the first item whose text is exactly equal, case included. When nothing matches, the
// selection stays as it was.
void Gemvane_FileEditorComponent::SelectListText(KxGadget_List* list, const juce::String& text)
{
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (gemvane_panel_transport::Utf8(list->GetItemText(i)) == text)
        {
            list->SetSelectedIndex(i);
            return;
        }
}

// Rebuilds the output and input choices in two places, the transport's gadget list and the panel's
// combo box, and puts both on the same name. The list is the one that counts for playing, because
// GetMidiOutputName and GetMidiInputName read it and not the combo. Without a transport, just the
// combos are filled.
void Gemvane_FileEditorComponent::FillDeviceLists(const char* rememberedOutput, const char* rememberedInput)
{
    Gemvane_Window* window = GetWindow();
    const bool hosted = window != nullptr && window->IsHosted();
    GemvaneTransportPanelDialog* transport = GetTransport();

    // One direction's entries, widgets and remembered name, so that outputs and inputs go through
    // the same loop below. The combo is held by reference, so the panel's own box is changed; the
    // list may be null.
    struct Side
    {
        KxStringArray entries;
        juce::ComboBox& combo;
        KxGadget_List* list;
        juce::String remembered;
    };
    Side sides[] = {
        {KxStringArray(), m_outputCombo, transport != nullptr ? transport->GetMidiOutputList() : nullptr,
         gemvane_panel_transport::Utf8(rememberedOutput)},
        {KxStringArray(), m_inputCombo, transport != nullptr ? transport->GetMidiInputList() : nullptr,
         gemvane_panel_transport::Utf8(rememberedInput)},
    };
    MidiDeviceNames::Outputs(sides[0].entries,
                             hosted && window != nullptr ? window->GetOutputListOptions() : MidiDeviceNames::kOptionDevices,
                             rememberedOutput);
    if (hosted && transport != nullptr && transport->GetSyncCheckbox() != nullptr) transport->GetSyncCheckbox()->Hide();
    MidiDeviceNames::Inputs(sides[1].entries,
                            hosted ? gemvane_panel_transport::kHostedInputOptions : MidiDeviceNames::kOptionDevices,
                            rememberedInput);

    for (Side& side : sides)
    {
        if (side.list != nullptr)
        {
            side.list->BeginUpdate();
            side.list->Clear();
            for (int32_t i = 0; i < side.entries.GetCount(); ++i)
                side.list->AddItem(side.entries.Get(i).GetText(), KxGadget_List::kAppend);
            side.list->EndUpdate();
            // A provisional choice; the list moves to the remembered name further down, once the
            // combo has settled on an entry.
            if (side.list->GetCount() > 0) side.list->SetSelectedIndex(0);
        }
        side.combo.clear(juce::dontSendNotification);
        // Combo ids are the index plus 1, because JUCE uses id 0 for "nothing selected". With
        // three entries and the remembered name at index 2, chosen ends as 3; with an unknown name
        // it stays 1, the first entry; with no entries it is 0 and nothing is selected.
        int chosen = side.entries.GetCount() > 0 ? 1 : 0;
        for (int32_t i = 0; i < side.entries.GetCount(); ++i)
        {
            const juce::String text = gemvane_panel_transport::Utf8(side.entries.Get(i).GetText());
            side.combo.addItem(text, i + 1);
            if (text == side.remembered) chosen = i + 1;  // the last equal entry
        }
        if (chosen > 0)
        {
            side.combo.setSelectedId(chosen, juce::dontSendNotification);
            // The combo was set without a notification, so comboBoxChanged does not run and the
            // list has to be moved here.
            SelectListText(side.list, side.combo.getText());
        }
    }
}

juce::String Gemvane_FileEditorComponent::GetMidiOutputName()
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    return ListSelectedText(transport != nullptr ? transport->GetMidiOutputList() : nullptr);
}

juce::String Gemvane_FileEditorComponent::GetMidiInputName()
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    return ListSelectedText(transport != nullptr ? transport->GetMidiInputList() : nullptr);
}

// Sets the list and the combo separately by text. JUCE notifies combo listeners only when the
// selected entry really changes, so a list that has drifted from its combo could not be corrected
// through comboBoxChanged alone. A name that neither holds changes nothing.
void Gemvane_FileEditorComponent::SelectMidiOutput(const juce::String& name)
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    SelectListText(transport != nullptr ? transport->GetMidiOutputList() : nullptr, name);
    for (int i = 0; i < m_outputCombo.getNumItems(); ++i)
        if (m_outputCombo.getItemText(i) == name)
        {
            m_outputCombo.setSelectedItemIndex(i, juce::sendNotificationSync);
            return;
        }
}

void Gemvane_FileEditorComponent::SelectMidiInput(const juce::String& name)
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    SelectListText(transport != nullptr ? transport->GetMidiInputList() : nullptr, name);
    for (int i = 0; i < m_inputCombo.getNumItems(); ++i)
        if (m_inputCombo.getItemText(i) == name)
        {
            // The synchronous notification reaches the combo's listeners before this call returns,
            // so the list must already be in its final state, as it is after SelectListText above.
            m_inputCombo.setSelectedItemIndex(i, juce::sendNotificationSync);
            return;
        }
}

// Carries a choice made in a combo over to the matching list, from which Play takes the device
// names. No device is reopened here; the new name is read at the next Play.
void Gemvane_FileEditorComponent::comboBoxChanged(juce::ComboBox* box)
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    if (transport == nullptr) return;
    if (box == &m_outputCombo) SelectListText(transport->GetMidiOutputList(), box->getText());
    if (box == &m_inputCombo) SelectListText(transport->GetMidiInputList(), box->getText());
}

// The cast is unchecked, so the gadget must really be a KxGadget_Toggle. Null is ignored here and
// reads as unchecked in IsCheckboxChecked, which covers a transport that lacks the box.
void Gemvane_FileEditorComponent::SetCheckbox(KxGadget* box, bool checked)
{
    if (box != nullptr) static_cast<KxGadget_Toggle*>(box)->SetChecked(checked);
}

bool Gemvane_FileEditorComponent::IsCheckboxChecked(KxGadget* box)
{
    return box != nullptr && static_cast<KxGadget_Toggle*>(box)->IsChecked();
}

bool Gemvane_FileEditorComponent::IsSylbrinChecked()
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    return transport != nullptr && IsCheckboxChecked(transport->GetSylbrinCheckbox());
}

bool Gemvane_FileEditorComponent::IsSyncChecked()
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    return transport != nullptr && IsCheckboxChecked(transport->GetSyncCheckbox());
}

bool Gemvane_FileEditorComponent::IsListenChecked()
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    return transport != nullptr && IsCheckboxChecked(transport->GetListenCheckbox());
}

void Gemvane_FileEditorComponent::SetSylbrinChecked(bool checked)
{
    if (GemvaneTransportPanelDialog* transport = GetTransport()) SetCheckbox(transport->GetSylbrinCheckbox(), checked);
}

void Gemvane_FileEditorComponent::SetSyncChecked(bool checked)
{
    if (GemvaneTransportPanelDialog* transport = GetTransport()) SetCheckbox(transport->GetSyncCheckbox(), checked);
}

void Gemvane_FileEditorComponent::SetListenChecked(bool checked)
{
    if (GemvaneTransportPanelDialog* transport = GetTransport()) SetCheckbox(transport->GetListenCheckbox(), checked);
}

void Gemvane_FileEditorComponent::SetPlayThisFileChecked(bool checked)
{
    if (GemvaneTransportPanelDialog* transport = GetTransport())
        SetCheckbox(transport->GetPlayThisFileCheckbox(), checked);
}

bool Gemvane_FileEditorComponent::IsPlayThisFileChecked()
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    return transport != nullptr && IsCheckboxChecked(transport->GetPlayThisFileCheckbox());
}

void Gemvane_FileEditorComponent::OnTransportButton(const char* name)
{
    if (name == nullptr) return;
    if (std::strcmp(name, "playbutton") == 0) Play();
    if (std::strcmp(name, "stopbutton") == 0) Stop();
}

void Gemvane_FileEditorComponent::OnTransportList(const char*, const KxString&) {}

// Passes a changed box on at once to whoever acts on it. The sync box has no branch, since Play
// reads its state when it starts the panel. Without an adaptor, or without a listener for the Play
// This File box, the change goes nowhere from here.
void Gemvane_FileEditorComponent::OnTransportCheckbox(const char* name, bool checked)
{
    if (name == nullptr) return;
    Gemvane_FileAdaptor* adaptor = GetDocumentAdaptor();
    if (std::strcmp(name, "sylbrincheckbox") == 0 && adaptor != nullptr)
    {
        adaptor->SetSylbrinSounds(checked);
        // The network view keeps its own setting, so it is told along with the adaptor; otherwise
        // the two would disagree.
        SetNetworkSylbrin(checked);
    }
    else if (std::strcmp(name, "listencheckbox") == 0 && adaptor != nullptr)
    {
        adaptor->SetListenToMidiInput(checked);
    }
    else if (std::strcmp(name, "playthisfilecheckbox") == 0 && m_playThisFileListener != nullptr)
    {
        m_playThisFileListener->OnPlayThisFileChanged(this, checked);
    }
}

void Gemvane_FileEditorComponent::ShowPlayButton(bool play)
{
    GemvaneTransportPanelDialog* transport = GetTransport();
    if (transport == nullptr) return;
    KxGadget* shown = play ? transport->GetPlayButton() : transport->GetStopButton();
    KxGadget* hidden = play ? transport->GetStopButton() : transport->GetPlayButton();
    // Asked before hiding, because a hidden gadget can lose the keyboard focus. The focus then
    // moves to the button that takes its place, so keyboard use goes on without a break.
    const bool hadFocus = hidden != nullptr && hidden->HasKeyboardFocus();
    if (hidden != nullptr) hidden->Hide();
    if (shown != nullptr)
    {
        shown->Show();
        if (hadFocus) shown->GrabFocus();
    }
}

bool Gemvane_FileEditorComponent::IsPlaying()
{
    Gemvane_File* document = GetGemvaneFile();
    // m_playing records what this panel was asked to do: Play sets it, Stop and
    // ResetTransportDisplay clear it. When it is false the answer comes without touching the
    // publish or the lock.
    if (document == nullptr || !m_playing) return false;
    // Asked by every command key: the render's last word, no wait on its lock
    // (before its first block the play just asked for counts).
    if (GemvaneRenderPublish* publish = PublishOf(GetWindow(), document))
    {
        GemvaneRenderPublish::Transport transport;
        // No block published yet counts as playing; after that the published running flag decides,
        // so a play that has ended by itself reads as stopped even while m_playing is still true.
        return !publish->ReadTransport(&transport) || transport.running;
    }
    const DocumentLock lock(document);
    return gemvane_panel_transport::RunningComposer(document) != nullptr;
}

// Starts this panel, after stopping the window's current panel if that is a different one and
// still playing. When hosted it just sets m_playing and leaves the buttons, devices and tempo
// label alone.
void Gemvane_FileEditorComponent::Play()
{
    Gemvane_Window* window = GetWindow();
    if (window == nullptr) return;
    if (Gemvane_FileEditorComponent* current = window->GetCurrentPanel())
        if (current != this && current->IsPlaying()) current->Stop();
    m_playing = true;
    if (window->IsHosted()) return;
    ShowPlayButton(false);
    window->PlayPanel(this, GetMidiOutputName(), GetMidiInputName(), IsSyncChecked());
    // Both values are carried out of the locked scope so that ShowTempo runs after the lock is
    // released. If PlayPanel left no running composer or piece, running stays false and the old
    // tempo label remains.
    int tempo = 0;
    bool running = false;
    {
        Gemvane_File* document = GetGemvaneFile();
        const DocumentLock lock(document);
        if (Composer* composer = gemvane_panel_transport::RunningComposer(document))
            if (Piece* piece = composer->GetPiece())
            {
                tempo = static_cast<int>(piece->GetTempo());
                running = true;
            }
    }
    if (running) ShowTempo(tempo);
    ResetRecordingDisplay();
}

void Gemvane_FileEditorComponent::Stop()
{
    // Cleared before anything else, so IsPlaying already answers false while the window stops the
    // panel, and also when there is no window.
    m_playing = false;
    Gemvane_Window* window = GetWindow();
    if (window == nullptr) return;
    ShowPlayButton(true);
    window->StopPanel(this);
}

void Gemvane_FileEditorComponent::ShowTempo(int tempo)
{
    if (GemvaneTransportPanelDialog* transport = GetTransport())
    {
        transport->SetTempo(tempo);
        ++m_labelWrites;
    }
}

// Brings the tempo of the running play to the adaptor and the label. It comes from the render's
// publish when there is one, otherwise from the piece under the document lock. When nothing runs
// it returns early and the last tempo stays in place.
void Gemvane_FileEditorComponent::FollowTempo()
{
    Gemvane_FileAdaptor* adaptor = GetDocumentAdaptor();
    Gemvane_File* document = GetGemvaneFile();
    if (adaptor == nullptr || document == nullptr) return;
    Gemvane_Window* window = GetWindow();
    const bool hosted = window != nullptr && window->IsHosted();
    const bool followsClock = adaptor->IsSyncedToMidiClock();
    int tempo = 0;
    if (GemvaneRenderPublish* publish = PublishOf(window, document))
    {
        // Set on every call, before the read, so a change of the clock setting during play is
        // passed on. It is false while the adaptor follows the MIDI clock, matching the locked
        // branch, which leaves the envelope out then.
        publish->SetTempoEnvelope(!followsClock);
        GemvaneRenderPublish::Transport transport;
        if (!publish->ReadTransport(&transport) || !transport.running) return;
        tempo = transport.tempo;
    }
    else
    {
        const DocumentLock lock(document);
        Composer* composer = gemvane_panel_transport::RunningComposer(document);
        Piece* piece = composer != nullptr ? composer->GetPiece() : nullptr;
        if (piece == nullptr) return;
        tempo = static_cast<int>(piece->GetTempo());
        if (!hosted && !followsClock && piece->m_tempoChange)
        {
            // This is the elapsed percent still scaled by 16777216, the factor that
            // UpdateTransportDisplay divides out; the envelope function gets the scaled number.
            const auto percent = static_cast<int32_t>(static_cast<float>(composer->GetElapsedPercent()));
            const int e = ZnEnvelopeValue(piece->m_tempoEnvelope, percent, false);
            // The envelope value is taken as a share of 127 and scaled to the range, then cut to a
            // whole number: a value of 64 with a range of 20 gives 10.07, so 10 is added to the
            // tempo.
            tempo += static_cast<int>(static_cast<float>(e) / 127.0f * static_cast<float>(piece->m_tempoEnvelopeRange));
        }
    }
    // Compared as whole numbers, so an adaptor tempo of 120.6 is not overwritten by a shown 120
    // and keeps its fraction.
    if (tempo != static_cast<int>(adaptor->GetTempo())) adaptor->SetTempo(tempo);
    if (tempo != m_lastTempoShown)
    {
        m_lastTempoShown = tempo;
        ShowTempo(tempo);
    }
}

// Works in two steps: first it copies percent, position and recorded bytes from the publish or,
// under the lock, from the document; then, with the lock released, it updates the labels and the
// table. The m_last fields hold what was written last.
void Gemvane_FileEditorComponent::UpdateTransportDisplay()
{
    Gemvane_File* document = GetGemvaneFile();
    GemvaneTransportPanelDialog* transport = GetTransport();
    if (GetDocumentAdaptor() == nullptr || document == nullptr) return;
    const bool recordingShown = transport != nullptr && transport->GetRecordingLabel() != nullptr &&
                                transport->GetRecordingLabel()->IsVisible();
    int percent = 0;
    char position[64] = "";
    int64_t recorded = 0;
    if (GemvaneRenderPublish* publish = PublishOf(GetWindow(), document))
    {
        // The render's last block; nothing new before its first one.
        GemvaneRenderPublish::Transport transport;
        // This inner transport is the render's snapshot and hides the dialog pointer of the same
        // name until the block ends.
        if (!publish->ReadTransport(&transport)) return;
        if (transport.running)
        {
            percent = transport.percent;
            std::snprintf(position, sizeof position, "%s", transport.position);
        }
        else
        {
            std::snprintf(position, sizeof position, "%s", kTimeAtStart);
        }
        if (recordingShown) recorded = transport.recorded;
    }
    else
    {
        const DocumentLock lock(document);
        if (Composer* composer = gemvane_panel_transport::RunningComposer(document))
        {
            // Takes the scaling out and drops the fraction: 838860800 / 16777216 gives 50.
            percent = static_cast<int>(static_cast<float>(composer->GetElapsedPercent()) * (1.0f / 16777216.0f));
            composer->FormatPosition(position, static_cast<int>(sizeof position));
        }
        else
        {
            std::snprintf(position, sizeof position, "%s", kTimeAtStart);
        }
        if (recordingShown && document->GetPlayingFile() != nullptr)
            recorded = document->GetPlayingFile()->GetRecordedBytes();
    }
    if (transport == nullptr) return;
    // Labels are rewritten only when what they show changes.
    const juce::String time(position);
    if (time != m_lastTimeShown)
    {
        m_lastTimeShown = time;
        transport->SetTimeText(position);
        ++m_labelWrites;
    }
    // Zero covers both nothing recorded and a hidden label, and leaves the text untouched. 1536
    // bytes are shown as "1.5 KB".
    if (recorded > 0)
    {
        char size[64];
        std::snprintf(size, sizeof size, "%0.1f KB", static_cast<double>(recorded) / 1024.0);
        if (m_lastRecordingShown != size)
        {
            m_lastRecordingShown = size;
            transport->SetRecordingText(size);
            ++m_labelWrites;
        }
    }
    if (percent != m_lastPercentShown)
    {
        m_lastPercentShown = percent;
        transport->SetPercent(percent);
        ++m_labelWrites;
        // Tied to the whole percent, so the table is not moved again while the number stays the
        // same.
        if (m_table != nullptr) m_table->SetEnvelopePosition(percent);
    }
}

void Gemvane_FileEditorComponent::ShowPublishedValues()
{
    if (m_table == nullptr) return;
    if (GemvaneRenderPublish* publish = PublishOf(GetWindow(), GetGemvaneFile())) m_table->ShowPublishedTexts(*publish);
}

void Gemvane_FileEditorComponent::ResetRecordingDisplay()
{
    Gemvane_Window* window = GetWindow();
    if (GemvaneTransportPanelDialog* transport = GetTransport())
    {
        transport->SetRecordingText("");
        // Forgotten together with the label's text; otherwise a new recording that reaches the
        // same size text as the last one would not be written.
        m_lastRecordingShown = {};
        if (KxGadget* label = transport->GetRecordingLabel())
            label->SetVisible(window != nullptr && window->GetPreferenceData().GetAutoRecordMidi());
    }
    RefreshNetworkView();
}

void Gemvane_FileEditorComponent::ResetTransportDisplay()
{
    m_playing = false;
    if (m_table != nullptr) m_table->ClearNoteFeedback();
    // The document's scripts set values while it played (they are not told
    // to the table then): the cells show what the document holds now. A host
    // may still render it.
    const Gemvane_Window* window = GetWindow();
    if (m_table != nullptr && (window == nullptr || !window->IsHosted())) m_table->RefreshValues();
    RefreshNetworkView();
    // These match what is written to the labels below, so the next UpdateTransportDisplay does not
    // write the same start values again.
    m_lastPercentShown = 0;
    m_lastTimeShown = kTimeAtStart;
    if (GemvaneTransportPanelDialog* transport = GetTransport())
    {
        transport->SetPercent(0);
        transport->SetTimeText(kTimeAtStart);
        if (transport->GetRecordingLabel() != nullptr) transport->GetRecordingLabel()->Hide();
    }
    if (m_table != nullptr) m_table->SetEnvelopePosition(0);
}

void Gemvane_FileEditorComponent::FocusTransport()
{
    if (m_transportHost != nullptr) m_transportHost->GrabFocus();
}

void Gemvane_FileEditorComponent::PassNoteFeedback(TKxElementList<NoteEventFeedback>& notes)
{
    if (m_table != nullptr) m_table->ShowNoteFeedback(notes);
}

void Gemvane_FileEditorComponent::PostToWindow(int id)
{
    // postMessage queues the message and returns, and JUCE deletes it after delivery, so this
    // works from the render and MIDI threads. The panel pointer tells the window which panel the
    // message is about.
    if (Gemvane_Window* window = GetWindow()) window->postMessage(new GemvaneWindowMessage(id, this));
}

void Gemvane_FileEditorComponent::OnStreamEnded()
{
    // The render thread holds the sound lock here: read, then post.
    bool restart = true;
    Gemvane_File* document = GetGemvaneFile();
    Gemvane_File_Object* piece = document != nullptr ? document->GetObjectOfType(6) : nullptr;
    Gemvane_File_ObjectInstance* instance = piece != nullptr ? piece->GetInstance(1) : nullptr;
    Gemvane_File_ParameterInstance* value =
        instance != nullptr ? instance->GetParameterInstanceById(gemvane_panel_transport::kPieceAutoRestart) : nullptr;
    if (value != nullptr && std::strcmp(value->GetValueText(), "No") == 0) restart = false;
    PostToWindow(restart ? GemvaneWindowMessage::kRestart : GemvaneWindowMessage::kEnded);
}

void Gemvane_FileEditorComponent::OnMidiStart()
{
    // Runs on the MIDI thread, so it changes no panel state itself and leaves the start to the
    // window's message handling.
    PostToWindow(GemvaneWindowMessage::kMidiStart);
}

void Gemvane_FileEditorComponent::OnMidiStop()
{
    PostToWindow(GemvaneWindowMessage::kMidiStop);
}
