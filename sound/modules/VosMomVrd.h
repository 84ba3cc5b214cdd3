#pragma once
// The multi-file container of a synth document ("SYL2"; older "VRD2" is read
// too): named members (document texts, music, DLS banks, samples) with their
// bodies, and its share-text form ("http://sylbrin.org/?sbn3" + Base64 of a
// ZIP holding the container as "p.sylbrin"). Members stored by name only
// (size 0) are outside data: they resolve only to entries of the mounted
// built-in archives, never to a local file. Controlling thread; allocates.
#include <cstdint>
#include <vector>

#include "base/KxString.h"

class KxContext;
class KxStream;

// Member types from the name's extension.
enum : int32_t
{
    VOSVRD_TYPE_SAMPLE = 0,    // any other extension
    VOSVRD_TYPE_TEXT = 1,      // .xml, .txt
    VOSVRD_TYPE_MUSIC = 2,     // .mid, .gemvane
    VOSVRD_TYPE_DLS = 3,       // .dls
};

struct VosMomVrdMember
{
    KxString name;
    const uint8_t* data = nullptr;  // into the container, or `owned`
    int32_t size = 0;
    int32_t type = VOSVRD_TYPE_SAMPLE;
    uint8_t* owned = nullptr;       // KxMalloc; freed with the collection
};

// The members of one container, in entry order.
class VosMomVrdMembers
{
public:
    VosMomVrdMembers() = default;
    ~VosMomVrdMembers() { Clear(); }
    VosMomVrdMembers(const VosMomVrdMembers&) = delete;
    VosMomVrdMembers& operator=(const VosMomVrdMembers&) = delete;

    void Clear();
    // Adds a member over borrowed bytes (the caller keeps them alive).
    void Add(const char* name, const uint8_t* data, int32_t size);
    int32_t Count() const { return static_cast<int32_t>(m_members.size()); }
    VosMomVrdMember& At(int32_t index) { return *m_members[static_cast<size_t>(index)]; }
    const VosMomVrdMember& At(int32_t index) const { return *m_members[static_cast<size_t>(index)]; }
    // Keeps a block (KxMalloc) the members point into, such as unpacked share text.
    void Keep(uint8_t* block);

private:
    std::vector<VosMomVrdMember*> m_members;
    std::vector<uint8_t*> m_blocks;
};

// Type from a member name's extension (case ignored).
int32_t VosMomVrdMemberType(const char* name);

// Whether a member's bytes go into the container: always, except a ".dls",
// ".ogg" or ".gemvane" member that names an entry of the built-in archives
// under "quenvar/brevlin/paks/" or "quenvar/brevlin/data/".
bool VosMomVrdShouldEmbed(KxContext* context, const char* name);

// Mode 1 writes the bare container into the stream, mode 0 its share text.
// False with a sentence in `error` on failure.
bool VosMomVrdWrite(KxStream* stream, const VosMomVrdMembers& members, KxString* error, int32_t mode,
                    KxContext* context);

// Fills the members from a bare container, a ZIP holding one, or share text.
// 0, or -999 with the sentence in the context's error text (and in `error`
// when given). Members refer into `data` unless it had to be unpacked.
int32_t VosMomVrdRead(VosMomVrdMembers* members, const uint8_t* data, int32_t length, KxContext* context,
                      KxString* error = nullptr);
