/*
 * Carries MIDI between the playback engine, one input device and one output device, with a loop
 * thread in the middle. Engine messages gather in m_outgoing, which each pass of the loop swaps
 * with m_sending and sends. Clock, start, continue and stop messages from the input go through the
 * sync queue to the same loop, while notes go to the document or straight to the output.
 * SetOutputLock must come before ClearOutgoing and Start, because both the clearing and the loop
 * use the lock without a null test.
 */
#include "editor/playback/MidiInputOutputAdaptor.h"

#include <cstring>

#include "base/KxMidiEventList.h"
#include "composer/document/Gemvane_File.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/playback/IMidiSyncListener.h"
#include "editor/playback/KxMidiMessages.h"
#include "editor/playback/Metronome.h"

MidiInputOutputAdaptor::MidiInputOutputAdaptor(Gemvane_FileAdaptor* owner)
    : juce::Thread("MidiInputOutputAdaptor"), m_owner(owner), m_syncQueue(std::make_unique<KxMidiEventList>())
{
    // Both buffers need the room, because each swap in run hands the storage of one to the other.
    m_outgoing.ensureSize(kBufferBytes);
    m_sending.ensureSize(kBufferBytes);
}

MidiInputOutputAdaptor::~MidiInputOutputAdaptor()
{
    // The thread ends first, since run uses the output, the queue and both locks until its last
    // pass.
    StopAndWait(10000);
    m_input.reset();
    const juce::ScopedLock lock(m_sendLock);
    m_outputOpen = false;
    m_output.reset();
}

bool MidiInputOutputAdaptor::IsSyncedToMidiClock()
{
    return m_metronome != nullptr && m_metronome->IsSyncedToMidiClock();
}

bool MidiInputOutputAdaptor::InputExists(const char* name)
{
    if (name == nullptr || *name == 0) return false;
    for (const std::string& device : KxGetMidiDevices()->GetInputNames())
        if (device == name) return true;
    return false;
}

bool MidiInputOutputAdaptor::OpenOutput(const char* name)
{
    // The name is kept even when opening fails or another output stays open, so GetOutputName need
    // not name the open device.
    m_outputName.Assign(name);
    const juce::ScopedLock lock(m_sendLock);
    if (!m_output && name != nullptr && *name != 0)
    {
        m_output = KxGetMidiDevices()->OpenOutput(name);
        m_outputOpen = m_output != nullptr;
    }
    return m_output != nullptr;
}

void MidiInputOutputAdaptor::CloseOutput()
{
    if (!m_outputOpen.load()) return;
    // The wait comes before the lock is taken, so the loop can go on sending meanwhile; under the
    // lock it would be blocked for the whole 200 ms.
    juce::Thread::sleep(kCloseWaitMs);
    const juce::ScopedLock lock(m_sendLock);
    m_outputOpen = false;
    m_output.reset();
}

bool MidiInputOutputAdaptor::OpenInput(const char* name)
{
    m_inputName.Assign(name);
    CloseInput();
    if (name != nullptr && std::strcmp(name, "None") == 0) return true;
    if (name == nullptr || *name == 0) return false;
    m_input = KxGetMidiDevices()->OpenInput(name, this);
    if (!m_input) return false;
    m_input->Start();
    return true;
}

void MidiInputOutputAdaptor::CloseInput()
{
    if (!m_input) return;
    m_input->Stop();
    m_input.reset();
}

void MidiInputOutputAdaptor::SendPanic()
{
    const juce::ScopedLock lock(m_sendLock);
    if (!m_output) return;
    for (int channel = 0; channel < 16; ++channel)
        for (const uint8_t controller : kKxPanicControllers)
        {
            // The low four bits of the status byte carry the channel: 0xB0 | 9 gives 0xB9.
            const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), controller, 0};
            m_output->Send(message, 3);
        }
}

void MidiInputOutputAdaptor::ClearQueues()
{
    m_syncQueue->Clear();
}

void MidiInputOutputAdaptor::QueueOutgoing(const uint8_t* bytes)
{
    // The atomic flag is tested instead of m_output, which belongs to the send lock; the audio
    // thread so never waits behind a send to the device.
    if (!m_outputOpen.load() || m_outputLock == nullptr) return;
    const juce::ScopedLock lock(*m_outputLock);
    KxMidiBufferAddShort(bytes, m_outgoing);
}

void MidiInputOutputAdaptor::SendNow(const uint8_t* bytes, int32_t length)
{
    const juce::ScopedLock lock(m_sendLock);
    if (m_output) m_output->Send(bytes, length);
}

void MidiInputOutputAdaptor::OnMidiInput(const uint8_t* in, int32_t length, double timeMs)
{
    if (in == nullptr || length < 1) return;
    const uint8_t status = in[0];
    const int32_t size = KxMidiMessageLength(status);
    // A message shorter than its status calls for is dropped whole; bytes beyond that length are
    // ignored.
    if (size == 0 || length < size) return;
    uint8_t bytes[3] = {status, 0, 0};
    for (int32_t i = 1; i < size; ++i) bytes[i] = static_cast<uint8_t>(in[i] & 0x7F);

    // Note off and note on: offered to the document while listening, and sent straight to the
    // output when it does not take them.
    if (status >= 0x80 && status <= 0x9F)
    {
        bool taken = false;
        Gemvane_File* document = m_owner != nullptr ? m_owner->GetDocument() : nullptr;
        if (m_listen.load() && document != nullptr)
        {
            // The playing state may end under the sound lock at any time.
            document->Lock();
            taken = document->QueueMidiInput(bytes, size);
            document->Unlock();
        }
        if (!taken) SendNow(bytes, size);
        return;
    }
    // Controllers go to the output whether or not m_listen is set; the channel messages that reach
    // the end of this method need it.
    if (status >= 0xB0 && status <= 0xBF)
    {
        SendNow(bytes, size);
        return;
    }
    if (status == 0xF8 || status == 0xFA || status == 0xFB || status == 0xFC)
    {
        // The position advances here at once, while the reset to 0 waits for the loop to reach the
        // same clock in the queue.
        if (status == 0xF8 && m_metronome != nullptr) m_metronome->AddClock();
        KxMidiQueueShort(bytes, *m_syncQueue, static_cast<int64_t>(timeMs));
        return;
    }
    if (status >= 0xF0) return;
    if (m_listen.load()) SendNow(bytes, size);
}

// Start and continue only arm resetPending; the next clock carries out the reset, since in MIDI
// the first clock after a start marks the beat. AddClock has already counted that clock when the
// loop resets the position, so it stands at 0, and a clock arriving after the reset brings 40 at
// 960 pulses a beat.
void MidiInputOutputAdaptor::HandleSyncQueue(bool synced, bool& running, bool& startSeen, bool& resetPending)
{
    kx_midi_event* chain = m_syncQueue->TakeEventsUntil(-1);
    if (synced)
        for (kx_midi_event* event = chain; event != nullptr; event = event->next)
        {
            IMidiSyncListener* listener = m_syncListener.load();
            switch (event->message[0])
            {
            case 0xF8:
                if (resetPending)
                {
                    if (m_metronome != nullptr) m_metronome->ResetClock();
                    running = startSeen;
                    resetPending = false;
                }
                break;
            case 0xFA:
                if (listener != nullptr) listener->OnMidiStart();
                startSeen = resetPending = true;
                break;
            case 0xFB:
                // A continue while running changes nothing; otherwise it arms the same reset as a
                // start, but without calling the listener.
                if (!running) startSeen = resetPending = true;
                break;
            case 0xFC:
                // The listener hears of a stop only while running, so a repeated stop is ignored.
                if (running)
                {
                    if (listener != nullptr) listener->OnMidiStop();
                    running = false;
                }
                break;
            default: break;
            }
        }
    int64_t taken = 0;
    // Counted before the chain is deleted but published after the handling, so whoever sees the
    // new total knows those messages are done with.
    for (kx_midi_event* event = chain; event != nullptr; event = event->next) ++taken;
    KxMidiEventList::DeleteChain(chain);
    m_syncTaken.fetch_add(taken);
}

void MidiInputOutputAdaptor::ClearOutgoing()
{
    const juce::ScopedLock lock(*m_outputLock);
    m_outgoing.clear();
}

void MidiInputOutputAdaptor::run()
{
    // The buffers and queues were emptied before the start: what the engine
    // queued since is the first music to send.
    m_sending.clear();
    // Read once for the whole run: a change of the sync mode takes effect at the next start of the
    // thread.
    const bool synced = IsSyncedToMidiClock();
    bool running = !synced;
    bool startSeen = false;
    bool resetPending = false;
    for (;;)
    {
        HandleSyncQueue(synced, running, startSeen, resetPending);
        {
            const juce::ScopedLock lock(*m_outputLock);
            m_sending.swapWith(m_outgoing);
        }
        {
            const juce::ScopedLock lock(m_sendLock);
            KxMidiBufferSend(m_sending, m_output.get());
        }
        // Asked after the send and acted on at the end of the pass, so music already swapped out
        // still leaves before the panic messages and one last sleep.
        const bool last = threadShouldExit();
        if (last)
        {
            const juce::ScopedLock lock(m_sendLock);
            if (m_output)
            {
                KxMidiBufferAddPanic(m_sending);
                KxMidiBufferSend(m_sending, m_output.get());
            }
        }
        const int interval = m_interval.load();
        // A stop does not cut this sleep short, so the time given to StopAndWait has to be longer
        // than the interval.
        juce::Thread::sleep(interval > 0 ? interval : kDefaultIntervalMs);
        if (last) break;
    }
    // The input is stopped and closed by the stop that ended this loop, on
    // its own thread: the device belongs to the thread that opened it.
    m_runDone.store(true, std::memory_order_release);
}

void MidiInputOutputAdaptor::Start()
{
    // Must precede startThread: stored afterwards, it could overwrite the true of a run that had
    // already ended.
    m_runDone.store(false, std::memory_order_relaxed);
    startThread();
}

void MidiInputOutputAdaptor::StopAndWait(int ms)
{
    // m_runDone is true from construction, so stopping a thread that was never started does not
    // wait; otherwise the polling gives up after 1000 sleeps of 1 ms.
    stopThread(ms);
    // JUCE's threads are detached: the end of run is the one point that
    // orders what the thread did before the caller goes on.
    for (int i = 0; i < 1000 && !m_runDone.load(std::memory_order_acquire); ++i) juce::Thread::sleep(1);
}
