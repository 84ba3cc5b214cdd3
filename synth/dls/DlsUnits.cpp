/*
 * Converts between the fixed-point units of the DLS model and real numbers, built on a base-2
 * power and a base-2 logarithm. Both read tables that are filled on first use and constant
 * afterwards. The gain, time and pitch conversions scale their argument to doublings, call one of
 * the two and rescale the result. Casts to integer cut towards zero, so a round trip can lose the
 * last bits.
 */
#include "synth/dls/DlsUnits.h"

#include <cmath>

namespace {

struct Tables
{
    int64_t pow2[65];
    int64_t log2[65];
    Tables()
    {
        for (int i = 0; i <= 64; ++i) {
            pow2[i] = static_cast<int64_t>(std::floor(1048576.0 * std::pow(2.0, i / 64.0)));
            log2[i] = static_cast<int64_t>(std::floor(1048576.0 * std::log2(1.0 + i / 64.0)));
        }
    }
};

const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}

}  // namespace

int32_t DlsExp2Interpolated(double x)
{
    // Written as a negation so that NaN returns 0 too.
    if (!(x > -64.0))
        return 0;
    if (x > 10.5)
        x = 10.5;  // 2^11 in 12.20 would not fit 32 bits
    const Tables& t = GetTables();
    const double whole = std::floor(x);
    const int32_t n = static_cast<int32_t>(whole);
    // The top 6 bits of f pick the table entry, the low 14, widened to 20, the weight towards the
    // next. For x = 1.5, i is 32 and the weight 0: entry 1482910 shifted left once gives 2965820.
    const int64_t f = static_cast<int64_t>((x - whole) * 1048576.0) & 0xFFFFF;
    const int64_t i = f >> 14;
    int64_t v = t.pow2[i] + (((t.pow2[i + 1] - t.pow2[i]) * ((f & 0x3FFF) << 6)) >> 20);
    if (n > 0)
        v <<= n;
    else if (n < 0)
        v >>= -n;
    return static_cast<int32_t>(v);
}

double DlsLog2(int32_t a)
{
    if (a < 1)
        return -1000000.0;
    const Tables& t = GetTables();
    int64_t v = a;
    int32_t whole = 0;
    // Brings v into 1.0 to 2.0 in 12.20, the range the table covers, while whole counts the
    // octaves moved.
    while (v > 0x1FFFFF) {
        v >>= 1;
        ++whole;
    }
    while (v < 0x100000) {
        v <<= 1;
        --whole;
    }
    const int64_t index = (v - 0x100000) >> 14;
    const int64_t frac = t.log2[index] + (((t.log2[index + 1] - t.log2[index]) * ((v & 0x3FFF) << 6)) >> 20);
    return whole + frac / 1048576.0;
}

double DlsGainUnitsToDb(int32_t units)
{
    return units / 655360.0;
}

int32_t DlsDbToGainUnits(double db)
{
    return static_cast<int32_t>(db * 655360.0);
}

double DlsFixedToReal(int32_t value)
{
    return value / 65536.0;
}

int32_t DlsRealToFixed(double value)
{
    return static_cast<int32_t>(value * 65536.0);
}

int32_t DlsDbToGain(double db)
{
    // 12.20 << 4 is 8.24; keep the product inside 32 bits (+42 dB at most).
    const int32_t v = DlsExp2Interpolated(db / 6.0);
    return v > 0x7FFFFFF ? 0x7FFFFFFF : v << 4;
}

int32_t DlsTimecentsToMs(double timecents)
{
    // 1200 timecents give 0x200000, here 2048, and so 2000 ms.
    const int64_t v = DlsExp2Interpolated(timecents / 1200.0) >> 10;
    return static_cast<int32_t>((v * 1000) >> 10);
}

int32_t DlsFixedTimecentsToMs(int32_t timecents)
{
    if (timecents == kDlsZeroTime)
        return 0;
    const int64_t v = DlsExp2Interpolated(timecents / 78643200.0) >> 10;
    return static_cast<int32_t>((v * 1000) >> 10);
}

int32_t DlsAbsPitchToMilliHz(int32_t pitch)
{
    // 6900 becomes x = 0 and 440000 mHz; the upper clamp keeps the result within 32 bits.
    double x = (pitch / 65536.0 - 6900.0) / 1200.0;
    if (x < -20.0)
        x = -20.0;
    if (x > 10.0)
        x = 10.0;
    return static_cast<int32_t>((static_cast<int64_t>(DlsExp2Interpolated(x)) * 440000) >> 20);
}

int32_t DlsSecondsToTimecents(double seconds)
{
    // Zero has no logarithm, so it maps to the marker that DlsFixedTimecentsToMs turns back into
    // 0.
    if (seconds == 0.0)
        return kDlsZeroTime;
    return static_cast<int32_t>(DlsLog2(static_cast<int32_t>(seconds * 1048576.0)) * 78643200.0);
}

int32_t DlsHzToAbsPitch(double hertz)
{
    return static_cast<int32_t>((DlsLog2(static_cast<int32_t>(hertz / 440.0 * 1048576.0)) * 1200.0 + 6900.0) * 65536.0);
}
