#pragma once
// What the effects and voice-network panels share: keyed values sent to the
// playing document's stream node (and through its player to the
// synthesizer), the snapshot of the node's note map and the line items that
// show it. User-interface (JUCE message) thread only.
#include <cstdint>
#include <string>

#include "sound/streams/VosAppLibMidistream.h"

class VosContext;
struct VosSoftSynthLineRecord;

// Sends a keyed value; false (nothing sent) without a node.
bool VosPanelSend(VosAppLibMidistream* node, int32_t key, intptr_t value);
// Sends a line record, its size set; false without a node.
bool VosPanelSendRecord(VosAppLibMidistream* node, int32_t key, VosSoftSynthLineRecord* record);
// Copies the node's note map under the sound lock (the audio thread writes it).
void VosPanelCopyActivity(VosContext* context, const VosAppLibMidistream* node, ListeningMap* destination);
// A line's item: "n", "n (marker)" when marked, and with the line's sounding
// notes ":B:bank,P:program: C4 E4" after it (line counts from 0).
std::string VosPanelLineItem(const ListeningMap* activity, int32_t line, const char* marker);
// The number an item's text starts with; -1 without one.
int32_t VosPanelLeadingNumber(const char* text);
