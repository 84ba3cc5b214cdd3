#pragma once
// The MIDI file module: reads a whole Standard MIDI File, converts tick times
// to milliseconds through the file's tempo map, merges the tracks and hands
// every event at once to an output module's time-ordered queue. Other file
// kinds are sniffed and played through a meta handler. Also keeps the file's
// texts, kind and MIME type and the SP-MIDI MIP table.
// Controlling thread: it parses and allocates; the audio thread only consumes
// the output queue. Restart runs under the module's own mutex.
#include <cstdint>
#include <string>
#include <vector>

#include "base/KxBase.h"
#include "base/KxMutex.h"
#include "base/KxString.h"
#include "sound/modules/VosMomSniff.h"

class VosMom;

// Optional open flags (size 24 or more for the tempo override and transpose).
struct VosMomMidifileFlags
{
    int32_t size;
    int32_t tempoOverride;  // beats per minute, used when above 0
    int32_t transpose;      // semitones
    int32_t reserved;
    VosContext* soundContext;
};

// Record of the text keys (43): kind 0 copyright, 1 name, 2 set from outside, 3 text.
struct VosMomMidifileText
{
    int32_t size;  // 24
    int32_t kind;
    int32_t length;
    const char* text;
};

// Tempo map entry. Times are exact integers in units of one microsecond
// divided by the file's time scale (its division, or frames per second x
// ticks per frame for SMPTE time), so nothing is truncated until the
// milliseconds of one event are taken.
struct VosMomTempoSegment
{
    int64_t startUnits;
    int32_t startTick;
    int32_t endTick;      // INT32_MAX while open
    int64_t unitsPerTick; // microseconds per quarter note; 1000000 for SMPTE time
};

// SP-MIDI Maximum Instantaneous Polyphony table.
struct VosMomMipTable
{
    int32_t count;
    int32_t channelByRank[16];
    int32_t mipByRank[16];
    int32_t rankByChannel[16];  // -1 = none
    int32_t mipByChannel[16];
};

// Information keys of the file module.
enum : int32_t
{
    VOSMOMFILE_INFO_KIND = 7,
    VOSMOMFILE_INFO_MIME = 8,
    VOSMOMFILE_INFO_HANDLER = 18,
    VOSMOMFILE_INFO_HANDLER_FLAG = 24,
    VOSMOMFILE_INFO_FILE_START = 25,
    VOSMOMFILE_INFO_TRACK_COUNT = 26,
    VOSMOMFILE_INFO_CHUNK = 27,
    VOSMOMFILE_INFO_HANDLER_PLAYS = 34,
    VOSMOMFILE_INFO_MIP_COUNT = 37,
    VOSMOMFILE_INFO_CHANNEL_BY_RANK = 38,
    VOSMOMFILE_INFO_MIP_BY_RANK = 39,
    VOSMOMFILE_INFO_RANK_BY_CHANNEL = 40,
    VOSMOMFILE_INFO_MIP_BY_CHANNEL = 41,
    VOSMOMFILE_KEY_TEXT = 43,
};

// MIME type reported for a file kind; null for none.
const char* VosMomMimeTypeForKind(int32_t kind);

class VosMomMidifile : public KxBase
{
public:
    VosMomMidifile() = default;
    ~VosMomMidifile() override;

    // An opened module over the bytes (kept alive by the caller); null on failure.
    static VosMomMidifile* CreateAndOpen(VosMom* output, const uint8_t* data, int32_t size,
                                         const VosMomMidifileFlags* flags);

    // Sniffs and, for a Standard MIDI File, reads header and tracks; sends nothing.
    virtual bool Open(VosMom* output, const uint8_t* data, int32_t size, const VosMomMidifileFlags* flags);
    virtual intptr_t SetIndexedValue(int32_t key, const VosMomMidifileText* record);
    // Queues the whole file into the output module (or lets the handler play).
    virtual int32_t Sequence();
    virtual int32_t DoNothing() { return 0; }
    virtual intptr_t GetInfo(int32_t key);
    virtual intptr_t GetIndexedInfo(int32_t key, intptr_t indexOrRecord);
    // Schedules the file again into `output` relative to its current time:
    // notes before startMs dropped, other messages before it sent at once.
    virtual int32_t Restart(VosMom* output, int32_t startMs);

    const char* GetName() const override { return "VosMomMidifile"; }

    // The tempo map and MIP table as read (for tests and the SP-MIDI dialog).
    const std::vector<VosMomTempoSegment>& GetTempoMap() const { return m_segments; }
    const VosMomMipTable& GetMip() const { return m_mip; }
    int32_t GetDivision() const { return m_division; }
    // Units of the tempo map in a microsecond.
    int64_t GetTimeScale() const { return m_timeScale; }
    bool IsSmpteTime() const { return m_smpte; }
    // What was wrong with the file's chunks (empty when nothing): a damaged
    // file still plays the tracks it holds, the tools say so.
    const char* GetDamage() const { return m_damage.c_str(); }

private:
    struct Track;

    int32_t Parse();
    int32_t ReadEvent(Track& track, int32_t mode);
    int32_t SendAll();
    int32_t SendEvent(Track& track);
    int32_t AppendTempo(Track& track, int32_t tempo);
    void ResetTrack(Track& track);
    void ReadMip(const uint8_t* bytes, int32_t length);
    void StoreText(int32_t kind, int32_t trackIndex, const uint8_t* bytes, int32_t length);
    void FreeTracks();
    int32_t ReadUntilPending(Track& track, int32_t mode);
    int32_t MsAt(const Track& track) const;
    int64_t UnitsPerTick() const;
    int64_t UnitsAt(const Track& track) const;

    const uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    VosMom* m_output = nullptr;
    VosContext* m_soundContext = nullptr;
    VosMomMetaAnalyse m_analyse;
    int32_t m_kind = -996;
    int32_t m_handlerFlag = 0;
    KxString m_texts[4];
    int32_t m_copyrightTrack = INT32_MAX;
    int32_t m_nameTrack = INT32_MAX;
    KxMutex m_mutex;
    bool m_parsed = false;

    int32_t m_trackCount = 0;
    std::vector<Track*> m_tracks;
    int32_t m_division = 1;
    int64_t m_timeScale = 1;
    bool m_smpte = false;
    int32_t m_tempo = 500000;
    std::vector<VosMomTempoSegment> m_segments;
    int32_t m_startMs = 0;
    int32_t m_timeBase = 0;
    int32_t m_tempoOverride = 0;
    int32_t m_transpose = 0;
    int32_t m_sentEvents = 0;
    VosMomMipTable m_mip{};
    std::string m_damage;
};
