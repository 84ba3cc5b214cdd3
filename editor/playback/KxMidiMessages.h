#pragma once
// The small MIDI message functions of the playback paths: a message's length
// from its status byte, adding short messages and the panic controllers to a
// JUCE MIDI buffer, queueing a short message, and sending a buffer to an
// output device. Any thread; the buffer functions allocate only when the
// buffer has to grow.
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

class IKxMidiOutput;
class KxMidiEventList;

// The controllers of the panic, in the order they are sent to each channel:
// all notes off, all sound off, reset all controllers.
constexpr uint8_t kKxPanicControllers[3] = {123, 120, 121};

// 0 for a data byte and for 0xF0, 0xF7 and 0xFF; otherwise the standard
// length of a message with that status (1 to 3).
int32_t KxMidiMessageLength(uint8_t status);

// Adds the message (its length from the first byte; nothing for length 0) at
// sample position 0.
void KxMidiBufferAddShort(const uint8_t* bytes, juce::MidiBuffer& buffer);

// Queues the message at `time` (missing data bytes as 0); length 0 queues nothing.
void KxMidiQueueShort(const uint8_t* bytes, KxMidiEventList& queue, int64_t time);

// For each channel 0 to 15, the three panic controllers with value 0, at
// sample position -1 so that they go before every message at position 0.
void KxMidiBufferAddPanic(juce::MidiBuffer& buffer);

// Sends every message of the buffer, in buffer order, to the output now,
// then clears the buffer. Without an output the buffer is only cleared.
void KxMidiBufferSend(juce::MidiBuffer& buffer, IKxMidiOutput* output);
