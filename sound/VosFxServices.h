#pragma once
// What the sound system uses of the synthesizer and effects subsystem: the
// node interface of the sound graph and its records (sound/graph/VosFxP.h), the
// unit factory and the whole-sound decoder. Declared here; the synthesizer and
// effects subsystem implements what is only declared.
#include <cstdint>

#include "base/KxBase.h"
#include "sound/graph/VosFxP.h"

class VosContext;
class VosMomRSoftDls1;
class VosMomP;
class DlsCollection;
class KxSampleSynthModel;
class VosMomFileNode;
class VosMomFileNodeCollection;

// Makes a node by class identifier (whole text, case ignored): the new node
// (initialised, one reference), 0 for a successful probe, or -999 when no
// class has the identifier or its Init failed. Answers through the factory
// that the synthesizer installs at program set-up; -999 before that.
// Allocates: not for the audio thread.
intptr_t CreateFxUnitByClass(const char* classId, const VosFxInitRecord* record);
// The same call, for callers that want a forwarding function.
intptr_t VosCreateFxUnit(const char* classId, const VosFxInitRecord* record);

// The synthesizer's factory installs itself here at set-up (null removes it);
// the sound system cannot link the units itself.
using VosFxUnitFactory = intptr_t (*)(const char* classId, const VosFxInitRecord* record);
void VosSetFxUnitFactory(VosFxUnitFactory factory);

// Format of a decoded sound: bits per sample, rate, channels, one reserved word.
struct VosSoundFormat
{
    int32_t bitsPerSample;
    int32_t sampleRate;
    int32_t channels;
    int32_t reserved;
};

// Request record of the decoder: size 40, then the requesting sound context.
struct VosDecodeRequest
{
    int32_t size;
    VosContext* context;
    void* reserved[3];
};

// Decodes a whole sound into one new PCM block (KxMalloc; frames x channels
// x bits / 8 bytes plus 8 spare), or a result code: -999 without data, -998
// when no decoder can be made or memory runs out.
intptr_t DecodeSoundToMemory(const void* data, VosSoundFormat* format, int32_t* frames,
                             const VosDecodeRequest* request);

// Until the audio decoders are built, DecodeSoundToMemory answers -998 for
// any data; the decoders install themselves here (tests install fakes).
using VosSoundDecoder = intptr_t (*)(const void* data, VosSoundFormat* format, int32_t* frames,
                                     const VosDecodeRequest* request);
void VosSetSoundDecoder(VosSoundDecoder decoder);
