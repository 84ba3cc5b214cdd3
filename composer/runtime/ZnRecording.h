#pragma once
// The in-memory stream a playing file records its MIDI file into.
#include <cstdint>
#include <vector>

class KxStream;

// A growable memory stream, or null when none can be made (recording is then skipped).
KxStream* ZnCreateRecordingStream();
// Copies the stream's bytes out.
void ZnTakeRecordingBytes(KxStream* stream, std::vector<uint8_t>& bytes);
void ZnDeleteRecordingStream(KxStream* stream);
