/*
 * Covers the container format of VosMomVrd from both sides. Members are written to a memory stream
 * and the resulting bytes checked field by field, while containers built by hand, many of them
 * damaged, go through the reader to pin its results and error texts. Such a container holds a
 * signature, a count, then all member headers, and after them the padded bodies. A member with
 * size zero has no body and is looked up by name in the archives mounted in the context. The
 * writer can also produce a text form, which the same read function accepts.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxMemoryBuffer.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"
#include "sound/modules/VosMomVrd.h"

namespace vos_mom_vrd_test
{

namespace {

// Returns whatever reached the stream, even when writing failed, so callers check ok first. Mode 1
// gives the binary container and mode 0 the share text.
std::vector<uint8_t> Write(const VosMomVrdMembers& members, int32_t mode, KxContext* context, std::string* error,
                           bool* ok)
{
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    KxString message;
    *ok = VosMomVrdWrite(stream, members, &message, mode, context);
    *error = message.GetText();
    int32_t size = 0;
    // CopyContents hands over a separate buffer that the caller must free with KxFree; it is
    // copied to a vector before that.
    char* bytes = stream->CopyContents(&size);
    std::vector<uint8_t> out(bytes, bytes + size);
    KxFree(bytes);
    stream->Release();
    return out;
}

// Copying avoids an unaligned read, since fields can lie at any offset. The bytes are taken in
// host order, so the helper expects a little-endian machine, as does PutLe32.
int32_t Le32(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}

void PutLe32(std::vector<uint8_t>& bytes, int32_t v)
{
    uint8_t b[4];
    memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
}

// A container written by hand: (name field length, name, size, body).
struct Entry
{
    // The field length and size are written as given, independent of the name and body, so that an
    // entry can describe a damaged header.
    int32_t field;
    std::string name;
    int32_t size;
    std::vector<uint8_t> body;  // written with 4 - (end % 4) zero bytes after it
};
// INT32_MIN means that the count is taken from the entries; another value is written unchanged,
// which allows counts such as 0, -5 or 1000.
std::vector<uint8_t> Container(const std::vector<Entry>& entries, const char* magic = "SYL2", int32_t count = INT32_MIN)
{
    std::vector<uint8_t> out(magic, magic + 4);
    PutLe32(out, count != INT32_MIN ? count : static_cast<int32_t>(entries.size()));
    for (const Entry& e : entries)
    {
        PutLe32(out, e.field);
        // A negative field length is still written but adds no name bytes. A name as long as the
        // field or longer is cut to fit and has no terminating NUL.
        std::vector<uint8_t> field(static_cast<size_t>(std::max(e.field, 0)), 0);
        if (!field.empty())
            memcpy(field.data(), e.name.data(), std::min(e.name.size(), field.size()));
        out.insert(out.end(), field.begin(), field.end());
        PutLe32(out, e.size);
    }
    // The bodies follow only after all headers, in the same order as their entries.
    for (const Entry& e : entries)
    {
        if (e.body.empty())
            continue;
        out.insert(out.end(), e.body.begin(), e.body.end());
        // Adds 1 to 4 zero bytes, never none: an end at 31 gets 1, and an end at 28, already a
        // multiple of 4, gets 4.
        out.resize(out.size() + (4 - out.size() % 4), 0);
    }
    return out;
}

TEST(VosMomVrdLayout, NameFieldsAndBodyPadding)
{
    struct Case
    {
        std::string name;
        int32_t size;
        int32_t field;      // L
        int32_t padding;    // zero bytes after the body
    };
    // Header: 8 + 4 + L + 4, so the body starts at 16 + L.
    const Case cases[] = {
        {"abc", 8, 4, 4},       {"abcd", 8, 8, 4},       {"a.wav", 7, 8, 1},  {"abcdefg", 5, 8, 3},
        {"long.name", 6, 12, 2}, {"x.dls", 4, 8, 4},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> body(static_cast<size_t>(c.size), 0xAB);
        VosMomVrdMembers members;
        members.Add(c.name.c_str(), body.data(), c.size);
        std::string error;
        bool ok = false;
        const std::vector<uint8_t> bytes = Write(members, 1, nullptr, &error, &ok);
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(0, memcmp(bytes.data(), "SYL2", 4));
        EXPECT_EQ(Le32(bytes, 4), 1);
        EXPECT_EQ(Le32(bytes, 8), c.field) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 12)), c.name);
        // Starts at the name's length, so the terminating NUL is checked along with the filler.
        for (int32_t i = static_cast<int32_t>(c.name.size()); i < c.field; ++i)
            EXPECT_EQ(bytes[12 + static_cast<size_t>(i)], 0) << c.name << " pad " << i;
        EXPECT_EQ(Le32(bytes, 12 + static_cast<size_t>(c.field)), c.size);
        const size_t bodyAt = 16 + static_cast<size_t>(c.field);
        EXPECT_EQ(bytes.size(), bodyAt + static_cast<size_t>(c.size + c.padding)) << c.name;
        for (int32_t i = 0; i < c.padding; ++i)
            EXPECT_EQ(bytes[bodyAt + static_cast<size_t>(c.size + i)], 0);
        // And it reads back.
        VosMomVrdMembers read;
        KxString readError;
        // The writer accepts a name without an extension, but the reader refuses it, hence -999
        // for the three names that have no dot.
        ASSERT_EQ(VosMomVrdRead(&read, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, &readError),
                  c.name == "abc" || c.name == "abcd" || c.name == "abcdefg" ? -999 : 0)
            << c.name << " " << readError.GetText();
    }
}

TEST(VosMomVrdLayout, TypesFromExtensions)
{
    // Case does not matter. Type 0 covers unknown extensions as well as none, so it does not say
    // whether the reader takes the name: "s.wav" can be read, "noext" cannot.
    const std::pair<const char*, int32_t> cases[] = {
        {"a.xml", 1}, {"a.TXT", 1}, {"song.mid", 2}, {"doc.Gemvane", 2}, {"bank.dls", 3},
        {"s.wav", 0}, {"s.ogg", 0},  {"noext", 0},    {"dir.x/name", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VosMomVrdMemberType(c.first), c.second) << c.first;
}

TEST(VosMomVrdRead, ErrorTexts)
{
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    const std::vector<uint8_t> three = {1, 2, 3};
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // The intact container is 32 bytes: 8 for signature and count, 4 + 8 + 4 for the entry's
    // header, 4 for the body and 4 of padding. Cutting at 14 leaves 2 of the 8 name bytes.
    std::vector<uint8_t> truncatedName = Container({{8, "a.wav", 4, four}});
    truncatedName.resize(14);
    std::vector<uint8_t> noSize = Container({{8, "a.wav", 4, four}});
    // At 20 bytes the name is complete and the size field after it is gone.
    noSize.resize(20);
    std::vector<uint8_t> longer = Container({{8, "a.wav", 4, four}});
    longer.push_back(0);
    std::vector<uint8_t> noPadding = Container({{8, "a.wav", 4, four}});
    // Removes the 4 padding bytes, so the data ends with the body at 28; the reader insists on
    // padding even after an aligned body.
    noPadding.resize(noPadding.size() - 4);
    // A size of 0 asks for a lookup by name, and such failures are gathered, so both missing files
    // appear in one text. In "name not terminated" the field holds only "abcd", so the extension
    // is lost.
    const Case cases[] = {
        {"too short", {'S', 'Y', 'L', '2', 1, 0, 0}, "Invalid sylbrin file data!\n"},
        {"wrong magic", Container({{8, "a.wav", 4, four}}, "SYL3"), "Invalid sylbrin file data!\n"},
        {"zero files", Container({}, "SYL2", 0), "File contains zero files!\n"},
        {"negative count", Container({{8, "a.wav", 4, four}}, "SYL2", -5), "File contains zero files!\n"},
        {"count past the data", Container({{8, "a.wav", 4, four}}, "SYL2", 1000), "File header appears corrupt!\n"},
        {"name too short", Container({{0, "", 4, four}}), "File name seems too short\n"},
        {"name field past the end", truncatedName, "File header appears corrupt!\n"},
        {"size missing", noSize, "File seems to be truncated\n"},
        {"size negative", Container({{8, "a.wav", -4, {}}}), "File length appears to be corrupted\n"},
        {"size past the end", Container({{8, "a.wav", 400, four}}), "File length appears to be corrupted\n"},
        {"three bytes", Container({{8, "a.wav", 3, three}}), "File data length smaller than expected\n"},
        {"no extension", Container({{8, "song", 4, four}}), "File node has no extension\n"},
        {"longer than expected", longer, "File longer than expected\n"},
        {"body padding missing", noPadding, "File seems to be truncated\n"},
        {"missing by name", Container({{8, "b.wav", 0, {}}, {8, "c.dls", 0, {}}}),
         "Could not find file:b.wav\nCould not find file:c.dls\n"},
        {"name not terminated", Container({{4, "abcdefgh.wav", 4, four}}), "File node has no extension\n"},
        {"old magic reads", Container({{8, "a.wav", 4, four}}, "VRD2"), ""},
    };
    // Shared by all cases, so each read has to replace the error text of the one before; appending
    // would break the comparison.
    KxContext context{"Gemvane", false};
    for (const Case& c : cases)
    {
        VosMomVrdMembers members;
        const int32_t result =
            VosMomVrdRead(&members, c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &context, nullptr);
        EXPECT_EQ(result, c.error[0] ? -999 : 0) << c.label;
        EXPECT_STREQ(context.GetErrorText().GetText(), c.error) << c.label;
    }
}

TEST(VosMomVrdRead, MembersByNameComeOnlyFromTheBuiltInArchives)
{
    // A built-in archive holding a bank, and a local file of the same kind. The
    // archive's bytes outlive the context that mounts them.
    struct FreeLater
    {
        char* bytes = nullptr;
        ~FreeLater() { KxFree(bytes); }
    } keep;
    // Declared after keep and therefore destroyed before it, so the mounted archive goes away
    // while its bytes still exist.
    KxContext context{"Gemvane", false};
    const std::vector<uint8_t> bank = {'R', 'I', 'F', 'F', 1, 2, 3, 4};
    KxMemoryBufferBase<unsigned char> content;
    ASSERT_TRUE(content.Assign(bank.data(), static_cast<int32_t>(bank.size())));
    const char* names[1] = {"quenvar/brevlin/data/kx_test.dls"};
    const KxMemoryBufferBase<unsigned char>* contents[1] = {&content};
    KxStream_ReadWrite_Memory* zip = KxCreateMemoryStream(0);
    ASSERT_TRUE(KxZipWriteArchive(zip, "builtin.zip", 1, names, contents));
    int32_t zipSize = 0;
    char* zipBytes = zip->CopyContents(&zipSize);
    // Ownership passes to keep right away, so the bytes are also freed when a later ASSERT leaves
    // the test early.
    keep.bytes = zipBytes;
    zip->Release();
    // The mount reads the caller's bytes, which stay alive for the test.
    ASSERT_NE(context.GetFileSystem()->MountMemoryZip("builtin", zipBytes, zipSize), nullptr);
    char local[] = "/tmp/gemvane_vrd_XXXXXX";
    // mkstemp replaces the X characters in place, so local must be a writable array and the cases
    // that use the name must be built after this call.
    const int fd = mkstemp(local);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "RIFFlocal", 9), 9);
    close(fd);

    struct Case
    {
        std::string name;
        int32_t result;
    };
    // Lookup in the archive ignores case, as the second row shows. Adding 1 to local drops its
    // leading slash, so the same file is reached by climbing up from a relative path.
    const Case cases[] = {
        {"quenvar/brevlin/data/kx_test.dls", 0},
        {"QUENVAR/brevlin/DATA/kx_test.dls", 0},
        {std::string(local), -999},                               // an absolute local path
        {"../../../" + std::string(local + 1), -999},             // climbing out
        {"quenvar/brevlin/data/../../../etc/passwd.dls", -999},
        {"c:/windows/win.ini", -999},
    };
    for (const Case& c : cases)
    {
        // Rounds the name length plus a NUL up to a multiple of 4: 18 characters give 22 & ~3 =
        // 20, and 32 give 36, so the terminator fits in both.
        const int32_t field = static_cast<int32_t>((c.name.size() + 1 + 3) & ~size_t{3});
        // Size 0 and an empty body make the reader fetch the member by its name.
        const std::vector<uint8_t> bytes = Container({{field, c.name, 0, {}}});
        VosMomVrdMembers members;
        EXPECT_EQ(VosMomVrdRead(&members, bytes.data(), static_cast<int32_t>(bytes.size()), &context, nullptr),
                  c.result)
            << c.name << ": " << context.GetErrorText().GetText();
        if (c.result == 0)
        {
            ASSERT_EQ(members.Count(), 1);
            EXPECT_EQ(members.At(0).size, 8);
            EXPECT_EQ(0, memcmp(members.At(0).data, bank.data(), 8));
            EXPECT_EQ(members.At(0).type, 3);
        }
    }
    unlink(local);

    // The writer leaves such a built-in member out; the same name outside is embedded.
    struct Embed
    {
        const char* name;
        bool embedded;
    };
    // Leaving a member out takes the full path of an existing archive member. Another file in the
    // same directory, the same file name elsewhere or another extension is embedded.
    const Embed embeds[] = {
        {"quenvar/brevlin/data/kx_test.dls", false}, {"quenvar/brevlin/data/other.dls", true},
        {"mine/kx_test.dls", true},                  {"quenvar/brevlin/data/kx_test.wav", true},
        {"song", true},
    };
    for (const Embed& e : embeds)
        EXPECT_EQ(VosMomVrdShouldEmbed(&context, e.name), e.embedded) << e.name;
}

TEST(VosMomVrdShareText, RoundTripThroughZipAndBase64)
{
    const std::string xml = "<?xml version=\"1.0\"?>\n<syl>\n</syl>";
    const std::vector<uint8_t> music = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96};
    VosMomVrdMembers members;
    // The extra byte stores the terminating NUL as part of the XML member.
    members.Add("file.xml", reinterpret_cast<const uint8_t*>(xml.c_str()), static_cast<int32_t>(xml.size() + 1));
    members.Add("song.mid", music.data(), static_cast<int32_t>(music.size()));
    std::string error;
    bool ok = false;
    const std::vector<uint8_t> text = Write(members, 0, nullptr, &error, &ok);
    ASSERT_TRUE(ok) << error;
    ASSERT_GT(text.size(), 24u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + 24), "http://sylbrin.org/?sbn3");
    // Past the 24-character prefix the text must stay within the URL-safe Base64 alphabet, with -
    // and _ in place of + and /, plus the = used for padding.
    for (size_t i = 24; i < text.size(); ++i)
        EXPECT_TRUE(isalnum(text[i]) || text[i] == '-' || text[i] == '_' || text[i] == '=') << i;
    VosMomVrdMembers read;
    KxString readError;
    // The same read call takes the text form and the binary container, telling them apart by their
    // first bytes.
    ASSERT_EQ(VosMomVrdRead(&read, text.data(), static_cast<int32_t>(text.size()), nullptr, &readError), 0)
        << readError.GetText();
    ASSERT_EQ(read.Count(), 2);
    EXPECT_STREQ(read.At(0).name.GetText(), "file.xml");
    EXPECT_EQ(read.At(0).type, 1);
    EXPECT_STREQ(read.At(1).name.GetText(), "song.mid");
    EXPECT_EQ(read.At(1).type, 2);
    // The size must come back as the original 14 bytes, without the padding that the container
    // puts after a body.
    ASSERT_EQ(read.At(1).size, static_cast<int32_t>(music.size()));
    EXPECT_EQ(0, memcmp(read.At(1).data, music.data(), music.size()));
}

TEST(VosMomVrdWrite, StreamFailuresAreReported)
{
    const std::vector<uint8_t> body(100, 1);
    VosMomVrdMembers members;
    members.Add("a.wav", body.data(), 100);
    struct Case
    {
        int32_t limit;
        const char* error;
    };
    // Each limit falls inside a different field. With "a.wav" the signature ends at 4, the count
    // at 8, the name length at 12, the name at 20 and the size at 24, with the body after it; a
    // limit of 22 thus breaks the size field and 50 the body.
    const Case cases[] = {
        {2, "Error writing VRD file header!"},
        {6, "Error writing file count to header!"},
        {10, "Error writing file name length to header!"},
        {14, "Error writing file name to header!"},
        {22, "Error writing file data to header!"},
        {50, "Error writing file data to body!"},
    };
    for (const Case& c : cases)
    {
        // The argument caps how many bytes the stream takes, so the write that crosses it fails.
        KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(c.limit);
        KxString error;
        EXPECT_FALSE(VosMomVrdWrite(stream, members, &error, 1, nullptr)) << c.limit;
        EXPECT_STREQ(error.GetText(), c.error) << c.limit;
        stream->Release();
    }
}

}  // namespace

}  // namespace vos_mom_vrd_test
