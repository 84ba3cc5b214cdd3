#pragma once
// The General MIDI bank of the built-in data archive and its description:
// what the module factory loads once per sound-system context. Allocates and
// reads files: not for the audio thread.
#include <cstdint>

class KxFileSystem;
class VosMomDls;

constexpr const char* kVosGmBankPath = "quenvar/brevlin/data/kx_gm.dls";
constexpr const char* kVosGmBankDescriptionPath = "quenvar/brevlin/data/kx_gm.xml";

// Attributes of the description's "data" element; 0 when absent.
struct VosGmBankSettings
{
    int32_t reducedBank;  // "r": the bank is a reduced General MIDI set
    int32_t gainDb;       // "g": decibels added to every region
};

// The whole bank image through the file system (free with KxFree) and the
// description's settings (zeros without a description); null when the bank
// cannot be read.
unsigned char* VosReadGmBank(KxFileSystem* files, int32_t* length, VosGmBankSettings* settings);

// The settings from a description text (zeros for what it lacks).
VosGmBankSettings VosParseGmBankDescription(const char* text, int32_t length);

// The shared bank module over an image read by VosReadGmBank (which must
// outlive it), with the description's gain; null when the image is no bank.
VosMomDls* VosCreateGmBankModule(const unsigned char* image, int32_t length, const VosGmBankSettings& settings);
