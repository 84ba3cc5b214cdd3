/*
 * Judges content by the text of its file name alone, without opening a file. IsContentFileName and
 * IsDecodableFileName cut the extension at the last dot and pass it on; ClassifyContentFile then
 * tries the extension families in a fixed order and reads tempo and flag letters only from a
 * ".sylbrin" name. The display and short name functions return pointers into the caller's text, or
 * a literal "", so the result lives no longer than that text. The only shared state is a built-in
 * codec registry, which stands in when the caller passes null.
 */
#include "mixer/grid/BrevlinContentNames.h"

#include <cctype>
#include <initializer_list>
#include <cstring>
#include <strings.h>

#include "base/KxUtf8.h"
#include "sound/codecs/Codecs.h"

namespace
{
// Null equals nothing, not even another null, so callers can pass a missing extension straight in.
bool Same(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    // The unsigned char casts matter: tolower is undefined for the negative values a plain char
    // can hold for UTF-8 bytes.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // Both texts must end together; without this "mid" would match "midi" as a prefix.
    return *a == *b;
}

// The text after the leading ".", or null when there is no extension.
const char* AfterDot(const char* extension)
{
    if (!extension || extension[0] != '.')
        return nullptr;
    return extension + 1;
}

bool IsKindLetter(char c)
{
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c == 'b' || c == 'c' || c == 'd' || c == 'l' || c == 'u';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const Codecs& BuiltInCodecs()
{
    // Built on the first call that has no registry and kept for later ones; C++ makes this
    // initialisation happen once even with several threads.
    static const Codecs codecs;
    return codecs;
}
}  // namespace

bool IsSylbrinFileExtension(const char* extension) { return Same(extension, ".sylbrin"); }
bool IsGemvaneFileExtension(const char* extension) { return Same(extension, ".gemvane"); }

bool IsMidiFileExtension(const char* extension)
{
    const char* e = AfterDot(extension);
    if (!e)
        return false;
    for (const char* known : {"mid", "midi", "kar", "rtttl", "imy", "mld"})
        if (Same(e, known))
            return true;
    return false;
}

bool IsDecoderExtension(const Codecs* codecs, const char* extension)
{
    const char* e = AfterDot(extension);
    // The *e test keeps a bare "." from reaching the registry as an empty kind.
    return e && *e && (codecs ? *codecs : BuiltInCodecs()).IsAudioFileKind(e) != 0;
}

bool IsModuleExtension(const Codecs* codecs, const char* extension)
{
    if (Same(extension, ".mxmf"))
        return true;
    const char* e = AfterDot(extension);
    return e && *e && (codecs ? *codecs : BuiltInCodecs()).IsKnownFileKind(e) != 0;
}

int32_t ClassifyContentFile(const Codecs* codecs, const char* name, const char* extension, bool* recognised,
                            int32_t* tempo)
{
    bool dummyRecognised = false;
    int32_t dummyTempo = 0;
    if (!recognised)
        recognised = &dummyRecognised;
    if (!tempo)
        tempo = &dummyTempo;
    *recognised = false;
    *tempo = -1;
    if (!extension || !*extension)
        return 0;
    // Decodable audio has class 0, the same value as an unknown file; only recognised tells the
    // two apart. This test runs first, so an extension that is also in a later family counts as
    // audio.
    if (IsDecoderExtension(codecs, extension))
    {
        *recognised = true;
        return 0;
    }
    if (IsMidiFileExtension(extension))
    {
        *recognised = true;
        return kContentMidi;
    }
    if (IsGemvaneFileExtension(extension))
    {
        *recognised = true;
        return kContentMidi | kContentGenerated;
    }
    // A module extension gives the MIDI bit but leaves recognised false, so IsContentFileName
    // answers false for it.
    if (!IsSylbrinFileExtension(extension))
        return IsModuleExtension(codecs, extension) ? kContentMidi : 0;

    *recognised = true;
    if (!name)
        return kContentMidi | kContentGenerated;
    // The file name: after the last "/", up to its last ".".
    const char* end = std::strrchr(name, '.');
    if (!end)
        end = name + std::strlen(name);
    const char* start = name;
    for (const char* p = name; p < end; ++p)
        if (*p == '/')
            start = p + 1;
    // The length is checked before start[1] is read as part of the name. A name without the kind
    // prefix still gets the default class, with tempo left at -1.
    if (end - start < 2 || !IsKindLetter(start[0]) || start[1] != '_')
        return kContentMidi | kContentGenerated;
    const char* rest = start + 2;
    if (rest < end && IsDigit(*rest))
    {
        const char* dash = static_cast<const char*>(std::memchr(rest, '-', static_cast<size_t>(end - rest)));
        if (dash)
        {
            // Accumulation stops once the value reaches 100000000, so at most nine significant
            // digits count and the result fits int32. "b_120-Groove-ak.sylbrin" gives tempo 120
            // and leaves rest at "Groove-ak".
            int64_t value = 0;
            for (const char* p = rest; p < dash && IsDigit(*p); ++p)
                value = value < 100000000 ? value * 10 + (*p - '0') : value;
            *tempo = value == 0 ? kBrevlinContentTempoZero : static_cast<int32_t>(value);
            rest = dash + 1;
        }
    }
    // With the tempo dash already consumed, this one separates the name from the flags. In
    // "b_120-Groove.sylbrin" there is no second dash, so the default class is returned.
    const char* dash = static_cast<const char*>(std::memchr(rest, '-', static_cast<size_t>(end - rest)));
    if (!dash)
        return kContentMidi | kContentGenerated;
    int32_t flags = kContentMidi | kContentGenerated;
    // The flags run to the end of the name, a "." or a "_".
    for (const char* p = dash + 1; *p && *p != '.' && *p != '_'; ++p)
    {
        switch (std::tolower(static_cast<unsigned char>(*p)))
        {
        // Audio replaces the MIDI bit instead of joining it: the default 5 becomes 6, and no later
        // letter brings MIDI back.
        case 'a': flags = (flags | kContentAudio) & ~kContentMidi; break;
        case 'k': flags |= kContentGenerated; break;
        case 's': flags |= kContentFlagS; break;
        case 'o': flags |= kContentFlagO; break;
        case 'm': flags |= kContentFlagM; break;
        default: break;
        }
    }
    return flags;
}

// For "b_120-Groove-ak.sylbrin" the result is "120-Groove" (10 bytes), or "Groove" (6 bytes) with
// skipTempo 1. The text is not terminated there, so callers need byteLength; on a null return both
// counts stay 0.
const char* ParseContentFileName(const char* fileName, int32_t* byteLength, int32_t* charCount, int32_t skipTempo)
{
    if (byteLength)
        *byteLength = 0;
    if (charCount)
        *charCount = 0;
    if (!fileName)
        return nullptr;
    const char* lastDot = std::strrchr(fileName, '.');
    const char* start = fileName;
    const char* end = nullptr;
    if (fileName[0] && IsKindLetter(fileName[0]) && fileName[1] == '_')
    {
        start = fileName + 2;
        // Digits count as a tempo only if a dash follows somewhere; the search for the end then
        // has to start behind that dash, or the name would end at the tempo.
        if (IsDigit(*start) && std::strchr(start, '-'))
        {
            const char* tempoDash = std::strchr(start, '-');
            if (skipTempo == 1 && tempoDash[1])
                start = tempoDash + 1;
            end = std::strchr(tempoDash + 1, '-');
        }
        else
        {
            end = std::strchr(fileName, '-');
        }
        if (!end)
            end = lastDot;
        // A name with the kind prefix needs at least two bytes between start and end, while the
        // plain branch below accepts one.
        if (!end || end <= start || end - start <= 1)
            return nullptr;
    }
    else
    {
        end = lastDot;
        if (!end || end <= start)
            return nullptr;
    }
    const int32_t bytes = static_cast<int32_t>(end - start);
    if (byteLength)
        *byteLength = bytes;
    if (charCount)
        *charCount = KxUtf8CharCountN(start, bytes);
    return start;
}

const char* GetContentShortName(const char* content)
{
    if (!content)
        return "";
    if (content[0] == '<')
    {
        const char* first = nullptr;
        // Adding 4 steps over the space, t, = and the quote. The first value is kept as a fallback
        // while the search goes on for one starting with "c/", which is returned with that prefix.
        for (const char* p = std::strstr(content, " t=\""); p; p = std::strstr(p + 1, " t=\""))
        {
            const char* value = p + 4;
            if (!first)
                first = value;
            if (value[0] == 'c' && value[1] == '/')
                return value;
        }
        return first ? first : "";
    }
    const char* slash = std::strrchr(content, '/');
    const char* name = slash ? slash + 1 : content;
    // Any first character before "_" is dropped, not just a kind letter. Testing name[0] first
    // avoids reading past the end of an empty name.
    if (name[0] && name[1] == '_')
        name += 2;
    return name;
}

const char* ContentDisplayName(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '/');
    // Unlike GetContentShortName, a text without a slash keeps its prefix: "b_Groove" stays
    // "b_Groove" here and becomes "Groove" there.
    if (!slash)
        return path;
    const char* name = slash + 1;
    return name[0] && name[1] == '_' ? name + 2 : name;
}

bool IsMixFileName(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && strcasecmp(dot, ".brevlin") == 0;
}

bool IsDecodableFileName(const Codecs* codecs, const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && IsDecoderExtension(codecs, dot);
}

bool IsContentFileName(const Codecs* codecs, const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return false;
    bool recognised = false;
    ClassifyContentFile(codecs, name, dot, &recognised, nullptr);
    return recognised;
}

const char* ContentFileName(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
