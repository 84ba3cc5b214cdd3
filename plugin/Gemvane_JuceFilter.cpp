#include "plugin/Gemvane_JuceFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "base/KxAudioDeviceList.h"
#include "base/KxContext.h"
#include "base/KxWaitedMutex.h"
#include "composer/document/Gemvane_File.h"
#include "composer/core/ZnRandom.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/KxTempoSync.h"
#include "composer/runtime/PlayingFile.h"
#include "plugin/GemvanePluginLimits.h"
#include "plugin/GemvanePluginMidi.h"
#include "plugin/GemvanePluginRestore.h"
#include "plugin/GemvanePluginState.h"
#include "plugin/Gemvane_EditorComponent.h"
#include "plugin/KxDeviceAudio_Juce_Plugin.h"
#include "sound/KxAudioDeviceSetUp.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomTypes.h"

namespace {

constexpr int32_t kPieceObjectType = 6;
constexpr int32_t kPieceTempoParameter = 10;
constexpr int32_t kPieceTempoRangeParameter = 11;
constexpr int kMessageThreadPeriodMs = 50;

std::atomic<IGemvanePluginEditorFactory*> g_editorFactory{nullptr};
// Editor windows of the process's instances: each new one is offset by its
// place among them, so that a second instance's window does not hide the first.
std::atomic<int> g_windowCount{0};
constexpr int kWindowOffsetStep = 40;
constexpr int kWindowOffsetPlaces = 8;

// The one parameter the plug-in shows its host: no name, no text, always 0.
class EmptyParameter : public juce::AudioProcessorParameter
{
public:
    float getValue() const override { return 0.0f; }
    void setValue(float) override {}
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName(int) const override { return {}; }
    juce::String getLabel() const override { return {}; }
    float getValueForText(const juce::String&) const override { return 0.0f; }
    juce::String getText(float, int) const override { return {}; }
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return false; }
};

// The host's tempo in whole bpm, as the piece takes it: 0 (none) for a
// tempo below 1 or not a number, at most the plug-in's bound.
int32_t WholeHostTempo(double bpm)
{
    if (!(bpm >= 1.0))
        return 0;
    return bpm >= kGemvaneMaxHostTempo ? kGemvaneMaxHostTempo : static_cast<int32_t>(bpm);
}

// The host's tempo as the piece plays it, fractions kept: 0 (none) where the
// whole tempo is 0, at most the plug-in's bound.
double HostTempo(double bpm)
{
    if (!(bpm >= 1.0))
        return 0.0;
    return bpm >= kGemvaneMaxHostTempo ? static_cast<double>(kGemvaneMaxHostTempo) : bpm;
}

GemvaneHostPosition ReadPosition(const juce::AudioPlayHead::PositionInfo& info)
{
    GemvaneHostPosition p;
    if (auto bpm = info.getBpm())
    {
        p.bpm = *bpm;
        p.hasTempo = true;
    }
    if (auto signature = info.getTimeSignature())
    {
        p.timeSigNumerator = signature->numerator;
        p.timeSigDenominator = signature->denominator;
        p.hasSignature = true;
    }
    p.timeInSeconds = info.getTimeInSeconds().orFallback(0.0);
    p.editOriginTime = info.getEditOriginTime().orFallback(0.0);
    p.ppqPosition = info.getPpqPosition().orFallback(0.0);
    p.hasPpq = info.getPpqPosition().hasValue();
    p.ppqPositionOfLastBarStart = info.getPpqPositionOfLastBarStart().orFallback(0.0);
    p.hasBarStart = info.getPpqPositionOfLastBarStart().hasValue();
    if (auto rate = info.getFrameRate())
        p.frameRate = rate->getEffectiveRate();
    p.isPlaying = info.getIsPlaying();
    p.isRecording = info.getIsRecording();
    return p;
}

}  // namespace

bool GemvaneHostPosition::operator==(const GemvaneHostPosition& o) const
{
    return bpm == o.bpm && timeSigNumerator == o.timeSigNumerator && timeSigDenominator == o.timeSigDenominator &&
           timeInSeconds == o.timeInSeconds && editOriginTime == o.editOriginTime && ppqPosition == o.ppqPosition &&
           ppqPositionOfLastBarStart == o.ppqPositionOfLastBarStart && frameRate == o.frameRate &&
           isPlaying == o.isPlaying && isRecording == o.isRecording && hasTempo == o.hasTempo &&
           hasSignature == o.hasSignature && hasPpq == o.hasPpq && hasBarStart == o.hasBarStart;
}

void GemvaneSetPluginEditorFactory(IGemvanePluginEditorFactory* factory)
{
    g_editorFactory.store(factory);
}

IGemvanePluginEditorFactory* GemvaneGetPluginEditorFactory()
{
    return g_editorFactory.load();
}

MIDIFilterBase::MIDIFilterBase()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    addParameter(new EmptyParameter());
}

Gemvane_JuceFilter* Gemvane_JuceFilter::Create()
{
    try
    {
        return new Gemvane_JuceFilter();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

Gemvane_JuceFilter::Gemvane_JuceFilter()
{
    m_blockMidi.Reserve(kMidiReserveBytes);
    m_carryMidi.ensureSize(kMidiReserveBytes);
    m_carryScratch.ensureSize(kMidiReserveBytes);
    m_prepareRandom.SetSeed(0);
    // Its one-time check allocates: done here, not in the first audio block.
    GemvanePluginMidi::AppendLayoutHolds();
    startTimer(kMessageThreadPeriodMs);
}

Gemvane_JuceFilter::~Gemvane_JuceFilter()
{
    stopTimer();
    {
        // A document still playing stops before its adaptor goes.
        const juce::ScopedLock hold(m_lock);
        if (m_currentAdaptor)
            m_currentAdaptor->Stop();
        m_currentAdaptor = nullptr;
        // The window's adaptors, stopped as the window deletes them.
        m_preparedEditor = nullptr;
        m_preparedAdaptor = nullptr;
        std::fill(std::begin(m_silenced), std::end(m_silenced), nullptr);
    }
    m_window.reset();
    m_hasWindow = false;
    if (m_countsWindow)
        --g_windowCount;
    m_parkedState.reset();
    m_ownAdaptor.reset();
    m_keptAdaptor.reset();
    m_retiredAdaptor.reset();
    delete m_tempoSync;
    m_tempoSync = nullptr;
    KxClearCurrentContext(m_appContext);
    m_device = nullptr;
    if (m_soundContext)
        m_soundContext->Release();  // deletes the device with it
    m_soundContext = nullptr;
    if (m_appContext)
        KxEnableAudioDeviceList(m_appContext, false);
    delete m_appContext;
    m_appContext = nullptr;
}

KxDeviceAudio_Juce_Plugin* Gemvane_JuceFilter::GetDevice() const
{
    return m_device;
}

// ---------------------------------------------------------------------------
// Engine and window

void Gemvane_JuceFilter::CreateEngine()
{
    if (!m_appContext)
    {
        m_appContext = new (std::nothrow) KxContext("Gemvane", false);
        if (!m_appContext)
            return;
        KxEnableAudioDeviceList(m_appContext, true);
        m_soundContext = new (std::nothrow) VosContext();
        if (m_soundContext && !m_soundContext->Init(m_appContext))
        {
            m_soundContext->Release();
            m_soundContext = nullptr;
        }
        // Instances of one process compose on their hosts' threads at once: each its own generator.
        if (m_soundContext)
            m_soundContext->UseOwnEngineRandom();
        KxSetCurrentContext(m_appContext);
        // Before the first prepareToPlay the host's announced rate, else 44100;
        // later rates are met by conversion in the device.
        double rate = m_sampleRate > 0.0 ? m_sampleRate : getSampleRate();
        if (!(rate >= 8000.0 && rate <= 384000.0))
            rate = 44100.0;
        m_engineRate = static_cast<int32_t>(rate);
        if (m_soundContext)
        {
            m_soundContext->SetSampleRate(m_engineRate);
            m_tempoSync = new (std::nothrow) KxTempoSync(m_appContext);
            // Kept here: asking the context on the audio thread could make a device there.
            KxDeviceAudio_Juce_Plugin* device = KxDeviceAudio_Juce_Plugin::Create(m_appContext, m_engineRate);
            if (device && !VosInstallAudioDevice(m_soundContext, device))
            {
                delete device;
                device = nullptr;
            }
            m_device = device;
            if (device && m_sampleRate > 0.0 && static_cast<int32_t>(m_sampleRate) != m_engineRate)
                device->SetHostRate(static_cast<int32_t>(m_sampleRate));
        }
    }
    if (!m_ownAdaptor)
        if (IGemvanePluginEditorFactory* factory = GemvaneGetPluginEditorFactory())
        {
            m_ownAdaptor.reset(factory->CreateAdaptor(m_appContext));
            if (m_ownAdaptor)
                m_ownAdaptor->SetTicksPerBeat(kTicksPerBeat);
            const juce::ScopedLock hold(m_lock);
            m_currentAdaptor = nullptr;
        }
    CreateEditorWindow();
}

void Gemvane_JuceFilter::CreateEditorWindow()
{
    if (m_window || !m_soundContext)
        return;
    IGemvanePluginEditorFactory* factory = GemvaneGetPluginEditorFactory();
    if (!factory)
        return;
    m_window.reset(factory->CreateWindow(m_soundContext, m_appContext));
    if (!m_window)
        return;
    m_window->SetEditorListener(this);
    m_window->SetMidiListMode(2);
    if (juce::Component* component = m_window->GetComponent())
    {
        const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()
                                              ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea
                                              : juce::Rectangle<int>(0, 0, 1024, 768);
        component->centreWithSize(area.getWidth() * 2 / 3, area.getHeight() * 2 / 3);
        const int place = g_windowCount.load() % kWindowOffsetPlaces;
        component->setTopLeftPosition(component->getPosition() + juce::Point<int>(place, place) * kWindowOffsetStep);
        ++g_windowCount;
        m_countsWindow = true;
    }
    if (m_parkedState)
    {
        m_window->RestorePluginState(*m_parkedState, GemvanePluginRestoreDeadline(std::chrono::steady_clock::now()));
        sendChangeMessage();
        m_parkedState.reset();
    }
    if (m_window->GetBoolPreference("checkforupdateatstart"))
        m_window->CheckForUpdate();
    RunMessageThreadWork();
    m_hasWindow = true;
}

void Gemvane_JuceFilter::ShowEditorWindow()
{
    if (!m_window)
        CreateEngine();
    if (m_window)
        m_window->ShowHosted();
}

// ---------------------------------------------------------------------------
// Host calls

void Gemvane_JuceFilter::prepareToPlay(double sampleRate, int)
{
    if (sampleRate != m_sampleRate && m_soundContext)
        if (KxDeviceAudio_Juce_Plugin* device = GetDevice())
            device->SetHostRate(static_cast<int32_t>(sampleRate));
    m_sampleRate = sampleRate;
    m_blockMidi.Reserve(kMidiReserveBytes);
    m_carryMidi.ensureSize(kMidiReserveBytes);
    m_carryScratch.ensureSize(kMidiReserveBytes);
}

void Gemvane_JuceFilter::releaseResources()
{
    const juce::ScopedLock hold(m_lock);
    // No MIDI buffer here: the notes the host holds end with the next block's MIDI.
    if (m_playing && m_outputMode == kOutputPipeline)
        m_notesOffPending = true;
    StopPlaying(false, 0);
    m_playing = false;
    m_rolling = false;
}

juce::AudioProcessorEditor* Gemvane_JuceFilter::createEditor()
{
    if (!m_window)
        CreateEngine();
    return new Gemvane_EditorComponent(*this);
}

void Gemvane_JuceFilter::getStateInformation(juce::MemoryBlock& destination)
{
    if (!m_window)
        return;
    if (std::unique_ptr<juce::XmlElement> state = m_window->SavePluginState())
        GemvaneWritePluginState(*state, destination);
}

void Gemvane_JuceFilter::setStateInformation(const void* data, int size)
{
    ApplyState(data, size);
}

bool Gemvane_JuceFilter::ApplyState(const void* data, int size, std::chrono::steady_clock::time_point deadline)
{
    try
    {
        return ApplyStateUnguarded(data, size, deadline);
    }
    catch (const std::bad_alloc&)
    {
        // Never into the host: what loaded stays, the rest is missing.
        juce::Logger::writeToLog("gemvane: plug-in state not fully restored: out of memory");
        return false;
    }
}

bool Gemvane_JuceFilter::ApplyStateUnguarded(const void* data, int size, std::chrono::steady_clock::time_point deadline)
{
    GemvanePluginStateError error = GemvanePluginStateError::kNone;
    std::unique_ptr<juce::XmlElement> state =
        size > 0 ? GemvaneReadPluginState(data, static_cast<size_t>(size), &error) : nullptr;
    if (error != GemvanePluginStateError::kNone)
        juce::Logger::writeToLog(juce::String("gemvane: plug-in state not restored: ") +
                                 GemvanePluginStateErrorText(error));
    if (!m_window)
    {
        // The engine and window of a first state do not count against its documents' time.
        const auto start = std::chrono::steady_clock::now();
        CreateEngine();
        const auto made = std::chrono::steady_clock::now() - start;
        if (deadline > start && deadline < std::chrono::steady_clock::time_point::max() - made)
            deadline += made;
    }
    if (!state)
        return false;
    // Another program's root restores nothing.
    const bool ours = state->hasTagName(kGemvanePluginStateRoot);
    if (m_window)
    {
        const ZnEngineRandomScope random(m_soundContext ? m_soundContext->GetOwnEngineRandom() : nullptr);
        m_window->RestorePluginState(*state, deadline);
        // The audio thread sees the restored documents from its next block: a
        // host rendering faster than real time may start before the timer runs.
        RunMessageThreadWork();
        m_opening = m_window->OpensWhatPlays();
    }
    else
        m_parkedState = std::move(state);
    return ours;
}

// ---------------------------------------------------------------------------
// The block

void Gemvane_JuceFilter::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The host's audio thread never lets another thread take the sound lock
    // first; a paced render's also keeps others from queuing for it.
    KxWaitedMutex::MarkRenderThread(!isNonRealtime());
    const juce::ScopedLock hold(m_lock);
    // Nodes made and dropped in this block never wait for another thread's hold on the pool.
    const KxNodePoolRenderScope lists(m_renderLists);
    // The composer's draws on this thread come from this engine's generator.
    const ZnEngineRandomScope random(m_soundContext ? m_soundContext->GetOwnEngineRandom() : nullptr);
    const int n = buffer.getNumSamples();
    const double rate = m_sampleRate > 0.0 ? m_sampleRate : (m_engineRate > 0 ? m_engineRate : 44100.0);
    const double blockMs = n / rate * 1000.0;

    GemvaneHostPosition local;
    double startTicks = m_tickPos;
    juce::AudioPlayHead* head = getPlayHead();
    juce::Optional<juce::AudioPlayHead::PositionInfo> info;
    if (head)
        info = head->getPosition();
    if (info)
    {
        local = ReadPosition(*info);
        startTicks = kTicksPerBeat * local.ppqPosition;
        if (local != m_hostPosition)
        {
            m_hostPosition = local;
            ++m_positionChanges;
            m_positionChanged = true;
        }
    }
    else
    {
        // No play head (or no position): the transport counts as stopped.
        m_hostPosition = GemvaneHostPosition();
        local = m_hostPosition;
    }
    const double ticksThisBlock = local.bpm / 60.0 / 1000.0 * blockMs * kTicksPerBeat;
    m_tickPos = startTicks + ticksThisBlock;

    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    for (int c = numIn; c < numOut && c < buffer.getNumChannels(); ++c)
        buffer.clear(c, 0, n);

    if (!m_hasWindow.load())
        return;
    if (m_notesOffPending)
    {
        // A resumed document's first notes come after it (the block's order puts ends first).
        m_notesOffPending = false;
        m_blockMidi.AddAllNotesOff(0);
    }
    m_blockFrames = n;
    if (local.isPlaying)
    {
        GemvaneHostReport report;
        report.hasPpq = local.hasPpq;
        report.ppq = local.ppqPosition;
        // A tempo past the piece's bound is no pace to follow the host's position at.
        report.bpm = local.hasTempo && local.bpm <= kGemvaneMaxHostTempo ? HostTempo(local.bpm) : 0.0;
        report.hasBarStart = local.hasBarStart;
        report.barStart = local.ppqPositionOfLastBarStart;
        report.hasSignature = local.hasSignature;
        report.numerator = local.timeSigNumerator;
        report.denominator = local.timeSigDenominator;
        m_timeline.Block(report, blockMs);
    }
    else
        m_timeline.Reset();
    m_blockPpq = m_timeline.IsFollowing() ? m_timeline.GetBeats() : 0.0;
    // A host that gives its position but no tempo, or a tempo below 1 (0 while
    // its position moves on): the pace its position moves at is its tempo.
    const bool tempoUsable = local.hasTempo && HostTempo(local.bpm) > 0.0;
    const double bpm = !tempoUsable && m_timeline.GetBpm() > 0.0 ? m_timeline.GetBpm() : local.bpm;
    m_blockBpm = bpm;

    if (!local.isPlaying)
        m_paceWaitMs = 0.0;
    else if (!m_playing && !tempoUsable && m_timeline.GetBpm() <= 0.0 && local.hasPpq &&
             GemvaneHostTimeline::IsUsablePosition(local.ppqPosition) && m_paceWaitMs < kGemvaneHostPaceWaitMs &&
             !OnHostBarLine(local))
    {
        // Its position without its tempo, its pace not known yet, inside a
        // bar: a start now would sound the piece's bar start off the host's
        // bars (on a bar line it starts at once).
        m_paceWaitMs += blockMs;
        return;
    }
    if (!local.isPlaying)
    {
        if (m_playing)
        {
            m_window->TakeTransportRequest();
            m_playing = false;
            StopPlaying(true, n - 1);
        }
        m_rolling = false;
        // The host's MIDI passes on, after what ends the document's notes at its frame.
        for (const auto metadata : midi)
            m_blockMidi.AddThrough(metadata.data, metadata.numBytes, metadata.samplePosition);
        m_blockMidi.WriteTo(midi);
        return;
    }

    // A restart's all-notes-off goes at the block's start, before the document's new notes.
    const int32_t request = m_window->TakeTransportRequest();
    if (request == kRequestPlay)
    {
        if (m_playing)
        {
            m_playing = false;
            // A start prepared off this thread replaces the document here: the
            // old one is only silenced, the message thread frees it.
            StopPlaying(true, 0, HasPreparedStart());
        }
        m_playing = true;
        StartSelectedDocument();
    }
    else if (request == kRequestStop && m_playing)
    {
        m_playing = false;
        StopPlaying(true, 0);
    }
    if (!m_playing)
    {
        m_playing = true;
        StartSelectedDocument();
    }
    else if (m_awaitingPrepared && !m_preparingAdaptor)
        StartSelectedDocument();

    m_rolling = m_playing;
    if (bpm != m_lastBpm)
        ApplyTempo(bpm, startTicks);
    if (m_timeline.GetEpoch() != m_playedEpoch)
    {
        // (Following only beginning, the piece is placed from where it is.)
        if (m_timeline.Jumped())
            DropWhatWasAhead();
        m_playedEpoch = m_timeline.GetEpoch();
    }

    char outputName[GemvanePluginSelection::kNameBytes];
    bool outputIsDevice = false;
    bool chosen = false;
    {
        // The listen box and the MIDI output may be switched while the document plays.
        const std::lock_guard<GemvaneSpinLock> snap(m_snapshotLock);
        if (m_snapshot.adaptor && m_snapshot.adaptor == m_currentAdaptor)
        {
            m_listen = m_snapshot.listen;
            std::memcpy(outputName, m_snapshot.midiOutputName, sizeof outputName);
            outputIsDevice = m_snapshot.midiOutputIsDevice;
            chosen = true;
        }
    }
    if (chosen)
        ApplyOutputChoice(outputName, outputIsDevice);
    RouteHostMidi(midi);
    TakeCarriedMidi(n);
    PublishHostClock(bpm);
    if (KxDeviceAudio_Juce_Plugin* device = GetDevice())
        device->Render(buffer, numIn, numOut);
    m_playedMs += blockMs;
    // The document's MIDI at the frames where it sounds, in the block's one order.
    m_blockMidi.WriteTo(midi);
}

bool Gemvane_JuceFilter::OnHostBarLine(const GemvaneHostPosition& position)
{
    double bar = position.hasSignature
                     ? GemvaneHostTimeline::BarBeats(position.timeSigNumerator, position.timeSigDenominator)
                     : 0.0;
    if (!(bar > 0.0))
        bar = 4.0;
    const double origin = position.hasBarStart && GemvaneHostTimeline::IsUsablePosition(position.ppqPositionOfLastBarStart)
                              ? position.ppqPositionOfLastBarStart
                              : 0.0;
    const double phase = std::fmod(std::fmod(position.ppqPosition - origin, bar) + bar, bar);
    return phase < 1e-6 || bar - phase < 1e-6;
}

void Gemvane_JuceFilter::TakeCarriedMidi(int n)
{
    if (m_carryMidi.isEmpty())
        return;
    m_carryScratch.clear();
    for (const auto metadata : m_carryMidi)
    {
        if (metadata.samplePosition < n)
            m_blockMidi.Document().Add(metadata.data, metadata.numBytes, metadata.samplePosition);
        else
            m_carryScratch.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition - n);
    }
    m_carryMidi.swapWith(m_carryScratch);
    m_carryScratch.clear();
}

void Gemvane_JuceFilter::ApplyOutputChoice(const char* name, bool isDevice)
{
    if (std::strcmp(name, m_midiOutputName) == 0)
        return;
    const int32_t mode = isDevice ? kOutputDevice : (std::strcmp(name, "None") == 0 ? kOutputNone : kOutputPipeline);
    if (mode == kOutputDevice || m_outputMode == kOutputDevice)
    {
        // A device's MIDI thread starts and stops with the player: the document starts again on it.
        m_playing = false;
        StopPlaying(true, 0);
        m_playing = true;
        StartSelectedDocument();
        return;
    }
    // Notes the host holds end when its MIDI stops.
    if (m_outputMode == kOutputPipeline)
        m_blockMidi.AddAllNotesOff(0);
    std::strncpy(m_midiOutputName, name, sizeof m_midiOutputName - 1);
    m_midiOutputName[sizeof m_midiOutputName - 1] = 0;
    m_outputMode = mode;
    m_carryMidi.clear();
}

void Gemvane_JuceFilter::ApplyTempo(double bpm, double)
{
    m_lastBpm = bpm;
    if (m_currentAdaptor)
        if (Gemvane_File* document = m_currentAdaptor->GetDocument())
        {
            // Held by the document from now on, also before it plays: its piece
            // takes the host's tempo whenever it computes its tempo.
            document->SetHostTempo(HostTempo(bpm));
            if (document->IsPlaying())
            {
                m_currentAdaptor->SetTempo(bpm);
                {
                    // The render runs on this thread after this: the next note is at the host's tempo.
                    VosSoundLockScoped sound(m_soundContext);
                    if (PlayingFile* playing = document->GetPlayingFile())
                        if (Composer* composer = playing->GetComposer())
                            if (Piece* piece = composer->GetPiece())
                                piece->RecomputeTempo();
                }
                // The piece's tempo text is shared with the editor's tables: the
                // message thread writes it.
                m_pendingPieceTempo = WholeHostTempo(bpm);
                // The internal synthesizer's recording keeps the host's tempo changes.
                if (m_outputMode == kOutputNone)
                    if (PlayingFile* playing = document->GetPlayingFile())
                        playing->AddTempo(WholeHostTempo(bpm));
            }
        }
    m_tempoDisplay = bpm < 0.0 ? 60 : WholeHostTempo(bpm);
}

void Gemvane_JuceFilter::DropWhatWasAhead()
{
    if (KxDeviceAudio_Juce_Plugin* device = GetDevice())
    {
        // The rest of the engine block rendered before the jump: the next
        // one starts at this block's first frame, so the engine's clock runs
        // ahead of the host's by what was dropped.
        const int32_t dropped = device->DropOutputLeft();
        const double rate = m_sampleRate > 0.0 ? m_sampleRate : (m_engineRate > 0 ? m_engineRate : 44100.0);
        m_playedMs += dropped / rate * 1000.0;
    }
    // The notes the host holds are ended by the composer node at the jump,
    // from the one table of what it sent, at this block's first frame.
    if (m_currentAdaptor)
        m_currentAdaptor->DropWhatWasAhead();
    // MIDI made for after this block's start at the place the host left: its
    // notes do not start; note-offs and the rest come at the block's start.
    if (m_carryMidi.isEmpty())
        return;
    m_carryScratch.clear();
    for (const auto metadata : m_carryMidi)
        if (!(metadata.numBytes == 3 && (metadata.data[0] & 0xF0) == 0x90 && metadata.data[2] != 0))
            m_carryScratch.addEvent(metadata.data, metadata.numBytes, 0);
    m_carryMidi.swapWith(m_carryScratch);
    m_carryScratch.clear();
}

void Gemvane_JuceFilter::PublishHostClock(double bpm)
{
    Gemvane_File* document = m_currentAdaptor ? m_currentAdaptor->GetDocument() : nullptr;
    if (!document)
        return;
    // Followed only where the host gives a position and a tempo (or a pace);
    // a repeated position runs on from the last one (GemvaneHostTimeline).
    Gemvane_File::HostClock clock;
    clock.bpm = HostTempo(bpm);
    clock.valid = clock.bpm > 0.0 && m_timeline.IsFollowing();
    clock.ms = m_playedMs;
    clock.beats = m_timeline.GetBeats() - m_startPpq;
    clock.epoch = m_timeline.GetEpoch();
    clock.barBeats = m_timeline.GetBarBeats();
    clock.barOrigin = m_timeline.GetBarOrigin() - m_startPpq;
    // A jump seen late: the notes the host passed meanwhile sound now, late, not lost.
    clock.wobbleBeats = std::max(m_timeline.GetWobbleBeats(), m_timeline.GetLateBeats());
    VosSoundLockScoped sound(m_soundContext);
    document->SetHostClock(clock);
}

void Gemvane_JuceFilter::RouteHostMidi(juce::MidiBuffer& midi)
{
    Gemvane_File* document = m_currentAdaptor ? m_currentAdaptor->GetDocument() : nullptr;
    if (document && m_inputMode == 1 && m_listen)
    {
        for (const auto metadata : midi)
        {
            const uint8_t* bytes = metadata.data;
            const int kind = metadata.numBytes > 0 ? (bytes[0] & 0xF0) : 0;
            if ((kind == 0x80 || kind == 0x90) && metadata.numBytes <= 3 &&
                document->QueueMidiInput(bytes, metadata.numBytes))
                continue;
            m_blockMidi.AddThrough(bytes, metadata.numBytes, metadata.samplePosition);
        }
    }
    else
        for (const auto metadata : midi)
            m_blockMidi.AddThrough(metadata.data, metadata.numBytes, metadata.samplePosition);
    midi.clear();
}

void Gemvane_JuceFilter::StartSelectedDocument()
{
    m_blockMidi.Document().Clear();
    m_carryMidi.clear();
    m_lastBpm = -1.0;
    m_tickPos = 0.0;
    // The piece's time starts with the first engine block of this host block.
    m_playedMs = 0.0;
    m_playedEpoch = m_timeline.GetEpoch();
    m_startPpq = std::isfinite(m_blockPpq) ? m_blockPpq : 0.0;

    GemvanePluginSelection selection;
    {
        const std::lock_guard<GemvaneSpinLock> hold(m_snapshotLock);
        selection = m_snapshot;
    }
    if (!selection.editor)
        return;
    IGemvanePluginAdaptor* adaptor = selection.adaptor;
    if (adaptor)
    {
        std::memcpy(m_midiOutputName, selection.midiOutputName, sizeof m_midiOutputName);
        m_midiOutputName[sizeof m_midiOutputName - 1] = 0;
        m_startedEditor = selection.editor;
        m_startedLast = true;
    }
    else
        adaptor = m_ownAdaptor.get();
    m_currentAdaptor = adaptor;
    m_awaitingPrepared = false;
    if (!adaptor)
        return;
    if (adaptor == m_preparingAdaptor)
    {
        // Still being built on the message thread: silence until it is prepared, never a wait.
        m_currentAdaptor = nullptr;
        m_awaitingPrepared = true;
        return;
    }
    m_listen = selection.adaptor ? selection.listen : false;

    if (selection.adaptor && selection.midiOutputIsDevice)
    {
        m_outputMode = kOutputDevice;
        const double tempo = m_lastBpm < 0.0 ? 60.0 : m_lastBpm;
        adaptor->SetTempo(tempo);
        m_tempoDisplay = static_cast<int32_t>(tempo);
    }
    else
    {
        m_outputMode = std::strcmp(m_midiOutputName, "None") == 0 ? kOutputNone : kOutputPipeline;
        adaptor->SetTicksPerBeat(kTicksPerBeat);
    }
    if (std::strcmp(selection.midiInputName, "Sequencer MIDI pipeline") == 0)
        m_inputMode = 1;
    else
        m_inputMode = selection.midiInputIsDevice ? 2 : 0;
    adaptor->SetTicksPerBeat(kTicksPerBeat);
    // The piece starts at the host's tempo, whatever the threads' timing.
    if (Gemvane_File* document = adaptor->GetDocument())
        document->SetHostTempo(HostTempo(m_blockBpm));
    if (KxDeviceAudio_Juce_Plugin* device = GetDevice())
        device->Open();
    const bool prepared = m_preparedAdaptor == adaptor && m_preparedEditor == selection.editor &&
                          m_outputMode != kOutputDevice;
    if (m_preparedAdaptor && !prepared)
    {
        // Prepared for a selection that changed since: the message thread stops it.
        for (IGemvanePluginAdaptor*& place : m_silenced)
            if (!place)
            {
                place = m_preparedAdaptor;
                m_hasSilenced = true;
                break;
            }
    }
    m_preparedAdaptor = nullptr;
    m_preparedEditor = nullptr;
    if (prepared)
    {
        // Built on the message thread with the same choices: it only starts sounding here.
        adaptor->StartPrepared();
        return;
    }
    adaptor->SetRecordMidi(selection.autoRecordMidi, selection.editor);
    // Observed also with "None", so that a later choice of the host's pipeline takes effect at once.
    adaptor->Play(m_midiOutputName, m_outputMode != kOutputDevice ? this : nullptr, selection.midiInputName,
                  selection.feedback, m_listen);
}

bool Gemvane_JuceFilter::HasPreparedStart()
{
    if (!m_preparedAdaptor && !m_preparingAdaptor)
        return false;
    const std::lock_guard<GemvaneSpinLock> hold(m_snapshotLock);
    if (m_snapshot.midiOutputIsDevice || !m_snapshot.adaptor)
        return false;
    return (m_snapshot.editor == m_preparedEditor && m_snapshot.adaptor == m_preparedAdaptor) ||
           m_snapshot.adaptor == m_preparingAdaptor;
}

void Gemvane_JuceFilter::StopPlaying(bool toHost, int position, bool silence)
{
    if (m_currentAdaptor)
    {
        if (silence)
        {
            m_currentAdaptor->Silence();
            // One the processor keeps is deleted (and so stopped) on the message thread anyway.
            bool left = m_currentAdaptor == m_keptAdaptor.get();
            for (IGemvanePluginAdaptor*& place : m_silenced)
                if (!left && !place)
                {
                    place = m_currentAdaptor;
                    m_hasSilenced = true;
                    left = true;
                }
            if (!left)
                m_currentAdaptor->Stop();
        }
        else
            m_currentAdaptor->Stop();
        if (Gemvane_File* document = m_currentAdaptor->GetDocument())
        {
            VosSoundLockScoped sound(m_soundContext);
            document->SetHostClock(Gemvane_File::HostClock());
        }
    }
    if (m_outputMode == kOutputPipeline && toHost)
        m_blockMidi.AddAllNotesOff(position);
    m_carryMidi.clear();
    m_awaitingPrepared = false;
    if (!m_soundContext)
        return;
    if (KxDeviceAudio_Juce_Plugin* device = GetDevice())
        device->Close();
    m_currentAdaptor = nullptr;
    // Deleting an adaptor is the message thread's work.
    if (m_keptAdaptor)
    {
        if (!m_retiredAdaptor)
            m_retiredAdaptor = std::move(m_keptAdaptor);
        else
            m_keptAdaptor.reset();
        m_hasRetired = true;
    }
    if (m_hasWindow.load())
    {
        const std::lock_guard<GemvaneSpinLock> hold(m_snapshotLock);
        if (m_snapshot.editor)
        {
            m_stoppedEditor = m_snapshot.editor;
            m_startedLast = false;
        }
    }
}

void Gemvane_JuceFilter::OnMidiEvents(const VosMomEvent* events)
{
    // "None": the internal synthesizer only.
    if (m_outputMode != kOutputPipeline)
        return;
    // Each event at the host frame where its sound starts: in this block, or carried to a later one.
    int64_t at = 0;
    if (KxDeviceAudio_Juce_Plugin* device = GetDevice())
    {
        const int32_t frame = m_currentAdaptor ? m_currentAdaptor->GetEventFrame() : 0;
        at = device->GetRenderingBlockHostFrame() +
             std::llround(static_cast<double>(frame) * device->GetHostFramesPerEngineFrame());
    }
    for (const VosMomEvent* e = events; e; e = e->next)
        if (e->length <= 4)
        {
            if (at < m_blockFrames)
                GemvanePluginMidi::AddMidiToBuffer(m_blockMidi.Document(), e->Bytes(), at);
            else
                GemvanePluginMidi::AddMidiToBuffer(m_carryMidi, e->Bytes(), at - m_blockFrames);
        }
}

// ---------------------------------------------------------------------------
// Message thread

void Gemvane_JuceFilter::OnPlayFlagChanged(Gemvane_FileEditorComponent* editor)
{
    if (m_window)
        m_window->SetExclusivePlayFlag(editor, false);
    RunMessageThreadWork();
}

bool Gemvane_JuceFilter::OnAdaptorReleased(Gemvane_FileEditorComponent* editor, IGemvanePluginAdaptor* adaptor)
{
    bool taken = false;
    std::unique_ptr<IGemvanePluginAdaptor> previous;
    {
        const juce::ScopedLock hold(m_lock);
        // Prepared or silenced, it is stopped as the window deletes it.
        if (adaptor && adaptor == m_preparedAdaptor)
        {
            m_preparedAdaptor = nullptr;
            m_preparedEditor = nullptr;
        }
        for (IGemvanePluginAdaptor*& place : m_silenced)
            if (adaptor && place == adaptor)
                place = nullptr;
        if (adaptor && adaptor == m_currentAdaptor)
        {
            previous = std::move(m_keptAdaptor);
            m_keptAdaptor.reset(adaptor);
            adaptor->ReleaseEditor();
            taken = true;
        }
        // The closing editor must not be played from a stale snapshot.
        const std::lock_guard<GemvaneSpinLock> snap(m_snapshotLock);
        if (m_snapshot.editor == editor || m_snapshot.adaptor == adaptor)
            m_snapshot = GemvanePluginSelection();
        Gemvane_FileEditorComponent* expected = editor;
        m_startedEditor.compare_exchange_strong(expected, nullptr);
        expected = editor;
        m_stoppedEditor.compare_exchange_strong(expected, nullptr);
    }
    return taken;
}

void Gemvane_JuceFilter::OnDocumentsOpened()
{
    RunMessageThreadWork();
    PrepareRestart();
}

void Gemvane_JuceFilter::StopSilenced()
{
    if (!m_hasSilenced.exchange(false))
        return;
    IGemvanePluginAdaptor* silenced[kSilencedPlaces] = {};
    {
        const juce::ScopedLock hold(m_lock);
        std::copy(std::begin(m_silenced), std::end(m_silenced), std::begin(silenced));
        std::fill(std::begin(m_silenced), std::end(m_silenced), nullptr);
    }
    // Out of the audio thread's reach: its playing state is freed here. The
    // window deletes adaptors only on this thread, after telling the processor.
    for (IGemvanePluginAdaptor* adaptor : silenced)
        if (adaptor)
            adaptor->Stop();
}

void Gemvane_JuceFilter::PrepareRestart()
{
    StopSilenced();
    if (!m_window || !m_rolling.load())
        return;
    GemvanePluginSelection selection;
    {
        const std::lock_guard<GemvaneSpinLock> hold(m_snapshotLock);
        selection = m_snapshot;
    }
    IGemvanePluginAdaptor* adaptor = selection.adaptor;
    // A MIDI device's thread starts with the player on the audio thread, as before.
    if (!selection.editor || !adaptor || selection.midiOutputIsDevice)
        return;
    IGemvanePluginAdaptor* replaced = nullptr;
    double bpm = 0.0;
    {
        const juce::ScopedLock hold(m_lock);
        if (adaptor == m_currentAdaptor || !m_playing)
            return;
        if (adaptor == m_preparedAdaptor && selection.editor == m_preparedEditor)
            return;
        replaced = m_preparedAdaptor == adaptor ? nullptr : m_preparedAdaptor;
        m_preparedAdaptor = nullptr;
        m_preparedEditor = nullptr;
        // The audio thread neither plays nor stops it meanwhile.
        m_preparingAdaptor = adaptor;
        bpm = m_blockBpm;
    }
    // Prepared before and never started: nothing of it renders.
    if (replaced)
        replaced->Stop();
    bool prepared = false;
    {
        // The build draws from a generator of its own while the audio thread draws from the engine's.
        const ZnEngineRandomScope random(&m_prepareRandom);
        adaptor->SetTicksPerBeat(kTicksPerBeat);
        if (Gemvane_File* document = adaptor->GetDocument())
            document->SetHostTempo(HostTempo(bpm));
        adaptor->SetRecordMidi(selection.autoRecordMidi, selection.editor);
        prepared = adaptor->Prepare(selection.midiOutputName, this, selection.midiInputName, selection.feedback,
                                    selection.listen);
    }
    const juce::ScopedLock hold(m_lock);
    m_preparingAdaptor = nullptr;
    if (!prepared)
        return;
    m_preparedAdaptor = adaptor;
    m_preparedEditor = selection.editor;
}

void Gemvane_JuceFilter::RunMessageThreadWork()
{
    if (!m_window)
        return;
    StopSilenced();
    GemvanePluginSelection selection;
    m_window->DescribePlayingEditor(&selection);
    selection.midiOutputName[GemvanePluginSelection::kNameBytes - 1] = 0;
    selection.midiInputName[GemvanePluginSelection::kNameBytes - 1] = 0;
    {
        const std::lock_guard<GemvaneSpinLock> hold(m_snapshotLock);
        m_snapshot = selection;
    }
    // Both may wait (a restart stops and starts in one block): told in the order they happened.
    Gemvane_FileEditorComponent* started = m_startedEditor.exchange(nullptr);
    Gemvane_FileEditorComponent* stopped = m_stoppedEditor.exchange(nullptr);
    const bool startedLast = m_startedLast.load();
    if (stopped && startedLast)
        m_window->DocumentStopped(stopped);
    if (started)
    {
        m_window->DocumentStarted(started);
        m_window->SetCurrentDocument(started);
    }
    if (stopped && !startedLast)
        m_window->DocumentStopped(stopped);
    const int32_t tempo = m_tempoDisplay.load();
    if (tempo != m_tempoShown)
    {
        m_window->SetTempoDisplay(tempo);
        m_tempoShown = tempo;
    }
    const int32_t pieceTempo = m_pendingPieceTempo.exchange(-1);
    std::unique_ptr<IGemvanePluginAdaptor> retired;
    IGemvanePluginAdaptor* current = nullptr;
    if (pieceTempo >= 0 || m_hasRetired.exchange(false))
    {
        // Only the handoff under the processor's lock, which the audio thread
        // holds every block: the text is written after it.
        const juce::ScopedLock hold(m_lock);
        retired = std::move(m_retiredAdaptor);
        current = m_currentAdaptor;
    }
    // Adaptors are deleted only on this thread: the one just playing lives on.
    if (pieceTempo >= 0 && current && current != retired.get())
        if (Gemvane_File* document = current->GetDocument())
            if (Gemvane_File_Object* piece = document->GetObjectOfType(kPieceObjectType))
                if (Gemvane_File_ObjectInstance* instance = piece->GetInstance(1))
                {
                    char text[16];
                    std::snprintf(text, sizeof text, "%d", pieceTempo);
                    VosSoundLockScoped sound(m_soundContext);
                    if (Gemvane_File_ParameterInstance* value = instance->GetParameterInstanceById(kPieceTempoParameter))
                        value->SetValue(text, 0);
                    if (Gemvane_File_ParameterInstance* range =
                            instance->GetParameterInstanceById(kPieceTempoRangeParameter))
                        range->SetValue("0", 0);
                }
    retired.reset();
    if (m_positionChanged.exchange(false))
        sendChangeMessage();
    // After the snapshot: a render woken here starts what opened.
    if (m_opening.load() && !m_window->OpensWhatPlays())
    {
        {
            const std::lock_guard<std::mutex> hold(m_openingMutex);
            m_opening = false;
        }
        m_opened.notify_all();
    }
}

void Gemvane_JuceFilter::WaitForWhatPlays()
{
    if (!m_opening.load())
        return;
    std::unique_lock<std::mutex> hold(m_openingMutex);
    if (!m_opened.wait_for(hold, std::chrono::milliseconds(kGemvaneMaxOfflineOpenWaitMs),
                           [this] { return !m_opening.load(); }))
    {
        // Bounded: the render goes on, and waits no more for this state.
        m_opening = false;
        juce::Logger::writeToLog("gemvane: the offline render did not wait longer for the state's document to open");
    }
}

void Gemvane_JuceFilter::timerCallback()
{
    RunMessageThreadWork();
}
