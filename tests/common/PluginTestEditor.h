#pragma once
// Stand-ins for the editor in tests and benchmarks of the plug-in processor: a
// window holding document editors with their transport choices, and an
// adaptor that plays a document through the real engine (the document's
// player made as the editor makes it; its MIDI reaches a given observer
// through the synthesizer's event observer). The factory mounts the built-in
// archives (the General MIDI bank) into the processor's context, as the
// window does.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/PlayingFile.h"
#include "plugin/GemvanePluginEditor.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"

// Plays one document's bytes through the engine of a sound-system context.
class TestPluginAdaptor : public IGemvanePluginAdaptor
{
public:
    TestPluginAdaptor(VosContext* sound, const std::vector<uint8_t>& bytes)
    {
        if (sound && !bytes.empty())
            m_player = VosLoadGemvaneDocument(sound, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    ~TestPluginAdaptor() override
    {
        if (m_player)
        {
            m_player->Stop();
            m_player->Release();
        }
    }

    Gemvane_File* GetDocument() override
    {
        auto* node = m_player ? static_cast<FxPGemvane*>(m_player->GetComposerNode()) : nullptr;
        return node ? node->GetDocument() : nullptr;
    }
    bool Play(const char* outputName, IMomMidiEventObserver* observer, const char* inputName,
              NoteEventFeedbackListener*, bool listen) override
    {
        ++plays;
        lastOutput = outputName ? outputName : "";
        lastInput = inputName ? inputName : "";
        lastObserver = observer;
        lastListen = listen;
        if (!m_player)
            return false;
        m_record = VosMomObserverRecord{m_player, observer};
        m_player->SetPlayerValue(35, reinterpret_cast<intptr_t>(observer ? &m_record : nullptr));
        m_player->PlayFromStart(0);
        VosMomMidifilePlayer* midi = m_player->GetPlayer();
        m_engine = midi ? VosMomRSoftDls1::EngineOf(midi->GetOutput()) : nullptr;
        // A listening document's voices would emit on their channel; tests pick channel 0.
        if (listen && GetDocument() && GetDocument()->GetPlayingFile())
            GetDocument()->GetPlayingFile()->SetListeningEmitter(0);
        return true;
    }
    void Stop() override
    {
        ++stops;
        if (m_player)
            m_player->Stop();
    }
    void SetTempo(double bpm) override { tempo = bpm; }
    // The frame where an event sounds, as the editor's adaptor tells it, when
    // tellsFrames is set; else 0 (the start of its engine block).
    // With stallMs set, the first call holds the render that long (the
    // host's thread taken from it on a busy machine).
    int32_t GetEventFrame() override
    {
        if (stallMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::exchange(stallMs, 0)));
        return tellsFrames && m_engine ? m_engine->GetDispatchFrame() : 0;
    }
    void SetTicksPerBeat(double ticks) override { ticksPerBeat = ticks; }
    void SetRecordMidi(bool record, Gemvane_FileEditorComponent*) override { recordMidi = record; }

    VosAppLibGenericStreamAom* GetPlayer() const { return m_player; }

    bool tellsFrames = false;
    int stallMs = 0;
    int plays = 0;
    int stops = 0;
    double tempo = 0;
    double ticksPerBeat = 0;
    bool recordMidi = false;
    bool lastListen = false;
    std::string lastOutput, lastInput;
    IMomMidiEventObserver* lastObserver = nullptr;

private:
    VosAppLibGenericStreamAom* m_player = nullptr;
    VosMomObserverRecord m_record{};
    HvSynthEngine* m_engine = nullptr;
};

// One document editor of the test window.
struct TestPluginEditor
{
    std::unique_ptr<TestPluginAdaptor> adaptor;
    bool play = false;
    std::string output = "Sequencer MIDI pipeline";
    bool outputIsDevice = false;
    std::string input = "Sequencer MIDI pipeline";
    bool inputIsDevice = false;
    bool listen = false;

    Gemvane_FileEditorComponent* Handle() { return reinterpret_cast<Gemvane_FileEditorComponent*>(this); }
};

class TestPluginWindow : public IGemvanePluginWindow
{
public:
    juce::Component* GetComponent() override { return nullptr; }
    void SetEditorListener(IGemvanePluginEditorListener* l) override { listener = l; }
    void SetMidiListMode(int32_t mode) override { midiListMode = mode; }
    void DescribePlayingEditor(GemvanePluginSelection* s) override
    {
        *s = GemvanePluginSelection();
        TestPluginEditor* chosen = nullptr;
        for (auto& e : editors)
            if (e->play)
            {
                chosen = e.get();
                break;
            }
        if (!chosen && !editors.empty())
            chosen = editors.front().get();
        if (!chosen)
            return;
        s->editor = chosen->Handle();
        s->adaptor = chosen->adaptor.get();
        std::strncpy(s->midiOutputName, chosen->output.c_str(), sizeof s->midiOutputName - 1);
        s->midiOutputIsDevice = chosen->outputIsDevice;
        std::strncpy(s->midiInputName, chosen->input.c_str(), sizeof s->midiInputName - 1);
        s->midiInputIsDevice = chosen->inputIsDevice;
        s->listen = chosen->listen;
        s->autoRecordMidi = autoRecordMidi;
    }
    void SetExclusivePlayFlag(Gemvane_FileEditorComponent* editor, bool onlyIfSingle) override
    {
        if (onlyIfSingle && editors.size() != 1)
            return;
        for (auto& e : editors)
            e->play = e->Handle() == editor;
    }
    void SetCurrentDocument(Gemvane_FileEditorComponent* editor) override { current = editor; }
    void DocumentStarted(Gemvane_FileEditorComponent* editor) override { started.push_back(editor); }
    void DocumentStopped(Gemvane_FileEditorComponent* editor) override { stopped.push_back(editor); }
    void SetTempoDisplay(int32_t bpm) override { tempoDisplay = bpm; }
    int32_t TakeTransportRequest() override { return request.exchange(0); }
    bool GetBoolPreference(const char* name) override
    {
        return std::strcmp(name, "autorecordmidi") == 0 && autoRecordMidi;
    }
    void ShowHosted() override { ++shown; }
    std::unique_ptr<juce::XmlElement> SavePluginState() override { return nullptr; }
    using IGemvanePluginWindow::RestorePluginState;
    void RestorePluginState(const juce::XmlElement&, std::chrono::steady_clock::time_point) override { ++restored; }

    // Opens a document editor over the bytes (empty: an editor without adaptor).
    TestPluginEditor* Open(const std::vector<uint8_t>& bytes)
    {
        editors.push_back(std::make_unique<TestPluginEditor>());
        if (!bytes.empty())
            editors.back()->adaptor = std::make_unique<TestPluginAdaptor>(sound, bytes);
        SetExclusivePlayFlag(editors.back()->Handle(), true);
        return editors.back().get();
    }
    // Closes an editor as the window does: the listener may take the adaptor over.
    void Close(TestPluginEditor* editor)
    {
        for (auto it = editors.begin(); it != editors.end(); ++it)
            if (it->get() == editor)
            {
                if (listener && editor->adaptor && listener->OnAdaptorReleased(editor->Handle(), editor->adaptor.get()))
                    editor->adaptor.release();
                editors.erase(it);
                return;
            }
    }

    VosContext* sound = nullptr;
    IGemvanePluginEditorListener* listener = nullptr;
    int32_t midiListMode = 0;
    std::vector<std::unique_ptr<TestPluginEditor>> editors;
    Gemvane_FileEditorComponent* current = nullptr;
    std::vector<Gemvane_FileEditorComponent*> started, stopped;
    int32_t tempoDisplay = 0;
    std::atomic<int32_t> request{0};
    bool autoRecordMidi = false;
    int shown = 0;
    int restored = 0;
};

class TestPluginEditorFactory : public IGemvanePluginEditorFactory
{
public:
    IGemvanePluginWindow* CreateWindow(VosContext* sound, KxContext* application) override
    {
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            application->GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        auto* window = new TestPluginWindow();
        window->sound = sound;
        lastWindow = window;
        return window;
    }
    IGemvanePluginAdaptor* CreateAdaptor(KxContext*) override
    {
        return new TestPluginAdaptor(nullptr, {});
    }
    TestPluginWindow* lastWindow = nullptr;
};

// The bytes of a file, empty when it cannot be read.
inline std::vector<uint8_t> ReadPluginTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
