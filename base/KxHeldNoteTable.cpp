/*
 * Tracks held MIDI keys: TrackMessage decodes a message and passes note events to SetKey, which
 * moves a channel's count only when the key's flag changes.
 */
#include "base/KxHeldNoteTable.h"

void KxHeldNoteTable::SetKey(KxHeldNoteTable* table, bool isHeld, int32_t channel, int32_t key)
{
    if (table == nullptr || channel < 0 || channel > 15 || key < 0 || key > 127)
        return;
    uint8_t& flag = table->held[channel][key];
    int32_t& count = table->heldCount[channel];
    // A repeated note-on finds the flag set and leaves the count alone.
    if (isHeld && flag == 0)
        ++count;
    else if (!isHeld && flag == 1)
        count = count > 0 ? count - 1 : 0;
    flag = isHeld ? 1 : 0;
}

void KxHeldNoteTable::TrackMessage(KxHeldNoteTable* table, const uint8_t* message)
{
    if (table == nullptr || message == nullptr)
        return;
    // Status 0x93 gives kind 0x90 and channel 3.
    const uint8_t kind = message[0] & 0xF0;
    const int32_t channel = message[0] & 0x0F;
    const int32_t key = message[1] & 0x7F;
    if (kind == 0x90)
        SetKey(table, message[2] > 0, channel, key);
    else if (kind == 0x80)
        SetKey(table, false, channel, key);
}
