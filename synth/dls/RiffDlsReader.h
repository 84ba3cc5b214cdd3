#pragma once
// Reads a DLS level 1 collection (with the level 2 articulation chunks) from
// memory into the DLS model. The one place that says which parts of the
// format the system uses; everything else is skipped. Chunks are taken by id
// inside their list, in whatever order a writer put them. Counts are capped by
// the size of the chunk that holds them and by DlsLimits.h; damaged input
// fails the load with a reason, never reads past the block.
// Allocates: not for the audio thread.
#include <cstdint>

#include "synth/dls/DlsCollection.h"
#include "synth/dls/RiffSource.h"

// Base of the chunk readers: Process reads the chunk on top of the stack.
class RiffChunkProcessor
{
public:
    explicit RiffChunkProcessor(RiffSource& source) : m_source(source) {}
    virtual ~RiffChunkProcessor();
    // 0, -998 (no memory, as std::bad_alloc) or -999 (damaged; the source says why).
    virtual int32_t Process();

protected:
    RiffSource& m_source;
};

// Dispatches the sub-chunks of a wave list: "fmt " first, then the others,
// then "data", whatever their order in the file.
class RiffWaveChunkProcessor : public RiffChunkProcessor
{
public:
    using RiffChunkProcessor::RiffChunkProcessor;
    int32_t Process() override;
    virtual int32_t OnFormat() { return 0; }
    virtual int32_t OnData() { return 0; }
    virtual int32_t OnOther() { return 0; }
};

class RiffDlsDlsChunkReader : public RiffChunkProcessor
{
public:
    RiffDlsDlsChunkReader(RiffSource& source, DlsCollection* collection)
        : RiffChunkProcessor(source), m_collection(collection) {}
    int32_t Process() override;

private:
    int32_t ReadPool();
    int32_t ReadInstruments(uint32_t count);
    DlsCollection* m_collection;
};

class RiffDlsInsChunkReader : public RiffChunkProcessor
{
public:
    RiffDlsInsChunkReader(RiffSource& source, DlsInstrument* instrument)
        : RiffChunkProcessor(source), m_instrument(instrument) {}
    int32_t Process() override;

private:
    DlsInstrument* m_instrument;
};

class RiffDlsRgnChunkReader : public RiffChunkProcessor
{
public:
    RiffDlsRgnChunkReader(RiffSource& source, DlsRegion* region)
        : RiffChunkProcessor(source), m_region(region) {}
    int32_t Process() override;

private:
    DlsRegion* m_region;
};

class RiffDlsArtChunkReader : public RiffChunkProcessor
{
public:
    RiffDlsArtChunkReader(RiffSource& source, DlsArticulator* articulator)
        : RiffChunkProcessor(source), m_articulator(articulator) {}
    int32_t Process() override;

private:
    DlsArticulator* m_articulator;
};

class RiffDlsWsmpChunkReader : public RiffChunkProcessor
{
public:
    RiffDlsWsmpChunkReader(RiffSource& source, DlsWaveSample* sample)
        : RiffChunkProcessor(source), m_sample(sample) {}
    int32_t Process() override;

private:
    DlsWaveSample* m_sample;
};

class RiffDlsWaveChunkReader : public RiffWaveChunkProcessor
{
public:
    RiffDlsWaveChunkReader(RiffSource& source, DlsCollection* collection)
        : RiffWaveChunkProcessor(source), m_collection(collection) {}
    int32_t OnFormat() override;
    int32_t OnData() override;
    int32_t OnOther() override;

    DlsWaveClass wave;
    DlsWaveSample waveSample{};
    bool hasWaveSample = false;

private:
    DlsCollection* m_collection;
    bool m_hasFormat = false;
};

// Builds a collection (with its default connections) from the RIFF form at
// the source's start and binds the pool cues; null when anything fails.
DlsCollection* ReadDlsCollection(VosContext* context, RiffSource& source);

// Reads a DLS file held in memory (which must outlive the collection: waves
// point into it) and binds regions to waves. Null on failure; reason, when
// given, receives a short text saying why.
DlsCollection* LoadDlsCollection(VosContext* context, const void* data, uint32_t length,
                                 const char** reason = nullptr);
