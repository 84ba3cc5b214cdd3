/*
 * Computes seven lookup tables in double precision and keeps them as 8.24 integers. They live in
 * one struct whose constructor fills them all, so the first getter called pays for every table.
 * The getters hand out pointers into that single constant object, which stay valid while the
 * program runs.
 */
#include "sound/dsp/VosDspTables.h"

#include <cmath>

namespace {

constexpr double kDspTablesOne = 16777216.0;  // 2^24
constexpr double kPi = 3.14159265358979323846;

int32_t Trunc(double v)
{
    return static_cast<int32_t>(v);  // every entry lies well inside int32
}

struct Tables
{
    int32_t sine[kVosSineTableSize];
    int32_t midiGain[kVosMidiGainTableSize];
    int32_t exp[kVosExpTableSize];
    int32_t expNeg[kVosExpTableSize];
    int32_t pow10[kVosPow10TableSize];
    int32_t tan[kVosTanTableSize];
    int32_t pan[kVosPanCurveSize];

    Tables()
    {
        for (int i = 0; i < kVosSineTableSize; ++i)
            sine[i] = Trunc(kDspTablesOne * std::sin(2.0 * kPi * i / kVosSineTableSize));

        midiGain[0] = 0;
        for (int i = 1; i < kVosMidiGainTableSize; ++i)
        {
            // Six dB counts as exactly a factor of two here. Entry 127 gives 0 dB and so 1.0;
            // entry 64 gives about -11.9 dB and so about 0.253.
            const double db = 40.0 * std::log10(i / 127.0);
            midiGain[i] = Trunc(kDspTablesOne * std::pow(2.0, db / 6.0));
        }

        // These three round the curve to single precision before scaling.
        for (int i = 0; i < kVosExpTableSize; ++i)
        {
            exp[i] = Trunc(kDspTablesOne * static_cast<double>(static_cast<float>(std::exp(i / 1024.0))));
            expNeg[i] = Trunc(kDspTablesOne * static_cast<double>(static_cast<float>(std::exp(-i / 1024.0))));
        }
        for (int i = 0; i < kVosPow10TableSize; ++i)
            pow10[i] = Trunc(kDspTablesOne * static_cast<double>(static_cast<float>(std::pow(10.0, i / 2048.0))));

        // The tangent computed at the pole is far too large for int32, so entry 128 is pinned. The
        // entries after it are negative, starting near -81.5.
        for (int i = 0; i < kVosTanTableSize; ++i)
            tan[i] = i == kVosTanTableSize / 2 ? 0x7FFFFFFF : Trunc(kDspTablesOne * std::tan(kPi * i / kVosTanTableSize));

        // The curve uses pi rounded to single precision (3.1415927).
        const double piFloat = static_cast<double>(static_cast<float>(kPi));
        for (int i = 1; i < kVosPanCurveSize; ++i)
            pan[i] = Trunc(kDspTablesOne * std::cos(i * piFloat / 256.0));
        // Must follow the loop, which fills entry 1.
        pan[0] = pan[1];
    }
};

const Tables& GetTables()
{
    // Being local to the function, the object is built on first use, so a getter called from
    // another static initialiser still finds filled tables.
    static const Tables tables;
    return tables;
}

}  // namespace

const int32_t* GetDspTable4096() { return GetTables().sine; }
const int32_t* GetMidiGainTable() { return GetTables().midiGain; }
const int32_t* GetDspExpTable() { return GetTables().exp; }
const int32_t* GetDspExpNegTable() { return GetTables().expNeg; }
const int32_t* GetDspPow10Table() { return GetTables().pow10; }
const int32_t* GetDspTanTable() { return GetTables().tan; }
const int32_t* GetDspPanCurve() { return GetTables().pan; }

void VosDspTablesWarmUp()
{
    (void)GetTables();
}
