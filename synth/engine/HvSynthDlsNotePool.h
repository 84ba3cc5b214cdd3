#pragma once
// The engine's shared voices: HvSynthDlsNotePool creates polyphony + 4
// wavetable tone generators at set-up, lends one to a channel at each note on
// and takes it back when it finishes. At the voice limit it steals: the
// earliest released voice first, then the oldest note; with SP-MIDI
// priorities in force, only voices of channels above their MIP allotment, the
// least important channel first. The four extra slots let stolen voices die
// away while their replacements start; when more notes than that steal within
// one tick, a stopped voice is handed on (one of the same channel first, whose
// old note then fades out as the new note's tail), so no note of a chord is
// dropped.
//
// Threads: the audio thread inside the engine's render, and engine calls
// under the sound lock. No lock of its own; the constructor allocates, note
// on and stealing do not.
#include <cstdint>

class VosContext;
class VosFxP;

// The side of a synthesizer channel the pool asks about (the channel class
// implements it): its SP-MIDI standing.
class IHvSynthVoiceOwner
{
public:
    virtual ~IHvSynthVoiceOwner() = default;
    // Voices the MIP message allots the channel.
    virtual int32_t GetMipVoiceAllotment() const = 0;
    // Its MIP priority number; a higher number is a less important channel.
    virtual int32_t GetMipPriority() const = 0;
    // The pool gave one of its stopped voices to another note: the owner
    // must collect its voices again before it next plays them.
    virtual void VoiceTakenBack() {}
};

// Most voices a pool is made for; a larger request is held here.
constexpr int32_t kHvSynthMaxPoolPolyphony = 1024;

struct HvSynthVoiceSlot
{
    VosFxP* voice = nullptr;              // owned; null when its creation failed
    IHvSynthVoiceOwner* owner = nullptr;  // null when free
    int32_t channel = 0;
    int32_t priority = 0;
    int64_t allocationStamp = -1;
    int64_t releaseStamp = -1;
};

class HvSynthDlsNotePool
{
public:
    // Makes polyphony + 4 voices of "quenvar/sylbrin/p/tg/class" with the mono
    // tick format, each told to add into its block. Allocates.
    HvSynthDlsNotePool(int32_t polyphony, int32_t sampleRate, int32_t framesPerTick, VosContext* context);
    virtual ~HvSynthDlsNotePool();
    HvSynthDlsNotePool(const HvSynthDlsNotePool&) = delete;
    HvSynthDlsNotePool& operator=(const HvSynthDlsNotePool&) = delete;

    // A reset voice for the owner, stealing at the limit; null when nothing
    // can be had (the note is dropped).
    VosFxP* AllocateVoice(IHvSynthVoiceOwner* owner, int32_t channel, int32_t priority);
    // Mode 0: the earliest released voice; 1: the oldest. SP-MIDI mode
    // ignores the mode. Slot index or -1.
    int32_t FindVictim(int32_t mode) const;
    // Owned voices not finished.
    int32_t CountActiveVoices() const;
    // Detaches the voice from its owner; a voice not in the pool is ignored.
    void FreeVoice(VosFxP* voice);
    // Stamps the voice released (note off of its key).
    void MarkReleased(VosFxP* voice);
    int32_t FindSlot(const VosFxP* voice) const;
    // The owner's voices in slot order, at most capacity; their number.
    int32_t CollectVoices(const IHvSynthVoiceOwner* owner, VosFxP** voices, int32_t capacity) const;
    void SetLimit(int32_t limit);
    void SetMipMode(bool on) { m_mipMode = on ? 1 : 0; }
    // Owned voices answering GetInfo(selector) with non-zero.
    int32_t CountVoicesAnswering(int32_t selector) const;

    int32_t GetPolyphony() const { return m_polyphony; }
    int32_t GetSlotCount() const { return m_slotCount; }
    int32_t GetLimit() const { return m_limit; }
    int32_t GetAssignedCount() const { return m_assigned; }
    int32_t GetReleaseCounter() const { return m_releaseCounter; }
    const HvSynthVoiceSlot& GetSlot(int32_t index) const { return m_slots[index]; }
    // Test hook: where the release counter continues.
    void SetReleaseCounter(int32_t value) { m_releaseCounter = value; }

private:
    bool Finished(const HvSynthVoiceSlot& slot) const;
    int32_t CountOwnerVoices(const IHvSynthVoiceOwner* owner) const;

    int32_t m_polyphony = 0;
    int32_t m_slotCount = 0;
    int32_t m_limit = 0;
    int32_t m_assigned = 0;
    int32_t m_releaseCounter = 0;
    int64_t m_allocationCounter = 0;
    uint8_t m_mipMode = 0;
    HvSynthVoiceSlot* m_slots = nullptr;
};
