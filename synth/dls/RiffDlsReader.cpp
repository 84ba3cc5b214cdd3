/*
 * Builds a DLS collection from RIFF chunks, one reader class per kind of chunk. LoadDlsCollection
 * wraps the memory block in a source, and ReadDlsCollection opens the outer form and hands it to
 * the collection reader, which goes down through pool, waves, instruments, regions and
 * articulations. Each reader expects its own chunk on top of the source's stack, finds children by
 * id and writes straight into the model objects. Errors travel up as result codes while the source
 * keeps the first reason. A failed load deletes the whole collection, so readers may return early
 * with chunks still open.
 */
#include "synth/dls/RiffDlsReader.h"

#include <cstdint>
#include <exception>
#include <new>

#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "synth/dls/DlsLimits.h"

namespace {

// Smallest possible list: header and type.
constexpr uint32_t kMinListBytes = 12;

// Lets a reader record the reason and return the error code in one statement; Fail keeps an
// earlier reason if there is one.
int32_t Damaged(RiffSource& source, const char* reason)
{
    source.Fail(reason);
    return KX_ERR_GENERIC;
}

// Opens the chunk at position, runs the reader, closes it.
int32_t ProcessAt(RiffSource& source, int64_t position, RiffChunkProcessor& reader)
{
    // FindChild gives -1 for an absent chunk, which counts as success here: the reader just does
    // not run.
    if (position < 0)
        return KX_OK;
    if (source.DescendAt(position) != kRiffOpened)
        return KX_ERR_GENERIC;
    const int32_t result = reader.Process();
    source.Ascend();
    return result;
}

// "lart" / "lar2": the first "art1" or "art2" child becomes the articulator.
int32_t ReadArticulationList(RiffSource& source, DlsCollection* collection, DlsArticulator** target)
{
    int32_t result = KX_OK;
    while (source.Descend() == kRiffOpened) {
        const uint32_t id = source.Top()->id;
        if (id == RiffId("art1") || id == RiffId("art2")) {
            // The pointer is cleared between delete and new because new may throw; the collection
            // is then deleted and must not find a dangling articulator.
            delete *target;
            *target = nullptr;
            *target = new DlsArticulator(collection);
            RiffDlsArtChunkReader reader(source, *target);
            result = reader.Process();
            if (id == RiffId("art2") && collection)
                collection->bankLevel = 2;
            // Only the first matching chunk is used; it is closed here since break skips the
            // Ascend at the end of the loop.
            source.Ascend();
            break;
        }
        source.Ascend();
    }
    // Descend ends the loop both at the end of the list and on damage, so the source's state
    // decides which it was.
    return source.Failed() ? KX_ERR_GENERIC : result;
}

int32_t ArticulationAt(RiffSource& source, int64_t position, DlsCollection* collection, DlsArticulator** target)
{
    if (position < 0)
        return KX_OK;
    if (source.DescendAt(position) != kRiffOpened)
        return KX_ERR_GENERIC;
    const int32_t result = ReadArticulationList(source, collection, target);
    source.Ascend();
    return result;
}

// A count read from a file, capped by what its list can hold; over the
// named limit the load fails.
bool CapCount(RiffSource& source, uint32_t* count, uint64_t room, uint32_t limit, const char* reason)
{
    // The cut to room is silent and comes first, so a forged count alone does not fail the load.
    // With 36 bytes of list and 12 per entry, a count of 1000 becomes 3; only a count the chunk
    // could really hold is tested against the limit.
    if (*count > room)
        *count = static_cast<uint32_t>(room);
    if (*count > limit) {
        source.Fail(reason);
        return false;
    }
    return true;
}

}  // namespace

RiffChunkProcessor::~RiffChunkProcessor() = default;

int32_t RiffChunkProcessor::Process()
{
    return KX_OK;
}

// Makes two kinds of pass over the open wave list: "fmt " is looked up and read first, then a walk
// over the children sends the others to OnOther and only notes where "data" is. OnData runs last,
// so it can rely on the format fields. The first hook that returns an error stops the rest.
int32_t RiffWaveChunkProcessor::Process()
{
    const int64_t format = m_source.FindChild(RiffId("fmt "));
    int32_t result = KX_OK;
    if (format >= 0 && m_source.DescendAt(format) == kRiffOpened) {
        result = OnFormat();
        m_source.Ascend();
    }
    int64_t data = -1;
    // Reading the format moved the position, so the walk is set back to the first child.
    m_source.Seek(m_source.Top()->DataStart());
    while (result == KX_OK && m_source.Descend() == kRiffOpened) {
        const RiffChunk& c = *m_source.Top();
        if (c.id == RiffId("data")) {
            // The first "data" chunk wins; later ones are ignored.
            if (data < 0)
                data = c.offset;
        } else if (c.id != RiffId("fmt ")) {
            result = OnOther();
        }
        m_source.Ascend();
    }
    if (result == KX_OK && data >= 0 && m_source.DescendAt(data) == kRiffOpened) {
        result = OnData();
        m_source.Ascend();
    }
    return m_source.Failed() ? KX_ERR_GENERIC : result;
}

// Takes the header chunks first, because the instrument count in "colh" is needed before the
// "lins" list can be read; without "colh" no instruments are created. DescendAt accepts the -1 of
// a missing chunk and opens nothing, so each of these chunks is optional.
int32_t RiffDlsDlsChunkReader::Process()
{
    RiffSource& s = m_source;
    uint32_t count = 0;
    bool hasCount = false;
    if (s.DescendAt(s.FindChild(RiffId("colh"))) == kRiffOpened) {
        if (s.Require(4)) {
            count = s.Read32();
            hasCount = true;
        }
        s.Ascend();
    }
    if (s.DescendAt(s.FindChild(RiffId("vers"))) == kRiffOpened) {
        if (s.Require(8)) {
            for (uint16_t& word : m_collection->version)
                word = s.Read16();
            m_collection->versionPresent = true;
        }
        s.Ascend();
    }
    if (s.DescendAt(s.FindChild(RiffId("ptbl"))) == kRiffOpened) {
        if (s.Require(8)) {
            s.Read32();  // header size
            uint32_t cues = s.Read32();
            // Require(8) has passed, so size - 8 cannot wrap. A 48-byte chunk has room for 10 cues
            // of 4 bytes.
            if (!CapCount(s, &cues, (s.Top()->size - 8) / 4, kDlsMaxPoolCues, "too many pool cues"))
                return KX_ERR_GENERIC;
            KxFree(m_collection->cues);
            m_collection->cues = nullptr;
            m_collection->cueCount = 0;
            if (cues > 0) {
                m_collection->cues = static_cast<DlsPoolCue*>(KxCalloc(cues, sizeof(DlsPoolCue)));
                m_collection->cueCount = cues;
                for (uint32_t i = 0; i < cues; ++i)
                    m_collection->cues[i].offset = s.Read32();
            }
        }
        s.Ascend();
    }
    // FindChild returns -1 for damage as well as for absence, so the failure flag has to be tested
    // before the lists are searched.
    if (s.Failed())
        return KX_ERR_GENERIC;
    const int64_t pool = s.FindChild(RiffId("LIST"), RiffId("wvpl"));
    if (pool >= 0 && s.DescendAt(pool) == kRiffOpened) {
        const int32_t result = ReadPool();
        s.Ascend();
        if (result != KX_OK)
            return result;
    }
    const int64_t list = s.FindChild(RiffId("LIST"), RiffId("lins"));
    if (hasCount && list >= 0 && s.DescendAt(list) == kRiffOpened) {
        const int32_t result = ReadInstruments(count);
        s.Ascend();
        if (result != KX_OK)
            return result;
    }
    return s.Failed() ? KX_ERR_GENERIC : KX_OK;
}

int32_t RiffDlsDlsChunkReader::ReadPool()
{
    RiffSource& s = m_source;
    // Wave offsets count from the first byte after the list type. For a pool list whose header is
    // at 100, base is 112 and a wave starting there gets offset 0.
    const uint64_t base = s.Top()->DataStart();
    while (s.Descend() == kRiffOpened) {
        const uint32_t offset = static_cast<uint32_t>(s.Top()->offset - base);
        RiffDlsWaveChunkReader reader(s, m_collection);
        const int32_t result = reader.Process();
        // Returns with the wave chunk still open; the caller passes the error on and the load is
        // given up.
        if (result != KX_OK)
            return result;
        if (!m_collection->AddPoolWave(offset, reader.wave, reader.hasWaveSample ? &reader.waveSample : nullptr))
            return Damaged(s, "too many waves");
        s.Ascend();
    }
    return s.Failed() ? KX_ERR_GENERIC : KX_OK;
}

int32_t RiffDlsDlsChunkReader::ReadInstruments(uint32_t count)
{
    RiffSource& s = m_source;
    if (!CapCount(s, &count, (s.Top()->End() - s.Top()->DataStart()) / kMinListBytes, kDlsMaxInstruments,
                  "too many instruments"))
        return KX_ERR_GENERIC;
    // At least one slot is requested, so a count of 0 does not ask for an empty block.
    m_collection->instruments = static_cast<DlsInstrument**>(KxCalloc(count ? count : 1, sizeof(DlsInstrument*)));
    for (uint32_t i = 0; i < count; ++i) {
        // Every instrument exists before any is read, so a list with fewer chunks than its count
        // leaves empty instruments at the end. The count rises with each object made, so if new
        // throws it covers just the slots already filled.
        m_collection->instruments[i] = new DlsInstrument(m_collection);
        m_collection->instrumentCount = i + 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (s.Descend() != kRiffOpened)
            break;
        RiffDlsInsChunkReader reader(s, m_collection->instruments[i]);
        const int32_t result = reader.Process();
        if (result != KX_OK)
            return result;
        s.Ascend();
    }
    return s.Failed() ? KX_ERR_GENERIC : KX_OK;
}

// Reads the header, then the regions, then the instrument's own articulation. A missing or zero
// region count skips the "lrgn" list altogether, but the articulation is still read.
int32_t RiffDlsInsChunkReader::Process()
{
    RiffSource& s = m_source;
    const RiffChunk* self = s.Top();
    if (!self->IsContainer())
        return KX_OK;  // not an instrument list: an empty instrument
    uint32_t count = 0;
    if (s.DescendAt(s.FindChild(RiffId("insh"))) == kRiffOpened) {
        if (s.Require(12)) {
            count = s.Read32();
            m_instrument->bank = s.Read32();
            m_instrument->program = s.Read32();
        }
        s.Ascend();
    }
    const int64_t list = s.FindChild(RiffId("LIST"), RiffId("lrgn"));
    if (count > 0 && list >= 0 && s.DescendAt(list) == kRiffOpened) {
        // Each region is itself a list of at least 12 bytes, which bounds the count. It may drop
        // to 0 here, hence the minimum of one slot below.
        if (!CapCount(s, &count, (s.Top()->End() - s.Top()->DataStart()) / kMinListBytes,
                      kDlsMaxRegionsPerInstrument, "too many regions in an instrument"))
            return KX_ERR_GENERIC;
        m_instrument->regions = static_cast<DlsRegion**>(KxCalloc(count ? count : 1, sizeof(DlsRegion*)));
        for (uint32_t i = 0; i < count; ++i) {
            m_instrument->regions[i] = new DlsRegion(m_instrument);
            m_instrument->regionCount = i + 1;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (s.Descend() != kRiffOpened)
                break;
            // A plain chunk in the list uses up its region slot and leaves that region as
            // constructed.
            if (s.Top()->IsContainer()) {
                RiffDlsRgnChunkReader reader(s, m_instrument->regions[i]);
                const int32_t result = reader.Process();
                if (result != KX_OK)
                    return result;
            }
            s.Ascend();
        }
        s.Ascend();
    }
    // Takes whichever of "lart" and "lar2" comes first in the file. A missing list leaves the
    // articulator untouched.
    const int32_t result = ArticulationAt(s, s.FindChild(RiffId("LIST"), RiffId("lart"), RiffId("lar2")),
                                          m_instrument->collection, &m_instrument->articulator);
    if (result != KX_OK)
        return result;
    return s.Failed() ? KX_ERR_GENERIC : KX_OK;
}

// Fills one region from its optional header, wave link, wave sample and articulation chunks. Those
// that are missing leave their fields as the region was constructed.
int32_t RiffDlsRgnChunkReader::Process()
{
    RiffSource& s = m_source;
    if (s.DescendAt(s.FindChild(RiffId("rgnh"))) == kRiffOpened) {
        // Six 16-bit fields make up the 12 bytes required.
        if (s.Require(12)) {
            m_region->keyRange.low = s.Read16();
            m_region->keyRange.high = s.Read16();
            m_region->velocityRange.low = s.Read16();
            m_region->velocityRange.high = s.Read16();
            m_region->options = s.Read16();
            m_region->keyGroup = s.Read16();
        }
        s.Ascend();
    }
    if (s.DescendAt(s.FindChild(RiffId("wlnk"))) == kRiffOpened) {
        if (s.Require(12)) {
            m_region->waveLinkOptions = s.Read16();
            m_region->phaseGroup = s.Read16();
            m_region->channel = s.Read32();
            m_region->poolIndex = s.Read32();
        }
        s.Ascend();
    }
    const int64_t wsmp = s.FindChild(RiffId("wsmp"));
    if (wsmp >= 0) {
        // Free, clear, allocate: the region holds one sample record at most and does not keep a
        // stale pointer. Without a "wsmp" chunk ownWaveSample is not touched.
        KxFree(m_region->ownWaveSample);
        m_region->ownWaveSample = nullptr;
        m_region->ownWaveSample = static_cast<DlsWaveSample*>(KxCalloc(1, sizeof(DlsWaveSample)));
        RiffDlsWsmpChunkReader reader(s, m_region->ownWaveSample);
        if (ProcessAt(s, wsmp, reader) != KX_OK)
            return KX_ERR_GENERIC;
    }
    // Without an instrument there is no collection, and ReadArticulationList then leaves out the
    // bank level.
    const DlsInstrument* instrument = m_region->instrument;
    const int32_t result = ArticulationAt(s, s.FindChild(RiffId("LIST"), RiffId("lart"), RiffId("lar2")),
                                          instrument ? instrument->collection : nullptr, &m_region->articulator);
    if (result != KX_OK)
        return result;
    return s.Failed() ? KX_ERR_GENERIC : KX_OK;
}

// Reads an 8-byte header and then 12-byte connection records that follow it directly; the stored
// header size is passed over. A chunk of 44 bytes has room for 3 records.
int32_t RiffDlsArtChunkReader::Process()
{
    RiffSource& s = m_source;
    if (!s.Require(8))
        return KX_ERR_GENERIC;
    s.Read32();  // header size
    uint32_t count = s.Read32();
    if (!CapCount(s, &count, (s.Top()->size - 8) / 12, kDlsMaxConnectionsPerArticulator,
                  "too many connections in an articulation"))
        return KX_ERR_GENERIC;
    // Pointer and count are reset together, so an empty articulation ends with null and 0 rather
    // than with old connections.
    KxFree(m_articulator->connections);
    m_articulator->connections = nullptr;
    m_articulator->connectionCount = 0;
    if (count == 0)
        return KX_OK;
    m_articulator->connections = static_cast<DlsConnectionBlock*>(KxCalloc(count, sizeof(DlsConnectionBlock)));
    m_articulator->connectionCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        DlsConnectionBlock& b = m_articulator->connections[i];
        b.source = s.Read16();
        b.control = s.Read16();
        b.destination = s.Read16();
        b.transform = s.Read16();
        b.scale = static_cast<int32_t>(s.Read32());
    }
    return s.Failed() ? KX_ERR_GENERIC : KX_OK;
}

// Reads the 20 fixed bytes, then walks the loop records by the size each one states. All records
// write the same three fields, so the last one read stays, while loopCount tells how many were
// read.
int32_t RiffDlsWsmpChunkReader::Process()
{
    RiffSource& s = m_source;
    if (!s.Require(20))
        return KX_ERR_GENERIC;
    const uint32_t size = s.Top()->size;
    const uint64_t start = s.Top()->DataStart();
    const uint32_t headerSize = s.Read32();
    m_sample->unityNote = s.Read16();
    m_sample->fineTune = static_cast<int16_t>(s.Read16());
    m_sample->attenuation = static_cast<int32_t>(s.Read32());
    m_sample->options = s.Read32();
    uint32_t loops = s.Read32();
    // Loop records follow the header; each says its own size (16 at least).
    uint32_t at = headerSize < 20 ? 20 : (headerSize > size ? size : headerSize);
    uint32_t read = 0;
    while (read < loops && size - at >= 16) {
        s.Seek(start + at);
        const uint32_t recordSize = s.Read32();
        m_sample->loopType = s.Read32();
        m_sample->loopStart = s.Read32();
        m_sample->loopLength = s.Read32();
        ++read;
        // A stated size under 16 still advances by 16, so records do not overlap and the walk
        // ends. With size 36, a header of 20 and a count of 5, one record is read, at reaches 36
        // and loopCount becomes 1.
        const uint32_t step = recordSize < 16 ? 16 : recordSize;
        if (step > size - at)
            break;
        at += step;
    }
    m_sample->loopCount = read;  // a forged count is capped by the records present
    return s.Failed() ? KX_ERR_GENERIC : KX_OK;
}

int32_t RiffDlsWaveChunkReader::OnFormat()
{
    RiffSource& s = m_source;
    if (!s.Require(16))
        return KX_ERR_GENERIC;
    wave.format.formatTag = s.Read16();
    wave.format.channels = s.Read16();
    wave.format.sampleRate = s.Read32();
    wave.format.avgBytesPerSec = s.Read32();
    wave.format.blockAlign = s.Read16();
    wave.format.bitsPerSample = s.Read16();
    m_hasFormat = true;
    return s.Failed() ? KX_ERR_GENERIC : KX_OK;
}

// Points the wave at its sample bytes and works out its length in frames, then replaces the data
// where a converted copy is needed. Runs with the "data" chunk just opened, so Tell is the offset
// of the first sample byte. Unconverted waves keep pointing into the source's memory.
int32_t RiffDlsWaveChunkReader::OnData()
{
    RiffSource& s = m_source;
    const uint32_t bytes = s.Top()->size;
    wave.dataOffset = s.Tell();
    wave.data = s.BasePointer() + wave.dataOffset;
    DlsWaveFormat& f = wave.format;
    // Without a usable format the wave has no frames and stays silent.
    if (!m_hasFormat || f.bitsPerSample < 8 || f.channels == 0) {
        wave.length = 0;
        return KX_OK;
    }
    // The test above rules out both zero divisors. 1000 bytes of 16-bit stereo are 500 samples and
    // so 250 frames.
    const uint32_t samples = bytes / (f.bitsPerSample / 8u);
    wave.length = samples / f.channels;
    if (f.formatTag == 1 && (f.bitsPerSample == 8 || f.bitsPerSample == 16)) {
        // An odd address would misalign 16-bit samples, so even mono data is then copied. Wave
        // data starts at an even offset in well-formed files, but the caller's block may itself
        // start at an odd address.
        const bool odd = (reinterpret_cast<uintptr_t>(wave.data) & 1) != 0;
        if (f.channels >= 2 || (f.bitsPerSample == 16 && odd)) {
            wave.data = m_collection->AddConvertedPcm(wave.data, bytes, f.bitsPerSample, f.channels);
            // The format now describes the mono copy. The length was counted in frames beforehand
            // and stays valid.
            f.channels = 1;
            f.blockAlign = static_cast<uint16_t>(f.bitsPerSample / 8);
            f.avgBytesPerSec = f.sampleRate * f.blockAlign;
        }
    } else if (f.formatTag == 6 && f.channels == 1) {
        // A-law packs one sample into each byte, so the number of bytes is the number of frames,
        // and the decoded samples are 16 bits wide.
        wave.data = m_collection->AddDecodedALaw(wave.data, bytes);
        wave.length = bytes;
        f.bitsPerSample = 16;
        f.blockAlign = 2;
        f.avgBytesPerSec = f.sampleRate * 2;
    }
    return KX_OK;
}

int32_t RiffDlsWaveChunkReader::OnOther()
{
    // Only the first "wsmp" of a wave is read; the flag also tells ReadPool to pass the sample on.
    if (m_source.Top()->id != RiffId("wsmp") || hasWaveSample)
        return KX_OK;
    RiffDlsWsmpChunkReader reader(m_source, &waveSample);
    hasWaveSample = true;
    return reader.Process();
}

// Needs a source still at position 0, since Descend opens the outermost chunk only there. On each
// failing path the half-built collection is deleted and null is returned.
DlsCollection* ReadDlsCollection(VosContext* context, RiffSource& source)
{
    // Declared outside the try block so that the handler can delete it; it is still null if the
    // constructor threw.
    DlsCollection* collection = nullptr;
    try {
        collection = new DlsCollection(context);
        if (collection->SetDefaultConnections() != KX_OK) {
            delete collection;
            return nullptr;
        }
        if (source.Descend() == kRiffOpened) {
            // Any RIFF form is read; a block that is not RIFF gives an empty bank.
            if (source.Top()->IsContainer()) {
                RiffDlsDlsChunkReader reader(source, collection);
                // Gives the source a reason when a reader failed without one, so that the test
                // below sees the failure.
                if (reader.Process() != KX_OK && !source.Failed())
                    source.Fail("the collection could not be read");
            }
            source.Ascend();
        }
        if (source.Failed() || collection->BindPoolCues() != KX_OK) {
            delete collection;
            return nullptr;
        }
        return collection;
    } catch (const std::exception&) {
        // Has no effect on the reason if the source had already failed.
        source.Fail("out of memory");
        delete collection;
        return nullptr;
    }
}

DlsCollection* LoadDlsCollection(VosContext* context, const void* data, uint32_t length, const char** reason)
{
    if (reason)
        *reason = nullptr;
    // The source ends with this call, but the waves point into data itself and not into the
    // source. Regions are bound only after ReadDlsCollection has bound the pool cues.
    RiffMemory source(data, length);
    DlsCollection* collection = ReadDlsCollection(context, source);
    if (collection)
        collection->BindRegionWaves();
    else if (reason)
        *reason = source.FailReason() ? source.FailReason() : "out of memory";
    return collection;
}
