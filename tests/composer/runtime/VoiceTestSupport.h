#pragma once
// A playing in-memory document for voice tests: set values by parameter name, play a
// number of bars in audio-sized blocks, and read back the events and the voices' notes.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/KxMidiEventList.h"
#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "tests/composer/runtime/RuntimeTestDocument.h"

struct VoiceTestEvent
{
    int64_t time;
    int status;
    int data1;
    int data2;
    int length;
    bool operator==(const VoiceTestEvent& o) const
    {
        return time == o.time && status == o.status && data1 == o.data1 && data2 == o.data2 && length == o.length;
    }
};

// A sounding note as the events show it: note-on up to the matching note-off.
struct VoiceTestSpan
{
    int channel;
    int pitch;
    int64_t on;
    int64_t off;
};

// Sets values by parameter name; the document is built and played as in the runtime tests.
class VoiceTestDocument : public RuntimeTestDocument
{
public:
    static constexpr int64_t kBarPulses = 3840; // 4:4 at 960 pulses per beat

    VoiceTestDocument()
    {
        // A steady piece: 60 bpm, 4:4, 64 bars, no random tempo.
        SetPiece("Tempo", "60");
        SetPiece("Tempo Range", "0");
        SetPiece("Meter", "4:4");
        SetPiece("Piece Length", "64");
        SetPiece("Piece Length Range", "0");
        SetPiece("Length Units", "Bars");
        SetPiece("Piece Roots", "C");
    }

    Gemvane_File_ObjectInstance* FirstVoice() { return First(kZnObjectVoice); }
    Gemvane_File_ObjectInstance* AddVoice(const char* name)
    {
        return Add(kZnObjectVoice, name);
    }
    static void Set(Gemvane_File_ObjectInstance* instance, const char* name, const char* text)
    {
        instance->GetParameterInstanceByName(name)->SetValue(text);
    }
    void SetPiece(const char* name, const char* text) { Set(First(kZnObjectPiece), name, text); }
    // The "Value" of the Default rule of a type (2 next-note, 3 harmony, 4 rhythm, 5 scale).
    void SetRule(int type, const char* weights) { Set(First(type), "Value", weights); }

    Composer* Start(uint32_t seed, bool noteFeedback = false)
    {
        ZnEngineRandom().SetSeed(seed);
        doc.SetNoteFeedback(noteFeedback);
        return RuntimeTestDocument::Start();
    }

    static Voice* RuntimeOf(Gemvane_File_ObjectInstance* instance)
    {
        return static_cast<Voice*>(instance->GetRuntimeObject());
    }

    // Plays from the current position for a number of bars in blocks of 441 pulses and
    // returns every event delivered, in time order.
    std::vector<VoiceTestEvent> Play(int bars)
    {
        std::vector<VoiceTestEvent> out;
        const int64_t end = m_position + bars * kBarPulses;
        while (m_position < end)
        {
            const int64_t next = m_position + 441 < end ? m_position + 441 : end;
            // As a render does at the start of each block: from then on the edits of
            // other threads are handed to it.
            if (takeEdits)
                doc.TakeEdits();
            KxMidiEventList events;
            playing->Advance((m_position / kBarPulses) * kBarPulses, m_position, next, &events, false, false);
            Drain(events, out);
            m_position = next;
        }
        return out;
    }

    // Whether Play takes the edits handed over, as a render thread does.
    bool takeEdits = false;

    // Events waiting in the playing file's output list (setters send there).
    std::vector<VoiceTestEvent> TakeOutput()
    {
        std::vector<VoiceTestEvent> out;
        if (playing && playing->GetOutputList())
            Drain(*playing->GetOutputList(), out);
        return out;
    }

    static void Drain(KxMidiEventList& list, std::vector<VoiceTestEvent>& out)
    {
        kx_midi_event* chain = list.TakeEventsUntil(-1);
        for (kx_midi_event* e = chain; e != nullptr; e = e->next)
            if (!e->cancelled)
                out.push_back({e->time, e->message[0], e->message[1], e->message[2], e->length});
        KxMidiEventList::DeleteChain(chain);
    }

    static std::vector<VoiceTestSpan> Spans(const std::vector<VoiceTestEvent>& events)
    {
        std::vector<VoiceTestSpan> spans;
        std::map<std::pair<int, int>, size_t> open;
        for (const VoiceTestEvent& e : events)
        {
            const int kind = e.status & 0xF0;
            const std::pair<int, int> key(e.status & 0x0F, e.data1);
            const bool on = kind == 0x90 && e.data2 > 0;
            const bool off = kind == 0x80 || (kind == 0x90 && e.data2 == 0);
            if (!on && !off)
                continue;
            auto it = open.find(key);
            if (it != open.end())
            {
                spans[it->second].off = e.time;
                open.erase(it);
            }
            if (on)
            {
                open[key] = spans.size();
                spans.push_back({key.first, key.second, e.time, INT64_MAX});
            }
        }
        return spans;
    }

    static std::vector<VoiceComposedNote> History(Voice* voice)
    {
        std::vector<VoiceComposedNote> notes;
        TKxElementListIterator<VoiceComposedNote> it(voice->m_composedNotes);
        while (VoiceComposedNote* n = it.Next())
            notes.push_back(*n);
        return notes;
    }

private:
    int64_t m_position = 0;
};
