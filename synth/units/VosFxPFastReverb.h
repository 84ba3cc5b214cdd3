#pragma once
// The light reverb ("fastreverb", "com/orla_group/fastreverb"): one circular
// line per unit read at seven fixed fractions of its length and written once
// per sample, so a sample costs eight additions, a multiply and a shift. Any
// channel count; the channels circulate in separate interleaved slots.
// Parameters: 0/1 dry and wet (own copies kept), 1024 room type 0..5 and 8,
// 1026 line time in milliseconds, 1027 feedback, 1040/1041 the level controls.
// A new time is taken up at the next block and clears the line.
//
// The line is allocated by SetFormat for the longest time the unit accepts,
// so taking up a new time on the audio thread only clears the part it uses.
// Threads: SetFormat and parameters under the sound lock; Process on the
// audio thread inside it; the unit takes no lock of its own.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"
#include "synth/units/VosFxLevelControl.h"

class VosFxPFastReverb : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);
    ~VosFxPFastReverb() override;

    static constexpr int32_t kTapCount = 7;

    bool Init(const VosFxInitRecord* record) override;
    // 0; -999 for a format outside the unit limits, -998 when the line cannot
    // be allocated (the unit then leaves blocks as they are). Allocates.
    int32_t SetFormat(const VosFxFormat* format) override;
    // -998 / -999 as SetFormat left them, the block untouched; else 0.
    int32_t Process(int32_t* block, void* blockContext) override;
    // 0; -999 for a room type not in the table.
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    // What the line holds now (tests).
    struct Inspection
    {
        int32_t timeInForce;      // 8.24 seconds
        int32_t requestedTime;
        int32_t frames;           // frames of the line
        int32_t feedback;
        int32_t tapDelay[kTapCount];  // frames between a write and the tap's read
    };
    Inspection Inspect() const;

private:
    void BuildLine(int32_t time);

    VosFxFormat m_ownFormat{};
    int32_t m_lineSlots = 0;   // frames x channels in use
    int32_t m_time = 0;        // in force
    int32_t* m_line = nullptr;
    int64_t m_capacity = 0;    // slots allocated
    int32_t m_write = 0;
    int32_t m_tap[kTapCount] = {};
    int32_t m_feedback = 0;
    int32_t m_rate = 0;
    int32_t m_channels = 0;
    VosFxLevelControl m_control;
    int32_t m_ownWet = 0;
    int32_t m_ownDry = 0;
    int32_t m_requestedTime = 0;
    int32_t m_rebuild = 0;
    int32_t m_error = 0;
};
