#pragma once
// The network half of a synth document: each of the 16 lines' voice network
// (with its polyphony) and insert effect network, and the global effect
// network, read from and written to the document's "<fxms" and "<effects"
// blocks and mirrored into the engine by keyed messages (VosSoftSynthSink.h).
// The network text inside ("<fxm>...</fxm>") is never parsed here. One
// thread at a time (user interface, or the thread opening a synth file).
#include <cstdint>

#include "base/KxString.h"

class KxContext;
class VosMomFileNodeCollection;
class VosSoftSynthSink;

constexpr int32_t kSynthLineCount = 16;

class KxSynthModel
{
public:
    KxSynthModel(KxContext* context, VosMomFileNodeCollection* nodes);
    virtual ~KxSynthModel() { Clear(); }
    KxSynthModel(const KxSynthModel&) = delete;
    KxSynthModel& operator=(const KxSynthModel&) = delete;

    // Applies every "<fxms" block of a text: every line is set (a line without
    // a block to no voice network), keeping its network and polyphony, and
    // sent to the engine. False only for a null text.
    virtual bool ReadVoiceNetworks(const char* text);
    // Reads an "<effects" block into the global and line texts and sends it.
    // False, with the model unchanged and nothing sent, when it is malformed.
    virtual bool ReadEffects(const char* text);
    // False for a line outside 0..15; a polyphony outside 0..100 changes nothing.
    virtual bool SetLineVoiceNetwork(int32_t line, int32_t polyphony, const char* network);
    virtual bool SetGlobalEffects(const char* network);
    virtual bool SetLineEffects(int32_t line, const char* network);

    void SetModule(VosSoftSynthSink* module) { m_module = module; }
    VosSoftSynthSink* GetModule() const { return m_module; }
    void Clear();
    // Applies one "<fxms" block; ignored when its line, polyphony or network is malformed.
    void SetVoiceNetworkText(const char* block);
    // The two document texts from the current state (owned by the model).
    const KxString& BuildVoiceNetworksText();
    const KxString& BuildEffectsText();
    bool SendEffectsText(const char* text);

    // Line 0..15; any other line reads line 0's text, polyphony 0.
    const char* GetLineVoiceNetwork(int32_t line) const;
    const char* GetLineEffects(int32_t line) const;
    int32_t GetLinePolyphony(int32_t line) const;
    const char* GetGlobalEffects() const { return m_globalEffects.GetText(); }
    const KxString& GetEffectsText() const { return m_effectsText; }

    bool LineHasEffects(int32_t line) const;
    bool HasGlobalEffects() const;
    bool LineHasCustomVoiceNetwork(int32_t line) const;

    // Live setters: a given full text replaces the target's stored text, then
    // the change is sent. Lines are not checked here (callers pass 0..15).
    bool SetLineEffectsInputGain(int32_t line, const void* record, const char* text);
    bool SetGlobalEffectsInputGain(const void* record, const char* text);
    bool SetLineVoiceInputGain(int32_t line, const void* record, const char* text);
    bool SetLineEffectsControllerScale(int32_t line, const void* record, const char* text);
    bool SetGlobalEffectsControllerScale(const void* record, const char* text);
    bool SetLineVoiceControllerScale(int32_t line, const void* record, const char* text);
    bool SetLineEffectsUnitParameters(int32_t line, int32_t unit, const char* parameters, const char* text);
    bool SetGlobalEffectsUnitParameters(int32_t unit, const char* parameters, const char* text);
    bool SetLineVoiceUnitParameters(int32_t line, int32_t unit, const char* parameters, const char* text);

private:
    void SendText(int32_t key, int32_t line, const char* text, int32_t length);
    void SendUnit(int32_t key, int32_t line, int32_t unit, const char* parameters);
    void SendConnection(int32_t key, int32_t line, const void* record);
    KxString* Target(int32_t line, bool voice);

    KxString m_voiceNetworks[kSynthLineCount];
    int32_t m_polyphony[kSynthLineCount] = {};
    KxString m_lineEffects[kSynthLineCount];
    KxString m_globalEffects;
    VosSoftSynthSink* m_module = nullptr;
    KxString m_voiceNetworksText;
    KxString m_effectsText;
};
