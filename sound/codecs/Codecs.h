#pragma once
// The fixed registry of file extensions the sound system handles: the audio
// kinds it writes and reads and the MIDI-like kinds it plays. The mixer makes
// one for its lifetime and asks it for its dialogs' file filter and whether an
// extension is an audio or a playable kind. User-interface thread.
#include <cstdint>

#include "base/KxList.h"

class KxString;

class Codecs
{
public:
    enum : int32_t
    {
        MAX_NAME_BYTES = 255
    };

    // One registered name (a file kind entry also carries its kind number).
    struct Entry : KxListLink
    {
        char name[MAX_NAME_BYTES + 1];
        int32_t kind;
    };

    enum List : int32_t
    {
        ENCODERS = 0,
        DECODERS,
        UNUSED_1,
        UNUSED_2,
        FILE_KINDS,
        EXTRA_NAMES,
        LIST_COUNT
    };

    // Registers encoders au, wav; decoders au, wav, ogg; the file kinds
    // gemvane 2, sylbrin 3, mod 3, mid 1, kar 1; the extra name "feedback".
    Codecs();
    virtual ~Codecs();

    Codecs(const Codecs&) = delete;
    Codecs& operator=(const Codecs&) = delete;

    // Appends the name unless the list holds it (case ignored); the family
    // text is not stored. The new entry, or null (present, too long, no memory).
    Entry* AddCodec(List list, const char* family, const char* name);
    Entry* AddKind(const char* name, int32_t kind);
    Entry* AddName(const char* name);

    // 1 when a file kind has this name (extension without the dot, case ignored).
    int32_t IsKnownFileKind(const char* extension) const;
    // 1 when a decoder has this name: the file is an audio file.
    int32_t IsAudioFileKind(const char* extension) const;
    // Appends "*.name" for every decoder, then every file kind, ";" between them.
    void BuildFileFilter(KxString& text) const;

    const KxListHeader& GetList(List list) const { return m_lists[list]; }

private:
    Entry* Append(List list, const char* name, int32_t kind);
    const Entry* Find(List list, const char* name) const;

    KxListHeader m_lists[LIST_COUNT];
};
