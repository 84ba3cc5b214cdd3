#pragma once
// The MIDI file player: gives a MIDI-like file a transport (play, pause, stop,
// seek, loop, position, length) over an output module (a VosMomP around the
// software synthesizer) and a VosMomMidifile, and can pump the file's events
// into a second module for MIDI output or display.
//
// Threads: transport, queries and Pump from the controlling thread, under the
// player's own lock. The end of the file is reported by the output queue's
// completion notice on the audio thread; that callback only records the end
// (an atomic flag), and the next transport call, query or Poll on the
// controlling thread does the end-of-file work (pause at the end, or seek to 0
// and play again when looping). So the audio thread never touches the play
// record, takes the player's lock or reschedules (which allocates).
#include <atomic>
#include <cstdint>

#include "base/KxBase.h"
#include "base/KxMutex.h"
#include "sound/modules/VosMomTypes.h"

class VosMom;
class VosMomR;
class VosMomMidifile;
class VosMomMidifileMeta;
struct VosMomMidifileFlags;
struct VosMomMidifileText;

// Receives the events a composer produces.
class IMomMidiEventObserver
{
public:
    virtual ~IMomMidiEventObserver() = default;
    virtual void OnMidiEvents(const VosMomEvent* events) = 0;
};

// Record of the observer registration (output key 19).
struct VosMomObserverRecord
{
    void* player;
    IMomMidiEventObserver* observer;
};

// Record of PlayWithOptions: size, loop flag, a value for output key 44.
struct VosMomPlayOptions
{
    int32_t size;  // 12
    int32_t loop;
    int32_t option;
};

// Filter bits of Pump.
enum : int32_t
{
    VOSMOM_PUMP_NOTE_ON = 1,
    VOSMOM_PUMP_META_TEXT = 2,
    VOSMOM_PUMP_NOTE_OFF = 4,
    VOSMOM_PUMP_PROGRAM = 8,
};

// Play states.
enum : int32_t
{
    VOSMOM_PLAY_STOPPED = 0,
    VOSMOM_PLAY_PLAYING = 1,
    VOSMOM_PLAY_PAUSED = 2,
};

class VosMomMidifilePlayer : public KxBase, public IMomMidiEventObserver
{
public:
    VosMomMidifilePlayer() = default;
    ~VosMomMidifilePlayer() override;

    // A player opened on the bytes (kept alive by the caller); null on failure.
    // Allocates: controlling thread.
    static VosMomMidifilePlayer* CreateAndOpen(VosMomConfig* config, const uint8_t* data, int32_t size,
                                               const VosMomMidifileFlags* flags);

    virtual bool Open(VosMomConfig* config, const uint8_t* data, int32_t size, const VosMomMidifileFlags* flags);
    virtual int32_t Play();
    virtual int32_t Stop();
    virtual int32_t GetLength();
    virtual int32_t GetPosition();
    virtual int32_t Seek(int32_t ms);
    virtual int32_t Pause();
    // Forwarded to the output module, except key 5, which is the player's.
    virtual intptr_t SetValue(int32_t key, intptr_t value);
    virtual int32_t GetPlayState();
    virtual intptr_t GetInfo(int32_t key);
    // Sends the events due by `time` to `target`, filtered; answers the count.
    virtual int32_t Pump(VosMom* target, int32_t time, int32_t filter);
    virtual int32_t Command(void* record);
    virtual int32_t PlayWithOptions(const VosMomPlayOptions* options);
    virtual intptr_t GetFileText(int32_t key, VosMomMidifileText* record);
    virtual VosMom* GetOutput() { return m_output; }
    // What was wrong with the file's chunks; empty when nothing.
    const char* GetFileDamage() const;
    virtual int32_t SendMessage(uint32_t message, int32_t time);
    virtual int32_t SendBytes(int32_t status, int32_t data1, int32_t data2, int32_t data3, int32_t time);
    virtual int32_t SendData(intptr_t data, int32_t length, int32_t time);

    // Does the end-of-file work the audio thread reported, if any. Controlling thread.
    void Poll();

    void OnMidiEvents(const VosMomEvent* events) override;
    const char* GetName() const override { return "VosMomMidifilePlayer"; }

    // The caller's notice: status 2 once the end has been reported.
    const VosMomCompletionNotice& GetNotice() const { return m_notice; }

private:
    static void OnDrainedCallback(int32_t zero, VosMomCompletionNotice* notice);
    void HandleEnd();
    // A composer node's own playing flag overrides the state at each transport call.
    void FollowComposerNode();
    // `deferredStart` non-null: a node's start is left to the caller (set
    // true), to make once the locks are let go (StartNodeUnlocked).
    int32_t DoPlay(bool* deferredStart = nullptr);
    // A composer node builds its playing state as it starts: made without
    // the sound lock, so the render never waits for it; stopped again when
    // the player stopped or paused meanwhile.
    void StartNodeUnlocked();
    // `deferredFree` non-null: a composer node falls silent at once and its
    // playing state is freed by the caller once the locks are let go (set
    // true; FreeNodeUnlocked), so the render never waits for the freeing.
    int32_t DoStop(bool* deferredFree = nullptr);
    void FreeNodeUnlocked();
    int32_t DoPause();
    int32_t DoSeek(int32_t ms);
    int32_t Rewind(int32_t position);
    int32_t Requeue(bool skip, int32_t position, bool notesOff);
    int32_t AllNotesOff(int32_t time);
    void DropQueued();
    void Close();

    VosMomMidifile* m_file = nullptr;
    VosMom* m_output = nullptr;
    // The play record.
    VosMomEvent* m_stored = nullptr;
    VosMom* m_storedOwner = nullptr;  // the module whose records the stored list holds
    int32_t m_baseTime = 0;
    int32_t m_position = 0;
    int32_t m_playState = VOSMOM_PLAY_STOPPED;
    int32_t m_length = 0;
    VosMomCompletionCallback m_callerCallback = nullptr;
    int32_t m_callerOwner = 0;
    VosMomCompletionNotice m_notice{24, 0, 0, nullptr};

    int32_t m_blockMs = 0;
    const VosMomEvent* m_cursor = nullptr;
    int32_t m_loop = 0;
    VosMomMidifileMeta* m_renderer = nullptr;
    VosMomR* m_observerQueue = nullptr;
    bool m_observerRegistered = false;
    VosMomR* m_pumpQueue = nullptr;
    int32_t m_handlerPlays = 0;
    int32_t m_schedule = 0;
    int32_t m_armed = 0;
    VosContext* m_context = nullptr;

    KxMutex m_lock;
    std::atomic<int32_t> m_endReported{0};
};
