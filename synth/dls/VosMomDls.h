#pragma once
// One DLS instrument bank behind the sound system's reference-counted object
// model: the synthesizer finds instruments and note data through it. The
// context's General MIDI bank is one of these (VosGmBank.h). Opened outside
// rendering (allocates); FindInstrument and GetNoteData run on the audio
// thread under the sound lock and allocate nothing.
#include <cstdint>

#include "base/KxBase.h"
#include "synth/dls/DlsCollection.h"

class VosContext;

struct VosMomDlsOptions
{
    int32_t size;        // 16
    int32_t gainOffset;  // decibels added to every region's gain; 0 = none
    VosContext* context; // may be null
};

class VosMomDls : public KxBase
{
public:
    VosMomDls() = default;
    ~VosMomDls() override;

    using KxBase::Init;
    // With data: at least 4 bytes beginning "RIFF", read as a DLS collection
    // (the data must outlive the module). Without data and length: an empty
    // bank with the default connections, for a custom bank. False on failure.
    virtual bool Open(const void* data, int32_t length, const VosMomDlsOptions* options);
    // Creates and opens; null (the module deleted) when the open fails.
    static VosMomDls* CreateAndOpen(const void* data, int32_t length, const VosMomDlsOptions* options);

    // Instrument of the patch (with fallback to bank 0 program, then bank 0
    // program 0, drum bit kept), or null.
    const DlsInstrument* FindInstrument(const DlsPatchId& patch, bool fallback) const;
    // Note data and articulation of the region covering key and velocity;
    // -999 without a collection or instrument, or when no region covers it.
    int32_t GetNoteData(const DlsInstrument* instrument, int32_t key, int32_t velocity, DlsNoteData* note,
                        uint32_t groups, DlsNoteArticulationInfo* articulation,
                        DlsNoteSends* sends = nullptr) const;
    // Kind 0: a new DlsCollectionInfo (KxFree), kind 1: the bank level,
    // others 0; -999 without a collection.
    intptr_t GetDescription(int32_t kind) const;
    // Builds a custom bank from a VosMomDlsCustom record (DlsCustomBank.h).
    // -999 without a collection or record.
    int32_t BuildCustom(const void* record);

    DlsCollection* GetCollection() const { return m_collection; }
    VosContext* GetContext() const { return m_context; }
    // Why the last open could not read its data, or null.
    const char* GetLoadError() const { return m_loadError; }
    const char* GetName() const override { return "VosMomDls"; }

private:
    DlsCollection* m_collection = nullptr;
    VosContext* m_context = nullptr;
    const char* m_loadError = nullptr;
};

// The same as VosMomDls::CreateAndOpen, under the name the factory uses.
VosMomDls* CreateDlsModule(const void* data, int32_t length, const VosMomDlsOptions* options);

// The synthesizer's instrument lookup on a bank module: null without a bank.
const DlsInstrument* FindDlsInstrument(const VosMomDls* bank, const DlsPatchId& patch, bool fallback);
