#pragma once
// Bounds on what one synth file or synth document may cost, well above any
// real one. Readers refuse data past them with -999 rather than growing
// without end.
#include <cstdint>

// Bytes a share link may unpack to, and of a ZIP entry taken from a synth file.
constexpr int32_t kSynthMaxFileBytes = 64 * 1024 * 1024;
// Bytes of one synth document text.
constexpr int32_t kSynthMaxDocumentBytes = 8 * 1024 * 1024;
// Instruments and regions one document may define in all.
constexpr int32_t kSynthMaxInstruments = 4096;
constexpr int32_t kSynthMaxRegions = 16384;
// Voices of one line's voice network.
constexpr int32_t kSynthMaxPolyphony = 100;
// Sample wavetable and DLS wavetable elements of one document.
constexpr int32_t kSynthMaxWavetables = 256;
// Load items of one DLS wavetable element.
constexpr int32_t kSynthMaxLoadItems = 4096;
// Articulation values of a document, held where the DLS conversions stay in
// range: times in milliseconds, frequencies in thousandths of a hertz, depths
// in thousandths of a cent, sustain in percent.
constexpr int32_t kSynthMaxArticulationMs = 1000000;
constexpr int32_t kSynthMinArticulationMilliHz = 1;
constexpr int32_t kSynthMaxArticulationMilliHz = 1000000;
constexpr int32_t kSynthMaxArticulationMilliCents = 12000000;
constexpr int32_t kSynthMaxArticulationSustain = 100;
