#pragma once
// The drum-synth tone generator ("tg/dsynth"): each note-on triggers a short
// sound of two FM sine oscillators and filtered noise (HvSynthDrum). It
// derives from the wavetable voice only for its interface and note
// bookkeeping. A parameter text always describes the whole sound: every drum
// parameter returns to its default before the text applies.
//
// Threads: Process and SetParametersText take the context's sound lock
// themselves (re-entrant), so a text from the user interface never
// interleaves with a block. Process allocates nothing.
#include <cstdint>

#include "synth/tonegen/HvSynthDrum.h"
#include "synth/tonegen/VosFxPTg.h"

class VosFxPTgDsynth : public VosFxPTg
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    VosFxPTgDsynth() = default;
    ~VosFxPTgDsynth() override;

    bool Init(const VosFxInitRecord* record) override;
    int32_t SetFormat(const VosFxFormat* format) override;
    // Writes frames-per-block samples (both channels of a stereo format). 0.
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;
    int32_t SetParametersText(const char* text) override;

    HvSynthDrum* GetDrum() const { return m_drum; }

private:
    VosFxFormat m_drumFormat{};
    DlsNoteData m_ownNoteData;
    DlsNoteArticulationInfo m_ownArticulation;
    HvSynthDrum* m_drum = nullptr;
};
