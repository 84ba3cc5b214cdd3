/*
 * Gathers the folders and flags that describe the host, and translates device-style paths into
 * host paths. Create allocates the object and Init runs ReadHostDescription, which sets defaults
 * and then overlays them with attributes of an XML description if one can be read. GetInfo later
 * serves the stored values by number. The two path functions use none of that state: ToHostPath
 * rewrites a path, and IsSamePath compares two after stripping prefixes.
 */
#include "sound/hostinfo/VosAppLibHostinfo.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "base/KxSystem.h"
#include "base/KxText.h"

namespace {

constexpr const char* kDescriptionName = "quenvar/brevlin/hostinfo.xml";
constexpr const char* kAppFolder = "/brevlin";

// Copies at most 255 bytes and always terminates.
void SetText(char* field, const char* text, size_t length)
{
    if (length > kVosHostinfoTextBytes - 1)
        length = kVosHostinfoTextBytes - 1;
    std::memcpy(field, text, length);
    field[length] = 0;
}

void SetText(char* field, const char* text)
{
    SetText(field, text ? text : "", text ? std::strlen(text) : 0);
}

// The media element's attribute into field; false when absent.
bool TakeAttribute(char* field, const char* xml, int32_t size, const char* attribute)
{
    int32_t length = 0;
    // The value comes as a pointer and a length, so the copy goes by the length instead of looking
    // for a terminator. When the attribute is absent the field keeps what it had.
    const char* value = KxTextFindTagAttribute(xml, size, "media", attribute, &length);
    if (!value || length < 0)
        return false;
    SetText(field, value, static_cast<size_t>(length));
    return true;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    // The comparison stops at a terminator, so a text shorter than the prefix does not match. A
    // match therefore proves that the caller can skip the prefix and stay inside the text.
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// The caller owns the result. Null means either that memory ran out or that Init failed, in which
// case the object has already been deleted.
VosAppLibHostinfo* VosAppLibHostinfo::Create(KxContext* context, const VosAppLibHostinfoInit* init)
{
    VosAppLibHostinfo* info = new (std::nothrow) VosAppLibHostinfo();
    if (!info)
        return nullptr;
    if (!info->Init(context, init))
    {
        delete info;
        return nullptr;
    }
    return info;
}

bool VosAppLibHostinfo::Init(KxContext* context, const VosAppLibHostinfoInit* init)
{
    // The record's context wins over the argument, but it is read only if the stated size covers
    // the whole record.
    m_context = init && init->size >= static_cast<int32_t>(sizeof(VosAppLibHostinfoInit)) && init->context
                    ? init->context
                    : context;
    if (!KxBase::Init())
        return false;
    return ReadHostDescription();
}

bool VosAppLibHostinfo::ReadHostDescription()
{
    char* texts[] = {m_documentsShort, m_empty0, m_empty2, m_photosShort, m_videosShort, m_musicShort,
                     m_documents,      m_photos, m_videos, m_music,       m_sounds,      m_ringtones,
                     m_recordings};
    // Clearing comes first, so a repeated read keeps no text from the earlier one.
    for (char* t : texts)
        t[0] = 0;
    if (m_context)
        SetText(m_documents, KxGetDocumentsFolder(m_context).GetText());
    SetText(m_appFolder, kAppFolder);
    m_hostKind = m_descriptionApplied = 0;
    m_kind1 = m_kinds2to3 = m_kind2 = m_backslashPaths = 0;
    m_mediaVariant1 = m_mediaVariant2 = m_mediaVariantNumber = 0;
    m_derived1 = m_derived2 = 0;

    if (!m_context)
        return true;
    int32_t size = 0;
    unsigned char* data = ReadFileToMemory(kDescriptionName, &size, m_context);
    // An error can come back in the pointer's place, so the result is tested with KxFailed as well
    // as for null before use.
    if (KxFailed(reinterpret_cast<intptr_t>(data)) || !data)
        return true;  // no description: the defaults stand
    if (size > 0)
    {
        const char* xml = reinterpret_cast<const char*>(data);
        const int32_t debug = KxTextGetIntAttributeOr(xml, size, "hostinfo", "debug", 0);
        // The default application folder holds only without a description; a non-empty file clears
        // it.
        m_appFolder[0] = 0;
        m_descriptionApplied = 1;
        m_hostKind = debug;
        // Without the attribute, m_documents keeps the system folder set above and
        // m_documentsShort stays empty.
        if (TakeAttribute(m_documents, xml, size, "documents"))
            SetText(m_documentsShort, m_documents);
        // Short forms are empty here, so each takes the whole full path.
        if (TakeAttribute(m_videos, xml, size, "videos"))
            SetText(m_videosShort, m_videos);
        if (TakeAttribute(m_photos, xml, size, "photos"))
            SetText(m_photosShort, m_photos);
        if (TakeAttribute(m_music, xml, size, "music"))
            SetText(m_musicShort, m_music);
        TakeAttribute(m_sounds, xml, size, "sounds");
        TakeAttribute(m_ringtones, xml, size, "ringtones");
        TakeAttribute(m_recordings, xml, size, "recordings");
    }
    // The texts now sit in the object's own fields, so the buffer can go. An empty file also
    // arrives here and needs the same release.
    KxFree(data);
    m_derived1 = m_capability1 != 0 ? 1 : 0;
    m_derived2 = m_capability2 != 0 ? 1 : 0;
    return true;
}

// Number selectors answer through the return value and leave out alone; text selectors fill out
// and return 0. The size of out is not passed, so it needs kVosHostinfoTextBytes bytes. Unlisted
// selectors such as 18 return 0 without touching out.
intptr_t VosAppLibHostinfo::GetInfo(int32_t selector, char* out)
{
    const char* text = nullptr;
    switch (selector)
    {
    case 0: text = m_empty0; break;
    case 1: text = m_documentsShort; break;
    case 2: text = m_empty2; break;
    case 3: text = m_photosShort; break;
    case 4: text = m_videosShort; break;
    case 5: return m_kind1;
    case 6: text = m_documents; break;
    case 7: text = m_photos; break;
    case 8: text = m_videos; break;
    case 9: return m_hostKind;
    case 10:
    case 13: return m_kinds2to3;
    case 11: text = m_musicShort; break;
    case 12: text = m_music; break;
    case 14: return 1;
    case 15: text = m_sounds; break;
    case 16: text = m_ringtones; break;
    case 17: text = m_recordings; break;
    case 19: text = m_appFolder; break;
    case 20: return m_descriptionApplied;
    case 21: return m_derived1;
    case 22: return m_derived2;
    case 23: return m_mediaVariant1;
    case 24: return m_mediaVariant2;
    case 25: return m_mediaVariantNumber;
    default: return 0;
    }
    if (out)
        SetText(out, text);
    return 0;
}

// "/device/volume/a/b.wav" loses its slash and 14 characters, then gets a slash back: "/a/b.wav".
// Null, "" and "/" give "/". The two buffers must not overlap, since the added slash could
// overwrite text not yet read.
void VosAppLibHostinfo::ToHostPath(const char* path, char* out, int32_t outBytes)
{
    if (!out || outBytes < 1)
        return;
    if (!path)
        path = "";
    if (path[0] == '/' && path[1] != 0)
        ++path;
    // The longer prefixes must be tried before plain "device/", which matches them too and would
    // leave "volume/" in the path.
    if (StartsWithNoCase(path, "device/volume/") || StartsWithNoCase(path, "device/hostfs/"))
        path += 14;
    else if (StartsWithNoCase(path, "device/hostfsroot/"))
        path += 18;
    else if (StartsWithNoCase(path, "device/platfs/"))
        path += 14;
    else if (StartsWithNoCase(path, "device/"))
        path += 7;
    else if (path[0] == '/')
        ++path;
    // Setting bit 0x20 folds ASCII letters to lower case, so "C:/x" and "c:/x" both count as drive
    // paths and get no leading slash.
    const bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':';
    // Truncated to the caller's buffer, always terminated.
    const size_t room = static_cast<size_t>(outBytes) - 1;
    size_t at = 0;
    // With outBytes 5 there is room for 4 characters, so "a/b.wav" becomes "/a/b"; with outBytes 1
    // the result is an empty string.
    if (!drive && at < room)
        out[at++] = '/';
    for (const char* p = path; *p && at < room; ++p)
        out[at++] = *p;
    out[at] = 0;
}

int32_t VosAppLibHostinfo::IsSamePath(const char* a, const char* b)
{
    // Strips fewer prefixes than ToHostPath: "device/platfs/x" and "/x" differ here, though both
    // convert to "/x". Null counts as an empty path.
    auto strip = [](const char* p) {
        if (!p)
            return "";
        if (p[0] == '/')
            ++p;
        if (StartsWithNoCase(p, "device/volume/") || StartsWithNoCase(p, "device/hostfs/"))
            p += 14;
        else if (StartsWithNoCase(p, "device/hostfsroot/"))
            p += 18;
        return p;
    };
    // Case is ignored in the whole remainder, so "/device/volume/Songs" and "songs" give 1.
    return strcasecmp(strip(a), strip(b)) == 0 ? 1 : 0;
}
