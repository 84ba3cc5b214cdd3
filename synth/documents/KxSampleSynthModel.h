#pragma once
// The in-memory model of one synth file: its members (VosMomFileNode.h), the
// sample part (KxSampleModel.h) and the network part (KxSynthModel.h) of its
// synth document, and the two texts kept verbatim (sample text, midi
// element). Reads the "<syl>" document into model state and engine commands,
// writes it back, applies edited sample parts and loads whole synth files.
// One thread at a time (user interface, or the thread opening the file).
//
// Files: KxSampleSynthModel.cpp (document reader and writer, apply),
// KxSampleSynthModelLoad.cpp (loading, reload, refresh).
#include <cstdint>

#include "base/KxString.h"
#include "synth/documents/KxSampleModel.h"
#include "synth/documents/KxSynthModel.h"
#include "synth/documents/VosMomFileNode.h"

class KxContext;
class VosMomMidifileMeta;

// What loading a synth file found for the MIDI file module.
struct KxSynthLoadResult
{
    const uint8_t* midiData = nullptr;      // a Standard MIDI File member, or null
    int32_t midiLength = 0;
    const uint8_t* composerData = nullptr;  // a composer document member, or null
    int32_t composerLength = 0;
    KxString error;                         // the container reader's sentence on failure
};

using KxSampleTextCallback = void (*)(void* user, void* dialog, const char* sampleText, int32_t flag);

class KxSampleSynthModel
{
public:
    explicit KxSampleSynthModel(KxContext* context);
    virtual ~KxSampleSynthModel();
    KxSampleSynthModel(const KxSampleSynthModel&) = delete;
    KxSampleSynthModel& operator=(const KxSampleSynthModel&) = delete;

    void SetModule(VosSoftSynthSink* module);

    // 0 read whole; -999 at the first malformed element (what came before
    // stays applied); -998 out of memory; -1 a refused bank assignment.
    int32_t ReadDocument(const char* text, int32_t length);
    // Composes the document (sample text replacing the kept one when given)
    // and stores it in the text member it was read from (else the first);
    // false without a text member.
    bool WriteDocument(const char* sampleText, KxString* out);
    // Rebuilds the engine state from the document with this sample text,
    // re-reading every sample and DLS member. On failure the previous
    // document is read back, so model, member and engine agree; false.
    bool ApplySampleText(const char* sampleText);
    // Writes the sample part and hands it to the callback; false (nothing
    // handed over) when the writer refuses the model.
    bool ApplySampleChanges(int32_t flag, KxSampleTextCallback callback, void* user, void* dialog);

    // Loads a synth file (share link, ZIP or container): 0, -999 (error in
    // the result), or -996 for a music member that is neither MIDI nor a
    // composer document.
    int32_t LoadContainer(const uint8_t* data, int32_t length, KxSynthLoadResult* result);
    // Writes the document into its member; the collection to save.
    VosMomFileNodeCollection* UpdateDocumentNode();
    // Re-reads a member: a member the user added from its path, any other
    // only from the mounted archives; then the file part under folder.
    bool ReloadFileNode(VosMomFileNode* node, const char* folder, void* dialog);
    bool RefreshSampleFiles(const char* folder, KxSampleTextCallback callback, void* user, void* dialog);
    // Adds the .dls, .ogg, .wav or .au file at path (relative to the
    // documents folder, absolute, or an archive entry) as a member the user
    // added: 0 added, 1 an existing member of that name and kind re-read,
    // -1 refused (wrong type, a name the document cannot keep, too many
    // members), -2 not a regular file or larger than kSynthMaxFileBytes, -3
    // unreadable. Refusals other than the type are told on dialog.
    int32_t AddFileFromPath(const char* path, void* dialog);
    // The widget on which the model shows its messages when no dialog is
    // given (an alert parent; null for none). Not owned.
    void SetOwnerWidget(void* widget) { m_ownerWidget = widget; }
    void* GetOwnerWidget() const { return m_ownerWidget; }
    // Replaces the sample part by the text and rebuilds the synthesizer
    // (ApplySampleText); false when the text cannot be read or rebuilt.
    bool LoadSampleText(const char* sampleText) { return ApplySampleText(sampleText); }

    VosMomFileNodeCollection& GetNodes() { return m_nodes; }
    KxSampleModel& GetSampleModel() { return m_sampleModel; }
    KxSynthModel& GetSynthModel() { return m_synthModel; }
    const KxString& GetSampleText() const { return m_sampleText; }
    const KxString& GetMidiElement() const { return m_midiElement; }

    // The synth model's text operations, forwarded with the same arguments
    // and result, so editors reach the networks through this model.
    virtual const KxString& BuildVoiceNetworksText() { return m_synthModel.BuildVoiceNetworksText(); }
    virtual bool ReadVoiceNetworks(const char* text) { return m_synthModel.ReadVoiceNetworks(text); }
    virtual bool SetLineVoiceNetwork(int32_t line, int32_t polyphony, const char* network)
    {
        return m_synthModel.SetLineVoiceNetwork(line, polyphony, network);
    }
    virtual bool SetGlobalEffects(const char* network) { return m_synthModel.SetGlobalEffects(network); }
    virtual bool SendEffectsText(const char* text) { return m_synthModel.SendEffectsText(text); }
    virtual const KxString& BuildEffectsText() { return m_synthModel.BuildEffectsText(); }
    virtual bool SetLineEffects(int32_t line, const char* network)
    {
        return m_synthModel.SetLineEffects(line, network);
    }

    // The synth model's live setters: a given full text replaces the target's
    // stored text, then the change is sent to the engine. Lines 0..15.
    bool SetLineEffectsInputGain(int32_t line, const void* record, const char* text)
    {
        return m_synthModel.SetLineEffectsInputGain(line, record, text);
    }
    bool SetGlobalEffectsInputGain(const void* record, const char* text)
    {
        return m_synthModel.SetGlobalEffectsInputGain(record, text);
    }
    bool SetLineVoiceInputGain(int32_t line, const void* record, const char* text)
    {
        return m_synthModel.SetLineVoiceInputGain(line, record, text);
    }
    bool SetLineEffectsControllerScale(int32_t line, const void* record, const char* text)
    {
        return m_synthModel.SetLineEffectsControllerScale(line, record, text);
    }
    bool SetGlobalEffectsControllerScale(const void* record, const char* text)
    {
        return m_synthModel.SetGlobalEffectsControllerScale(record, text);
    }
    bool SetLineVoiceControllerScale(int32_t line, const void* record, const char* text)
    {
        return m_synthModel.SetLineVoiceControllerScale(line, record, text);
    }
    bool SetLineEffectsUnitParameters(int32_t line, int32_t unit, const char* parameters, const char* text)
    {
        return m_synthModel.SetLineEffectsUnitParameters(line, unit, parameters, text);
    }
    bool SetGlobalEffectsUnitParameters(int32_t unit, const char* parameters, const char* text)
    {
        return m_synthModel.SetGlobalEffectsUnitParameters(unit, parameters, text);
    }
    bool SetLineVoiceUnitParameters(int32_t line, int32_t unit, const char* parameters, const char* text)
    {
        return m_synthModel.SetLineVoiceUnitParameters(line, unit, parameters, text);
    }

    // Accessors and predicates of the synth model.
    const char* GetLineVoiceNetwork(int32_t line) const { return m_synthModel.GetLineVoiceNetwork(line); }
    // The line's voice-network text ("<fxm>" ... "</fxm>") as the document holds it.
    const char* GetChannelVoiceNetwork(int32_t line) const { return m_synthModel.GetLineVoiceNetwork(line); }
    int32_t GetChannelPolyphony(int32_t line) const { return m_synthModel.GetLinePolyphony(line); }
    const char* GetGlobalFx() const { return m_synthModel.GetGlobalEffects(); }
    const char* GetChannelFx(int32_t line) const { return m_synthModel.GetLineEffects(line); }
    bool ChannelHasVoiceNetwork(int32_t line) const { return m_synthModel.LineHasCustomVoiceNetwork(line); }
    bool HasGlobalFx() const { return m_synthModel.HasGlobalEffects(); }
    bool ChannelHasFx(int32_t line) const { return m_synthModel.LineHasEffects(line); }

private:
    int32_t ReadDlsWavetable(const char* text, int32_t end, int32_t lt, int32_t* pos);
    int32_t ReadSampleWavetable(char* text, int32_t end, int32_t lt, int32_t* pos, int32_t ordinal,
                                std::vector<DlsRegionInfo>& regions);
    VosMomFileNode* DocumentNode();

    KxContext* m_context;
    VosMomFileNodeCollection m_nodes;
    VosSoftSynthSink* m_module = nullptr;
    KxSampleModel m_sampleModel;
    KxSynthModel m_synthModel;
    KxString m_sampleText;
    KxString m_midiElement;
    int32_t m_documentNode = -1;  // the text member the document was read from
    void* m_ownerWidget = nullptr;
};
