/*
 * Puts one interface over two kinds of source, decoded audio and MIDI-like files. OpenSource finds
 * the bytes, tries the audio readers first and the MIDI node second, so after a successful open
 * exactly one of m_audio and m_midi is set and the other methods forward to that one. Process
 * renders the playing node, and Finish applies fades, gain and mixing to its block. The control
 * side and the render meet in the atomic playing flags, gains and loop request; Poll carries out
 * the MIDI restart that Process can only ask for.
 */
#include "sound/streams/VosAppLibGenericstream.h"

#include <cstring>
#include <new>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/VosContext.h"
#include "sound/VosResult.h"
#include "sound/dsp/VosMixKernels.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomLimits.h"
#include "sound/streams/VosAppLibAudiostream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound/streams/VosStreamCreate.h"

namespace {

// 1.0 in 8.24 as a float; being a power of two, it is held exactly.
constexpr float kUnityGainFloat = 16777216.0f;

}  // namespace

VosAppLibGenericstream::~VosAppLibGenericstream()
{
    CloseInner();
    KxFree(m_scratch);
    m_scratch = nullptr;
}

// The nodes go before the stream and the data, because they were opened on them. Only what
// OpenSource made itself is freed: a stream passed in by the caller is never stored in
// m_ownedStream.
void VosAppLibGenericstream::CloseInner()
{
    if (m_midi)
        m_midi->Release();
    m_midi = nullptr;
    if (m_audio)
        m_audio->Release();
    m_audio = nullptr;
    if (m_ownedStream)
        m_ownedStream->Release();
    m_ownedStream = nullptr;
    KxFree(m_ownedData);
    m_ownedData = nullptr;
    m_midiPlaying = 0;
    m_audioPlaying = 0;
}

VosAppLibGenericstream* VosAppLibGenericstream::CreateAndOpen(const VosGenericStreamOpen* record)
{
    return VosCreateAndOpenStream<VosAppLibGenericstream>(record);
}

bool VosAppLibGenericstream::Open(const VosGenericStreamOpen* record)
{
    if (!record || record->size < static_cast<int32_t>(sizeof(VosGenericStreamOpen)) || !VosFxP::Init(record->init))
        return false;
    return OpenSource(record) == 0;
}

// Returns 0 or an error code. State from an earlier open is cleared first, so the object can be
// opened again. After a failure, whatever was already stored in the members stays there until the
// next open or the destructor frees it.
int32_t VosAppLibGenericstream::OpenSource(const VosGenericStreamOpen* record)
{
    CloseInner();
    KxFree(m_scratch);
    m_scratch = nullptr;
    m_length = 0;
    m_fadeInLength = m_fadeInRemaining = m_fadeInElapsed = 0;
    m_fadeOutStart = m_fadeOutLength = m_fadeOutRemaining = m_fadeOutElapsed = 0;
    m_midiGain = record->midiGain;
    // Equal previous and current gains let the first block begin at its level instead of sliding
    // to it.
    m_previousMidiGain = record->midiGain;
    m_audioGain = record->audioGain;
    m_previousAudioGain = record->audioGain;
    m_renderInPlace = record->renderInPlace;
    m_softClip = record->softClip;
    if (!record->format)
        return VOSMOM_BAD_INPUT;
    std::memcpy(&m_format, record->format, sizeof m_format);
    // Rendering uses frames, samples and bytes separately, for times, gain loops and clearing, so
    // the three must agree: 256 stereo frames need 512 samples and 2048 bytes. A rate above zero
    // is also needed for the division in Finish.
    if (m_format.channels < 1 || m_format.channels > 2 || m_format.framesPerBlock <= 0 ||
        m_format.sampleRate <= 0 || m_format.samplesPerBlock != m_format.framesPerBlock * m_format.channels ||
        m_format.bytesPerBlock != m_format.samplesPerBlock * 4)
        return VOSMOM_BAD_INPUT;
    // The name is required even when data or a stream is given.
    if (!record->name || !*record->name)
        return VOSMOM_BAD_INPUT;

    KxContext* application = record->context ? record->context->GetAppContext() : nullptr;
    KxStream* stream = nullptr;
    // Data in memory wins over a caller's stream, and the name is opened as a file only when
    // neither is there.
    if (record->data && record->dataSize > 0)
    {
        m_ownedStream = KxCreateMemoryBlockStream(record->data, record->dataSize);
        if (!m_ownedStream)
            return VOSMOM_NO_MEMORY;
        stream = m_ownedStream;
    }
    else if (record->stream)
        stream = record->stream;
    else
    {
        // Held whole (the audio thread reads it, never the disk), within the bound.
        KxFileSystem* files = application ? application->GetFileSystem() : nullptr;
        m_ownedStream = files ? files->OpenStream(record->name, kVosMaxWholeMediaBytes) : nullptr;
        if (!m_ownedStream)
            return VOSMOM_NO_MEMORY;
        stream = m_ownedStream;
    }

    // Audio first: the readers know their files by the first bytes.
    const VosAudioFormatHint hint = record->hint ? *record->hint
                                                 : VosAudioFormatHint{16, m_format.sampleRate, m_format.channels, 0};
    VosAudiostreamOpen audio{};
    audio.size = sizeof audio;
    audio.outputBitsHint = hint.size;
    audio.outputRate = hint.outputRate;
    audio.outputChannels = hint.outputChannels;
    audio.reserved = hint.reserved;
    audio.init = record->init;
    audio.format = &m_format;
    audio.stream = stream;
    audio.context = record->context;
    // A caller's stream may stand anywhere, and the readers must see the first bytes.
    stream->Seek(0, 0);
    m_audio = VosAppLibAudiostream::CreateAndOpen(&audio);
    if (m_audio)
    {
        // An audio file's length is kept from here; a MIDI node is asked again on each GetLength.
        m_length = m_audio->GetLength();
        return 0;
    }

    // Otherwise MIDI-like: the whole source in memory.
    const uint8_t* bytes = record->data;
    int32_t size = record->dataSize;
    // Data given by the caller is passed on without a copy here. Only a stream or file source is
    // read into memory first.
    if (!bytes || size <= 0)
    {
        // The audio attempt may have moved the stream.
        stream->Seek(0, 0);
        int32_t read = 0;
        unsigned char* whole = ReadFileToMemory(record->name, &read, application, stream, kVosMidiMaxFileBytes);
        // The pointer can also be an error code, so nothing is freed on this path. A read of no
        // bytes does own memory, which the next check frees.
        if (!whole || VosFailed(reinterpret_cast<intptr_t>(whole)))
            return VOSMOM_BAD_INPUT;
        if (read <= 0)
        {
            KxFree(whole);
            return VOSMOM_BAD_INPUT;
        }
        // The MIDI node is opened on these bytes, so they are held as a member and freed only
        // after the node in CloseInner.
        m_ownedData = whole;
        bytes = whole;
        size = read;
    }
    VosMomConfig ownConfig{};
    VosMomConfig* config = record->config;
    // A caller without a config gets one that follows the block format's rate and channels.
    if (!config)
    {
        ownConfig.size = sizeof ownConfig;
        ownConfig.context = record->context;
        ownConfig.format.size = sizeof ownConfig.format;
        ownConfig.format.sampleRate = m_format.sampleRate;
        ownConfig.format.channels = m_format.channels;
        config = &ownConfig;
    }
    const VosMidistreamOptions options{8, 0};
    const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, record->context, {}};
    const VosMomMidifileFlags flags{static_cast<int32_t>(sizeof(VosMomMidifileFlags)), 0, 0, 0, record->context};
    m_midi = VosAppLibMidistream::CreateAndOpen(&options, &init, &m_format, bytes, size, config, &flags);
    if (m_midi)
    {
        m_length = m_midi->GetLength();
        return 0;
    }
    return VOSMOM_BAD_INPUT;
}

int32_t VosAppLibGenericstream::SetFormat(const VosFxFormat*)
{
    return 0;
}

// Shapes a rendered block in the order fade-in, fade-out, gain. If it was rendered into the
// scratch buffer, it is then added to the caller's block and the result is true; if rendered in
// place, the result is false. The fades move one step per block, so the level is constant within a
// step, while a gain change slides across the block.
bool VosAppLibGenericstream::Finish(int32_t* block, int32_t* target, int32_t positionMs,
                                    std::atomic<int32_t>& gain, int32_t& previousGain, bool softClip)
{
    const int32_t samples = m_format.samplesPerBlock;
    // Cut to whole milliseconds: 441 frames at 44100 Hz are 10, 256 frames are 5.
    const int32_t blockMs =
        static_cast<int32_t>(static_cast<int64_t>(m_format.framesPerBlock) * 1000 / m_format.sampleRate);
    if (m_fadeInLength != 0 && m_fadeInRemaining > 0)
    {
        // The level is taken before the counter moves, so a fade-in begins with silence: for 100
        // ms in 10 ms blocks it runs 0, 0.1 and so on up to 0.9, and the following block is
        // untouched.
        const float part = static_cast<float>(m_fadeInElapsed) / static_cast<float>(m_fadeInLength);
        VosGainApply(samples, target, static_cast<int32_t>(part * kUnityGainFloat));
        m_fadeInElapsed += blockMs;
        m_fadeInRemaining -= blockMs;
    }
    if (m_fadeOutLength != 0 && positionMs >= m_fadeOutStart)
    {
        int32_t fade = 0;
        if (m_fadeOutRemaining > 0)
        {
            // Here the counter moves first, so the fade ends on silence: 100 ms in 10 ms blocks
            // runs 0.9, 0.8 and so on down to 0. After that nothing remains and every later block
            // past the start is cleared.
            m_fadeOutElapsed += blockMs;
            m_fadeOutRemaining -= blockMs;
            const float part = static_cast<float>(m_fadeOutElapsed) / static_cast<float>(m_fadeOutLength);
            const float value = kUnityGainFloat - part * kUnityGainFloat;
            fade = value > 0.0f ? static_cast<int32_t>(value) : 0;
        }
        if (fade == 0)
            std::memset(target, 0, static_cast<size_t>(samples) * sizeof(int32_t));
        else
            VosGainApply(samples, target, fade);
    }
    // Loaded once, so the ramp's end and the stored previous gain agree even if SetGain runs
    // meanwhile.
    const int32_t current = gain.load(std::memory_order_relaxed);
    // Two unity gains need no multiplication. Any other pair goes through the ramp, also when both
    // are equal.
    const bool ramp = !(previousGain == kVosUnityGain && current == kVosUnityGain);
    if (target != block)
    {
        if (softClip)
            SoftClip(target, samples);
        if (ramp)
            VosGainRamp(samples, target, previousGain, current);
        previousGain = current;
        // Added at unity, since the gain is already in the samples.
        VosMixAdd(samples, block, target, kVosUnityGain);
        return true;
    }
    if (ramp)
        VosGainRamp(samples, block, previousGain, current);
    previousGain = current;
    if (softClip)
        SoftClip(block, samples);
    return false;
}

// Renders the playing source into the block and returns 1 if it was mixed with what the block
// held, or 0 if the block was overwritten.
int32_t VosAppLibGenericstream::Process(int32_t* block, void* blockContext)
{
    if (!block)
        return 0;
    int32_t* target = block;
    if (!m_renderInPlace)
    {
        // The scratch buffer is made by the first block that needs it and then kept. If there is
        // no memory for it, by null or by exception, the source is rendered straight into the
        // block instead.
        if (!m_scratch)
        {
            try
            {
                m_scratch = static_cast<int32_t*>(KxCalloc(static_cast<uint64_t>(m_format.samplesPerBlock), 4));
            }
            catch (const std::bad_alloc&)
            {
                m_scratch = nullptr;
            }
        }
        if (m_scratch)
            target = m_scratch;
    }
    bool mixed = false;
    bool ended = false;
    // The acquire pairs with the release in Play, so the seek and start done before the flag was
    // set are visible here.
    if (m_midi && m_midiPlaying.load(std::memory_order_acquire))
    {
        m_midi->Process(target, blockContext);
        mixed = Finish(block, target, m_midi->GetRenderedPosition(), m_midiGain, m_previousMidiGain, m_softClip != 0);
        if (m_midi->IsEnded() == 1)
        {
            // Cleared before the observer is told, so an observer that asks for the playing count
            // already gets 0. The call is made on the thread that renders.
            m_midiPlaying = 0;
            if (m_endObserver)
                m_endObserver->OnStreamEnded();
            ended = true;
        }
    }
    else if (m_audio && m_audioPlaying.load(std::memory_order_acquire))
    {
        m_audio->Process(target, blockContext);
        mixed = Finish(block, target, m_audio->GetPosition(), m_audioGain, m_previousAudioGain, false);
        if (m_audio->GetState() != VosAppLibAudiostream::kPlaying)
        {
            m_audioPlaying = 0;
            ended = true;
        }
    }
    else
        std::memset(block, 0, static_cast<size_t>(m_format.bytesPerBlock));
    // Only the value 1 loops.
    if (ended && m_loop.load(std::memory_order_relaxed) == 1)
    {
        // An audio source rewinds in place; a MIDI source is queued again by
        // the owner's Poll (the player's lock, re-parse and queueing are not
        // for the render thread).
        if (m_midi)
            m_loopRestartPending.store(1, std::memory_order_release);
        else
            PlayFrom(0);
    }
    return mixed ? 1 : 0;
}

int32_t VosAppLibGenericstream::PlayFrom(int32_t positionMs)
{
    return Play(0, positionMs);
}

// A position of -1 plays from where the source stands. The running counts of both fades are
// cleared, so a fade meant for this play has to be set after this call.
int32_t VosAppLibGenericstream::Play(uint8_t flag, int32_t positionMs)
{
    // A restart asked for by the previous pass is overtaken by this start.
    m_loopRestartPending.store(0, std::memory_order_relaxed);
    m_fadeInRemaining = 0;
    m_fadeInElapsed = 0;
    m_fadeOutRemaining = 0;
    m_fadeOutElapsed = 0;
    if (m_midi)
    {
        if (positionMs != -1)
            m_midi->Seek(positionMs);
        // The render sees the node playing only once it is ready.
        m_midi->Play(flag, 0, 0);
        m_midiPlaying.store(1, std::memory_order_release);
    }
    else if (m_audio)
    {
        if (positionMs != -1)
            m_audio->Seek(positionMs);
        m_audioPlaying = 1;
        m_audio->Play(0);
    }
    return 0;
}

// The playing flag falls before the node is stopped, so a later Process leaves the node alone.
// Dropping the loop request keeps Poll from starting the stream again. The position is not rewound
// here.
int32_t VosAppLibGenericstream::Stop()
{
    m_loopRestartPending.store(0, std::memory_order_relaxed);
    if (m_midi)
    {
        m_midiPlaying = 0;
        m_midi->Stop();
    }
    else if (m_audio)
    {
        m_audioPlaying = 0;
        m_audio->Stop();
    }
    return 0;
}

// Only one source is open at a time, so the sum is 0 or 1.
int32_t VosAppLibGenericstream::GetPlayingCount()
{
    return m_midiPlaying.load() + m_audioPlaying.load();
}

int32_t VosAppLibGenericstream::GetState()
{
    return GetPlayingCount() != 0 ? 3 : 1;
}

int32_t VosAppLibGenericstream::Seek(int32_t ms)
{
    if (m_midi)
        m_midi->Seek(ms);
    else if (m_audio)
        m_audio->Seek(ms);
    return 0;
}

int32_t VosAppLibGenericstream::GetPosition()
{
    if (m_midi)
        return m_midi->GetPosition();
    return m_audio ? m_audio->GetPosition() : 0;
}

// Takes an 8.24 gain. Process reads it at its next block and slides from the previous gain across
// that block, which avoids a step in the sound.
int32_t VosAppLibGenericstream::SetGain(int32_t gain)
{
    if (m_midi)
        m_midiGain = gain;
    else
        m_audioGain = gain;
    return 0;
}

// Maps 0 to 127 linearly onto the gain and holds values outside to the ends: 64 gives 64 *
// 16777216 / 127 = 8454660, about half of unity.
int32_t VosAppLibGenericstream::SetVolume(int32_t volume)
{
    if (volume <= 0)
        return SetGain(0);
    if (volume >= 127)
        return SetGain(kVosUnityGain);
    return SetGain(static_cast<int32_t>(static_cast<int64_t>(volume) * 16777216 / 127));
}

int32_t VosAppLibGenericstream::GetLength()
{
    if (m_audio)
        return m_length;
    return m_midi ? m_midi->GetLength() : 0;
}

// A length of 0 means no fade-in. The elapsed count is not touched here; Play sets it to 0.
void VosAppLibGenericstream::SetFadeIn(int32_t ms)
{
    m_fadeInLength = ms;
    m_fadeInRemaining = ms;
}

// Turns an end time and a length into the start that Finish compares with, and returns the length
// in use. End 10000 with length 3000 starts at 7000; end 2000 with length 3000 starts at 0 and
// lasts 2000. A length of 0 or less leaves the fade off.
int32_t VosAppLibGenericstream::SetFadeOut(int32_t endMs, int32_t lengthMs)
{
    int32_t start = endMs;
    int32_t length = 0;
    if (lengthMs > 0)
    {
        if (endMs < lengthMs)
        {
            start = 0;
            length = endMs;
        }
        else
        {
            start = endMs - lengthMs;
            length = lengthMs;
        }
    }
    m_fadeOutStart = start;
    m_fadeOutLength = length;
    m_fadeOutRemaining = length;
    return length;
}

void VosAppLibGenericstream::SetLoopMode(uint8_t loop)
{
    m_loop = loop;
}

int32_t VosAppLibGenericstream::SetInnerParameter(int32_t id, int64_t value)
{
    if (m_midi)
        return m_midi->SetParameter(id, value);
    return m_audio ? m_audio->SetParameter(id, value) : 0;
}

intptr_t VosAppLibGenericstream::GetInnerInfo(int32_t selector)
{
    if (m_midi)
        return m_midi->GetInfo(selector);
    return m_audio ? m_audio->GetInfo(selector) : 0;
}

// A player exists only behind a MIDI source. For audio, this and the other player and document
// calls below return zero, null or false.
intptr_t VosAppLibGenericstream::SetPlayerValue(int32_t key, intptr_t value)
{
    return m_midi ? m_midi->SetPlayerValue(key, value) : 0;
}

intptr_t VosAppLibGenericstream::GetPlayerInfo(int32_t key)
{
    return m_midi ? m_midi->GetPlayerInfo(key) : 0;
}

intptr_t VosAppLibGenericstream::ForwardPlayerRender(void* record, intptr_t value, int32_t flags)
{
    return m_midi ? m_midi->ForwardPlayerRender(record, value, flags) : 0;
}

const char* VosAppLibGenericstream::GetFileExtension()
{
    if (m_midi)
        return m_midi->GetFileExtension();
    return m_audio ? m_audio->GetFileExtension() : ".?";
}

VosFxP* VosAppLibGenericstream::GetComposerNode()
{
    return m_midi ? m_midi->GetComposerNode() : nullptr;
}

VosMomMidifilePlayer* VosAppLibGenericstream::GetPlayer()
{
    return m_midi ? m_midi->GetPlayer() : nullptr;
}

bool VosAppLibGenericstream::WriteDocument(KxStream* stream)
{
    return m_midi ? m_midi->WriteDocument(stream) : false;
}

VosMomMidifileMeta* VosAppLibGenericstream::GetFileMeta()
{
    return m_midi ? m_midi->GetFileHandler() : nullptr;
}

void* VosAppLibGenericstream::GetSynthModel()
{
    return m_midi ? m_midi->GetSynthModel() : nullptr;
}

// Called from the controlling side, as it may restart the player. The node gets its own Poll
// first; audio sources need none, since Process rewinds them itself.
void VosAppLibGenericstream::Poll()
{
    if (!m_midi)
        return;
    m_midi->Poll();
    // The exchange takes the request once, so one ending gives at most one restart. Loop mode and
    // the playing flag are looked at again because either may have changed since Process asked.
    if (m_loopRestartPending.exchange(0, std::memory_order_acq_rel) == 1 &&
        m_loop.load(std::memory_order_relaxed) == 1 && m_midiPlaying.load(std::memory_order_acquire) == 0)
        PlayFrom(0);
}
