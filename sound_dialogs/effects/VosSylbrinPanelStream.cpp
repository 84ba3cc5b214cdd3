/*
 * Passes keyed values to a document's stream node and turns a snapshot of its sounding notes into
 * the text of line items. The note map is copied under the sound lock, so items can be built from
 * the copy without holding it. Lines count from 0 in the arguments and from 1 in the text.
 */
#include "sound_dialogs/effects/VosSylbrinPanelStream.h"

#include <cstdio>

#include "base/KxMidiNoteName.h"
#include "sound/VosContext.h"
#include "synth/documents/VosSoftSynthSink.h"

bool VosPanelSend(VosAppLibMidistream* node, int32_t key, intptr_t value)
{
    if (!node) return false;
    node->SetPlayerValue(key, value);
    return true;
}

bool VosPanelSendRecord(VosAppLibMidistream* node, int32_t key, VosSoftSynthLineRecord* record)
{
    // Written before the node is tested, so the record must not be null even when there is no
    // node.
    record->size = sizeof(VosSoftSynthLineRecord);
    return VosPanelSend(node, key, reinterpret_cast<intptr_t>(record));
}

void VosPanelCopyActivity(VosContext* context, const VosAppLibMidistream* node, ListeningMap* destination)
{
    VosSoundLockScoped lock(context);
    CopyStreamListeningMap(node, destination);
}

std::string VosPanelLineItem(const ListeningMap* activity, int32_t line, const char* marker)
{
    char text[64];
    if (marker)
        std::snprintf(text, sizeof text, "%d (%s)", line + 1, marker);
    else
        std::snprintf(text, sizeof text, "%d", line + 1);
    std::string item = text;
    if (!activity || line < 0 || line >= 16) return item;
    bool first = true;
    for (int32_t note = 0; note < 128; ++note)
    {
        if (activity->notes[line][note] <= 0) continue;
        // Bank and program go in once, before the first sounding note; a silent line gets neither.
        if (first)
        {
            std::snprintf(text, sizeof text, ":B:%d,P:%d:", activity->bank[line], activity->program[line]);
            item += text;
            first = false;
        }
        item += ' ';
        item += KxMidiNoteName(note);
    }
    return item;
}

int32_t VosPanelLeadingNumber(const char* text)
{
    if (!text || *text < '0' || *text > '9') return -1;
    int32_t v = 0;
    // Stops after four digits, so v is at most 9999. "12 (x)" gives 12, the shown number, which is
    // one above the line index.
    for (int32_t i = 0; i < 4 && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    return v;
}
