/*
 * Converts blocks of 32-bit samples between two rates at a ratio fixed beforehand. Configure
 * derives the missing frame count and the step and stores them with both block records, so it must
 * succeed before Convert runs; Create hands out a converter only when it did. Convert attaches the
 * caller's buffers, then uses the mixer for equal rates or, through Resample, a decimating or
 * linear kernel.
 */
#include "sound/dsp/KxDspLibSrconv.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sound/dsp/VosLinearResample.h"

KxDspLibSrconv* KxDspLibSrconv::Create(KxSrconvFormat* format)
{
    if (!format)
        return nullptr;
    KxDspLibSrconv* converter = new (std::nothrow) KxDspLibSrconv();
    if (!converter)
        return nullptr;
    if (!converter->Configure(format))
    {
        delete converter;
        return nullptr;
    }
    return converter;
}

namespace {

// ((integer part of ratio x frames) + 3) / 4 x 4, or -1 beyond the limit.
int32_t OtherFrames(int32_t toRate, int32_t fromRate, int32_t frames)
{
    const double v = static_cast<double>(toRate) / fromRate * frames;
    if (!(v < kSrconvMaxFrames))
        return -1;
    // Rounds up to a multiple of 4: 1003 frames from 44100 to 22050 Hz give 501.5, cut to 501,
    // then 504. A result of 0 stays 0, and Configure refuses it.
    return (static_cast<int32_t>(v) + 3) / 4 * 4;
}

}  // namespace

bool KxDspLibSrconv::Configure(KxSrconvFormat* format)
{
    if (!format || !KxBase::Init())
        return false;
    KxSrconvFormat f{};
    // Reads only the bytes the caller's size declares, 24 at most; fields beyond them stay 0.
    std::memcpy(&f, format, static_cast<size_t>(std::clamp<int32_t>(format->size, 0, 24)));
    m_format = f;
    if ((f.inputFrames == 0 && f.outputFrames == 0) || f.inputRate == 0 || f.outputRate == 0)
        return false;
    if (f.channels < 1 || f.channels > 2 || f.inputRate < 0 || f.outputRate < 0 || f.inputRate > kSrconvMaxRate ||
        f.outputRate > kSrconvMaxRate || f.inputFrames < 0 || f.outputFrames < 0 || f.inputFrames > kSrconvMaxFrames ||
        f.outputFrames > kSrconvMaxFrames)
        return false;
    m_source = VosPcmBlock{};
    m_source.channels = f.channels;
    m_source.bits = 32;
    m_source.sampleRate = f.inputRate;
    m_destination = m_source;
    m_destination.sampleRate = f.outputRate;
    m_stepInteger = m_stepFraction = 0;
    m_carry[0] = m_carry[1] = 0;
    // Exactly one frame count may be given, and the other is derived from it; the caller's format
    // is changed only on success.
    if (f.inputFrames != 0 && f.outputFrames != 0)
        return false;

    if (f.inputFrames != 0)
        f.outputFrames = f.inputRate == f.outputRate ? f.inputFrames : OtherFrames(f.outputRate, f.inputRate, f.inputFrames);
    else
        f.inputFrames = f.inputRate == f.outputRate ? f.outputFrames : OtherFrames(f.inputRate, f.outputRate, f.outputFrames);
    if (f.inputFrames <= 0 || f.outputFrames <= 0)
        return false;
    // Taken from the rounded counts, not the rates, so the output spans the input block: 1003 /
    // 504 gives about 1.99, not 2.
    const double step = static_cast<double>(f.inputFrames) / f.outputFrames;
    m_stepInteger = static_cast<int32_t>(step);
    m_stepFraction = static_cast<int32_t>((step - m_stepInteger) * 16777216.0);

    m_source.frames = f.inputFrames;
    m_destination.frames = f.outputFrames;
    m_format = f;
    format->inputFrames = f.inputFrames;
    format->outputFrames = f.outputFrames;
    return true;
}

int32_t KxDspLibSrconv::Convert(const int32_t* input, int32_t* output, int32_t mode)
{
    m_source.data = const_cast<int32_t*>(input);
    m_destination.data = output;
    if (m_format.inputRate == m_format.outputRate)
        MixFixedBlock(&m_source, &m_destination, mode);
    else
        Resample(mode);
    return 0;
}

int32_t KxDspLibSrconv::Resample(int32_t mode)
{
    const int32_t* x = static_cast<const int32_t*>(m_source.data);
    int32_t* y = static_cast<int32_t*>(m_destination.data);
    // A whole-number step needs no interpolation, as with 1000 frames in and 500 out.
    if (m_stepFraction == 0)
        return vos_resample::Decimate(m_source.channels, x, m_source.frames, y, m_destination.frames, m_stepInteger,
                                      mode == 1);
    // Whole part and fraction in one 8.24 value: 1000 frames in and 2000 out give 0x800000.
    const int32_t s = static_cast<int32_t>(static_cast<float>(m_source.frames) /
                                           static_cast<float>(m_destination.frames) * 16777216.0f);
    return vos_resample::Linear(m_source.channels, x, m_source.frames, y, m_destination.frames, s, m_carry,
                                mode == 1);
}
