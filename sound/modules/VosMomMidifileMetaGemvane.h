#pragma once
// The composer-document handler: runs a composer document through the
// composer node (made by class through the unit factory). Controlling thread;
// Render and GetInfo run on the audio thread.
#include <cstdint>

#include "base/KxString.h"
#include "sound/graph/VosFxP.h"
#include "sound/modules/VosMomMidifileMeta.h"

// What the handler needs of the composer node beyond the node interface; the
// subsystem that builds the node registers it at set-up (null removes).
struct VosComposerNodeHooks
{
    // Loads a document (text or share text) into the node; 0 on success.
    int32_t (*loadDocument)(VosFxP* node, const char* data, int32_t size, int32_t value);
    // 1 while the node plays.
    int32_t (*isPlaying)(VosFxP* node);
};
void VosRegisterComposerNode(const VosComposerNodeHooks* hooks);
// The node's playing flag through the hooks; -1 when none are registered.
int32_t VosComposerNodeIsPlaying(VosFxP* node);
// Loads a document into the node through the hooks; -996 when none are registered.
int32_t VosComposerNodeLoad(VosFxP* node, const char* data, int32_t size, int32_t value);

// Record that carries a text to the output module (keys 16 and 17).
struct VosMomTextRecord
{
    int32_t size;  // 72
    int32_t reserved0;
    const char* text;
    int32_t length;
    int32_t reserved[13];
};
static_assert(sizeof(void*) != 8 || sizeof(VosMomTextRecord) == 72, "text record is 72 bytes");

class VosMomMidifileMetaGemvane : public VosMomMidifileMeta
{
public:
    ~VosMomMidifileMetaGemvane() override;
    static VosMomMidifileMeta* Create(KxContext* context);

    bool Open(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record) override;
    int32_t Sequence() override { return 0; }
    int32_t SetFormat(const void* format) override;
    int32_t Render(void* buffer, void* status) override;
    intptr_t GetInfo(int32_t key) override;
    intptr_t SetValue(int32_t key, intptr_t value) override;
    VosFxP* GetNode() override { return m_node; }
    bool GetDocumentText(KxString* text) override;
    bool SetVoiceNetworks(const char* text) override;
    bool SetEffects(const char* text) override;
    bool SetDocumentText(const char* text, int32_t value) override;
    int32_t GetKind() override { return 4; }
    const char* GetName() const override { return "VosMomMidifileMetaGemvane"; }

private:
    VosMom* m_output = nullptr;
    const uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    VosFxFormat m_format{};
    VosFxP* m_node = nullptr;
    KxString m_emptyText;
};
