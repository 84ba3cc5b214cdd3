#pragma once
// The container handler: opens a multi-file container and plays its music
// member (a composer document through a composer handler, or a Standard MIDI
// File handed back to the MIDI file module); and the wrapping of a composer
// document into a container. The synth document model (VosMomSynthDocument.h,
// registered by the synthesizer at set-up) reads the file's members and
// texts and writes it back; without it the container is read here alone and
// the texts stay empty. Controlling thread.
#include <cstdint>

#include "base/KxString.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomVrd.h"

class Gemvane_File;
class VosContext;
class VosAppLibGenericStreamAom;
class VosFxP;
class VosMomSynthDocument;

class VosMomMidifileMetaVrd : public VosMomMidifileMeta
{
public:
    explicit VosMomMidifileMetaVrd(KxContext* context) : m_context(context) {}
    ~VosMomMidifileMetaVrd() override;
    static VosMomMidifileMeta* Create(KxContext* context);
    // The editor's player of a composer document in any stored form: see
    // VosLoadGemvaneDocument.
    static VosAppLibGenericStreamAom* LoadGemvaneDocument(VosContext* context, const uint8_t* data, int32_t size);

    bool Open(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record) override;
    int32_t Sequence() override { return 0; }
    VosFxP* GetNode() override { return m_node; }
    bool GetVoiceNetworksText(KxString* text) override;
    bool GetEffectsText(KxString* text) override;
    // The composer document as XML, written from the node's document at each
    // call (edits and SetDocumentText show at once).
    bool GetDocumentText(KxString* text) override;
    bool SetVoiceNetworks(const char* text) override;
    bool SetEffects(const char* text) override { return ReadEffects(text) == 0; }
    bool SetDocumentText(const char* text, int32_t value) override;
    // The synth file as share text, with the composer document as it is now;
    // false (nothing written) without a model, a composer document or on failure.
    bool Save(KxStream* stream) override;
    int32_t GetKind() override { return 1; }
    void* GetSynthModel() override;
    const char* GetName() const override { return "VosMomMidifileMetaVrd"; }

    // The model's effects reader: 0, or -999 when the text is refused (the
    // model unchanged) or there is no model.
    int32_t ReadEffects(const char* text);
    // Saves into the file at path: the bytes go to a new file in the same
    // folder that is renamed over the old one, so a failed save leaves the old
    // file whole. False with a sentence in `error`.
    bool SaveToFile(const char* path, KxString* error);

    // The members read without a model (empty when a model read them).
    const VosMomVrdMembers& GetMembers() const { return m_members; }

private:
    bool OpenComposer(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record);
    void KeepModelTexts();
    // The composer node's document written as XML into the document text
    // (the text stays empty without a composer node).
    void KeepDocumentXml();

    KxContext* m_context;
    VosContext* m_soundContext = nullptr;
    VosMomSynthDocument* m_model = nullptr;
    VosMom* m_output = nullptr;
    VosMomMidifileMeta* m_composer = nullptr;
    VosMomMetaAnalyse* m_composerRecord = nullptr;
    VosFxP* m_node = nullptr;
    KxString m_networks;
    KxString m_effects;
    KxString m_document;  // the composer document as XML
    VosMomVrdMembers m_members;
};

// A two-member container ("file.xml" pointing at "file.gemvane", and the
// document's share text) written as synth share text; false on failure.
bool VosMomVrdWrapDocument(KxContext* context, KxStream* stream, Gemvane_File* document, KxString* error);
