#pragma once
// Meta handler: lets the MIDI file module play a file that is not a Standard
// MIDI File (a composer document, a multi-file container, a tracker module).
// The sniffer makes one per file through the creator that the subsystem which
// can play that kind registers (VosMomRegisterMetaHandler); the handler is
// owned by the file module's analysis record. Controlling thread, except
// Render and GetInfo, which the synthesizer calls on the audio thread.
#include <cstdint>

#include "base/KxBase.h"
#include "base/KxString.h"
#include "sound/modules/VosMomTypes.h"

class KxContext;
class KxStream;
class VosFxP;
struct VosMomMetaAnalyse;

class VosMomMidifileMeta : public KxBase
{
public:
    virtual bool Open(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record) = 0;
    virtual bool Init(VosMom* output, VosMomMetaAnalyse* record);
    virtual int32_t Sequence() = 0;
    virtual int32_t SetFormat(const void*) { return 0; }
    virtual int32_t Render(void*, void*) { return 0; }
    virtual intptr_t GetInfo(int32_t) { return 0; }
    virtual intptr_t SetValue(int32_t, intptr_t) { return 0; }
    virtual VosFxP* GetNode() { return nullptr; }
    virtual bool GetVoiceNetworksText(KxString* text);
    virtual bool GetEffectsText(KxString* text);
    virtual bool GetDocumentText(KxString* text);
    virtual bool SetVoiceNetworks(const char*) { return false; }
    virtual bool SetEffects(const char*) { return false; }
    virtual bool SetDocumentText(const char*, int32_t) { return false; }
    virtual bool Save(KxStream*) { return false; }
    virtual int32_t GetKind() { return 0; }
    virtual void* GetSynthModel() { return nullptr; }

    const char* GetName() const override { return "VosMomMidifileMeta"; }
};

// Makes an unopened handler for a file kind (1 container, 3 tracker module,
// 4 composer document), given the base-library context; null on failure.
using VosMomMetaCreator = VosMomMidifileMeta* (*)(KxContext* context);
// Registered in each program's set-up by the subsystem that plays the kind
// (a tracker module's handler; tests register stand-ins); null removes. Kinds
// 1 and 4 fall back to the sound system's own handlers. Others are ignored.
void VosMomRegisterMetaHandler(int32_t kind, VosMomMetaCreator creator);
VosMomMetaCreator VosMomGetMetaHandlerCreator(int32_t kind);
