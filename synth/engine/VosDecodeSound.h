#pragma once
// Whole-sound decoding for sound maps: the reader is chosen from the sound's
// leading bytes (AU, WAV, Ogg Vorbis) and everything it delivers lands in one
// PCM block (KxMalloc; frames x channels x bits / 8 bytes plus 8 spare zero
// bytes; free with KxFree). Reads and allocates: any thread but the audio
// thread.
#include <cstdint>

#include "sound/VosFxServices.h"

class KxStream;

// length bytes of an encoded sound at data: the block, -999 without data or
// with a length below 1, -998 when no reader takes the data or memory runs
// out. A read error midway keeps the frames decoded so far; so does a sound
// beyond kVosMaxDecodedSoundBytes (sound/modules/VosMomLimits.h),
// which is cut there.
intptr_t DecodeSoundToMemory(const void* data, VosSoundFormat* format, int32_t* frames, int32_t length);

// The same from a read-only stream positioned at the sound's first byte.
intptr_t VosDecodeSoundStream(KxStream* stream, VosSoundFormat* format, int32_t* frames);

// The sound maps' decoder (VosSetSoundDecoder): their data is a read-only
// stream (KxStream*), as VosContext::OpenSndmap is handed.
intptr_t VosDecodeSoundMapStream(const void* data, VosSoundFormat* format, int32_t* frames,
                                 const VosDecodeRequest* request);
