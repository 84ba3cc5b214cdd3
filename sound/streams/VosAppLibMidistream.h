#pragma once
// VosAppLibMidistream: the node of the sound graph that plays a MIDI-like file
// (Standard MIDI File, synth container, tracker module, composer document)
// through a MIDI file player and the player's output module, the software
// synthesizer. Each Play arms a short fade-in and a one-second fade-out before
// the end the player reports; the node can soft-clip, and it keeps a map of
// the notes, banks and programs sent (ListeningMap).
//
// Threads: Process runs on the audio thread under the sound lock and takes no
// other lock. Open, Play, Stop, Seek, GetPosition, GetLength and Poll come
// from the controlling side (the output client stops its buffer around
// Play and Stop); Poll lets the player do the end-of-file work the audio
// thread reported (it is called from the controlling side, never from
// Process, so the audio thread never takes the player's lock).
#include <atomic>
#include <cstdint>

#include "sound/graph/VosFxP.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMomTypes.h"

class KxStream;
class VosMom;
class VosMomMidifileMeta;
class VosMomMidifilePlayer;
struct VosMomMidifileFlags;

// What has been sent: a key holds its velocity while it sounds.
struct ListeningMap
{
    virtual ~ListeningMap() = default;

    int32_t notes[16][128];
    int32_t bankLsb[16];
    int32_t bankMsb[16];
    int32_t bank[16];  // MSB x 256 + LSB
    int32_t program[16];

    void Clear();
    // Copies the note table and the four per-channel tables of source.
    static void CopyFrom(ListeningMap* destination, const ListeningMap* source);
    // One sent event (packed messages only; longer ones are ignored).
    void Update(const VosMomEvent* event);
};

// First record of Open.
struct VosMidistreamOptions
{
    int32_t size;      // 8
    int32_t softClip;  // 1: soft-clip every block
};

// Selectors of GetInfo beyond the base's.
enum : int32_t
{
    VOS_MIDISTREAM_INFO_ENDED = 17,
    VOS_MIDISTREAM_INFO_FILE_HANDLER = 18,
    VOS_MIDISTREAM_INFO_PLAYER = 19,
    VOS_MIDISTREAM_INFO_HANDLER_INFO = 24,
};

class VosAppLibMidistream;

// Copies the node's map into the destination; the caller holds the sound
// lock (the audio thread writes the map while it renders). Nothing for a
// null node or destination.
void CopyStreamListeningMap(const VosAppLibMidistream* node, ListeningMap* destination);

class VosAppLibMidistream : public VosFxP
{
public:
    VosAppLibMidistream() = default;
    // Releases the player, then the event module.
    ~VosAppLibMidistream() override;

    // A node opened on the bytes (kept alive by the caller), or null.
    // Allocates: not for the audio thread.
    static VosAppLibMidistream* CreateAndOpen(const VosMidistreamOptions* options, const VosFxInitRecord* init,
                                              const VosFxFormat* format, const uint8_t* data, int32_t size,
                                              VosMomConfig* config, const VosMomMidifileFlags* flags);

    // The format comes with Open: nothing, 0.
    int32_t SetFormat(const VosFxFormat* format) override;
    // One block from the synthesizer with the fades; 0, or -999 without a
    // block record (nothing rendered). Audio thread.
    int32_t Process(int32_t* block, void* blockContext) override;
    intptr_t GetInfo(int32_t selector) override;
    const char* GetName() const override { return "VosAppLibMidistream"; }

    virtual bool Open(const VosMidistreamOptions* options, const VosFxInitRecord* init, const VosFxFormat* format,
                      const uint8_t* data, int32_t size, VosMomConfig* config, const VosMomMidifileFlags* flags);
    // Clears the map, arms the fades and starts the player (flag 1: loop).
    virtual int32_t Play(int32_t flag, int32_t value1, int32_t value2);
    virtual int32_t Stop();
    virtual int32_t IsEnded() { return m_ended.load(std::memory_order_acquire); }
    virtual int32_t Seek(int32_t ms);
    virtual int32_t GetPosition();
    virtual int32_t GetLength();
    virtual intptr_t SetPlayerValue(int32_t key, intptr_t value);
    virtual intptr_t GetPlayerInfo(int32_t key);
    // The player's command operation with the record (the synthesizer takes
    // a bank assignment this way); the value and flags are not read. The
    // output module's answer; 0 without a player.
    virtual intptr_t ForwardPlayerRender(void* record, intptr_t value, int32_t flags);
    // ".mid", ".sylbrin", ".mod", ".gemvane" or ".?"; null without a player.
    virtual const char* GetFileExtension();
    virtual void SetMixPosition(int64_t position);
    virtual VosFxP* GetComposerNode() { return m_handlerNode; }
    virtual VosMomMidifilePlayer* GetPlayer() { return m_player; }
    virtual void* GetSynthModel();
    // A synth container saves itself; a composer document writes its share
    // text. False otherwise.
    virtual bool WriteDocument(KxStream* stream);
    // The player's end-of-file work. Controlling side.
    virtual void Poll();

    VosMomMidifileMeta* GetFileHandler() const { return m_fileHandler; }
    const ListeningMap& GetListeningMap() const { return m_map; }
    // Frames played since the last Play or Seek, as milliseconds from its position.
    int32_t GetRenderedPosition() const { return m_renderedMs.load(std::memory_order_relaxed); }

protected:
    // Releases the player (and with it the renderer and the file handler).
    void ReleasePlayer();

private:
    // Told of every event the synthesizer plays (audio thread); keeps the map.
    struct MapListener : IMomMidiEventObserver
    {
        VosAppLibMidistream* node = nullptr;
        void OnMidiEvents(const VosMomEvent* events) override;
    };

    void FadeIn(int32_t* block);
    void ArmFadeOut();
    void FadeOut(int32_t* block);
    void ZeroBlock(int32_t* block);
    void ScaleFrames(int32_t* block, int32_t firstFrame, int32_t frames, int32_t gain);

    VosMom* m_renderer = nullptr;           // the player's output module
    VosMomMidifilePlayer* m_player = nullptr;  // owned
    std::atomic<int32_t> m_ended{0};
    int32_t m_softClip = 0;
    VosMom* m_eventModule = nullptr;         // owned; gives sent events back
    VosMomMidifileMeta* m_fileHandler = nullptr;
    VosFxP* m_handlerNode = nullptr;
    uint8_t m_fadeInPending = 0;
    int32_t m_fadeOutStart = -1;
    int32_t m_fadeOutCountdown = 0;
    int32_t m_fadeFramesLeft = 0;
    int32_t m_fadeFramesTotal = 0;
    uint8_t m_silent = 0;
    int32_t m_lengthAtPlay = 0;
    std::atomic<int32_t> m_renderedMs{0};
    int64_t m_renderedFrames = 0;
    int32_t m_positionAtPlay = 0;
    ListeningMap m_map{};
    MapListener m_listener;
    VosMomObserverRecord m_listenRecord{};
};
