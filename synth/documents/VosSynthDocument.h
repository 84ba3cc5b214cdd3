#pragma once
// The synth document model behind the container handler of the sound system
// (sound/modules/VosMomSynthDocument.h): a KxSampleSynthModel whose line
// messages and bank assignments go to the playing soft-synth module, and the
// writing back of a synth file with its composer document as it is now.
// VosSynthDocumentSetUp registers it; every program that plays synth files
// calls it at set-up (VosFxSetUp does). Controlling thread.
#include "sound/modules/VosMomSynthDocument.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "synth/documents/VosSoftSynthSink.h"

// Hands the documents' messages to a sound module: line records by key,
// bank assignments to the soft-synth module's bank list.
class VosSoftSynthModuleSink : public VosSoftSynthSink
{
public:
    void SetModule(VosMom* module) { m_module = module; }
    int32_t SetValue(int32_t key, const VosSoftSynthLineRecord* record) override;
    // -1 (refused) when the module keeps no bank list.
    int32_t RegisterBank(const KxBankAssignment* assignment) override;

private:
    VosMom* m_module = nullptr;
};

class VosSynthDocument : public VosMomSynthDocument
{
public:
    explicit VosSynthDocument(KxContext* context) : m_model(context) {}
    ~VosSynthDocument() override;
    static VosMomSynthDocument* Create(KxContext* context);

    void SetOutput(VosMom* output) override;
    int32_t Load(const uint8_t* data, int32_t size, VosMomSynthDocumentMusic* music, KxString* error) override;
    void GetVoiceNetworksText(KxString* text) override;
    void GetEffectsText(KxString* text) override;
    bool ReadVoiceNetworks(const char* text) override;
    bool ReadEffects(const char* text) override;
    bool Save(const uint8_t* composerText, int32_t composerSize, KxStream* stream, KxString* error) override;
    void* GetModel() override { return &m_model; }

private:
    bool Keeps(const VosMomFileNode& node);

    VosSoftSynthModuleSink m_sink;
    KxSampleSynthModel m_model;
};

// Registers VosSynthDocument with the sound system's container handler.
void VosSynthDocumentSetUp();
