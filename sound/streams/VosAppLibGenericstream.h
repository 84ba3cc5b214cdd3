#pragma once
// VosAppLibGenericstream: the one node through which anything the system
// plays as a sound is played. It opens a named source, wraps an audio stream
// node (AU, WAV, Ogg Vorbis) or a MIDI stream node (MIDI file, synth
// container, tracker module, composer document), and adds what every sound
// needs on its way to the mixer: volume with gain ramps, fade-in and
// fade-out, optional soft clipping, looping and an end notice.
//
// Threads: Process runs on the render thread under the sound lock. Play,
// Stop, Seek and the settings come from the user interface and take no lock:
// the output client stops its buffer around Play and Stop, and gains, fades
// and the loop mode are single stores the render reads at its next block
// (gain changes are ramped across it). The scratch block is made at the
// first block that needs it, the only allocation of the render path in
// steady state. The end of the source is found by the render: a looping
// audio source rewinds there; a looping MIDI source is started again by the
// next Poll, so the render never takes the player's lock, parses or queues.
//
// Owners (the output client, mixer cells, previews, tools) must call Poll
// from their controlling side, a few times a second while a MIDI-like
// source plays: the MIDI file player's end-of-file work and the loop
// restart happen there and nowhere else.
#include <atomic>
#include <cstdint>

#include "sound/graph/VosFxP.h"
#include "sound/modules/VosMomTypes.h"

class KxStream;
class VosAppLibAudiostream;
class VosAppLibMidistream;
class VosMomMidifileMeta;
class VosMomMidifilePlayer;

// Audio format hint (16 bytes).
struct VosAudioFormatHint
{
    int32_t size;  // 16
    int32_t outputRate;
    int32_t outputChannels;
    int32_t reserved;
};

// The record of Open (96 bytes).
struct VosGenericStreamOpen
{
    int32_t size;                  // 96
    KxStream* stream;              // the caller's source, or null
    const uint8_t* data;           // the source's bytes (kept alive by the caller), or null
    int32_t dataSize;
    const char* name;              // required: the file name, or a name such as "dummy.gemvane"
    VosMomConfig* config;          // the MIDI player's module configuration
    const VosFxInitRecord* init;
    const VosFxFormat* format;
    VosContext* context;
    const VosAudioFormatHint* hint;
    int32_t midiGain;              // 8.24
    int32_t audioGain;             // 8.24
    uint8_t renderInPlace;
    uint8_t softClip;
};
static_assert(sizeof(void*) != 8 || sizeof(VosGenericStreamOpen) == 96, "the open record is 96 bytes");

// Told when a MIDI-like source ends (render thread, under the sound lock).
class VosGenericStreamEndObserver
{
public:
    virtual ~VosGenericStreamEndObserver() = default;
    virtual void OnStreamEnded() = 0;
};

class VosAppLibGenericstream : public VosFxP
{
public:
    VosAppLibGenericstream() = default;
    // Releases the inner nodes and the owned stream, frees the owned data
    // and the scratch block.
    ~VosAppLibGenericstream() override;

    // An opened node, or null (released) when Open fails.
    static VosAppLibGenericstream* CreateAndOpen(const VosGenericStreamOpen* record);

    // The format comes with Open: nothing, 0.
    int32_t SetFormat(const VosFxFormat* format) override;
    // One block: 1 when a private render was mixed into the block, 0 when
    // the block was written. Render thread.
    int32_t Process(int32_t* block, void* blockContext) override;
    const char* GetName() const override { return "VosAppLibGenericstream"; }

    // Init with the record's init record, then OpenSource. Allocates.
    virtual bool Open(const VosGenericStreamOpen* record);
    virtual int32_t PlayFrom(int32_t positionMs);
    // Play cancels fades set before it. Position -1: from where it is.
    virtual int32_t Play(uint8_t flag, int32_t positionMs);
    virtual int32_t Stop();
    virtual int32_t GetPlayingCount();
    // 3 while playing, else 1.
    virtual int32_t GetState();
    virtual int32_t Seek(int32_t ms);
    virtual int32_t GetPosition();
    // 8.24; the MIDI gain when there is a MIDI node, else the audio gain.
    virtual int32_t SetGain(int32_t gain);
    // 0..127, linear.
    virtual int32_t SetVolume(int32_t volume);
    virtual int32_t GetLength();
    virtual void SetFadeIn(int32_t ms);
    // Fades out over `length` ms ending at `end` ms; answers the length kept.
    virtual int32_t SetFadeOut(int32_t endMs, int32_t lengthMs);
    virtual void SetLoopMode(uint8_t loop);
    virtual int32_t SetInnerParameter(int32_t id, int64_t value);
    virtual intptr_t GetInnerInfo(int32_t selector);
    virtual intptr_t SetPlayerValue(int32_t key, intptr_t value);
    virtual intptr_t GetPlayerInfo(int32_t key);
    virtual intptr_t ForwardPlayerRender(void* record, intptr_t value, int32_t flags);
    virtual const char* GetFileExtension();
    virtual VosFxP* GetComposerNode();
    virtual VosMomMidifilePlayer* GetPlayer();
    virtual bool WriteDocument(KxStream* stream);
    virtual VosMomMidifileMeta* GetFileMeta();
    virtual void* GetSynthModel();
    // The MIDI player's end-of-file work and, when looping, the restart of a
    // MIDI source that ended; the owner calls it from its controlling side
    // (a timer, the tool's loop), never from the render. Allocates.
    virtual void Poll();
    // For tests: a looping MIDI source has ended and waits for Poll.
    bool IsLoopRestartPending() const { return m_loopRestartPending.load(std::memory_order_acquire) != 0; }

    void SetEndObserver(VosGenericStreamEndObserver* observer) { m_endObserver = observer; }

    // For tests: the fade and gain settings as stored.
    int32_t GetMidiGain() const { return m_midiGain.load(std::memory_order_relaxed); }
    int32_t GetAudioGain() const { return m_audioGain.load(std::memory_order_relaxed); }
    int32_t GetFadeOutStart() const { return m_fadeOutStart; }
    int32_t GetFadeOutLength() const { return m_fadeOutLength; }
    int32_t GetFadeInRemaining() const { return m_fadeInRemaining; }
    VosAppLibMidistream* GetMidiNode() const { return m_midi; }
    VosAppLibAudiostream* GetAudioNode() const { return m_audio; }

protected:
    virtual int32_t OpenSource(const VosGenericStreamOpen* record);

private:
    // The fades and the gain ramp of one rendered target; true when it was
    // mixed into the caller's block.
    bool Finish(int32_t* block, int32_t* target, int32_t positionMs, std::atomic<int32_t>& gain,
                int32_t& previousGain, bool softClip);
    void CloseInner();

    KxStream* m_ownedStream = nullptr;
    unsigned char* m_ownedData = nullptr;  // KxMalloc
    VosAppLibAudiostream* m_audio = nullptr;
    std::atomic<int32_t> m_audioPlaying{0};
    VosAppLibMidistream* m_midi = nullptr;
    std::atomic<int32_t> m_midiPlaying{0};
    int32_t* m_scratch = nullptr;
    std::atomic<int32_t> m_midiGain{0x1000000};
    int32_t m_previousMidiGain = 0x1000000;
    std::atomic<int32_t> m_audioGain{0x1000000};
    int32_t m_previousAudioGain = 0x1000000;
    int32_t m_fadeInLength = 0;
    int32_t m_fadeInRemaining = 0;
    int32_t m_fadeInElapsed = 0;
    int32_t m_fadeOutStart = 0;
    int32_t m_fadeOutLength = 0;
    int32_t m_fadeOutRemaining = 0;
    int32_t m_fadeOutElapsed = 0;
    int32_t m_length = 0;
    std::atomic<uint8_t> m_loop{0};
    std::atomic<int32_t> m_loopRestartPending{0};  // set by the render, taken by Poll
    uint8_t m_renderInPlace = 0;
    uint8_t m_softClip = 0;
    VosGenericStreamEndObserver* m_endObserver = nullptr;
};
