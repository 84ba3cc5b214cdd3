#pragma once
#include <cstdint>

// Keys held per MIDI channel. A plain record: its owner clears it to zero and
// serialises access.
struct KxHeldNoteTable
{
    int32_t heldCount[16];
    uint8_t held[16][128];

    // Marks a key held or released, counting each key once per channel.
    // Channels outside 0..15 and keys outside 0..127 are ignored.
    static void SetKey(KxHeldNoteTable* table, bool isHeld, int32_t channel, int32_t key);
    // Note-on with velocity above 0 holds the key; note-off or velocity 0
    // releases it. Other messages change nothing.
    static void TrackMessage(KxHeldNoteTable* table, const uint8_t* message);
};
