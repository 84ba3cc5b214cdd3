#pragma once
// The editor's document adaptor (Gemvane_FileAdaptor) as the processor plays
// it: a thin owner that answers IGemvanePluginAdaptor with the adaptor's own
// calls (no clock sync, the MIDI thread left to its routing). Play and Stop
// run where the processor calls them (the host's audio thread, inside its
// lock); making and deleting on the message thread.
#include <cstdint>

#include "plugin/GemvanePluginEditor.h"

class Gemvane_FileAdaptor;
class HvSynthEngine;
class VosMomRSoftDls1;

class GemvanePluginFileAdaptor : public IGemvanePluginAdaptor
{
public:
    // Takes the adaptor over, or (owned false) borrows a document panel's
    // until Adopt takes it.
    explicit GemvanePluginFileAdaptor(Gemvane_FileAdaptor* adaptor, bool owned = true);
    ~GemvanePluginFileAdaptor() override;
    void Adopt() { m_owned = true; }

    // An adaptor bound to the player of a document in any stored form, as the
    // editor window loads one; null when the bytes do not load.
    static GemvanePluginFileAdaptor* Load(VosContext* sound, KxContext* application, const uint8_t* bytes,
                                          int32_t size);

    Gemvane_File* GetDocument() override;
    bool Play(const char* outputName, IMomMidiEventObserver* observer, const char* inputName,
              NoteEventFeedbackListener* feedback, bool listen) override;
    void Stop() override;
    bool Prepare(const char* outputName, IMomMidiEventObserver* observer, const char* inputName,
                 NoteEventFeedbackListener* feedback, bool listen) override;
    void StartPrepared() override;
    void Silence() override;
    void SetTempo(double beatsPerMinute) override;
    void SetTicksPerBeat(double ticks) override;
    void SetRecordMidi(bool record, Gemvane_FileEditorComponent* editor) override;
    void ReleaseEditor() override;
    int32_t GetEventFrame() override;
    void DropWhatWasAhead() override;

    Gemvane_FileAdaptor* GetFileAdaptor() const { return m_adaptor; }

private:
    Gemvane_FileAdaptor* m_adaptor;
    bool m_owned;
    HvSynthEngine* m_engine = nullptr;  // the player's synthesizer, found at Play
    VosMomRSoftDls1* m_synth = nullptr;  // and its module
};
