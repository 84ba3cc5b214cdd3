#include "plugin/GemvaneVst2Effect.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "base/KxNodePool.h"
#include "composer/patterns/NPattern.h"
#include "platform/KxMidiDevices.h"
#include "platform/KxWindowErrors.h"
#include "plugin/Gemvane_EditorComponent.h"
#include "plugin/GemvanePluginRestore.h"
#include "plugin/Gemvane_JuceFilter.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"

namespace {

// The host-capability texts answered yes.
constexpr const char* kCanDo[] = {
    "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents", "sendVstEvents",       "sendVstMidiEvent",
    "sendVstMidiEvents", "receiveVstTimeInfo", "conformsToWindowRules", "openCloseAnyThread",
};

// Bytes one stored MIDI event takes in a JUCE MIDI buffer (position, size, up to 3 data bytes), rounded up.
constexpr int kMidiBufferBytesPerEvent = 16;

void CopyText(void* destination, const char* text, size_t capacity)
{
    if (!destination || capacity == 0)
        return;
    auto* out = static_cast<char*>(destination);
    std::strncpy(out, text, capacity - 1);
    out[capacity - 1] = 0;
}

intptr_t DispatcherEntry(KxVstEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    GemvaneVst2Effect* self = GemvaneVst2Effect::From(effect);
    if (!self)
        return 0;
    if (opcode == kKxVstClose)
    {
        self->Dispatch(opcode, index, value, ptr, opt);
        delete self;
        return 1;
    }
    return self->Dispatch(opcode, index, value, ptr, opt);
}

void ProcessReplacingEntry(KxVstEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    if (GemvaneVst2Effect* self = GemvaneVst2Effect::From(effect))
        self->ProcessReplacing(inputs, outputs, frames);
}

// The old accumulating call: hosts of this interface version call
// processReplacing (the record says so); this one adds nothing.
void ProcessAccumulatingEntry(KxVstEffect*, float**, float**, int32_t) {}

void SetParameterEntry(KxVstEffect*, int32_t, float) {}
float GetParameterEntry(KxVstEffect*, int32_t) { return 0.0f; }

// Runs a call on the message thread and waits for it (directly when already
// there). The wait is on a state of our own rather than on the framework's
// message object, which the message thread deletes as the caller wakes.
template <typename Function>
intptr_t OnMessageThread(Function&& function)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (!manager || manager->isThisTheMessageThread())
        return function();
    struct Call
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        intptr_t result = 0;
    };
    auto call = std::make_shared<Call>();
    auto* f = &function;
    // A restore's loader starts no load while a host call waits.
    GemvanePluginHostCallWaits(1);
    const bool posted = juce::MessageManager::callAsync([call, f] {
        GemvanePluginHostCallWaits(-1);
        const intptr_t result = (*f)();
        const std::lock_guard<std::mutex> hold(call->mutex);
        call->result = result;
        call->finished = true;
        call->done.notify_one();
    });
    if (!posted)
    {
        GemvanePluginHostCallWaits(-1);
        return 0;
    }
    std::unique_lock<std::mutex> hold(call->mutex);
    call->done.wait(hold, [&call] { return call->finished; });
    return call->result;
}

// ---------------------------------------------------------------------------
// The message thread: a joined thread, so that whatever it did before it
// ended is ordered before the host goes on (and unloads the library).

class MessageThread
{
public:
    void Start()
    {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> hold(m_mutex);
        m_started.wait(hold, [this] { return m_ready; });
    }
    // The quit is posted by the message thread itself, once this thread's
    // post of the request has wholly returned: the message thread deletes
    // the framework's queue and its lock as it ends, and a post from here
    // could still be inside them then.
    void Stop()
    {
        auto posted = std::make_shared<Handshake>();
        const bool sent = juce::MessageManager::callAsync([posted] {
            {
                std::unique_lock<std::mutex> hold(posted->mutex);
                posted->done.wait(hold, [&posted] { return posted->ready; });
            }
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
        {
            const std::lock_guard<std::mutex> hold(posted->mutex);
            posted->ready = true;
        }
        posted->done.notify_one();
        if (!sent)
            if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
                manager->stopDispatchLoop();
        m_thread.join();
    }

private:
    struct Handshake
    {
        std::mutex mutex;
        std::condition_variable done;
        bool ready = false;
    };

    void Run()
    {
        pthread_setname_np(pthread_self(), "gemvane message");
        juce::initialiseJuce_GUI();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            m_ready = true;
        }
        m_started.notify_one();
        juce::MessageManager::getInstance()->runDispatchLoop();
        // The framework's timer thread and message manager go with this thread.
        juce::shutdownJuce_GUI();
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_started;
    bool m_ready = false;
};

std::mutex g_threadMutex;
int g_threadUsers = 0;
MessageThread* g_thread = nullptr;
bool g_ownsAlsaConfig = false;

// The documents' overload guard skips blocks whose render took longer than
// they play by the wall clock. In a host the host's timeline paces the
// render (an offline bounce on a busy machine may take longer than real
// time): a skipped block would move every later note, so no time passes
// within a render here.
uint32_t HostPacedClock()
{
    return 0;
}

}  // namespace

void GemvaneVst2AcquireMessageThread()
{
    const std::lock_guard<std::mutex> hold(g_threadMutex);
    if (g_threadUsers++ == 0)
    {
        // ALSA's configuration the window reads when it lists MIDI devices is
        // ours to free after the last instance, unless the host had read it.
        g_ownsAlsaConfig = !KxMidiSystemConfigLoaded();
        g_thread = new MessageThread();
        g_thread->Start();
    }
}

void GemvaneVst2ReleaseMessageThread()
{
    const std::lock_guard<std::mutex> hold(g_threadMutex);
    if (g_threadUsers > 0 && --g_threadUsers == 0)
    {
        g_thread->Stop();
        delete g_thread;
        g_thread = nullptr;
        if (g_ownsAlsaConfig)
            KxMidiSystemConfigFree();
        // The last instance is gone: the host may unload the library next,
        // which would lose the node pools' chunks. Kept while any block is
        // still handed out.
        KxNodePoolRelease();
        ZnPatternMemoryRelease();
    }
}

// ---------------------------------------------------------------------------

bool GemvaneVst2Effect::CanDo(const char* text)
{
    if (!text)
        return false;
    for (const char* yes : kCanDo)
        if (std::strcmp(text, yes) == 0)
            return true;
    return false;
}

GemvaneVst2Effect* GemvaneVst2Effect::From(KxVstEffect* effect)
{
    if (!effect || effect->magic != kKxVstMagic)
        return nullptr;
    return static_cast<GemvaneVst2Effect*>(effect->object);
}

KxVstEffect* GemvaneVst2Effect::Create(KxVstHostCallback host, bool ownMessageThread)
{
    VosAppLibGenericStreamAom::SetClock(&HostPacedClock);
    GemvaneVst2Effect* self = new (std::nothrow) GemvaneVst2Effect(host);
    if (!self)
        return nullptr;
    if (ownMessageThread)
    {
        GemvaneVst2AcquireMessageThread();
        self->m_ownMessageThread = true;
    }
    OnMessageThread([self]() -> intptr_t {
        self->m_processor.reset(Gemvane_JuceFilter::Create());
        return 0;
    });
    if (!self->m_processor)
    {
        delete self;
        return nullptr;
    }
    self->m_processor->setPlayHead(self);
    self->m_processor->setPlayConfigDetails(kPins, kPins, self->m_sampleRate, self->m_blockSize);
    return &self->m_effect;
}

GemvaneVst2Effect::GemvaneVst2Effect(KxVstHostCallback host) : m_host(host)
{
    m_effect.magic = kKxVstMagic;
    m_effect.dispatcher = DispatcherEntry;
    m_effect.process = ProcessAccumulatingEntry;
    m_effect.setParameter = SetParameterEntry;
    m_effect.getParameter = GetParameterEntry;
    m_effect.numPrograms = 0;
    m_effect.numParams = 1;
    m_effect.numInputs = kPins;
    m_effect.numOutputs = kPins;
    m_effect.flags = kKxVstFlagHasEditor | kKxVstFlagCanReplacing | kKxVstFlagIsSynth | kKxVstFlagProgramChunks;
    m_effect.ioRatio = 1.0f;
    m_effect.object = this;
    m_effect.uniqueID = kUniqueId;
    m_effect.version = kVendorVersion;
    m_effect.processReplacing = ProcessReplacingEntry;
    m_effect.processDoubleReplacing = nullptr;
    m_midi.ensureSize(kGemvaneMaxHostMidiInPerBlock * kMidiBufferBytesPerEvent);
    for (int32_t i = 0; i < kGemvaneMaxHostMidiOutPerBlock; ++i)
        m_outList.events[i] = reinterpret_cast<KxVstEvent*>(&m_outEvents[i]);
}

GemvaneVst2Effect::~GemvaneVst2Effect()
{
    OnMessageThread([this]() -> intptr_t {
        const KxScopedWindowErrorTrap trap;
        m_editor.reset();
        m_processor.reset();
        return 0;
    });
    m_effect.magic = 0;
    if (m_ownMessageThread)
        GemvaneVst2ReleaseMessageThread();
}

intptr_t GemvaneVst2Effect::Host(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return m_host ? m_host(&m_effect, opcode, index, value, ptr, opt) : 0;
}

intptr_t GemvaneVst2Effect::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
    // Identity: answered on any thread.
    case kKxVstGetEffectName:
        CopyText(ptr, kEffectName, kKxVstEffectNameBytes);
        return 1;
    case kKxVstGetProductString:
        CopyText(ptr, kEffectName, kKxVstProductTextBytes);
        return 1;
    case kKxVstGetVendorString:
        CopyText(ptr, kVendor, kKxVstVendorTextBytes);
        return 1;
    case kKxVstGetVendorVersion: return kVendorVersion;
    case kKxVstGetVstVersion: return kKxVstVersion;
    case kKxVstGetPlugCategory: return kKxVstCategorySynth;
    case kKxVstCanDo: return CanDo(static_cast<const char*>(ptr)) ? 1 : -1;
    case kKxVstGetInputProperties:
    case kKxVstGetOutputProperties:
    {
        if (!ptr || index < 0 || index >= kPins)
            return 0;
        auto* pin = static_cast<KxVstPinProperties*>(ptr);
        std::memset(pin, 0, sizeof *pin);
        const juce::String name(index);
        CopyText(pin->label, name.toRawUTF8(), sizeof pin->label);
        CopyText(pin->shortLabel, name.toRawUTF8(), sizeof pin->shortLabel);
        // Pins 0 and 1 are one stereo pair.
        pin->flags = kKxVstPinIsActive | kKxVstPinIsStereo;
        return 1;
    }
    case kKxVstGetParamName:
    case kKxVstGetParamLabel:
    case kKxVstGetParamDisplay:
        CopyText(ptr, "", kKxVstParamTextBytes);
        return 0;
    case kKxVstCanBeAutomated: return index == 0 ? 1 : 0;
    case kKxVstGetProgram: return 0;
    case kKxVstGetProgramName:
    case kKxVstGetProgramNameIndexed:
        CopyText(ptr, "", kKxVstProgramNameBytes);
        return 0;
    case kKxVstGetTailSize: return 0;

    // Rate, block size and mains: the caller's thread.
    case kKxVstSetSampleRate:
        if (opt > 0.0f)
            m_sampleRate = opt;
        return 0;
    case kKxVstSetBlockSize:
        if (value > 0)
            m_blockSize = static_cast<int32_t>(value);
        return 0;
    case kKxVstMainsChanged:
        if (value)
            Resume();
        else
            Suspend();
        return 0;

    // Events: the audio thread, before the block they belong to.
    case kKxVstProcessEvents:
        TakeEvents(static_cast<const KxVstEvents*>(ptr));
        return 1;

    case kKxVstEditIdle: return 0;

    // Open, close, state and editor: the message thread.
    case kKxVstSetChunk:
    {
        // The restore's time counts from the host's call: instances wait for
        // each other on the one message thread.
        const auto calledAt = std::chrono::steady_clock::now();
        return OnMessageThread([&]() { return SetChunk(value, ptr, calledAt); });
    }
    case kKxVstOpen:
    case kKxVstClose:
    case kKxVstGetChunk:
    case kKxVstEditGetRect:
    case kKxVstEditOpen:
    case kKxVstEditClose:
        return OnMessageThread([&]() { return DispatchOnMessageThread(opcode, index, value, ptr, opt); });
    default: return 0;
    }
}

intptr_t GemvaneVst2Effect::DispatchOnMessageThread(int32_t opcode, int32_t, intptr_t value, void* ptr, float)
{
    // The host's window may be gone already: the editor's X calls on it fail
    // quietly instead of ending the host.
    const KxScopedWindowErrorTrap trap;
    switch (opcode)
    {
    case kKxVstOpen: return 0;
    case kKxVstClose:
        Suspend();
        m_editor.reset();
        return 1;
    case kKxVstGetChunk:
    {
        if (!ptr)
            return 0;
        m_chunk.reset();
        m_processor->getStateInformation(m_chunk);
        *static_cast<void**>(ptr) = m_chunk.getSize() > 0 ? m_chunk.getData() : nullptr;
        return static_cast<intptr_t>(m_chunk.getSize());
    }
    case kKxVstEditGetRect:
    {
        if (!ptr)
            return 0;
        m_rect.top = 0;
        m_rect.left = 0;
        m_rect.bottom = static_cast<int16_t>(m_editor ? m_editor->getHeight() : m_processor->editorHeight);
        m_rect.right = static_cast<int16_t>(m_editor ? m_editor->getWidth() : m_processor->editorWidth);
        *static_cast<KxVstRect**>(ptr) = &m_rect;
        return 1;
    }
    case kKxVstEditOpen:
    {
        m_editor.reset();
        m_editor.reset(m_processor->createEditorIfNeeded());
        if (!m_editor)
            return 0;
        m_editor->setOpaque(true);
        // The host's window is the parent (an X11 window id on Linux).
        m_editor->addToDesktop(0, ptr);
        m_editor->setVisible(true);
        return 1;
    }
    case kKxVstEditClose:
        m_editor.reset();
        return 1;
    default: return 0;
    }
}

intptr_t GemvaneVst2Effect::SetChunk(intptr_t size, void* data, std::chrono::steady_clock::time_point calledAt)
{
    if (!data || size <= 0 || size > static_cast<intptr_t>(kGemvaneMaxPluginStateBytes))
    {
        // Still makes the engine, as any state call does; the bytes change nothing.
        m_processor->setStateInformation(nullptr, 0);
        return 0;
    }
    return m_processor->ApplyState(data, static_cast<int>(size), GemvanePluginRestoreDeadline(calledAt)) ? 1 : 0;
}

void GemvaneVst2Effect::Resume()
{
    m_processor->setRateAndBufferSizeDetails(m_sampleRate, m_blockSize);
    m_processor->prepareToPlay(m_sampleRate, m_blockSize);
    m_midi.ensureSize(kGemvaneMaxHostMidiInPerBlock * kMidiBufferBytesPerEvent);
    m_resumed = true;
    // MIDI in is wanted (older hosts ask for this call).
    Host(kKxVstHostWantMidi, 0, 1, nullptr, 0.0f);
}

void GemvaneVst2Effect::Suspend()
{
    if (!m_resumed.exchange(false))
        return;
    m_processor->releaseResources();
}

void GemvaneVst2Effect::TakeEvents(const KxVstEvents* events)
{
    if (!events || events->numEvents <= 0)
        return;
    for (int32_t i = 0; i < events->numEvents; ++i)
    {
        const KxVstEvent* event = KxVstEventAt(events, i);
        if (!event || event->type != kKxVstMidiType || m_midiInCount >= kGemvaneMaxHostMidiInPerBlock)
        {
            ++m_droppedIn;
            continue;
        }
        const auto* midi = reinterpret_cast<const KxVstMidiEvent*>(event);
        const auto status = static_cast<uint8_t>(midi->midiData[0]);
        const int length = juce::MidiMessage::getMessageLengthFromFirstByte(status);
        if (status < 0x80 || status == 0xf0 || status == 0xf7 || length < 1 || length > 3)
        {
            ++m_droppedIn;
            continue;
        }
        uint8_t bytes[3] = {status, static_cast<uint8_t>(midi->midiData[1] & 0x7f),
                            static_cast<uint8_t>(midi->midiData[2] & 0x7f)};
        const int position = juce::jmax(0, midi->deltaFrames);
        m_midi.addEvent(bytes, length, position);
        ++m_midiInCount;
    }
}

void GemvaneVst2Effect::ProcessReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (frames <= 0 || !outputs)
        return;
    if (!m_resumed.load() || !m_processor)
    {
        for (int c = 0; c < kPins; ++c)
            if (outputs[c])
                std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
        m_midi.clear();
        m_midiInCount = 0;
        return;
    }
    // The processor works in place: the outputs start as the inputs.
    for (int c = 0; c < kPins; ++c)
    {
        if (!outputs[c])
            return;
        if (inputs && inputs[c])
        {
            if (inputs[c] != outputs[c])
                std::memmove(outputs[c], inputs[c], sizeof(float) * static_cast<size_t>(frames));
        }
        else
            std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
    }
    juce::AudioBuffer<float> buffer(outputs, kPins, frames);
    // Rendering faster than real time, right after a state: the document it
    // plays opens on the message thread meanwhile, and is heard from here on.
    if (Host(kKxVstHostGetCurrentProcessLevel, 0, 0, nullptr, 0.0f) == kKxVstProcessLevelOffline)
        m_processor->WaitForWhatPlays();
    m_processor->processBlock(buffer, m_midi);
    SendMidiOut(m_midi);
    m_midi.clear();
    m_midiInCount = 0;
}

void GemvaneVst2Effect::SendMidiOut(const juce::MidiBuffer& midi)
{
    int32_t count = 0;
    for (const juce::MidiMessageMetadata m : midi)
    {
        if (m.numBytes < 1 || m.numBytes > 3)
            continue;  // only short messages go out
        if (count >= kGemvaneMaxHostMidiOutPerBlock)
        {
            ++m_droppedOut;
            continue;
        }
        KxVstMidiEvent& e = m_outEvents[count++];
        std::memset(&e, 0, sizeof e);
        e.type = kKxVstMidiType;
        e.byteSize = sizeof(KxVstMidiEvent);
        e.deltaFrames = m.samplePosition;
        for (int b = 0; b < m.numBytes; ++b)
            e.midiData[b] = static_cast<char>(b == 0 ? m.data[b] : (m.data[b] & 0x7f));
    }
    if (count == 0)
        return;
    m_outList.numEvents = count;
    Host(kKxVstHostProcessEvents, 0, 0, &m_outList, 0.0f);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> GemvaneVst2Effect::getPosition() const
{
    constexpr intptr_t kWanted = kKxVstPpqPosValid | kKxVstTempoValid | kKxVstBarsValid | kKxVstTimeSigValid;
    auto* self = const_cast<GemvaneVst2Effect*>(this);
    const auto* time = reinterpret_cast<const KxVstTimeInfo*>(self->Host(kKxVstHostGetTime, 0, kWanted, nullptr, 0.0f));
    if (!time)
        return {};
    PositionInfo info;
    if (time->flags & kKxVstTempoValid)
        info.setBpm(time->tempo);
    if (time->flags & kKxVstTimeSigValid)
        info.setTimeSignature(TimeSignature{time->timeSigNumerator, time->timeSigDenominator});
    if (time->sampleRate > 0.0)
        info.setTimeInSeconds(time->samplePos / time->sampleRate);
    info.setTimeInSamples(static_cast<int64_t>(time->samplePos));
    if (time->flags & kKxVstPpqPosValid)
        info.setPpqPosition(time->ppqPos);
    if (time->flags & kKxVstBarsValid)
        info.setPpqPositionOfLastBarStart(time->barStartPos);
    info.setIsPlaying((time->flags & kKxVstTransportPlaying) != 0);
    info.setIsRecording((time->flags & kKxVstTransportRecording) != 0);
    return info;
}
