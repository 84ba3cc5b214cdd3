#pragma once
// GemvaneVst2Effect: the VST 2.x effect record of one plug-in instance
// (platform/KxVst2.h) over the audio processor Gemvane_JuceFilter. It answers
// the host's dispatcher (identity, pins, rate and block size, mains, the
// state chunk, events, the editor rectangle and the embedded editor on an
// X11 parent, canDo), runs processReplacing on the host's buffers, gives the
// processor the host's time information as its play head and hands the MIDI
// it makes back to the host.
//
// Threads: open, close, the state and the editor calls run on the JUCE
// message thread (the plug-in's own, GemvaneVst2MessageThread; a caller on
// another thread waits for them); rate, block size and mains run on the
// caller's thread (the host's user-interface thread); events and
// processReplacing on the host's audio thread. Nothing here touches X11
// until the host opens the editor or a state brings the window.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "platform/KxVst2.h"
#include "plugin/GemvanePluginLimits.h"

class Gemvane_JuceFilter;

class GemvaneVst2Effect : private juce::AudioPlayHead
{
public:
    // The plug-in's identity as the host sees it.
    static constexpr const char* kEffectName = "gemvane VSTi";
    static constexpr const char* kVendor = "quenvar Limited";
    static constexpr int32_t kUniqueId = ('Q' << 24) | ('G' << 16) | ('X' << 8) | 'W';
    static constexpr int32_t kVendorVersion = 0x10100;
    static constexpr int32_t kPins = 2;

    // A new instance for a host, or null (no memory, no processor). The
    // processor is made on the message thread: with ownMessageThread the
    // plug-in's own (started for the first instance, stopped after the last),
    // else the caller's JUCE message thread.
    static KxVstEffect* Create(KxVstHostCallback host, bool ownMessageThread = false);
    // The instance behind an effect record the host hands back.
    static GemvaneVst2Effect* From(KxVstEffect* effect);
    // The nine host-capability texts answered yes; every other text gets no.
    static bool CanDo(const char* text);

    ~GemvaneVst2Effect() override;

    KxVstEffect* GetEffect() { return &m_effect; }
    Gemvane_JuceFilter* GetProcessor() { return m_processor.get(); }
    intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    void ProcessReplacing(float** inputs, float** outputs, int32_t frames);
    // Host MIDI events dropped (over the per-block bound, or not 1-3 byte
    // messages), and processor MIDI not handed to the host (over its bound).
    int64_t GetDroppedMidiIn() const { return m_droppedIn.load(); }
    int64_t GetDroppedMidiOut() const { return m_droppedOut.load(); }
    // The embedded editor while the host shows it (message thread).
    juce::AudioProcessorEditor* GetEditor() const { return m_editor.get(); }

private:
    explicit GemvaneVst2Effect(KxVstHostCallback host);
    intptr_t Host(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    // Message thread work.
    intptr_t DispatchOnMessageThread(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    // effSetChunk, which the host called at `calledAt`.
    intptr_t SetChunk(intptr_t size, void* data, std::chrono::steady_clock::time_point calledAt);
    void Resume();
    void Suspend();
    void TakeEvents(const KxVstEvents* events);
    void SendMidiOut(const juce::MidiBuffer& midi);
    juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override;

    KxVstEffect m_effect{};
    KxVstHostCallback m_host = nullptr;
    bool m_ownMessageThread = false;
    std::unique_ptr<Gemvane_JuceFilter> m_processor;
    std::unique_ptr<juce::AudioProcessorEditor> m_editor;
    juce::MemoryBlock m_chunk;  // the last chunk handed out, alive until the next
    KxVstRect m_rect{};
    double m_sampleRate = 44100.0;
    int32_t m_blockSize = 1024;
    std::atomic<bool> m_resumed{false};

    // Audio thread: host MIDI of the coming block, and MIDI for the host.
    juce::MidiBuffer m_midi;
    int32_t m_midiInCount = 0;
    KxVstMidiEvent m_outEvents[kGemvaneMaxHostMidiOutPerBlock];
    struct OutList
    {
        int32_t numEvents;
        intptr_t reserved;
        KxVstEvent* events[kGemvaneMaxHostMidiOutPerBlock];
    } m_outList{};
    std::atomic<int64_t> m_droppedIn{0};
    std::atomic<int64_t> m_droppedOut{0};
};

// The plug-in's own JUCE message thread: started by the first instance,
// stopped after the last (host thread).
void GemvaneVst2AcquireMessageThread();
void GemvaneVst2ReleaseMessageThread();
