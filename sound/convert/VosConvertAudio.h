#pragma once
// The audio converter: a whole sound file (AU, WAV or Ogg Vorbis, told by its
// content) through the writer that the caller's configuration names ("au",
// "wav" or "raw"), in one call, regrouping the reader's blocks into the
// blocks the writer asks for. Runs on the caller's thread (never the audio
// thread: it reads streams and allocates); keeps nothing between calls.
#include <cstdint>

#include "sound/VosContext.h"
#include "sound/codecs/VosEncode.h"

class KxStream;

// Filled by the caller; the converter completes writerConfig (output stream,
// input format, output rate when 0, output channels under the channel limit)
// and leaves its changes there.
struct VosConvertRequest
{
    int32_t size = 40;                    // not checked
    KxStream* source = nullptr;           // read to its end, left open (the caller's)
    const void* decoderInit = nullptr;    // handed to the reader chooser, may be null
    VosEncodeConfig* writerConfig = nullptr;
    int32_t channelLimit = 0;             // exactly 1: no more output channels than the source has
    int32_t framesConverted = 0;          // out, on success
};
static_assert(sizeof(void*) != 8 || sizeof(VosConvertRequest) == 40, "the request record is 40 bytes");

// 0; -999 when no reader opens or no writer is made; -998 when a working
// buffer cannot be had. The output stream stays the caller's.
int32_t VosConvertAudio(VosConvertRequest* request, KxStream* output);
// A new read-write memory stream at its end holding the output (release it
// with KxStream::Release), or null on any failure.
KxStream* VosConvertAudioToStream(VosConvertRequest* request);
// The output as one sample buffer of the configuration's context: data null
// and *byteCount 0 on failure or for empty output. The buffer's size says n + 9
// (byte n is 0); give it back with VosContext::FreeSampleBuffer.
void VosConvertAudioToBuffer(VosConvertRequest* request, int32_t* byteCount, VosSampleBuffer* buffer);
