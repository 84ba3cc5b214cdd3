/*
 * Resets and copies the values of one grid cell. ResetMixData restores the part a mix stores, and
 * Reset adds the references to loaded objects on top of it. References are dropped or shared here
 * but never released, so the loader has to keep its own track of what it made.
 */
#include "mixer/grid/CellVariableData.h"

void CellVariableData::ResetMixData()
{
    content.Clear();
    contentFlags = loadFailed = 0;
    startPosition = recordingOption = cellMode = lengthBars = lengthRangeBars = 0;
    repeatBase = 1;
    repeatRange = value7 = value8 = 0;
    rule.Reset();
    for (int32_t i = 0; i < kOptionalTexts; ++i)
    {
        optionalOn[i] = false;
        optionalText[i].Clear();
    }
}

void CellVariableData::Reset()
{
    ResetMixData();
    sampleChunks = nullptr;
    sampleChunkCount = 0;
    sampleBytes = sampleChannels = 0;
    player = audioStream = nullptr;
    playerTempo = playerTransposition = 0;
    cacheEntry = nullptr;
    pak = nullptr;
    composer = nullptr;
    for (KxString& text : composerText)
        text.Clear();
    cellPlayer = nullptr;
    spare = 0;
    loadIndex = -1;
}

void CellVariableData::ResetMixValues() { ResetMixData(); }

void CellVariableData::ClearUserValues()
{
    // startPosition, recordingOption, cellMode, value7 and value8 are left alone here, unlike in
    // ResetMixData.
    lengthBars = lengthRangeBars = 0;
    repeatBase = 1;
    repeatRange = 0;
    rule.Reset();
    ClearOptionalTexts();
}

void CellVariableData::ClearOptionalTexts()
{
    for (int32_t i = 0; i < kOptionalTexts; ++i)
    {
        optionalOn[i] = false;
        optionalText[i].Clear();
    }
    // The composer texts go too, although ResetMixData leaves them; ClearUserValues relies on this
    // to empty every text.
    for (KxString& text : composerText)
        text.Clear();
}

void CellVariableData::CopyValues(const CellVariableData& source, bool full)
{
    if (&source == this)
        return;
    content = source.content;
    // Without full the target keeps its own flags while its content path changes, so they may
    // still describe the old content.
    if (full)
        contentFlags = source.contentFlags;
    loadFailed = source.loadFailed;
    startPosition = source.startPosition;
    recordingOption = source.recordingOption;
    // An atomic has no copy assignment, so the value is loaded and then stored.
    cellMode = source.cellMode.load();
    lengthBars = source.lengthBars;
    lengthRangeBars = source.lengthRangeBars;
    repeatBase = source.repeatBase;
    repeatRange = source.repeatRange;
    value7 = source.value7;
    value8 = source.value8;
    rule.CopyValues(source.rule);
    for (int32_t i = 0; i < kOptionalTexts; ++i)
    {
        optionalOn[i] = source.optionalOn[i];
        optionalText[i] = source.optionalText[i];
    }
    // Afterwards both cells point to the same objects. Once the loader releases one, the pointer
    // in each cell has to be reset, as neither cell learns of it.
    if (full)
    {
        sampleChunks = source.sampleChunks;
        sampleChunkCount = source.sampleChunkCount;
        sampleBytes = source.sampleBytes;
        sampleChannels = source.sampleChannels;
        player = source.player;
        playerTempo = source.playerTempo;
        playerTransposition = source.playerTransposition;
        audioStream = source.audioStream;
        cacheEntry = source.cacheEntry;
        pak = source.pak;
        composer = source.composer;
        cellPlayer = source.cellPlayer;
        loadIndex = source.loadIndex;
        for (int32_t i = 0; i < kComposerTexts; ++i)
            composerText[i] = source.composerText[i];
    }
    spare = source.spare;
}
