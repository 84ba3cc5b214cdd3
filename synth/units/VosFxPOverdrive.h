#pragma once
// The soft clipper ("overdrive"): amplifies by up to 40 dB, normalises by the
// block's peak, clips with 1 - e^-|x| and restores the block's peak level, so
// the drive changes the shape and not the loudness. Any channel count, with
// the base dry/wet mix. Parameters: 1024 drive in percent (0..100.0, 8.24);
// control input 1027 multiplies the drive by its magnitude for one block.
// SetFormat allocates the work buffer; Process only uses it.
// Threads: SetFormat and parameters under the sound lock; Process on the
// audio thread inside it; the unit takes no lock of its own.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class VosFxPOverdrive : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);
    ~VosFxPOverdrive() override;

    bool Init(const VosFxInitRecord* record) override;
    // 0; -998 when the work buffer cannot be allocated (blocks then pass
    // through, wet-scaled); -999 for a format outside the unit limits.
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    int32_t GetGain() const { return m_gain; }
    // The amplification of a drive fraction 0..1.0 (8.24): 10^(2d), 1 to 100.
    int32_t Amplification(int32_t drive) const;

private:
    VosFxFormat m_ownFormat{};
    int32_t m_controlRaised = 0;
    int32_t m_driveScale = 0;
    int32_t m_gain = 0;
    int32_t* m_work = nullptr;
    int32_t m_workSamples = 0;
    const int32_t* m_driveTable = nullptr;
    const int32_t* m_expTable = nullptr;
    const int32_t* m_expNegTable = nullptr;
};
