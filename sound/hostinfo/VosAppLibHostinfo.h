#pragma once
// VosAppLibHostinfo: where the host keeps the user's media and how the
// system's virtual device paths ("device/volume/...", "device/hostfs/...")
// map to host paths. The mixer makes one at start-up; an optional host
// description "quenvar/brevlin/hostinfo.xml" overrides the folders.
// User-interface thread; Init reads a file.
#include <cstdint>

#include "base/KxBase.h"

class KxContext;

// Init record of Create: its size and the application context whose file
// system holds the description (null: the context given to Create).
struct VosAppLibHostinfoInit
{
    int32_t size = sizeof(VosAppLibHostinfoInit);
    KxContext* context = nullptr;
};

// Selectors of GetInfo (the rest answer 0).
enum VosHostinfoSelector : int32_t
{
    VOS_HOSTINFO_EMPTY0 = 0,
    VOS_HOSTINFO_DOCUMENTS_SHORT = 1,
    VOS_HOSTINFO_EMPTY2 = 2,
    VOS_HOSTINFO_PHOTOS_SHORT = 3,
    VOS_HOSTINFO_VIDEOS_SHORT = 4,
    VOS_HOSTINFO_KIND1 = 5,
    VOS_HOSTINFO_DOCUMENTS = 6,
    VOS_HOSTINFO_PHOTOS = 7,
    VOS_HOSTINFO_VIDEOS = 8,
    VOS_HOSTINFO_HOST_KIND = 9,
    VOS_HOSTINFO_KINDS2TO3 = 10,
    VOS_HOSTINFO_MUSIC_SHORT = 11,
    VOS_HOSTINFO_MUSIC = 12,
    VOS_HOSTINFO_KINDS2TO3_AGAIN = 13,
    VOS_HOSTINFO_ONE = 14,
    VOS_HOSTINFO_SOUNDS = 15,
    VOS_HOSTINFO_RINGTONES = 16,
    VOS_HOSTINFO_RECORDINGS = 17,
    VOS_HOSTINFO_APP_FOLDER = 19,
    VOS_HOSTINFO_DESCRIPTION_APPLIED = 20,
    VOS_HOSTINFO_DERIVED1 = 21,
    VOS_HOSTINFO_DERIVED2 = 22,
    VOS_HOSTINFO_MEDIA_VARIANT1 = 23,
    VOS_HOSTINFO_MEDIA_VARIANT2 = 24,
    VOS_HOSTINFO_MEDIA_VARIANT_NUMBER = 25
};

// Texts are NUL-terminated UTF-8 of at most this many bytes before the NUL.
constexpr int32_t kVosHostinfoTextBytes = 256;

class VosAppLibHostinfo : public KxBase
{
public:
    // Constructs and initialises; null on failure.
    static VosAppLibHostinfo* Create(KxContext* context, const VosAppLibHostinfoInit* init);
    ~VosAppLibHostinfo() override = default;

    using KxBase::Init;
    virtual bool Init(KxContext* context, const VosAppLibHostinfoInit* init);
    // Text selectors copy into out (at least 256 bytes; may be null) and answer 0.
    virtual intptr_t GetInfo(int32_t selector, char* out);
    virtual void Reserved1() {}
    virtual int32_t Reserved2() { return 0; }
    // -996 while the second host capability word is 0 (always here), else 0.
    virtual int32_t Reserved3() { return m_capability2 != 0 ? 0 : -996; }
    // 1 when the two virtual paths name the same thing, else 0.
    virtual int32_t IsSamePath(const char* a, const char* b);
    // The host path of a virtual path into out (outBytes, at least 1).
    virtual void ToHostPath(const char* path, char* out, int32_t outBytes);

    // Reads the description through the context's file system. True also
    // when there is none.
    bool ReadHostDescription();

private:
    VosAppLibHostinfo() = default;

    int32_t m_hostKind = 0;
    char m_documentsShort[kVosHostinfoTextBytes] = {};
    char m_empty0[kVosHostinfoTextBytes] = {};
    char m_empty2[kVosHostinfoTextBytes] = {};
    char m_photosShort[kVosHostinfoTextBytes] = {};
    char m_videosShort[kVosHostinfoTextBytes] = {};
    char m_musicShort[kVosHostinfoTextBytes] = {};
    char m_appFolder[kVosHostinfoTextBytes] = {};
    int32_t m_descriptionApplied = 0;
    char m_documents[kVosHostinfoTextBytes] = {};
    char m_photos[kVosHostinfoTextBytes] = {};
    char m_videos[kVosHostinfoTextBytes] = {};
    char m_music[kVosHostinfoTextBytes] = {};
    char m_sounds[kVosHostinfoTextBytes] = {};
    char m_ringtones[kVosHostinfoTextBytes] = {};
    char m_recordings[kVosHostinfoTextBytes] = {};
    int32_t m_kind1 = 0;
    int32_t m_kinds2to3 = 0;
    int32_t m_kind2 = 0;
    int32_t m_backslashPaths = 0;
    int32_t m_mediaVariant1 = 0;
    int32_t m_mediaVariant2 = 0;
    int32_t m_mediaVariantNumber = 0;
    KxContext* m_context = nullptr;
    int32_t m_derived1 = 0;
    int32_t m_derived2 = 0;
    int32_t m_capability1 = 0;
    int32_t m_capability2 = 0;
};
