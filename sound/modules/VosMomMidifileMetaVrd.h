#pragma once
// The container handler: opens a multi-file container and plays its music
// member (a composer document through a composer handler, or a Standard MIDI
// File handed back to the MIDI file module); and the wrapping of a composer
// document into a container. Controlling thread.
#include <cstdint>

#include "base/KxString.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomVrd.h"

class Gemvane_File;
class VosFxP;

class VosMomMidifileMetaVrd : public VosMomMidifileMeta
{
public:
    explicit VosMomMidifileMetaVrd(KxContext* context) : m_context(context) {}
    ~VosMomMidifileMetaVrd() override;
    static VosMomMidifileMeta* Create(KxContext* context);

    bool Open(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record) override;
    int32_t Sequence() override { return 0; }
    VosFxP* GetNode() override { return m_node; }
    bool GetVoiceNetworksText(KxString* text) override;
    bool GetEffectsText(KxString* text) override;
    bool GetDocumentText(KxString* text) override;
    bool SetDocumentText(const char* text, int32_t value) override;
    int32_t GetKind() override { return 1; }
    const char* GetName() const override { return "VosMomMidifileMetaVrd"; }

    const VosMomVrdMembers& GetMembers() const { return m_members; }

private:
    KxContext* m_context;
    VosMom* m_output = nullptr;
    VosMomMidifileMeta* m_composer = nullptr;
    VosMomMetaAnalyse* m_composerRecord = nullptr;
    VosFxP* m_node = nullptr;
    KxString m_networks;
    KxString m_effects;
    KxString m_document;
    VosMomVrdMembers m_members;
};

// A two-member container ("file.xml" pointing at "file.gemvane", and the
// document's share text) written as synth share text; false on failure.
bool VosMomVrdWrapDocument(KxContext* context, KxStream* stream, Gemvane_File* document, KxString* error);
