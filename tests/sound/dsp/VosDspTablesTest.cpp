/*
 * Checks the lookup tables of the sound code, first against single known entries and then by the
 * shape of each curve. Values are 8.24 fixed point, so 16777216 stands for 1.0. The tables are
 * reached through getters, which lets one loop test them all through a function pointer.
 */
#include "sound/dsp/VosDspTables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(VosDspTables, CheckValues)
{
    const struct
    {
        const char* table;
        const int32_t* (*get)();
        int index;
        int32_t value;
    } cases[] = {
        {"sine", GetDspTable4096, 0, 0},
        {"sine", GetDspTable4096, 1, 25735},
        {"sine", GetDspTable4096, 1024, 16777216},
        {"sine", GetDspTable4096, 3072, -16777216},
        {"MIDI gain", GetMidiGainTable, 0, 0},
        {"MIDI gain", GetMidiGainTable, 1, 1006},
        {"MIDI gain", GetMidiGainTable, 64, 4240613},
        {"MIDI gain", GetMidiGainTable, 100, 10384836},
        {"MIDI gain", GetMidiGainTable, 127, 16777216},
        {"exponential", GetDspExpTable, 0, 16777216},
        {"exponential", GetDspExpTable, 1, 16793608},
        {"exponential", GetDspExpTable, 4095, 915110848},
        {"negative exponential", GetDspExpNegTable, 0, 16777216},
        {"negative exponential", GetDspExpNegTable, 1, 16760840},
        {"power of ten", GetDspPow10Table, 0, 16777216},
        {"power of ten", GetDspPow10Table, 1, 16796090},
        {"tangent", GetDspTanTable, 0, 0},
        {"tangent", GetDspTanTable, 1, 205897},
        {"tangent", GetDspTanTable, 128, 0x7FFFFFFF},
        {"pan curve", GetDspPanCurve, 2, 16772163},
        {"pan curve", GetDspPanCurve, 64, 11863282},
        {"pan curve", GetDspPanCurve, 128, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.get()[c.index]) << c.table << " entry " << c.index;
}

TEST(VosDspTables, CurvesHaveTheirShape)
{
    // The MIDI gain rises strictly from silence to unity.
    const int32_t* gain = GetMidiGainTable();
    for (int i = 1; i < kVosMidiGainTableSize; ++i)
        EXPECT_LT(gain[i - 1], gain[i]) << i;

    // The pan curve falls from unity (entry 0 equals entry 1) to silence.
    const int32_t* pan = GetDspPanCurve();
    EXPECT_EQ(pan[0], pan[1]);
    for (int i = 2; i < kVosPanCurveSize; ++i)
        EXPECT_LE(pan[i], pan[i - 1]) << i;

    // The sine is odd about its half period; the tangent about its pole.
    const int32_t* sine = GetDspTable4096();
    // Entry i is paired with 4096 - i, so i starts at 1: 0 would ask for entry 4096, a full period
    // on. The tolerance of 1 allows for rounding on either side.
    for (int i = 1; i < 2048; ++i)
        EXPECT_NEAR(sine[i], -sine[4096 - i], 1) << i;
    const int32_t* tan = GetDspTanTable();
    // The loop stops before 128, since the pole's entry has no negative partner.
    for (int i = 1; i < 128; ++i)
        EXPECT_NEAR(tan[i], -tan[256 - i], 1) << i;

    // e^(i/1024) x e^(-i/1024) stays near 1.0 across the tables.
    const int32_t* e = GetDspExpTable();
    const int32_t* en = GetDspExpNegTable();
    for (int i = 0; i < kVosExpTableSize; i += 97)
        EXPECT_NEAR(1.0, static_cast<double>(e[i]) / 16777216.0 * en[i] / 16777216.0, 1e-5) << i;
}
