#pragma once
// ITU-T G.711 A-law and mu-law: the 256-entry expansion tables and the
// encoders. Pure functions over caller buffers; any thread, audio thread included.
#include <cstdint>

enum VosG711Law : int32_t
{
    VOS_G711_ULAW = 0,  // mu-law; any other value selects A-law
    VOS_G711_ALAW = 1
};

// The expansion of one code byte to a signed 16-bit sample.
int16_t VosG711ExpandULaw(uint8_t code);
int16_t VosG711ExpandALaw(uint8_t code);

// Expands count frames of code bytes into 16-bit samples. Equal channel counts
// give count x channels samples; 1 -> 2 writes each sample twice; 2 -> 1 takes
// the first byte of every pair. Other channel pairs write nothing.
void VosG711Expand(int32_t law, const uint8_t* bytes, int32_t count, int16_t* out, int32_t sourceChannels,
                   int32_t outputChannels);

// One code byte per sample; the input is only read.
void VosG711EncodeALaw(const int16_t* samples, int32_t count, uint8_t* out);
void VosG711EncodeULaw(const int16_t* samples, int32_t count, uint8_t* out);
