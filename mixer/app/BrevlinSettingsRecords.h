#pragma once
#include <cstdint>

#include "base/KxString.h"
#include "mixer/grid/GemvaneRule.h"

// The small records of settings that the mixer's dialogs edit: random new
// mixes, mixdown and live recording, microphone recording, the recording
// format shared by the last two. The application owns one of each of the
// first three; the options file overwrites their defaults at start-up.
// Message thread.

// Settings of a random new mix, in their stored order.
class BrevlinNewRandomizeValues
{
public:
    BrevlinNewRandomizeValues() = default;
    virtual ~BrevlinNewRandomizeValues() = default;
    // Copies every field (the new-settings dialog edits a copy and copies
    // it back on OK only).
    void CopyFrom(const BrevlinNewRandomizeValues& other);

    int32_t bcp = 40;         // blank cell percentage: a cell is filled when a 0..99 draw is at least this
    int32_t cells = 2;        // cells considered per track
    uint8_t ucf = 1;          // the tap track draws from the built-in tap-track list
    int32_t genpercent = 50;  // share of composer and synth content in the random pool
    int32_t gbmin = 8;        // generative bars minimum (0 leaves the length alone)
    int32_t gbmax = 16;       // generative bars maximum
    int32_t gbrange = 8;      // upper bound of the random range added to that length
    int32_t pan = 64;         // pan variation in percent
    int32_t rampmax = 0;      // stored and edited only
    int32_t rampmin = 0;      // stored and edited only
    uint8_t rmr = 1;          // random root
    int32_t repmin = 1;       // repeat base minimum
    int32_t repmax = 7;       // repeat base maximum
    int32_t reprange = 3;     // upper bound of a cell's random repeat range
    int32_t tempo = 10;       // tempo variation in percent
    int32_t tracks = 6;       // tracks to fill
    uint8_t usedcells = 0;    // a mix made from a mix only replaces used cells
    int32_t volmax86 = 86;    // volume after clearing, and the random volume's upper bound
    int32_t volmin = 40;      // the random volume's lower bound
    uint8_t looptracks = 0;   // tracks get play mode 4 and locked cell 0
    uint8_t showgenpaks = 1;  // the new-mix dialog lists generative paks
    uint8_t showlooppaks = 0; // the new-mix dialog lists audio-loop paks

    // The blank-cell rule: whether a draw of 0..99 fills a cell.
    bool FillsCell(int32_t draw) const { return draw >= bcp; }
};

// Format of a recording.
struct MM_RecordingFormat
{
    MM_RecordingFormat();
    virtual ~MM_RecordingFormat() = default;

    int32_t bitdepth = 16;
    int32_t channels = 2;
    int32_t frequency = 22050;
    char primaryformat[30];  // "WAV"
    char subformat[30];      // ""
};

// Settings of live mixdowns and of the offline mixdown ("mixrec", "mixdown").
class BrevlinMixdownRecordValues
{
public:
    BrevlinMixdownRecordValues();
    virtual ~BrevlinMixdownRecordValues() = default;

    MM_RecordingFormat format;  // of the live mixdown
    int32_t numberbars2 = 1;    // bars of a live mixdown
    char folderpath[255];
    char name[255];             // file name prefix
    int32_t mixdownChannels = 2;
    int32_t mixdownFrequency = 44100;
    int32_t mixdownBars = 1;
    int32_t recmode = 0;
};

// Settings of microphone recording ("micrec").
class BrevlinMicRecordValues
{
public:
    BrevlinMicRecordValues();
    virtual ~BrevlinMicRecordValues() = default;

    // Bars to record; 0 or below is stored as 1.
    void SetRecordBars(int32_t bars) { recordbars = bars < 1 ? 1 : bars; }
    int32_t GetRecordBars() const { return recordbars; }

    MM_RecordingFormat format;
    int32_t latency = 0;
    int32_t countdownbarszero = 0;  // count-in bars
    char name[255];
    char folderpath[255];

private:
    int32_t recordbars = 1;
};

// The per-cell composer values the cell content dialog hands to the composer
// settings dialog: an int (0 from the cell content dialog) and a copy of the
// selected cell's composition values. Built on the stack, destroyed when the
// hand-over returns; the dialog copies both parts into itself.
class BrevlinGemvaneValues
{
public:
    BrevlinGemvaneValues(int32_t value, const GemvaneRule& rule) : value(value) { this->rule.CopyValues(rule); }
    virtual ~BrevlinGemvaneValues() = default;
    BrevlinGemvaneValues(const BrevlinGemvaneValues&) = delete;
    BrevlinGemvaneValues& operator=(const BrevlinGemvaneValues&) = delete;

    int32_t value = 0;
    GemvaneRule rule;
};

// The mix-wide visual settings written with each mix: visualiser name,
// particle name, the custom visualiser text and global values 16 to 22.
struct BrevlinVisualSettings
{
    KxString visualiser{"Vortex"};
    KxString particles{"Rain"};
    KxString custom;
    int32_t values[7] = {1, 0, 1, 1, 1, 1, 1};
};
