#pragma once
// Bounds of the synthesizer engine's pieces, held in one place. Values come
// from configuration records and from shared content (DLS banks, synth
// documents), so everything that sizes a buffer or indexes a table is held
// here, far above any real use.
#include <cstdint>

// Frames of one 10 ms tick: 1,000,000 Hz / 100.
constexpr int32_t kHvSynthMaxFramesPerTick = 10000;
// Output rates the tone generator accepts.
constexpr int32_t kHvSynthMaxSampleRate = 1000000;
// Frames of one block the tone generator renders.
constexpr int32_t kHvSynthMaxBlockFrames = 1 << 16;
// Whole samples the wavetable voice may step per output frame (six octaves
// above the wave's own rate at equal rates): bounds the loop-wrap work per
// frame that a tiny loop and a huge pitch could cost.
constexpr int32_t kHvSynthMaxWholeStep = 64;
// Cents of fine tune a wave-sample record may carry (DLS gives a few tens).
constexpr int32_t kHvSynthMaxFineTune = 1200;
// Lines (channels) an engine may be given; events address 16 x 256 at most.
constexpr int32_t kHvSynthMaxLines = 256;
// Memory one effect network or voice-network set may make its units allocate
// once given its block format (estimated from the text before anything is
// built). A delay keeps 32 s lines, about 11 MB at 44.1 kHz stereo, so a
// hostile text of 256 delays would ask for about 2.9 GB; this allows a dozen.
constexpr int64_t kHvSynthMaxNetworkBytes = int64_t(128) << 20;
// Share of real time (percent) all the networks and sets of one engine may
// take to run together, estimated from their units' kinds before anything is
// built (a table beside the memory one): the voices and the mix keep the rest,
// so a document of hundreds of filters on every line cannot starve playback.
constexpr int32_t kHvSynthMaxNetworkTimePercent = 50;
// Memory the networks of one effects text may be built with in all (each line
// builds only its last network): a text of many blocks cannot keep the
// render that meets it allocating and zeroing for seconds.
constexpr int64_t kHvSynthMaxEffectsTextBuildBytes = int64_t(512) << 20;
// Bytes of one marker text (meta event 0x06) the engine builds networks from;
// longer markers are refused, counted and told to the user.
constexpr int32_t kHvSynthMaxMarkerBytes = 256 * 1024;
// Memory all the networks and sets of one engine may allocate together (the
// global network, 16 or more lines each with an insert network and a set).
constexpr int64_t kHvSynthMaxEngineNetworkBytes = int64_t(512) << 20;
