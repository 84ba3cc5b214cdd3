#pragma once
// What the mixer's recordings share with the engine: the chunks of audio the
// render thread queues for the recording encoder (under the sound lock), the
// encoder the message thread writes them to, and the count-in event.
#include <cstdint>

// The message the count-in posts to the mixer widget for a repaint of its
// display (the render thread must not repaint).
constexpr int32_t kBrevlinCountInEvent = 0x7FFF86F5;
// The message a played note-on posts to the mixer widget for its
// visualiser: key << 8 | velocity.
constexpr int32_t kBrevlinNoteEvent = 0x7FFF86FB;

// One queued chunk; made with BrevlinNewRecordedChunk, freed by the mixer.
struct BrevlinRecordedChunk
{
    BrevlinRecordedChunk* next = nullptr;
    int32_t bytes = 0;
    uint8_t* data = nullptr;  // bytes long, in the same allocation
};

// A chunk with room for that many bytes (copied from data when given); null
// for a negative size or when memory runs out. Allocates: the engine makes
// its chunks where it may allocate.
BrevlinRecordedChunk* BrevlinNewRecordedChunk(const void* data, int32_t bytes);
void BrevlinFreeRecordedChunk(BrevlinRecordedChunk* chunk);

// Receives recorded audio in queue order on the message thread.
class IBrevlinRecordingEncoder
{
public:
    virtual ~IBrevlinRecordingEncoder() = default;
    virtual void WriteChunk(const uint8_t* data, int32_t bytes) = 0;
};
