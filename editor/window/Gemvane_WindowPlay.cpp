// The window's timer, playback of the document panels and the note feedback.
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/window/ContentComp.h"
#include "editor/window/Gemvane_Window.h"

#include <cstdio>
#include <string>

#include "editor/script/luaConsole.h"
#include "synth/engine/HvSynthEngine.h"

void Gemvane_Window::timerCallback()
{
    if (!m_splashShown)
    {
        m_splashShown = true;
        if (m_content != nullptr) m_content->OpenSplash(ContentComp::kStartSplashMs);
        setVisible(true);
    }
    // At rest nothing needs the timer: playing starts it again.
    if (m_playingPanel == nullptr)
    {
        stopTimer();
        return;
    }
    if (!m_hosted)
        m_playingPanel->FollowTempo();
    else if (const int tempo = m_tempoToShow.exchange(0); tempo != 0)
        m_playingPanel->ShowTempo(tempo);
    m_playingPanel->UpdateTransportDisplay();
    m_playingPanel->ShowPublishedValues();
    TellRefusedMarkers();
    if (!m_hosted && m_playingPanel->GetFileAdaptor() != nullptr) m_playingPanel->GetFileAdaptor()->Poll();
    // Taken out under the lock, shown after it: the render hands notes over
    // under the same lock and should not wait for the table.
    TKxElementList<NoteEventFeedback> notes;
    {
        const juce::ScopedLock lock(m_feedbackLock);
        m_noteFeedback.MoveAllTo(notes);
    }
    m_playingPanel->PassNoteFeedback(notes);
}

void Gemvane_Window::TellRefusedMarkers()
{
    std::string notice;
    if (!HvSynthRefusedMarkerNotice(&m_refusedMarkersSeen, &notice)) return;
    std::fprintf(stderr, "gemvane: %s\n", notice.c_str());
    if (m_panel == nullptr) return;
    for (int i = 0; i < m_panel->getNumDocuments(); ++i)
        if (auto* console = dynamic_cast<luaConsole*>(m_panel->getDocument(i)))
            console->AppendToHistory(juce::String(juce::CharPointer_UTF8(notice.c_str())) + "\n");
}

void Gemvane_Window::OnNoteEventFeedback(TKxElementList<NoteEventFeedback>* notes)
{
    // The render, under the sound lock: what the message thread shows of the
    // playing document, then the notes.
    m_publish.Publish();
    if (notes == nullptr) return;
    const juce::ScopedLock lock(m_feedbackLock);
    notes->MoveAllTo(m_noteFeedback);
}

int Gemvane_Window::GetPendingNoteCount()
{
    const juce::ScopedLock lock(m_feedbackLock);
    return m_noteFeedback.Count();
}

void Gemvane_Window::StartFeedback(Gemvane_FileEditorComponent* panel)
{
    {
        const juce::ScopedLock lock(m_feedbackLock);
        m_noteFeedback.Clear();
    }
    // Before the render starts: it publishes this document from its first block.
    if (!m_hosted) m_publish.Attach(panel->GetGemvaneFile());
    startTimer(kPlayTimerMs);
    m_playingPanel = m_currentPanel = panel;
    panel->ResetRecordingDisplay();
}

void Gemvane_Window::EndFeedback()
{
    {
        const juce::ScopedLock lock(m_feedbackLock);
        m_noteFeedback.Clear();
    }
    if (m_playingPanel != nullptr)
    {
        m_playingPanel->ResetTransportDisplay();
        m_playingPanel = nullptr;
    }
}

void Gemvane_Window::PlayPanel(Gemvane_FileEditorComponent* panel, const juce::String& output,
                               const juce::String& input, bool sync)
{
    if (panel == nullptr || panel->GetFileAdaptor() == nullptr) return;
    StartFeedback(panel);
    if (!m_hosted)
    {
        Gemvane_FileAdaptor* adaptor = panel->GetFileAdaptor();
        adaptor->SetMidiSyncListener(panel->GetMidiSyncListener());
        adaptor->SetMidiRecording(m_preferences.GetAutoRecordMidi(), panel);
        adaptor->Play(output.toRawUTF8(), nullptr, input.toRawUTF8(), this, panel->IsListenChecked(), sync, false);
    }
    startTimer(kPlayTimerMs);
}

void Gemvane_Window::StopPanel(Gemvane_FileEditorComponent* panel)
{
    if (panel == nullptr || panel->GetFileAdaptor() == nullptr) return;
    if (m_hosted)
    {
        EndFeedback();
        stopTimer();
        return;
    }
    panel->GetFileAdaptor()->Stop();
    stopTimer();
    EndFeedback();
    m_publish.Detach();
}

void Gemvane_Window::OnSplashClosed()
{
    m_splash = nullptr;
    if (m_panel == nullptr) return;
    m_panel->ShowLogo();
    // A user already typing in the document area keeps the focus.
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && m_panel->isParentOf(focused)) return;
    if (auto* panel = dynamic_cast<Gemvane_FileEditorComponent*>(m_panel->getActiveDocument())) panel->FocusTransport();
}
