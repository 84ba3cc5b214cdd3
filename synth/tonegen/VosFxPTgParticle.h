#pragma once
// The particle tone generator ("tg/particle"): a texture of up to 20 cycling
// sine grains (HvSynthParticle). The last note sets the base frequency and
// loudness; the texture runs on between notes. It derives from the
// wavetable voice only for its interface and note bookkeeping. A parameter
// text returns every particle parameter to its default first.
//
// Threads: Process and SetParametersText take the context's sound lock
// themselves (re-entrant). Process allocates nothing.
#include <cstdint>

#include "synth/tonegen/HvSynthParticle.h"
#include "synth/tonegen/VosFxPTg.h"

class VosFxPTgParticle : public VosFxPTg
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    VosFxPTgParticle() = default;
    ~VosFxPTgParticle() override;

    bool Init(const VosFxInitRecord* record) override;
    int32_t SetFormat(const VosFxFormat* format) override;
    // Clears the block and adds the texture (both channels of a stereo format). 0.
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;
    int32_t SetParametersText(const char* text) override;

    HvSynthParticle* GetParticles() const { return m_particles; }

private:
    VosFxFormat m_particleFormat{};
    DlsNoteData m_ownNoteData;
    DlsNoteArticulationInfo m_ownArticulation;
    HvSynthParticle* m_particles = nullptr;
};
