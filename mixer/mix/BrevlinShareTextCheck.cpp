// Share links checked as documents before an import keeps them.
#include "mixer/mix/BrevlinShareTextCheck.h"

#include <cstring>
#include <memory>

#include "base/KxString.h"
#include "composer/document/Gemvane_File.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/modules/VosMomSynthDocument.h"
#include "sound/modules/VosMomVrd.h"

namespace
{
bool Fail(std::string* cause, const std::string& why)
{
    if (cause)
        *cause = why;
    return false;
}

bool StartsWith(const char* text, int32_t length, const char* prefix, int32_t prefixLength)
{
    return length >= prefixLength && std::memcmp(text, prefix, static_cast<size_t>(prefixLength)) == 0;
}

// A reader's sentence without its line break.
std::string Sentence(const char* text)
{
    std::string s(text ? text : "");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// A composer document that loads, or a Standard MIDI File that the MIDI file
// module opens: what the cell's player asks of the music when it opens.
bool MusicReads(KxContext* context, const uint8_t* data, int32_t size, std::string* cause, const std::string& head)
{
    if (data && size >= 4 && std::memcmp(data, "MThd", 4) == 0)
    {
        std::unique_ptr<VosMomMidifile> module(VosMomMidifile::CreateAndOpen(nullptr, data, size, nullptr));
        return module ? true : Fail(cause, head + "its MIDI file is cut short or damaged.");
    }
    if (!data || size <= 0 || !IsGemvaneText(data, size, nullptr))
        return Fail(cause, head + "its music is neither a MIDI file nor a composer document.");
    // The stored forms are read with a NUL after the bytes.
    const std::string copy(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    Gemvane_File document(context, copy.c_str(), size);
    if (document.GetLoadResult() == 0)
        return true;
    const std::string limit = Sentence(document.GetLoadMessage());
    return Fail(cause, head + "its composer document " +
                           (limit.empty() ? std::string("is cut short or damaged.") : "does not load: " + limit + "."));
}

// The synth file as the container handler opens it for a cell: through the
// synth document model set-up registers (its members and texts, its music),
// else the container's first music member.
bool SynthMusicReads(KxContext* context, const VosMomVrdMembers& members, const uint8_t* text, int32_t length,
                     std::string* cause, const std::string& head)
{
    std::unique_ptr<VosMomSynthDocument> model(VosMomCreateSynthDocument(context));
    if (model)
    {
        VosMomSynthDocumentMusic music;
        KxString error;
        const int32_t loaded = model->Load(text, length, &music, &error);
        if (loaded != 0)
        {
            const std::string why = Sentence(error.GetText());
            return Fail(cause, head + (!why.empty() ? why
                                       : loaded == -996 ? std::string("its music is neither a MIDI file nor a composer document.")
                                                        : std::string("it is cut short or damaged.")));
        }
        if (music.midiData)
            return MusicReads(context, music.midiData, music.midiSize, cause, head);
        if (music.composerData)
            return MusicReads(context, music.composerData, music.composerSize, cause, head);
        return Fail(cause, head + "it holds no music.");
    }
    for (int32_t i = 0; i < members.Count(); ++i)
        if (members.At(i).type == VOSVRD_TYPE_MUSIC)
            return MusicReads(context, members.At(i).data, members.At(i).size, cause, head);
    return Fail(cause, head + "it holds no music.");
}
}  // namespace

bool BrevlinShareTextReads(KxContext* context, const char* text, int32_t length, std::string* cause)
{
    if (cause)
        cause->clear();
    if (!text || length <= 0)
        return Fail(cause, "There is no link.");
    if (StartsWith(text, length, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength))
    {
        // A link cut short (a mail program cuts long ones) or changed loads as nothing.
        Gemvane_File document(context, text, length);
        if (document.GetLoadResult() == 0)
            return true;
        const std::string limit = Sentence(document.GetLoadMessage());
        return Fail(cause, "The composer link does not read as a document: " +
                               (limit.empty() ? std::string("it is cut short or damaged.") : limit + "."));
    }
    if (StartsWith(text, length, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength))
    {
        const std::string head = "The synth link does not read as a document: ";
        VosMomVrdMembers members;
        KxString error;
        if (VosMomVrdRead(&members, reinterpret_cast<const uint8_t*>(text), length, context, &error) != 0)
        {
            const std::string why = Sentence(error.GetText());
            return Fail(cause, head + (why.empty() ? std::string("it is cut short or damaged.") : why));
        }
        // What the cell will open: the synth document and the music it plays.
        return SynthMusicReads(context, members, reinterpret_cast<const uint8_t*>(text), length, cause, head);
    }
    return Fail(cause, "The text is no composer or synth link.");
}
