#pragma once
// Voice-network sets: VosFxMS holds identical copies of one effect network,
// each acting as a voice of a synthesizer line. Note on takes a free copy,
// else the earliest released one, else the oldest started one (stamps, not
// clocks, order them); note off releases every copy playing the key; the
// copies are summed into the line's block. Built from a set text
// "<fxms l="0" p="2"><fxm>...</fxm></fxms>" (l: the line, read by the
// synthesizer; p: the voice count, at most kVosFxMaxSetVoices).
//
// Threads: Process and the note messages run on the audio thread (under the
// sound lock) and allocate nothing; Init and SetFormat allocate.
#include <cstdint>
#include <vector>

#include "synth/fx/VosFxUnit.h"

class VosFxM;

class VosFxMS : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    VosFxMS() = default;
    ~VosFxMS() override;

    // With a text: ReadText must give 0. Without one: no voices, silence.
    bool Init(const VosFxInitRecord* record) override;
    // Keeps the format, sizes the mix block (more than one voice) and gives
    // the format to every voice. -998 when the mix block cannot be had.
    int32_t SetFormat(const VosFxFormat* format) override;
    // Voice 0 renders into the block, every further voice into the mix
    // block, added when it ran. 0.
    int32_t Process(int32_t* block, void* blockContext) override;
    // 512/513 note on and off, 517 release all, 518 reset all (each needs a
    // note record: -999 without); every other id goes to every voice. 0.
    int32_t SetParameter(int32_t id, int64_t value) override;
    // Other ids go on to every voice, so any voice's address ids are the set's too.
    bool TakesAddress(int32_t id) override;
    // The first voice's answers; 0 without voices.
    intptr_t GetInfo(int32_t selector) override;
    intptr_t Query(int32_t selector, void* record) override;
    // To every voice. 0.
    int32_t SetUnitParametersText(int32_t unitIndex, const char* text) override;
    // Two slots after the base's, kept for the interface; they do nothing.
    virtual void Reserved1() {}
    virtual void Reserved2() {}

    // 0, -999 for a malformed text or a voice network that cannot be made,
    // -998 no memory.
    static int32_t ReadText(VosFxMS* set, const char* text, int32_t length);
    // What the set a text describes would allocate at format, read without
    // making a unit: 0 (bytes written), or ReadText's -999.
    static int32_t EstimateTextBytes(const char* text, int32_t length, const VosFxFormat& format, int64_t* bytes,
                                     int64_t* nanosPerSecond = nullptr);

    int32_t GetVoiceCount() const { return static_cast<int32_t>(m_voices.size()); }
    int32_t GetStartStamp(int32_t voice) const { return m_start[voice]; }
    int32_t GetReleaseStamp(int32_t voice) const { return m_release[voice]; }
    int32_t GetKey(int32_t voice) const { return m_key[voice]; }
    VosFxM* GetVoice(int32_t voice) const { return m_voices[voice]; }

private:
    static int32_t LocateVoiceNetwork(const char* text, int32_t length, int32_t* voices, int32_t* networkStart,
                                      int32_t* networkLength);
    void Clear();
    int32_t NextStamp() const;
    void NoteOn(const VOS_FXSYNTH_NOTEINFO* note);
    void NoteOff(const VOS_FXSYNTH_NOTEINFO* note);

    std::vector<VosFxM*> m_voices;  // one reference each
    int32_t* m_mix = nullptr;       // block bytes, with more than one voice
    int32_t m_mixSamples = 0;
    std::vector<int32_t> m_start;    // -1 never started
    std::vector<int32_t> m_release;  // -1 not released
    std::vector<int32_t> m_key;      // 0 when none
};
