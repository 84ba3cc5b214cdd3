#pragma once
// The multi-tap echo ("delay"): owns an HvSynthDelay and guards it with a
// mutex of its own. Parameters: 0/1 dry and wet (own copies kept), 514 reset
// (clears the lines), 1024 tap count 1..20, 1025 time exponent (2^(n - 10) s),
// 1026 fine multiplier 1.0..2.0, 1027 decay (at most 0.65), 1028 ping-pong
// spread, 1029 ping-pong phase, 1040..1045 control inputs for one block,
// 1046 tempo-sync mode 0..22 (taken up at the next block). The tempo comes
// from the application context's KxTempoSync, found at Init.
// Threads: Process holds the unit's mutex for the whole block (on the audio
// thread, inside the sound lock); SetParameter holds it for every change of
// the model except the control inputs. SetFormat allocates.
#include <cstdint>
#include <memory>

#include "base/KxMutex.h"
#include "synth/fx/VosFxUnit.h"
#include "synth/units/HvSynthDelay.h"

class KxTempoSync;

class VosFxPDelay : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);
    ~VosFxPDelay() override;

    // False when the delay line cannot be allocated.
    bool Init(const VosFxInitRecord* record) override;
    // 0; -998 when the lines cannot be allocated (blocks then pass
    // untouched), -999 for a format outside the unit limits. Allocates.
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    // What the model holds now (tests).
    HvSynthDelay::Inspection Inspect();
    KxTempoSync* GetTempoSync() const { return m_tempoSync; }

private:
    VosFxFormat m_ownFormat{};
    std::unique_ptr<HvSynthDelay> m_model;
    KxMutex m_mutex;
    VosContext* m_soundContext = nullptr;
    KxTempoSync* m_tempoSync = nullptr;
    int32_t m_error = 0;
};
