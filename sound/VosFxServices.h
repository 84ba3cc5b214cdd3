#pragma once
// What the sound system uses of the synthesizer and effects subsystem: the
// node interface of the sound graph and its records, the unit factory, the PCM
// helpers and the whole-sound decoder. Declared here; the synthesizer and
// effects subsystem implements what is only declared.
#include <cstdint>

#include "base/KxBase.h"

class VosContext;
class VosMomRSoftDls1;
class VosMomP;
class DlsCollection;
class KxSampleSynthModel;
class VosMomFileNode;
class VosMomFileNodeCollection;

// Block format of a node: size 24; samples are 8.24 in 32-bit words.
struct VosFxFormat
{
    int32_t size;
    int32_t sampleRate;
    int32_t channels;
    int32_t framesPerBlock;
    int32_t samplesPerBlock;  // frames x channels
    int32_t bytesPerBlock;    // samples x 4
};

struct VosMomEvent;

// Per-block record passed with VosFxP::Process (64 bytes).
struct VosFxBlockInfo
{
    int32_t size;                 // 64
    VosMomEvent* outputEvents;    // left by the node for the caller
    void* clearedWord;            // cleared by the output client before each block
    uint8_t listeningInput;       // 1 when incoming notes come from the host
    VosMomEvent* inputEvents;     // incoming MIDI, or null
    uint8_t reserved[24];
};
static_assert(sizeof(void*) != 8 || sizeof(VosFxBlockInfo) == 64, "block info is 64 bytes");

// Record given to VosFxP::Init and to the unit factory (size 40 is read).
struct VosFxInitRecord
{
    int32_t size;          // 40
    const char* unitText;
    int32_t unitTextLength;
    int32_t probeOnly;     // 1: create, then release at once
    VosContext* context;
    void* reserved[1];
};
static_assert(sizeof(void*) != 8 || sizeof(VosFxInitRecord) == 40, "init record is 40 bytes");

// The node interface of the sound graph.
class VosFxP : public KxBase
{
public:
    VosFxP() = default;
    ~VosFxP() override;  // frees the scratch buffer

    using KxBase::Init;
    // Clears the format, dry 0, wet 1.0; keeps the record's context (at most
    // 40 bytes of the record are read). Runs KxBase::Init.
    virtual bool Init(const VosFxInitRecord* record);
    virtual void SetFormat(const VosFxFormat* format);
    // Processes one block in place; the base does nothing and answers 0.
    virtual int32_t Process(int32_t* block, VosFxBlockInfo* info);
    // id 0 dry level, id 1 wet level (8.24); others do nothing in the base. 0.
    virtual int32_t SetParameter(int32_t id, int32_t value);
    // A text with "." is a real number scaled to 8.24, else an integer.
    virtual int32_t SetParameterText(int32_t id, const char* text);
    // 0 dry, 1 wet, 20 the context; others 0.
    virtual intptr_t GetInfo(int32_t selector);
    virtual int32_t Query(int32_t what, void* out);
    virtual void BeginWetDry(int32_t* block, VosFxBlockInfo* info);
    virtual void EndWetDry(int32_t* block, VosFxBlockInfo* info);
    virtual int32_t SetParametersText(const char* text, int32_t length);
    virtual int32_t Reserved1() { return 0; }
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual int32_t Reserved4() { return 0; }
    virtual const char* GetDisplayName();
    virtual int32_t Reserved5() { return 0; }

    VosContext* GetContext() const { return m_context; }
    const VosFxFormat& GetFormat() const { return m_format; }

protected:
    VosFxFormat m_format{};
    int32_t m_dryLevel = 0;
    int32_t m_wetLevel = 0;
    int32_t* m_scratch = nullptr;  // from KxMalloc
    VosContext* m_context = nullptr;
};

// Makes a unit by class id (case ignored): the unit, 0 for a probe, or -999.
intptr_t CreateFxUnitByClass(const char* classId, const VosFxInitRecord* record);

// PCM to 8.24 with channel mapping (equal, 1 to 2, 2 to 1); the end of the output.
int32_t* VosPcmConvertIn8(const int8_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                          int32_t destinationChannels);
int32_t* VosPcmConvertIn16(const int16_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                           int32_t destinationChannels);
int32_t* VosPcmConvertIn32(const int32_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                           int32_t destinationChannels);
// 8.24 to 16 bits (>> 9) and to signed 8 bits (>> 17); neither clips.
void VosFixedToPcm16(const int32_t* samples, int32_t count, int16_t* out);
void VosFixedToPcm8(const int32_t* samples, int32_t count, int8_t* out);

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
