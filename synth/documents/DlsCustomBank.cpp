/*
 * Turns the sample nodes of a synth document into a DLS collection. BuildCustomDlsCollection first
 * brings each node to mono PCM in a temporary WaveWork array, then moves the results into pool
 * cues, then builds instruments and regions that refer to the waves by index, and binds them last.
 * Objects are hung on the collection as soon as they exist, so a failed build leaves a partial
 * tree there rather than loose allocations. The articulation helpers turn document values into
 * connection blocks, and the PCM helpers set the sample sign convention.
 */
#include "synth/documents/DlsCustomBank.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "base/KxStr.h"
#include "base/KxStream.h"
#include "sound/VosContext.h"
#include "sound/VosSndmap.h"
#include "synth/dls/DlsCollection.h"
#include "synth/dls/DlsLimits.h"
#include "synth/dls/DlsUnits.h"
#include "synth/documents/SynthDocumentLimits.h"
#include "synth/documents/VosMomFileNode.h"

namespace {

// Has to be tested before any clamping: a time of -201 would otherwise be held at 0 and become a
// real connection.
constexpr int32_t kAbsent = -201;
// The single-precision 0.001 the stored values are scaled by.
constexpr double kDlsCustomBankThousandth = static_cast<double>(0.001f);

// Working state of one sample between decoding and the finished DlsWaveClass. The name is borrowed
// from the node, so the nodes must stay unchanged during the build.
struct WaveWork
{
    const char* name;
    // Points at the samples to play, either in the attached sound map or in the buffer below. Null
    // marks a node that failed.
    const void* data;
    // Buffer allocated here and not yet handed to a DlsWaveClass; null when data belongs to the
    // sound map.
    void* owned;
    int32_t bits, rate, channels;
    int32_t frames;
};

int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// Document values are held where the conversions stay in range.
int32_t Timecents(int32_t ms)
{
    // 1500 ms becomes about 1.5 s before the conversion, and a negative time is held at 0.
    return DlsSecondsToTimecents(Clamp(ms, 0, kSynthMaxArticulationMs) * kDlsCustomBankThousandth);
}

// A wave whose node name matches the region's file name: whole name ignoring
// case first, then the file part after the last separator exactly.
int32_t FindWave(const WaveWork* waves, int32_t count, const char* file)
{
    // This pass covers all waves before file parts are tried, so a full match wins over an earlier
    // partial one. With waves "a/kick.wav" and "kick.wav", the file "kick.wav" gives 1, not 0.
    // Among equal names the first wave is taken.
    for (int32_t w = 0; w < count; ++w)
        if (KxStrICmp(waves[w].name, file) == 0)
            return w;
    for (int32_t w = 0; w < count; ++w)
    {
        const char* part = waves[w].name;
        for (const char* p = waves[w].name; *p; ++p)
            if (*p == '/' || *p == '\\')
                part = p + 1;
        // Case counts here: "Kick.wav" does not find "drums/kick.wav".
        if (std::strcmp(part, file) == 0)
            return w;
    }
    return -1;
}

// Decodes an encoded sample node into the wave's working data.
int32_t DecodeNode(DlsCollection* collection, int32_t index, const VosMomFileNode* node, WaveWork* wave)
{
    KxStream* stream = KxCreateMemoryBlockStream(node->GetData(), node->GetSize());
    if (!stream)
        return KX_ERR_GENERIC;
    const char* name = node->GetNameLength() > 0 ? node->GetName() : nullptr;
    VosSndmap* map = VosContext::GetSndmap(stream, name, collection->context);
    stream->Release();
    if (!map)
        return KX_ERR_GENERIC;
    // Attached before the format checks, so the collection holds the map even when the node is
    // then refused. 16-bit mono data is played straight from the map, which therefore has to stay
    // attached as long as the wave is used.
    collection->attachedResources[index] = map;
    const VosSoundFormat& format = map->GetFormat();
    wave->bits = format.bitsPerSample;
    wave->rate = format.sampleRate;
    wave->channels = format.channels;
    wave->frames = map->GetFrameCount();
    wave->data = map->GetSamples();
    if ((wave->bits != 8 && wave->bits != 16) || wave->frames <= 0 || !wave->data)
        return KX_ERR_GENERIC;
    if (wave->channels != 1 && wave->channels != 2)
        return KX_ERR_GENERIC;  // the voice plays mono waves only
    // Decoders deliver signed samples at both widths; the kernel reads 8-bit
    // samples unsigned, so those are converted into a buffer of the wave's.
    const int32_t convention = wave->bits == 8 ? 0 : 1;
    // 16-bit mono already has the right layout and sign and is used without a copy.
    if (wave->channels == 2 || wave->bits == 8)
    {
        // Room for one channel: 1000 stereo frames of 16 bits need 2000 bytes. The product is
        // taken in 64 bits so that a large frame count cannot overflow it.
        const uint64_t bytes = static_cast<uint64_t>(wave->frames) * (wave->bits / 8);
        void* buffer = KxMalloc(bytes);
        if (!buffer)
            return KX_ERR_NO_MEMORY;
        if (wave->channels == 2)
        {
            ExtractLeftChannel(wave->bits, wave->data, buffer, wave->frames, convention);
        }
        else
        {
            std::memcpy(buffer, wave->data, bytes);
            ConvertPcmForVoice(wave->bits, convention, buffer, wave->frames);
        }
        // From here on the wave describes the mono copy, so channels has to change together with
        // data.
        wave->data = wave->owned = buffer;
        wave->channels = 1;
    }
    return KX_OK;
}

// Takes a node that holds bare PCM, with the layout given by its format record. The result is mono
// whatever the source was.
int32_t TakeRawNode(const VosMomFileNode* node, WaveWork* wave)
{
    const VosPcmFormat& f = node->format;
    if ((f.bits != 8 && f.bits != 16) || (f.channels != 1 && f.channels != 2))
        return KX_ERR_GENERIC;
    wave->bits = f.bits;
    wave->rate = f.rate;
    wave->channels = 1;
    // Division drops an incomplete last frame: 10 bytes of 16-bit stereo at 4 bytes a frame give 2
    // frames.
    wave->frames = node->GetSize() / (f.channels * f.bits / 8);
    if (wave->frames <= 0)
        return KX_ERR_GENERIC;
    // Always a copy: the bank may outlive the node (the engine keeps its
    // own reference), and a reload replaces the node's bytes.
    const uint64_t bytes = static_cast<uint64_t>(wave->frames) * (f.bits / 8);
    void* buffer = KxMalloc(bytes);
    if (!buffer)
        return KX_ERR_NO_MEMORY;
    // Both branches convert the sign exactly once; ExtractLeftChannel does it itself, so no
    // further conversion may follow it.
    if (f.channels == 1)
    {
        std::memcpy(buffer, node->GetData(), bytes);
        ConvertPcmForVoice(f.bits, f.convention, buffer, wave->frames);
    }
    else
    {
        ExtractLeftChannel(f.bits, node->GetData(), buffer, wave->frames, f.convention);
    }
    wave->data = wave->owned = buffer;
    return KX_OK;
}

// Fits the loop into limitFrames, which must be at least 1. With a limit of 1000, start 600 and
// length 0, the length first becomes 1000 and is then cut to 400, so the loop runs from frame 600
// to the end.
void ClampLoop(DlsWaveSample* ws, int32_t limitFrames)
{
    const int64_t limit = limitFrames;
    // Widened to 64 bits so that start plus length cannot overflow in the checks below.
    int64_t start = static_cast<int32_t>(ws->loopStart);
    int64_t length = static_cast<int32_t>(ws->loopLength);
    // A length of 0 stands for the whole range, as does a negative or too long one.
    if (length == 0 || length > limit || length < 0)
        length = limit;
    if (start >= limit)
        start = limit - 1;
    if (static_cast<uint32_t>(start) >= static_cast<uint32_t>(length))
        start = length - 1;
    if (start < 0)
        start = 0;
    if (start + length > limit)
        length = limit - start;
    // At this point start is below the limit, length is at least 1 and their sum does not pass the
    // limit.
    ws->loopStart = static_cast<uint32_t>(start);
    ws->loopLength = static_cast<uint32_t>(length);
}

// Builds region j of an instrument from its record: articulation, wave index, ranges, slice and
// loop. The next record is needed when this one leaves its end open. Relies on every wave having
// at least one frame, which holds because the caller stops earlier if a sample failed.
int32_t BuildRegion(DlsCollection* collection, DlsInstrument* instrument, uint32_t j, const DlsRegionInfo& r,
                    const DlsRegionInfo* next, const WaveWork* waves, int32_t waveCount)
{
    auto* region = new (std::nothrow) DlsRegion(instrument);
    if (!region)
        return KX_ERR_NO_MEMORY;
    // Stored before it is filled, so each error return below leaves the region reachable through
    // its instrument.
    instrument->regions[j] = region;
    if (r.articulationCount > 0)
    {
        region->articulator = new (std::nothrow) DlsArticulator(collection);
        if (!region->articulator)
            return KX_ERR_NO_MEMORY;
        // ApplyArticulationInfo makes no connection for the gain, so it is carried over separately
        // as the region's fixed gain.
        if (r.articulation.values[kDlsArtGain] != kAbsent)
            region->fixedGain = r.articulation.values[kDlsArtGain];
        ApplyArticulationInfo(region->articulator, r.articulation);
    }
    char file[sizeof r.sampleFileName];
    std::memcpy(file, r.sampleFileName, sizeof file);
    // A name that fills the whole field has no terminator of its own.
    file[sizeof file - 1] = 0;
    const int32_t w = FindWave(waves, waveCount, file);
    if (w < 0)
        return KX_ERR_GENERIC;
    region->poolIndex = static_cast<uint32_t>(w);
    // Clamped before narrowing: -1 cast directly to uint16_t would become 65535 instead of 0.
    auto range = [](int32_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 127 ? 127 : v); };
    region->keyRange = {range(r.keyLow), range(r.keyHigh)};
    region->velocityRange = {range(r.velocityLow), range(r.velocityHigh)};

    const int32_t frames = waves[w].frames;
    int32_t limit = frames;
    // A start of -1, or one outside the wave, means no slice: customData is left alone and the
    // loop is limited by the whole wave.
    if (r.startFrame >= 0 && r.startFrame < frames)
    {
        const int32_t start = r.startFrame;
        const int32_t bytesPerFrame = waves[w].bits / 8;
        // Frames can be turned into bytes by sample width alone because the waves are mono by now.
        region->customData = static_cast<const uint8_t*>(waves[w].data) + static_cast<int64_t>(start) * bytesPerFrame;
        int32_t end = r.endFrame;
        // An open end stops just before the next region's start. In a wave of 8000 frames, start
        // 1000 and a next start of 5000 give end 4999 and a length of 4000.
        if (end == -1 && next && next->startFrame > 0)
            end = next->startFrame - 1;
        // Covers an end still at -1 as well as a next region that starts earlier. Both run to the
        // end of the wave: start 1000 of 8000 frames gives 7000.
        if (end < start)
            region->customLength = frames - start;
        else
            region->customLength = (end > frames - 1 ? frames - 1 : end) + 1 - start;
        // Loop positions count from the start of the slice, so the slice length bounds them.
        limit = region->customLength;
    }

    auto* ws = static_cast<DlsWaveSample*>(KxCalloc(1, sizeof(DlsWaveSample)));
    if (!ws)
        return KX_ERR_NO_MEMORY;
    // Each region gets its own record, so two regions on one wave can differ in root note and
    // loop.
    region->ownWaveSample = ws;
    ws->unityNote = range(r.unityNote);
    ws->loopCount = r.loopCount > 0 ? 1u : 0u;  // a wave-sample record holds one loop
    ws->loopType = static_cast<uint32_t>(r.loopType);
    ws->loopStart = static_cast<uint32_t>(r.loopStart);
    ws->loopLength = static_cast<uint32_t>(r.loopLength);
    if (ws->loopCount >= 1)
        ClampLoop(ws, limit);
    return KX_OK;
}

} // namespace

void DlsAppendConnection(DlsArticulator* articulator, uint16_t source, bool sourceBipolar, uint16_t control,
                         uint16_t destination, int32_t scale)
{
    // A full articulator ignores the block, with no sign to the caller.
    if (!articulator || articulator->connectionCount >= kDlsMaxConnectionsPerArticulator)
        return;
    const uint32_t n = articulator->connectionCount;
    void* grown = articulator->connections
                      ? KxRealloc(articulator->connections, n * sizeof(DlsConnectionBlock),
                                  (n + 1) * sizeof(DlsConnectionBlock))
                      : KxMalloc(sizeof(DlsConnectionBlock));
    if (!grown)
        return;
    // The grown array is stored at once because the old pointer may no longer be valid. The count
    // rises only after the block is set, so it does not cover an unfilled entry.
    articulator->connections = static_cast<DlsConnectionBlock*>(grown);
    DlsConnectionBlock::Set(&articulator->connections[n], articulator->collection, source, sourceBipolar, false, 0,
                            control, false, false, 0, destination, scale);
    articulator->connectionCount = n + 1;
}

// Appends up to fourteen blocks to whatever the articulator already holds; calling it twice on one
// articulator doubles them. The three lambdas skip absent values and differ in the unit they
// convert from.
void ApplyArticulationInfo(DlsArticulator* articulator, const DlsNoteArticulationInfo& a)
{
    const int32_t* v = a.values;
    auto time = [&](int32_t index, uint16_t destination) {
        if (v[index] != kAbsent)
            DlsAppendConnection(articulator, kDlsSrcNone, false, kDlsSrcNone, destination, Timecents(v[index]));
    };
    // The value is in thousandths: 50000 is about 50.0 before the fixed-point conversion. A
    // negative depth is kept, within limits of equal size on both sides.
    auto depth = [&](int32_t index, uint16_t source, uint16_t control) {
        if (v[index] != kAbsent)
            DlsAppendConnection(articulator, source, true, control, kDlsDstPitch,
                                DlsRealToFixed(Clamp(v[index], -kSynthMaxArticulationMilliCents,
                                                     kSynthMaxArticulationMilliCents) *
                                               kDlsCustomBankThousandth));
    };
    // Millihertz to absolute pitch: 5000 stands for about 5 Hz. The lower clamp matters because
    // pitch is logarithmic.
    auto frequency = [&](int32_t index, uint16_t destination) {
        if (v[index] != kAbsent)
            DlsAppendConnection(articulator, kDlsSrcNone, false, kDlsSrcNone, destination,
                                DlsHzToAbsPitch(Clamp(v[index], kSynthMinArticulationMilliHz,
                                                      kSynthMaxArticulationMilliHz) *
                                                kDlsCustomBankThousandth));
    };
    time(kDlsArtEg1Delay, kDlsDstEg1Delay);
    time(kDlsArtEg1Attack, kDlsDstEg1Attack);
    time(kDlsArtEg1Hold, kDlsDstEg1Hold);
    time(kDlsArtEg1Decay, kDlsDstEg1Decay);
    // Sustain is a level rather than a time, so it bypasses the thousandth scaling and has its own
    // conversion. Negative values are held at 0.
    if (v[kDlsArtEg1Sustain] != kAbsent)
        DlsAppendConnection(articulator, kDlsSrcNone, false, kDlsSrcNone, kDlsDstEg1Sustain,
                            DlsDbToGainUnits(Clamp(v[kDlsArtEg1Sustain], 0, kSynthMaxArticulationSustain)));
    time(kDlsArtEg1Release, kDlsDstEg1Release);
    // Differs from the plain depth of the same LFO, added below, by its control: the modulation
    // wheel (CC1) scales this share of the vibrato.
    depth(kDlsArtModLfoPitchByWheel, kDlsSrcLfo, kDlsSrcCc1);
    time(kDlsArtModLfoDelay, kDlsDstLfoDelay);
    frequency(kDlsArtModLfoFrequency, kDlsDstLfoFrequency);
    depth(kDlsArtModLfoPitch, kDlsSrcLfo, kDlsSrcNone);
    depth(kDlsArtVibratoPitchByWheel, kDlsSrcVibrato, kDlsSrcCc1);
    time(kDlsArtVibratoDelay, kDlsDstVibratoDelay);
    frequency(kDlsArtVibratoFrequency, kDlsDstVibratoFrequency);
    depth(kDlsArtVibratoPitch, kDlsSrcVibrato, kDlsSrcNone);
}

void ConvertPcmForVoice(int32_t bits, int32_t convention, void* buffer, int32_t samples)
{
    // Convention 1 needs no work. For 0, the change below is its own inverse, so a second pass
    // over the same buffer would undo the first.
    if (!buffer || samples <= 0 || convention == 1)
        return;
    if (bits == 8)
    {
        auto* p = static_cast<uint8_t*>(buffer);
        // Wraps modulo 256: signed -128 becomes 0, 0 becomes 128 and 127 becomes 255.
        for (int32_t i = 0; i < samples; ++i)
            p[i] = static_cast<uint8_t>(p[i] + 128);
    }
    else if (bits == 16)
    {
        auto* p = static_cast<uint16_t*>(buffer);
        // Flips the top bit: unsigned 0x8000, the midpoint, becomes 0, and 0 becomes the pattern
        // of -32768.
        for (int32_t i = 0; i < samples; ++i)
            p[i] = static_cast<uint16_t>(p[i] - 0x8000);
    }
}

// The source must hold two samples a frame, the destination one. Samples are copied as unsigned
// bit patterns, so their sign plays no part until the conversion at the end.
void ExtractLeftChannel(int32_t bits, const void* source, void* destination, int32_t frames, int32_t convention)
{
    if (bits == 8)
    {
        const auto* s = static_cast<const uint8_t*>(source);
        auto* d = static_cast<uint8_t*>(destination);
        // Index 2 * i picks samples 0, 2, 4 and so on, skipping the right channel in between.
        for (int32_t i = 0; i < frames; ++i)
            d[i] = s[2 * i];
    }
    else if (bits == 16)
    {
        const auto* s = static_cast<const uint16_t*>(source);
        auto* d = static_cast<uint16_t*>(destination);
        for (int32_t i = 0; i < frames; ++i)
            d[i] = s[2 * i];
    }
    // Works on the copy, so the source, which may belong to a node or a sound map, keeps its
    // bytes.
    ConvertPcmForVoice(bits, convention, destination, frames);
}

// Runs in three stages: decode all nodes, create the waves, create the instruments. An ordinary
// error in a stage is remembered while its other items are still tried; running out of memory ends
// the later loops early.
int32_t BuildCustomDlsCollection(DlsCollection* collection, const VosMomDlsCustom* custom)
{
    if (!collection || !custom || !custom->nodes)
        return KX_ERR_GENERIC;
    VosMomFileNodeCollection* nodes = custom->nodes;
    int32_t waveCount = 0;
    for (int32_t i = 0; i < nodes->GetCount(); ++i)
        if (nodes->GetNode(i)->kind == VOS_FILENODE_SAMPLE)
            ++waveCount;
    // Returns before the instrument records are looked at, so without samples no instruments are
    // made even if some were passed.
    if (waveCount == 0)
        return KX_OK;
    // A collection can be filled once: existing cues or instruments refuse the build. The limits
    // are checked before any allocation, so a refusal here changes nothing.
    if (static_cast<uint32_t>(waveCount) > kDlsMaxPoolCues || collection->cues || collection->instruments ||
        custom->instrumentCount < 0 || static_cast<uint32_t>(custom->instrumentCount) > kDlsMaxInstruments ||
        (custom->instrumentCount > 0 && (!custom->instruments || !custom->regions)))
        return KX_ERR_GENERIC;

    // The cues, the attached maps and the working array share one index, the position among the
    // sample nodes.
    collection->cues = static_cast<DlsPoolCue*>(KxCalloc(waveCount, sizeof(DlsPoolCue)));
    collection->attachedResources = static_cast<VosSndmap**>(KxCalloc(waveCount, sizeof(VosSndmap*)));
    auto* waves = static_cast<WaveWork*>(KxCalloc(waveCount, sizeof(WaveWork)));
    // This failure is rolled back completely. Later ones leave what was built on the collection.
    if (!collection->cues || !collection->attachedResources || !waves)
    {
        KxFree(waves);
        KxFree(collection->cues);
        KxFree(collection->attachedResources);
        collection->cues = nullptr;
        collection->attachedResources = nullptr;
        return KX_ERR_NO_MEMORY;
    }
    collection->cueCount = static_cast<uint32_t>(waveCount);

    int32_t result = KX_OK;
    // i walks all nodes and w just the samples: for the kinds DLS, sample, DLS, sample, the waves
    // 0 and 1 come from nodes 1 and 3.
    for (int32_t i = 0, w = 0; i < nodes->GetCount(); ++i)
    {
        const VosMomFileNode* node = nodes->GetNode(i);
        if (node->kind != VOS_FILENODE_SAMPLE)
            continue;
        WaveWork& wave = waves[w];
        wave.name = node->GetName();
        const int32_t r = node->raw ? TakeRawNode(node, &wave) : DecodeNode(collection, w, node, &wave);
        if (r != KX_OK)
        {
            result = r;
            // Clears any pointer set before the node was refused, so the next stage can tell the
            // wave has no usable data.
            wave.data = nullptr;
        }
        // Advances for failed nodes too, which keeps the later waves in step with their attached
        // maps.
        ++w;
    }

    for (int32_t w = 0; w < waveCount && result != KX_ERR_NO_MEMORY; ++w)
    {
        auto* wave = new (std::nothrow) DlsWaveClass();
        if (!wave)
        {
            result = KX_ERR_NO_MEMORY;
            break;
        }
        collection->cues[w].wave = wave;
        WaveWork& work = waves[w];
        // Ownership of the buffer moves to the wave. Clearing the working pointer keeps the
        // cleanup below from freeing it a second time.
        wave->ownedSamples = work.owned;
        work.owned = nullptr;
        if (!work.data)
        {
            result = KX_ERR_GENERIC;
            continue;
        }
        // 1 is the format tag of plain PCM.
        wave->format.formatTag = 1;
        wave->format.channels = static_cast<uint16_t>(work.channels);
        wave->format.sampleRate = static_cast<uint32_t>(work.rate);
        wave->format.bitsPerSample = static_cast<uint16_t>(work.bits);
        // 16-bit mono gives 2 bytes a frame, hence 44100 bytes a second at a rate of 22050.
        wave->format.blockAlign = static_cast<uint16_t>(work.bits / 8 * work.channels);
        wave->format.avgBytesPerSec = wave->format.sampleRate * wave->format.blockAlign;
        wave->length = static_cast<uint32_t>(work.frames);
        wave->data = work.data;
        wave->waveSample = static_cast<DlsWaveSample*>(KxCalloc(1, sizeof(DlsWaveSample)));
        if (!wave->waveSample)
            result = KX_ERR_NO_MEMORY;
    }
    // One failed sample ends the build here: the cues stay on the collection, but no instruments
    // are made. The owned buffers freed below are those that did not reach a wave.
    if (result != KX_OK)
    {
        for (int32_t w = 0; w < waveCount; ++w)
            KxFree(waves[w].owned);
        KxFree(waves);
        return result;
    }

    const int32_t count = custom->instrumentCount;
    if (count > 0)
    {
        collection->instruments = static_cast<DlsInstrument**>(KxCalloc(count, sizeof(DlsInstrument*)));
        if (!collection->instruments)
            result = KX_ERR_NO_MEMORY;
        else
            collection->instrumentCount = static_cast<uint32_t>(count);
    }
    for (int32_t k = 0; k < count && result != KX_ERR_NO_MEMORY; ++k)
    {
        const DlsInstrumentInfo& info = custom->instruments[k];
        auto* instrument = new (std::nothrow) DlsInstrument(collection);
        if (!instrument)
        {
            result = KX_ERR_NO_MEMORY;
            break;
        }
        // Attached before its parts are made, so the error exits below need no cleanup of their
        // own.
        collection->instruments[k] = instrument;
        // The drum bit is set for a flag of exactly 1; other values leave the bank number
        // unchanged.
        instrument->bank = static_cast<uint32_t>(info.bank) | (info.drum == 1 ? kDlsDrumBank : 0u);
        instrument->program = static_cast<uint32_t>(info.program);
        // Created even without articulation values, so every completed instrument has an
        // articulator, while a region has one only when its record carries values.
        instrument->articulator = new (std::nothrow) DlsArticulator(collection);
        if (!instrument->articulator)
        {
            result = KX_ERR_NO_MEMORY;
            break;
        }
        if (info.articulationCount > 0)
            ApplyArticulationInfo(instrument->articulator, info.articulation);
        // The records must lie inside the region array handed over.
        if (info.regionCount < 0 || info.firstRegion < 0 ||
            static_cast<uint32_t>(info.regionCount) > kDlsMaxRegionsPerInstrument ||
            static_cast<int64_t>(info.firstRegion) + info.regionCount > custom->regionCount)
        {
            // The instrument stays in the bank without regions, and the remaining ones are still
            // built.
            result = KX_ERR_GENERIC;
            continue;
        }
        if (info.regionCount == 0)
            continue;
        instrument->regions = static_cast<DlsRegion**>(KxCalloc(info.regionCount, sizeof(DlsRegion*)));
        if (!instrument->regions)
        {
            result = KX_ERR_NO_MEMORY;
            break;
        }
        instrument->regionCount = static_cast<uint32_t>(info.regionCount);
        for (int32_t j = 0; j < info.regionCount; ++j)
        {
            const DlsRegionInfo& r = custom->regions[info.firstRegion + j];
            // The neighbour is looked up within the same instrument, so an open end in its last
            // region runs to the end of the wave and not to another instrument's start.
            const DlsRegionInfo* next = j + 1 < info.regionCount ? &r + 1 : nullptr;
            const int32_t rr = BuildRegion(collection, instrument, static_cast<uint32_t>(j), r, next, waves, waveCount);
            if (rr == KX_ERR_NO_MEMORY)
            {
                result = rr;
                break;
            }
            // A region without its sample marks the whole bank as failed, yet the loop goes on; a
            // later success does not clear the error.
            if (rr != KX_OK)
                result = rr;
        }
    }
    // The sample buffers belong to the waves by now, so freeing the array alone is enough.
    KxFree(waves);
    // Until this call the regions know their wave by pool index alone. A failed bank is left
    // unbound.
    if (result == KX_OK)
        collection->BindRegionWaves();
    return result;
}
