#pragma once
// Small MIDI files for the SP-MIDI tests and a tagger opened on one of them
// the way an opener does it (file node, walk, existing MIP message).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/KxMemory.h"
#include "sound_dialogs/spmidi/VosSpmidiFile.h"
#include "sound_dialogs/spmidi/VosSpmidiTagger.h"
#include "synth/documents/VosMomFileNode.h"
#include "tests/sound/midi/SmfBuilder.h"

namespace spmiditest
{
// Notes sounding from `on` to `off` (ticks), one per key, on a channel.
struct Held
{
    uint8_t channel;
    uint32_t on;
    uint32_t off;
    std::vector<uint8_t> keys;
};

// One track of note events in time order (ends with end of track).
inline SmfTrack NotesTrack(const std::vector<Held>& notes, std::vector<uint8_t> lead = {})
{
    struct At
    {
        uint32_t tick;
        uint8_t status, key, velocity;
    };
    std::vector<At> events;
    for (const Held& h : notes)
        for (uint8_t key : h.keys)
        {
            events.push_back({h.on, static_cast<uint8_t>(0x90 | h.channel), key, 100});
            events.push_back({h.off, static_cast<uint8_t>(0x80 | h.channel), key, 64});
        }
    std::stable_sort(events.begin(), events.end(), [](const At& a, const At& b) { return a.tick < b.tick; });
    SmfTrack track;
    track.bytes = std::move(lead);
    uint32_t now = 0;
    for (const At& e : events)
    {
        track.Event(e.tick - now, {e.status, e.key, e.velocity});
        now = e.tick;
    }
    track.End();
    return track;
}

// Line 1 holds three notes from 0 to 96; line 10 one note from 48 to 144
// and one from 100 to 200: peaks 3 and 2, together 4.
inline std::vector<Held> LinesOneAndTen()
{
    return {{0, 0, 96, {60, 64, 67}}, {9, 48, 144, {36}}, {9, 100, 200, {38}}};
}

inline std::vector<uint8_t> TwoTrackFile(const std::vector<Held>& notes, std::vector<uint8_t> lead = {})
{
    SmfTrack conductor;
    conductor.Tempo(0, 500000).End();
    return MakeSmf(1, 96, {NotesTrack(notes, std::move(lead)), conductor});
}

inline uint32_t Big32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A tagger opened on bytes through a walk, as an opener does it.
struct Opened
{
    std::vector<uint8_t> bytes;
    VosMomFileNode node{nullptr};
    VosSpmidiWalk walk;
    VosSpmidiFileResult walked = kVosSpmidiFileBadPosition;
    VosSpmidiTagger tagger;
    bool open = false;

    explicit Opened(std::vector<uint8_t> file) : bytes(std::move(file))
    {
        node.SetData(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        walked = VosSpmidiWalkFile(bytes.data(), static_cast<int32_t>(bytes.size()), &walk);
        walk.info.fileNode = &node;
        if (walked == kVosSpmidiFileOk)
            open = tagger.Open(&walk.info, walk.mipMessage, walk.mipMessageLength, nullptr);
    }

    std::vector<uint8_t> Rewritten(int32_t* result = nullptr)
    {
        uint8_t* data = nullptr;
        int32_t size = 0;
        const int32_t r = tagger.Rewrite(&data, &size);
        if (result) *result = r;
        std::vector<uint8_t> out(data, data + size);
        KxFree(data);
        return out;
    }
};
}  // namespace spmiditest
