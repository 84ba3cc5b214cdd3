/*
 * Keeps linked lists of names, fills them in the constructor and answers questions about file
 * extensions from them. Every addition ends in Append, which asks Find first so that a list holds
 * a name once, whatever its case. The two kind queries are the same Find on different lists, so
 * "ogg" is audio through the decoders while "mid" is known through the file kinds.
 */
#include "sound/codecs/Codecs.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "base/KxString.h"
#include "sound/VosResult.h"

Codecs::Codecs()
{
    // The heads must be null before the first add, because Append searches the list through Find.
    for (KxListHeader& list : m_lists)
        list = {nullptr, nullptr};
    AddCodec(ENCODERS, "vos/encode", "au");
    AddCodec(ENCODERS, "vos/encode", "wav");
    AddCodec(DECODERS, "vos/decode", "au");
    AddCodec(DECODERS, "vos/decode", "wav");
    AddCodec(DECODERS, "vos/decode", "ogg");
    AddKind("gemvane", 2);
    AddKind("sylbrin", 3);
    AddKind("mod", 3);
    AddKind("mid", 1);
    AddKind("kar", 1);
    AddName("feedback");
}

Codecs::~Codecs()
{
    for (KxListHeader& list : m_lists)
        KxListClear(&list, nullptr);
}

const Codecs::Entry* Codecs::Find(List list, const char* name) const
{
    if (!name)
        return nullptr;
    for (const KxListLink* node = m_lists[list].head; node; node = node->next) {
        const Entry* entry = static_cast<const Entry*>(node);
        if (VosStrICmp(entry->name, name) == 0)
            return entry;
    }
    return nullptr;
}

Codecs::Entry* Codecs::Append(List list, const char* name, int32_t kind)
{
    // The index is checked before Find uses it, and 255 bytes plus the terminator just fill name,
    // so the copy below stays in bounds.
    if (list < 0 || list >= LIST_COUNT || !name || std::strlen(name) > MAX_NAME_BYTES || Find(list, name))
        return nullptr;
    Entry* entry = nullptr;
    try {
        entry = static_cast<Entry*>(KxCalloc(1, sizeof(Entry)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::strcpy(entry->name, name);
    entry->kind = kind;
    return static_cast<Entry*>(KxListInsertAt(&m_lists[list], entry, 0x7fffffff));
}

Codecs::Entry* Codecs::AddCodec(List list, const char* family, const char* name)
{
    (void)family;
    return Append(list, name, 0);
}

Codecs::Entry* Codecs::AddKind(const char* name, int32_t kind)
{
    return Append(FILE_KINDS, name, kind);
}

Codecs::Entry* Codecs::AddName(const char* name)
{
    return Append(EXTRA_NAMES, name, 0);
}

int32_t Codecs::IsKnownFileKind(const char* extension) const
{
    return Find(FILE_KINDS, extension) ? 1 : 0;
}

int32_t Codecs::IsAudioFileKind(const char* extension) const
{
    return Find(DECODERS, extension) ? 1 : 0;
}

void Codecs::BuildFileFilter(KxString& text) const
{
    bool first = true;
    // Adding the encoders would list au and wav twice. The names the constructor registers give
    // "*.au;*.wav;*.ogg;*.gemvane;*.sylbrin;*.mod;*.mid;*.kar".
    for (List list : {DECODERS, FILE_KINDS}) {
        for (const KxListLink* node = m_lists[list].head; node; node = node->next) {
            if (!first)
                text.Append(";");
            first = false;
            text.Append("*.");
            text.Append(static_cast<const Entry*>(node)->name);
        }
    }
}
