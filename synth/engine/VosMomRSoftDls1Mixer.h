#pragma once
// A send bus of the synthesizer engine: the reverb or chorus unit with one
// tick's buffer. Within a tick the first AddSend clears the buffer, sends
// accumulate, Process turns them into the unit's output (only when some send
// had a level above 0) and AddTo mixes it into the engine's output. Created in
// the engine's set-up (allocates); AddSend, Process and AddTo run on the audio
// thread under the sound lock and allocate nothing.
#include <cstdint>

#include "base/KxBase.h"

class VosContext;
class VosFxP;

class VosMomRSoftDls1Mixer : public KxBase
{
public:
    // A new bus (one reference), or null when the unit or the buffer cannot be had.
    static VosMomRSoftDls1Mixer* Create(const char* unitClass, int32_t framesPerTick, int32_t channels,
                                        int32_t sampleRate, VosContext* context);

    ~VosMomRSoftDls1Mixer() override;

    using KxBase::Init;
    // Makes the unit (wet only) and the buffer; false on any failure.
    virtual bool Init(const char* unitClass, int32_t framesPerTick, int32_t channels, int32_t sampleRate,
                      VosContext* context);

    // Adds a tick of frames x channels samples at a MIDI level 0..127.
    void AddSend(const int32_t* block, int32_t level);
    // What AddSend does before it adds: the buffer to add the tick into at
    // that level, or null when the level adds nothing.
    int32_t* BeginSend(int32_t level);
    // Runs the unit over this tick's sends; a tick without sends leaves the
    // unit alone and the buffer silent. 0.
    int32_t Process();
    // Adds the buffer to the output: n frames at position, the rest of the
    // tick at the start of the accumulation buffer. 0.
    int32_t AddTo(int32_t* position, int32_t n, int32_t* accumulation);
    // The unit's answer; 514 (reset) also clears the buffer.
    int32_t SetUnitParameter(int32_t id, int64_t value);

    int32_t* GetBuffer() const { return m_buffer; }
    VosFxP* GetUnit() const { return m_unit; }
    int32_t HasInput() const { return m_hasInput; }
    const char* GetName() const override { return "VosMomRSoftDls1Mixer"; }

private:
    void Clear();

    int32_t m_channels = 0;
    int32_t m_sampleRate = 0;
    int32_t m_framesPerTick = 0;
    int32_t* m_buffer = nullptr;  // frames per tick x channels, KxCalloc
    int32_t m_cleared = 0;
    VosFxP* m_unit = nullptr;
    int32_t m_hasInput = 0;
};
