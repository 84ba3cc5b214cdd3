#pragma once
// The thread "MidiInputOutputAdaptor" of a document playing with external
// MIDI routing, and the devices it serves: it sends the engine's MIDI to the
// output device, follows the input device's MIDI clock (start, continue,
// stop) and passes incoming notes to the document. Owned by the playback
// adaptor (Gemvane_PlayerAdaptor), which opens and closes the devices and
// starts and stops the thread.
//
// Threads: opening, closing, ClearQueues and the thread's start and stop on
// the message thread; Run on its own thread; OnMidiInput on the device's
// MIDI input thread; IsOutputOpen from any thread. Locks: the output lock
// (the player adaptor's) guards the outgoing buffer and is held only to add
// to it or to swap it out; the send lock guards the output device, so no
// send outlives a close and sends from two threads never interleave.
#include <atomic>
#include <cstdint>
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "base/KxString.h"
#include "platform/KxMidiDevices.h"

class Gemvane_FileAdaptor;
class IMidiSyncListener;
class KxMidiEventList;
class Metronome;

class MidiInputOutputAdaptor : public juce::Thread, public IKxMidiInputHandler
{
public:
    // The output name that opens no device and only runs the thread.
    static constexpr const char* kForceName = "GemvaneForceMidiInputOutputAdaptor";
    // The interval of the loop when no preference gives one.
    static constexpr int kDefaultIntervalMs = 10;
    // How long a closing output lets the last messages leave.
    static constexpr int kCloseWaitMs = 200;
    // Room of the outgoing buffers, taken at construction so that the audio
    // thread adds without allocating.
    static constexpr int kBufferBytes = 64 * 1024;

    explicit MidiInputOutputAdaptor(Gemvane_FileAdaptor* owner);
    ~MidiInputOutputAdaptor() override;

    void SetMetronome(Metronome* metronome) { m_metronome = metronome; }
    void SetOutputLock(juce::CriticalSection* lock) { m_outputLock = lock; }

    virtual bool IsSyncedToMidiClock();

    // Whether an input device of exactly that name is listed.
    static bool InputExists(const char* name);

    // Keeps the name; opens the first output device of exactly that name
    // unless one is open (which stays, whatever the name). Whether an output is open.
    bool OpenOutput(const char* name);
    // Waits for the last messages to leave, then closes the output.
    void CloseOutput();
    // Keeps the name and closes an open input. "None" opens nothing and
    // answers true; otherwise the first input device of exactly that name is
    // opened and started: whether one is.
    bool OpenInput(const char* name);
    void CloseInput();
    // Controllers 123, 120 and 121 with value 0 to all 16 channels of an open output.
    void SendPanic();
    // Empties the sync queue.
    void ClearQueues();
    // Empties the outgoing buffer (before the thread starts).
    void ClearOutgoing();

    // Starts the thread, and stops it waiting up to `ms` (JUCE kills a thread
    // that does not end in time). After StopAndWait returns, everything the
    // run wrote is visible to the caller.
    void Start();
    void StopAndWait(int ms);

    // Audio thread: adds one message to the outgoing buffer when an output is
    // open (under the output lock); dropped otherwise.
    void QueueOutgoing(const uint8_t* bytes);

    // The MIDI input thread's handler.
    void OnMidiInput(const uint8_t* bytes, int32_t length, double timeMs) override;

    bool IsOutputOpen() const { return m_outputOpen.load(); }
    bool IsInputOpen() const { return m_input != nullptr; }
    void SetListen(bool listen) { m_listen.store(listen); }
    bool GetListen() const { return m_listen.load(); }
    void SetInterval(int ms) { m_interval.store(ms); }
    int GetInterval() const { return m_interval.load(); }
    void SetMidiSyncListener(IMidiSyncListener* listener) { m_syncListener.store(listener); }
    // Clock, start, continue and stop messages the thread has taken from its
    // queue so far (handled or, while not synced, discarded). Any thread.
    int64_t GetSyncMessagesTaken() const { return m_syncTaken.load(); }
    const KxString& GetOutputName() const { return m_outputName; }
    const KxString& GetInputName() const { return m_inputName; }

protected:
    void run() override;

private:
    void HandleSyncQueue(bool synced, bool& running, bool& startSeen, bool& resetPending);
    void SendNow(const uint8_t* bytes, int32_t length);

    KxString m_outputName{"None"};
    KxString m_inputName{"None"};
    juce::CriticalSection m_sendLock;
    std::unique_ptr<IKxMidiOutput> m_output;  // under the send lock
    std::atomic<bool> m_outputOpen{false};
    std::unique_ptr<IKxMidiInput> m_input;
    juce::MidiBuffer m_outgoing;  // under the output lock
    juce::MidiBuffer m_sending;   // the MIDI thread's own
    Metronome* m_metronome = nullptr;
    juce::CriticalSection* m_outputLock = nullptr;
    Gemvane_FileAdaptor* m_owner;
    std::unique_ptr<KxMidiEventList> m_syncQueue;
    std::atomic<bool> m_listen{false};
    std::atomic<int> m_interval{0};
    std::atomic<IMidiSyncListener*> m_syncListener{nullptr};
    std::atomic<int64_t> m_syncTaken{0};
    std::atomic<bool> m_runDone{true};  // released by the end of run
};
