#pragma once
// VosSpmidiTagger: the SP-MIDI panel's work without a window. It takes a
// checked copy of a MIDI file (the opening copy), measures how many notes
// each line (MIDI channel) plays at once, keeps the lines in priority order,
// builds the MIP message for that order and writes the tagged file. Every
// later step reads the copy and the offsets checked at Open, so the opener
// may replace its own bytes once a new file was handed to it.
// User-interface or worker thread; allocates.
#include <cstdint>

#include "sound/dsp/SpMidiAnalysis.h"
#include "sound_dialogs/spmidi/VosSpmidiFile.h"

class VosContext;
struct VosMomEvent;

// Results of Rewrite.
enum : int32_t
{
    kVosSpmidiRewriteOk = 0,
    kVosSpmidiRewriteRefused = -997,  // no checked file is held
    kVosSpmidiRewriteNoMemory = -998,  // the stream or the buffer could not be allocated
    kVosSpmidiRewriteEmpty = -999,     // nothing was written
};

class VosSpmidiTagger
{
public:
    VosSpmidiTagger() = default;
    ~VosSpmidiTagger();
    VosSpmidiTagger(const VosSpmidiTagger&) = delete;
    VosSpmidiTagger& operator=(const VosSpmidiTagger&) = delete;

    // Checks info against its file node's bytes, copies them and analyses
    // the copy; mip is an existing MIP message's bytes after F0 and its
    // length byte (or null) whose lines come first in the order. False, with
    // no lines and no copy, when the file is refused or plays no events.
    bool Open(const VosSpmidiFileInfo* info, const uint8_t* mip, int32_t mipLength, VosContext* context);

    int32_t GetLineCount() const { return m_lineCount; }
    // The line (0..15) at a position of the order, its peak and the MIP
    // value of the position; -1 / 0 outside.
    int32_t GetLine(int32_t position) const;
    int32_t GetLinePeak(int32_t position) const;
    int32_t GetMip(int32_t position) const;
    int32_t GetOverallPeak() const { return m_overallPeak; }
    // The MIP message: F0, length, 7F 7F 0B 01, pairs, F7.
    const uint8_t* GetMessage() const { return m_message; }
    int32_t GetMessageLength() const { return m_messageLength; }

    // Exchanges the lines at position and position + 1; false outside.
    bool Swap(int32_t position);
    // Plays the copy again and rebuilds the message for the current order;
    // false (message and values kept) when no events came back.
    bool Recompute();
    // The tagged file in a new KxMalloc buffer with one NUL after its size
    // bytes; kVosSpmidiRewrite* (the buffer only with kVosSpmidiRewriteOk).
    int32_t Rewrite(uint8_t** data, int32_t* size) const;

    bool HasOpeningCopy() const { return m_copy != nullptr; }
    // Hands over the opening copy (KxMalloc, NUL after it) and forgets it.
    uint8_t* TakeOpeningCopy(int32_t* size);

private:
    void Order(const uint8_t* mip, int32_t mipLength);
    void BuildMessage(const VosMomEvent* events);

    VosContext* m_context = nullptr;
    VosSpmidiLayout m_layout;
    uint8_t* m_copy = nullptr;
    int32_t m_copySize = 0;
    int32_t m_peak[SPMIDI_CHANNELS] = {};
    int32_t m_order[SPMIDI_CHANNELS] = {};
    int32_t m_mip[SPMIDI_CHANNELS] = {};
    int32_t m_lineCount = 0;
    int32_t m_overallPeak = 0;
    uint8_t m_message[SPMIDI_MIP_MAX_BYTES] = {};
    int32_t m_messageLength = 0;
};
