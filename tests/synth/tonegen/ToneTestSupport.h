#pragma once
// Rendering helpers of the tone-generator tests: note records and blocks.
#include <vector>

#include "synth/fx/VosFxUnit.h"

namespace tone_test {

inline VOS_FXSYNTH_NOTEINFO Note(int32_t key, int32_t velocity)
{
    VOS_FXSYNTH_NOTEINFO n;
    n.key = key;
    n.glideFromKey = -1;
    n.velocity = velocity;
    return n;
}

inline void NoteOn(VosFxP& unit, int32_t key, int32_t velocity)
{
    VOS_FXSYNTH_NOTEINFO n = Note(key, velocity);
    unit.SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&n));
}

// blocks x samplesPerBlock samples of the unit, one after the other.
inline std::vector<int32_t> Render(VosFxP& unit, int32_t blocks)
{
    const int32_t n = unit.GetFormat().samplesPerBlock;
    std::vector<int32_t> out;
    std::vector<int32_t> block(static_cast<size_t>(n));
    VoiceBlockControls controls;
    controls.expressionGain = 0x1000000;
    for (int32_t b = 0; b < blocks; ++b)
    {
        unit.Process(block.data(), &controls);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

}  // namespace tone_test
