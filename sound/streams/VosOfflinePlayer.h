#pragma once
// A composer document player without a device: the document's MIDI stream
// node rendered block by block by its caller, as fast as the caller likes,
// reporting the MIDI events the synthesizer played in each block. The MIDI
// file renderer of the editor drives it from its own thread.
//
// Threads: one controlling thread calls everything (each block is rendered
// under the sound lock of the context). Allocates: not for the audio thread.
#include <cstdint>
#include <vector>

#include "sound/graph/VosFxP.h"
#include "sound/midi/VosMomMidifilePlayer.h"

class Gemvane_File;
class KxContext;
class VosAppLibMidistream;
class VosContext;

class VosOfflinePlayer
{
public:
    ~VosOfflinePlayer();
    VosOfflinePlayer(const VosOfflinePlayer&) = delete;
    VosOfflinePlayer& operator=(const VosOfflinePlayer&) = delete;

    // Plays from the start (the format must be the one the player was made with).
    int32_t Start(const VosFxFormat* format);
    // Moves to a position in milliseconds.
    int32_t SetPosition(int32_t ms);
    // Renders one block (the format's bytes) into buffer; the block's MIDI
    // events are left in record->outputEvents (null when none), which the
    // caller hands back with FreeEvents before the next block.
    int32_t RenderBlock(int32_t* buffer, VosFxBlockInfo* record);
    void FreeEvents(VosMomEvent* events);
    // 1 when the piece has ended.
    int32_t HasEnded();
    void Stop();
    // The composer document the player runs, or null.
    Gemvane_File* GetDocument();

private:
    friend VosOfflinePlayer* VosCreateOfflinePlayer(KxContext*, const char*, int32_t, int32_t, VosFxFormat*);
    VosOfflinePlayer() = default;

    // Copies what the synthesizer plays during a block.
    struct Collector : IMomMidiEventObserver
    {
        std::vector<VosMomEvent> events;
        void OnMidiEvents(const VosMomEvent* list) override;
    };

    VosContext* m_sound = nullptr;
    std::vector<uint8_t> m_text;  // the stream reads the document from these bytes
    VosAppLibMidistream* m_stream = nullptr;
    VosFxFormat m_format{};
    Collector m_collector;
    VosMomObserverRecord m_observer{};
    std::vector<VosMomEvent> m_handedOut;
};

// A player for a composer document's text on the application context's sound
// context: 44100 Hz, 2 channels, `frames` (1024) frames a block, written to
// `format`. Null when the text does not load or there is no sound context.
VosOfflinePlayer* VosCreateOfflinePlayer(KxContext* application, const char* text, int32_t length, int32_t frames,
                                         VosFxFormat* format);
