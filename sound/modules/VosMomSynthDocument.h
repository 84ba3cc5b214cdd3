#pragma once
// The synth document model as the container handler sees it: the members of
// a synth file, its voice-network and effects texts, and writing it back.
// The model itself lives in the synthesizer subsystem, above this library, so
// that subsystem registers a creator in each program's set-up
// (VosMomRegisterSynthDocument); without one the container handler reads the
// container alone and keeps no texts. Controlling thread; allocates.
#include <cstdint>

class KxContext;
class KxStream;
class KxString;
class VosMom;

// What a loaded synth file holds to play: its first music member, a Standard
// MIDI File or a composer document (bytes owned by the model).
struct VosMomSynthDocumentMusic
{
    const uint8_t* midiData = nullptr;
    int32_t midiSize = 0;
    const uint8_t* composerData = nullptr;
    int32_t composerSize = 0;
};

class VosMomSynthDocument
{
public:
    virtual ~VosMomSynthDocument() = default;

    // The module the model's line messages and bank assignments go to
    // (borrowed; null sends nothing).
    virtual void SetOutput(VosMom* output) = 0;
    // Loads a synth file (share text, ZIP or bare container): 0; -999 with the
    // reader's sentence in `error`; -996 for a music member that is neither
    // MIDI nor a composer document.
    virtual int32_t Load(const uint8_t* data, int32_t size, VosMomSynthDocumentMusic* music, KxString* error) = 0;
    virtual void GetVoiceNetworksText(KxString* text) = 0;
    virtual void GetEffectsText(KxString* text) = 0;
    // The model's readers: every "<fxms" block of the text, or one "<effects" block.
    virtual bool ReadVoiceNetworks(const char* text) = 0;
    virtual bool ReadEffects(const char* text) = 0;
    // Writes the synth file as share text into `stream`, its music member
    // replaced by `composerText`: the document and music members always,
    // samples that a sample-wavetable region names, DLS members that the DLS
    // wavetable list names. False (the model unchanged) when the file has no
    // composer member or anything fails.
    virtual bool Save(const uint8_t* composerText, int32_t composerSize, KxStream* stream, KxString* error) = 0;
    // The model object itself (the synthesizer's own type).
    virtual void* GetModel() = 0;
};

// Makes an empty model on the base-library context; null on failure.
using VosMomSynthDocumentCreator = VosMomSynthDocument* (*)(KxContext* context);
// Registered at set-up by the synthesizer subsystem; null removes.
void VosMomRegisterSynthDocument(VosMomSynthDocumentCreator creator);
// A new model from the registered creator; null without one.
VosMomSynthDocument* VosMomCreateSynthDocument(KxContext* context);
