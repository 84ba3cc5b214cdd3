/*
 * Holds the memory of an instrument collection and ties its regions to sample data. Waves are
 * queued as pool records with their chunk offsets, cues are then matched to the records by offset,
 * and regions last take their wave by cue index, so the steps must run in that order. Matching
 * cues again deletes the wave objects it replaces, which leaves region pointers stale until the
 * regions are bound again. Converted samples sit in buffers that live until the collection is
 * destroyed. The gain change and the flat summary read the instrument tree and need no bound
 * waves.
 */
#include "synth/dls/DlsCollection.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "sound/VosSndmap.h"
#include "synth/dls/DlsLimits.h"

DlsArticulator::~DlsArticulator()
{
    KxFree(connections);
}

DlsWaveClass::~DlsWaveClass()
{
    KxFree(waveSample);
    KxFree(ownedSamples);
}

// wave and waveSample are borrowed: waveSample is either ownWaveSample or the one held by the
// cue's wave, so only the region's own copy is freed here.
DlsRegion::~DlsRegion()
{
    KxFree(ownWaveSample);
    delete articulator;
}

DlsInstrument::~DlsInstrument()
{
    if (regions) {
        for (uint32_t i = 0; i < regionCount; ++i)
            delete regions[i];
        KxFree(regions);
    }
    delete articulator;
}

DlsCollection::DlsCollection(VosContext* owner) : context(owner) {}

DlsCollection::~DlsCollection()
{
    if (instruments) {
        for (uint32_t i = 0; i < instrumentCount; ++i)
            delete instruments[i];
        KxFree(instruments);
    }
    if (cues) {
        for (uint32_t i = 0; i < cueCount; ++i)
            delete cues[i].wave;
    }
    // The array runs parallel to cues, so cueCount bounds it as well; a null slot is a cue with no
    // resource attached.
    if (attachedResources) {
        for (uint32_t i = 0; i < cueCount; ++i)
            if (attachedResources[i])
                attachedResources[i]->Release();
        KxFree(attachedResources);
    }
    KxFree(cues);
    KxFree(defaultConnections);
    // A record only borrows its sample data, so just the node is freed, after its next pointer has
    // been read.
    while (poolWaves) {
        DlsPoolWave* next = poolWaves->next;
        KxFree(poolWaves);
        poolWaves = next;
    }
    while (m_converted) {
        ConvertedBuffer* next = m_converted->next;
        KxFree(m_converted->data);
        KxFree(m_converted);
        m_converted = next;
    }
}

// Copies the wave sample by value but only the pointer to the audio, which must therefore outlive
// the record and the cue waves made from it. Returns false once kDlsMaxPoolWaves records are held.
bool DlsCollection::AddPoolWave(uint32_t offset, const DlsWaveClass& image, const DlsWaveSample* waveSample)
{
    if (m_poolWaveCount >= kDlsMaxPoolWaves)
        return false;
    auto* record = static_cast<DlsPoolWave*>(KxCalloc(1, sizeof(DlsPoolWave)));
    record->offset = offset;
    record->format = image.format;
    record->length = image.length;
    record->data = image.data;
    record->dataOffset = image.dataOffset;
    if (waveSample) {
        record->hasWaveSample = true;
        record->waveSample = *waveSample;
    }
    // Appending at the tail keeps the order of arrival, which decides the winner when two records
    // share an offset.
    if (m_poolTail)
        m_poolTail->next = record;
    else
        poolWaves = record;
    m_poolTail = record;
    ++m_poolWaveCount;
    return true;
}

void* DlsCollection::NewConvertedBuffer(uint64_t bytes)
{
    auto* node = static_cast<ConvertedBuffer*>(KxCalloc(1, sizeof(ConvertedBuffer)));
    // The node joins the list before its data is allocated, so the destructor finds it even if
    // that allocation throws.
    node->next = m_converted;
    m_converted = node;
    node->data = KxCalloc(bytes ? bytes : 1, 1);
    return node->data;
}

// Reduces stereo to its left channel and copies mono as it is, without changing the sample width.
// A partial last frame is dropped: 10 bytes of 16-bit stereo give 10 / 4 = 2 frames, so 4 bytes
// come out. Returns null for other widths or channel counts.
const void* DlsCollection::AddConvertedPcm(const void* data, uint32_t bytes, uint32_t bitsPerSample,
                                           uint32_t channels)
{
    if ((bitsPerSample != 8 && bitsPerSample != 16) || channels < 1 || channels > 2)
        return nullptr;
    const uint32_t width = bitsPerSample / 8;
    const uint32_t frames = bytes / (width * channels);
    auto* out = static_cast<unsigned char*>(NewConvertedBuffer(static_cast<uint64_t>(frames) * width));
    const auto* in = static_cast<const unsigned char*>(data);
    // The left sample of each frame (or each sample of mono data), byte-wise
    // so that odd addresses are fine.
    for (uint32_t f = 0; f < frames; ++f)
        std::memcpy(out + static_cast<uint64_t>(f) * width, in + static_cast<uint64_t>(f) * width * channels, width);
    return out;
}

namespace {

// Expands one A-law byte to 16 bits. 0xAA becomes 0xFF after the XOR: the low bits give 0xF0, the
// segment is 7, and (0xF0 + 0x108) << 6 = 32256, positive because the top bit is set. 0x2A gives
// -32256.
int16_t ALawToLinear(uint8_t a)
{
    a ^= 0x55;
    int32_t t = (a & 0x0F) << 4;
    const int32_t segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else if (segment == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

}  // namespace

const void* DlsCollection::AddDecodedALaw(const void* data, uint32_t bytes)
{
    auto* out = static_cast<int16_t*>(NewConvertedBuffer(static_cast<uint64_t>(bytes) * 2));
    const auto* in = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < bytes; ++i)
        out[i] = ALawToLinear(in[i]);
    return out;
}

// Cues without a matching record keep the wave they had. Cues with the same offset each get their
// own wave object but share the audio pointer. If memory runs out, the cues already bound stay
// bound.
int32_t DlsCollection::BindPoolCues()
{
    try {
        // Offsets are chunk positions, so a sorted index finds each cue's
        // wave without a scan per cue (a forged table may hold many cues).
        std::vector<const DlsPoolWave*> byOffset;
        for (const DlsPoolWave* w = poolWaves; w; w = w->next)
            byOffset.push_back(w);
        std::stable_sort(byOffset.begin(), byOffset.end(),
                         [](const DlsPoolWave* a, const DlsPoolWave* b) { return a->offset < b->offset; });
        for (uint32_t i = 0; i < cueCount; ++i) {
            auto it = std::lower_bound(byOffset.begin(), byOffset.end(), cues[i].offset,
                                       [](const DlsPoolWave* w, uint32_t offset) { return w->offset < offset; });
            // lower_bound gives the first offset not below the cue's, so equality must be checked:
            // with records at 0, 40 and 96, a cue at 50 lands on 96 and is skipped.
            if (it == byOffset.end() || (*it)->offset != cues[i].offset)
                continue;
            const DlsPoolWave* record = *it;
            delete cues[i].wave;
            // Cleared before the new below, so that if it throws the destructor does not delete
            // the old wave twice.
            cues[i].wave = nullptr;
            auto* wave = new DlsWaveClass();
            cues[i].wave = wave;
            wave->format = record->format;
            wave->length = record->length;
            wave->data = record->data;
            wave->dataOffset = record->dataOffset;
            if (record->hasWaveSample) {
                wave->waveSample = static_cast<DlsWaveSample*>(KxCalloc(1, sizeof(DlsWaveSample)));
                *wave->waveSample = record->waveSample;
                // Only this cue's copy is limited; the pool record keeps the loop as it was read.
                LimitLoop(wave->waveSample, wave->length);
            }
        }
    } catch (const std::bad_alloc&) {
        return KX_ERR_NO_MEMORY;
    }
    return KX_OK;
}

// Keeps the loop inside the wave. With 1000 frames, a loop at 900 of length 200 is cut to 100; an
// empty loop, or one starting at or past the end, is turned off.
void DlsCollection::LimitLoop(DlsWaveSample* sample, uint32_t frames)
{
    if (!sample || sample->loopCount == 0)
        return;
    if (sample->loopLength == 0 || sample->loopStart >= frames) {
        sample->loopCount = 0;
        sample->loopStart = 0;
        sample->loopLength = 0;
        return;
    }
    // loopStart is below frames here, so the subtraction cannot wrap, and comparing this way
    // avoids overflow in start + length.
    if (sample->loopLength > frames - sample->loopStart)
        sample->loopLength = frames - sample->loopStart;
}

void DlsCollection::BindRegionWaves()
{
    for (uint32_t i = 0; i < instrumentCount; ++i) {
        DlsInstrument* instrument = instruments ? instruments[i] : nullptr;
        if (!instrument || !instrument->regions)
            continue;
        for (uint32_t r = 0; r < instrument->regionCount; ++r) {
            DlsRegion* region = instrument->regions[r];
            if (!region || !region->instrument)
                continue;
            region->wave = GetCueWave(region->poolIndex);
            // A region's own sample wins over the wave's. Its loop is shortened in place, so
            // binding later to a longer wave does not bring the old length back.
            if (region->ownWaveSample) {
                if (region->wave)
                    LimitLoop(region->ownWaveSample, region->wave->length);
                region->waveSample = region->ownWaveSample;
            } else {
                region->waveSample = region->wave ? region->wave->waveSample : nullptr;
            }
        }
    }
}

// The signed 64-bit index holds any 32-bit pool index as well as negative values. Null also comes
// back for a cue that has no wave yet.
DlsWaveClass* DlsCollection::GetCueWave(int64_t index) const
{
    if (index < 0 || index >= cueCount || !cues)
        return nullptr;
    return cues[index].wave;
}

uint32_t DlsCollection::AdjustGain(double db)
{
    // One dB is 655360 units, so -6 dB adds -3932160. Repeated calls accumulate, and regions that
    // use their wave's sample are not changed.
    const int32_t add = static_cast<int32_t>(db * 655360.0);
    for (uint32_t i = 0; i < instrumentCount; ++i) {
        DlsInstrument* instrument = instruments ? instruments[i] : nullptr;
        if (!instrument || !instrument->regions)
            continue;
        for (uint32_t r = 0; r < instrument->regionCount; ++r) {
            DlsRegion* region = instrument->regions[r];
            if (region && region->ownWaveSample) {
                const int64_t v = static_cast<int64_t>(region->ownWaveSample->attenuation) + add;
                region->ownWaveSample->attenuation =
                    static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
            }
        }
    }
    return instrumentCount;
}

// Selector 1 gives the bank level, and 0 a pointer to a new summary, or 0 if there are no regions.
// Failed allocation returns an error code in the same value, so test for it before using the
// pointer. The collection keeps no reference to the block.
intptr_t DlsCollection::BuildInfo(int32_t selector) const
{
    if (selector == 1)
        return bankLevel;
    if (selector != 0)
        return 0;
    uint64_t regions = 0;
    for (uint32_t i = 0; i < instrumentCount; ++i)
        if (instruments && instruments[i] && instruments[i]->regions)
            regions += instruments[i]->regionCount;
    if (instrumentCount == 0 || regions == 0)
        return 0;
    try {
        const uint64_t bytes = sizeof(DlsCollectionInfo) + instrumentCount * sizeof(DlsInstrumentInfo) +
                               regions * sizeof(DlsRegionInfo);
        auto* info = static_cast<DlsCollectionInfo*>(KxCalloc(1, bytes));
        info->size = static_cast<int32_t>(sizeof(DlsCollectionInfo));  // the record's own; the others stay 0
        // Header, instrument records and region records share one block, so the inner pointers are
        // valid only while it is.
        info->instruments = reinterpret_cast<DlsInstrumentInfo*>(info + 1);
        info->regions = reinterpret_cast<DlsRegionInfo*>(info->instruments + instrumentCount);
        info->instrumentCount = static_cast<int32_t>(instrumentCount);
        info->regionCount = static_cast<int32_t>(regions);
        int32_t next = 0;
        for (uint32_t i = 0; i < instrumentCount; ++i) {
            const DlsInstrument* instrument = instruments[i];
            DlsInstrumentInfo& out = info->instruments[i];
            if (!instrument)
                continue;
            out.bank = static_cast<int32_t>(instrument->bank);
            out.program = static_cast<int32_t>(instrument->program);
            out.drum = (instrument->bank & kDlsDrumBank) ? 1 : 0;
            // Regions of successive instruments follow each other: with 3 and 2 regions,
            // firstRegion is 0 and then 3.
            out.firstRegion = next;
            if (!instrument->regions)
                continue;
            out.regionCount = static_cast<int32_t>(instrument->regionCount);
            // next advances even past a null region, whose record stays zero, so the indexes match
            // the total counted above.
            for (uint32_t r = 0; r < instrument->regionCount; ++r, ++next) {
                const DlsRegion* region = instrument->regions[r];
                DlsRegionInfo& ri = info->regions[next];
                if (!region)
                    continue;
                ri.keyLow = region->keyRange.low;
                ri.keyHigh = region->keyRange.high;
                ri.velocityLow = region->velocityRange.low;
                ri.velocityHigh = region->velocityRange.high;
            }
        }
        return reinterpret_cast<intptr_t>(info);
    } catch (const std::bad_alloc&) {
        return KX_ERR_NO_MEMORY;
    }
}
