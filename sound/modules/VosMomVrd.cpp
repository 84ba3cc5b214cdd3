/*
 * Packs named members into one binary container and takes such a container apart again. The layout
 * is an 8-byte start, one entry per member (name field length, name field, body size), then the
 * non-empty bodies in the same order, each followed by zero padding. Writer and reader work out
 * these positions with the same arithmetic, so they must change together. Writing can wrap the
 * result in a ZIP and Base64, which reading undoes first. After a read the collection owns an
 * unpacked block and the bodies loaded by name; a bare container's bodies point into the caller's
 * bytes, which must outlive them.
 */
#include "sound/modules/VosMomVrd.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "base/KxBase64.h"
#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxMemoryBuffer.h"
#include "base/KxSafePath.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"
#include "sound/VosResult.h"
#include "sound/modules/VosMomLimits.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/modules/VosMomTypes.h"

namespace {

const char kZipLabel[] = "sylbrin.zip";
const char kZipMember[] = "p.sylbrin";

int32_t ReadLe32(const uint8_t* p)
{
    // Assembled byte by byte, so p needs no alignment and the host's byte order does not matter. A
    // set top bit gives a negative number, which the reader's range checks refuse.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool WriteLe32(KxStream* stream, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    return stream->Write(bytes, 4) == 4;
}

bool WriteZeros(KxStream* stream, int32_t count)
{
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    // The source holds four zeros, so count must not exceed 4; both callers stay within that. Zero
    // or less writes nothing and succeeds.
    return count <= 0 || stream->Write(zeros, count) == count;
}

const char* Extension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension, "a/b.ogg" gives
    // ".ogg" with its dot.
    if (!dot || (slash && slash > dot))
        return nullptr;
    return dot;
}

// Only the text is folded (A-Z to lower case, backslash to slash), so the prefix must already be
// lower case with forward slashes. A text shorter than the prefix fails at its NUL.
bool MomVrdStartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
    {
        char a = *text;
        char b = *prefix;
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a == '\\')
            a = '/';
        if (a != b)
            return false;
    }
    return true;
}

// Sets the reader's error text and answers -999.
int32_t Fail(KxContext* context, KxString* error, const char* text)
{
    if (context)
        context->SetErrorText(text);
    if (error)
        error->Assign(text);
    return VOSMOM_BAD_INPUT;
}

bool IsBareContainer(const uint8_t* data, int32_t length)
{
    // The tag and the count take 8 bytes, so a pass here also makes reading the count at offset 4
    // valid.
    return length > 7 && (std::memcmp(data, "SYL2", 4) == 0 || std::memcmp(data, "VRD2", 4) == 0);
}

// The container inside a ZIP: the first member whose name holds ".sylbrin".
uint8_t* UnzipContainer(const uint8_t* data, int32_t length, KxContext* context, int32_t* size)
{
    KxZipFile zip(context);
    if (!zip.Init() || !zip.OpenMemory(data, length))
        return nullptr;
    for (int32_t i = 0; i < zip.GetItemCount(); ++i)
    {
        const KxZipItem* item = zip.GetItem(i);
        if (item && std::strstr(item->GetStoredName().GetText(), ".sylbrin"))
        {
            // The size the archive states is checked before anything is unpacked. The first
            // matching name decides: if it is too large, no later member is tried.
            if (item->GetSize() < 0 || item->GetSize() > kVosVrdMaxBytes)
                return nullptr;
            return zip.ReadItem(*item, size);
        }
    }
    return nullptr;
}

}  // namespace

void VosMomVrdMembers::Clear()
{
    // Only `owned` bodies are freed one by one; `data` may point into a kept block or into the
    // caller's bytes. The collection can be filled again afterwards.
    for (VosMomVrdMember* member : m_members)
    {
        KxFree(member->owned);
        delete member;
    }
    m_members.clear();
    for (uint8_t* block : m_blocks)
        KxFree(block);
    m_blocks.clear();
}

void VosMomVrdMembers::Add(const char* name, const uint8_t* data, int32_t size)
{
    VosMomVrdMember* member = new VosMomVrdMember();
    // A null name is stored as an empty one, which has no extension and so makes the member a
    // sample.
    member->name.Assign(name ? name : "");
    member->data = data;
    member->size = size;
    member->type = VosMomVrdMemberType(member->name.GetText());
    m_members.push_back(member);
}

void VosMomVrdMembers::Keep(uint8_t* block)
{
    // Ownership passes to the collection here; Clear frees the block, so the caller must not.
    m_blocks.push_back(block);
}

int32_t VosMomVrdMemberType(const char* name)
{
    // The comparison ignores case, so "Piano.DLS" is a DLS bank. A missing name or extension and
    // an unknown extension all end as a sample.
    const char* ext = name ? Extension(name) : nullptr;
    if (!ext)
        return VOSVRD_TYPE_SAMPLE;
    if (VosStrICmp(ext, ".xml") == 0 || VosStrICmp(ext, ".txt") == 0)
        return VOSVRD_TYPE_TEXT;
    if (VosStrICmp(ext, ".mid") == 0 || VosStrICmp(ext, ".gemvane") == 0)
        return VOSVRD_TYPE_MUSIC;
    if (VosStrICmp(ext, ".dls") == 0)
        return VOSVRD_TYPE_DLS;
    return VOSVRD_TYPE_SAMPLE;
}

bool VosMomVrdShouldEmbed(KxContext* context, const char* name)
{
    const char* ext = name ? Extension(name) : nullptr;
    // The tests run from cheap to costly, and each doubt answers true, since embedding keeps the
    // bytes with the document. An ".ogg" under one of the two folders is left out only if the
    // archives hold it; a ".wav" there is embedded regardless.
    if (!ext || (VosStrICmp(ext, ".dls") != 0 && VosStrICmp(ext, ".ogg") != 0 && VosStrICmp(ext, ".gemvane") != 0))
        return true;
    if (!context || !KxIsSafeRelativeName(name))
        return true;
    if (!MomVrdStartsWithNoCase(name, "quenvar/brevlin/paks/") && !MomVrdStartsWithNoCase(name, "quenvar/brevlin/data/"))
        return true;
    // Only what a reader can find again by name is left out.
    KxFileSystem* files = context->GetFileSystem();
    return !files || !files->HasArchiveEntry(name);
}

bool VosMomVrdWrite(KxStream* stream, const VosMomVrdMembers& members, KxString* error, int32_t mode,
                    KxContext* context)
{
    KxString scratch;
    // Messages always have somewhere to go, so the code below need not test `error` again.
    KxString* message = error ? error : &scratch;
    if (!stream)
    {
        message->Assign("Error writing VRD file header!");
        return false;
    }
    KxStream_ReadWrite_Memory* temporary = nullptr;
    KxStream* out = stream;
    // Mode 0 builds the container in memory first, so nothing reaches the caller's stream until
    // the whole share text is ready. Mode 1 writes directly, and a failure can leave a partial
    // container in the stream.
    if (mode == 0)
    {
        temporary = KxCreateMemoryStream(0);
        if (!temporary)
        {
            message->Assign("Error writing VRD file header!");
            return false;
        }
        out = temporary;
    }
    message->Assign("");
    // Covers the failures up to the end of the bodies, while the temporary stream may still be
    // held; the later steps release their own objects.
    auto fail = [&](const char* text) {
        message->Assign(text);
        if (temporary)
            temporary->Release();
        return false;
    };

    if (out->Write("SYL2", 4) != 4)
        return fail("Error writing VRD file header!");
    if (!WriteLe32(out, members.Count()))
        return fail("Error writing file count to header!");
    // Each size as written in the header is remembered, so the body pass writes exactly what the
    // header announced without asking the file system again.
    std::vector<int32_t> sizes(static_cast<size_t>(members.Count()), 0);
    int64_t running = 8;
    for (int32_t i = 0; i < members.Count(); ++i)
    {
        const VosMomVrdMember& member = members.At(i);
        const int32_t n = member.name.GetLength();
        // Room for the name and its NUL, rounded up to a multiple of 4: a 5-character name needs 6
        // bytes and gets a field of 8, with 2 zeros after the NUL.
        const int32_t field = (n + 1 + 3) & ~3;
        if (!WriteLe32(out, field))
            return fail("Error writing file name length to header!");
        if (out->Write(member.name.GetText(), n + 1) != n + 1)
            return fail("Error writing file name to header!");
        if (!WriteZeros(out, field - (n + 1)))
            return fail("Error writing file name to header!");
        // Size 0 tells the reader to find the member by name, so a member that is empty anyway is
        // also looked up by name when read.
        const int32_t size = VosMomVrdShouldEmbed(context, member.name.GetText()) ? member.size : 0;
        sizes[static_cast<size_t>(i)] = size;
        if (!WriteLe32(out, size))
            return fail("Error writing file data to header!");
        // Counts the length, the name field and the size. For the 5-character name as the only
        // entry, 8 + 4 + 8 + 4 puts the first body at 24.
        running += 4 + field + 4;
    }
    if (running % 4 != 0)
        return fail("Error writing alignment data to header!");
    for (int32_t i = 0; i < members.Count(); ++i)
    {
        const int32_t size = sizes[static_cast<size_t>(i)];
        if (size <= 0)
            continue;
        if (!members.At(i).data || out->Write(members.At(i).data, size) != size)
            return fail("Error writing file data to body!");
        running += size;
        // Between 1 and 4 zeros, never none: a 5-byte body from 24 ends at 29 and gets 3, an
        // 8-byte body ends at 32 and still gets 4. The reader skips by the same formula, so
        // dropping the 4 for aligned bodies would shift each later body.
        const int32_t pad = 4 - static_cast<int32_t>(running % 4);
        if (!WriteZeros(out, pad))
            return fail("Error writing file data to body!");
        running += pad;
    }
    if (mode != 0)
        return true;

    // Share text: prefix + Base64 of a ZIP holding the container.
    int32_t containerSize = 0;
    // The bytes are copied out before the stream is released, and the copy is freed once `content`
    // has been assigned from it.
    char* container = temporary->CopyContents(&containerSize);
    temporary->Release();
    temporary = nullptr;
    KxMemoryBufferBase<unsigned char> content;
    const bool copied = container && content.Assign(reinterpret_cast<unsigned char*>(container), containerSize);
    KxFree(container);
    KxStream_ReadWrite_Memory* zip = copied ? KxCreateMemoryStream(0) : nullptr;
    const char* names[1] = {kZipMember};
    const KxMemoryBufferBase<unsigned char>* contents[1] = {&content};
    if (!zip || !KxZipWriteArchive(zip, kZipLabel, 1, names, contents))
    {
        if (zip)
            zip->Release();
        message->Assign("Error writing VRD archive!");
        return false;
    }
    int32_t zipSize = 0;
    char* zipped = zip->CopyContents(&zipSize);
    zip->Release();
    if (!zipped)
    {
        message->Assign("Error writing VRD archive!");
        return false;
    }
    KxString text;
    KxBase64Encode(reinterpret_cast<const uint8_t*>(zipped), zipSize, &text, false, false);
    KxFree(zipped);
    if (stream->Write(kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength) != kSylbrinShareTextPrefixLength ||
        stream->Write(text.GetText(), text.GetLength()) != text.GetLength())
    {
        message->Assign("Error writing VRD share text!");
        return false;
    }
    return true;
}

int32_t VosMomVrdRead(VosMomVrdMembers* members, const uint8_t* data, int32_t length, KxContext* context,
                      KxString* error)
{
    // Old texts are cleared first, so after a success neither place still shows an earlier
    // failure.
    if (context)
        context->SetErrorText("");
    if (error)
        error->Assign("");
    if (!members)
        return VOSMOM_BAD_INPUT;
    // Whatever the collection held is freed before the input is looked at, so a refused file does
    // not leave the old members behind. A failure further down leaves the members added so far,
    // some without data; use them only after a result of 0.
    members->Clear();
    if (!data || length <= 0 || length > kVosVrdMaxBytes)
        return Fail(context, error, "Invalid sylbrin file data!\n");

    // Unwrap share text or a ZIP into a block the members may point into.
    uint8_t* unpacked = nullptr;
    int32_t unpackedSize = 0;
    // The length test comes first so that memcmp does not read past a short input.
    if (length >= kSylbrinShareTextPrefixLength &&
        std::memcmp(data, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength) == 0)
    {
        int32_t zipSize = 0;
        uint8_t* zip = KxBase64UrlDecode(reinterpret_cast<const char*>(data) + kSylbrinShareTextPrefixLength,
                                         length - kSylbrinShareTextPrefixLength, &zipSize);
        // The decoded ZIP is only an intermediate and is freed right after; the container is a
        // block of its own.
        if (zip)
            unpacked = UnzipContainer(zip, zipSize, context, &unpackedSize);
        KxFree(zip);
        if (!unpacked)
            return Fail(context, error, "Invalid sylbrin file data!\n");
    }
    else if (length >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0)
    {
        unpacked = UnzipContainer(data, length, context, &unpackedSize);
        if (!unpacked)
            return Fail(context, error, "Invalid sylbrin file data!\n");
    }
    if (unpacked)
    {
        // Handed over before any further check, so each failure return below leaves the block to
        // Clear. From here on `data` and `length` mean the container, whichever form came in.
        members->Keep(unpacked);
        data = unpacked;
        length = unpackedSize;
    }
    if (!IsBareContainer(data, length))
        return Fail(context, error, "Invalid sylbrin file data!\n");

    // The count is bounded before the loop: an entry needs 4 bytes of length, a field of at least
    // 4 and 4 bytes of size, so a 32-byte container can name at most (32 - 8) / 12 = 2 members.
    const int32_t count = ReadLe32(data + 4);
    if (count < 1)
        return Fail(context, error, "File contains zero files!\n");
    // Every entry header takes at least 12 bytes.
    if (count > kVosVrdMaxMembers || count > (length - 8) / 12)
        return Fail(context, error, "File header appears corrupt!\n");
    std::vector<int32_t> sizes;
    std::unordered_set<std::string> seen;
    // Stays between 0 and `length`, so the checks compare against `length - position`, which
    // cannot overflow as `position + field` could with a huge stored field.
    int32_t position = 8;
    for (int32_t i = 0; i < count; ++i)
    {
        if (length - position < 4)
            return Fail(context, error, "File header appears corrupt!\n");
        const int32_t field = ReadLe32(data + position);
        position += 4;
        if (field < 4)
            return Fail(context, error, "File name seems too short\n");
        if (length - position < field)
            return Fail(context, error, "File seems to be truncated\n");
        const char* name = reinterpret_cast<const char*>(data + position);
        // The name ends at its first NUL. Without one it is cut to field - 1 characters, so the
        // last byte of the field is never taken as part of the name.
        const void* nul = std::memchr(name, 0, static_cast<size_t>(field - 1));
        const int32_t nameLength =
            nul ? static_cast<int32_t>(static_cast<const char*>(nul) - name) : field - 1;
        KxString memberName;
        memberName.Assign(name, nameLength);
        // Names match without regard to case; a name given twice would be read twice.
        std::string key(name, static_cast<size_t>(nameLength));
        // Only A-Z are folded, and only in the key; the member keeps its name as stored.
        for (char& c : key)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        if (!seen.insert(key).second)
        {
            KxString message("File name appears twice: ");
            message.Append(memberName.GetText());
            message.Append("\n");
            return Fail(context, error, message.GetText());
        }
        position += field;
        if (length - position < 4)
            return Fail(context, error, "File seems to be truncated\n");
        const int32_t size = ReadLe32(data + position);
        position += 4;
        if (size < 0)
            return Fail(context, error, "File length appears to be corrupted\n");
        // Bodies start after the last entry, so data and size stay empty here and the second loop
        // fills them in from `sizes`.
        members->Add(memberName.GetText(), nullptr, 0);
        sizes.push_back(size);
    }
    // Single fields are not checked for a multiple of 4, only the sum: two fields of 6 end at 8 +
    // 2 * 14 = 36 and pass.
    if (position % 4 != 0)
        return Fail(context, error, "File alignment problem\n");

    // Names that cannot be found are collected rather than ending the loop, so one error lists
    // them all.
    KxString missing;
    KxFileSystem* files = context ? context->GetFileSystem() : nullptr;
    // Members named only by name count too: the whole container stays within its budget.
    int64_t total = 0;
    const char* overBudget = "Container members need more than the 64 MB a container may hold\n";
    static_assert(kVosVrdMaxBytes == 64 * 1024 * 1024, "the message names the budget");
    for (int32_t i = 0; i < count; ++i)
    {
        VosMomVrdMember& member = members->At(i);
        const int32_t size = sizes[static_cast<size_t>(i)];
        if (size > length - position)
            return Fail(context, error, "File length appears to be corrupted\n");
        if (size == 0)
        {
            // By name: only a safe relative name, and only from the built-in archives.
            int32_t found = 0;
            unsigned char* bytes = nullptr;
            KxStatRecord stat;
            const bool safe = files && KxIsSafeRelativeName(member.name.GetText());
            // The size is asked for first so that an oversized file is reported as over budget
            // instead of being read; the read itself is then capped at what is left of the budget.
            if (safe && files->Stat(member.name.GetText(), &stat) == 0 && total + stat.size > kVosVrdMaxBytes)
                return Fail(context, error, overBudget);
            if (safe)
                bytes = files->ReadFile(member.name.GetText(), &found, false, static_cast<int32_t>(kVosVrdMaxBytes - total));
            // Bytes that did not come from an archive entry are dropped and the name is reported
            // as missing.
            if (!bytes || (found > 0 && !files->HasArchiveEntry(member.name.GetText())))
            {
                KxFree(bytes);
                missing.Append("Could not find file:");
                missing.Append(member.name.GetText());
                missing.Append("\n");
                continue;
            }
            // `owned` makes Clear free this block; `data` alone would not.
            member.owned = bytes;
            member.data = bytes;
            member.size = found;
        }
        else
        {
            member.data = data + position;
            member.size = size;
            position += size;
            // The writer's padding of 1 to 4 bytes, counted from the start of the container. It
            // must be present after the last body too.
            const int32_t pad = 4 - position % 4;
            if (length - position < pad)
                return Fail(context, error, "File seems to be truncated\n");
            position += pad;
        }
        // Embedded and looked-up bodies share one sum, and it is 64-bit so that adding a size
        // cannot wrap before the comparison.
        total += member.size;
        if (total > kVosVrdMaxBytes)
            return Fail(context, error, overBudget);
        if (member.size >= 1 && member.size <= 3)
            return Fail(context, error, "File data length smaller than expected\n");
        // A dot anywhere in the name is enough: "a.b/c" passes and is typed as a sample.
        if (!std::strchr(member.name.GetText(), '.'))
            return Fail(context, error, "File node has no extension\n");
        member.type = VosMomVrdMemberType(member.name.GetText());
    }
    // Each byte must be accounted for, so data after the last padding is refused.
    if (position != length)
        return Fail(context, error, "File longer than expected\n");
    // Checked last, so damage to the container is reported ahead of names that could not be found.
    if (missing.GetLength() > 0)
        return Fail(context, error, missing.GetText());
    return VOSMOM_OK;
}
