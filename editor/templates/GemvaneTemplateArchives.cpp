/*
 * Finds templates in ZIP archives and opens one of them as a stream. Built-in archives are matched
 * against a fixed name table; a pack archive is split into one offer per pack folder, its heading
 * read from the pack's own texts. User files are scanned through a stream on the file, so listing
 * does not load them whole, while opening a template first copies the whole archive into memory.
 * Byte, entry-count and entry-size limits are tested before the content they guard is read.
 * Closing runs from the entry stream back to the bytes, since each layer reads from the next.
 */
#include "editor/templates/GemvaneTemplateArchives.h"

#include <cstdio>
#include <cstring>

#include "editor/GemvaneEditorLimits.h"
#include "platform/KxPlatformFiles.h"
#include "platform/KxSafeFile.h"
#include "resources/GemvaneBuiltInArchives.h"

namespace
{
// A null heading marks an archive of packs, which AddPacks turns into one heading for each pack
// folder.
struct TemplateArchiveName
{
    const char* archive;  // the built-in archive's name
    const char* heading;
};

// "Standard Templates" first, then fifteen content packs in their mount order
// (each pack its own archive, under its catalogue's display name; the two
// packs of audio loops hold no templates and are not offered), then the
// composer's seed pack. Archives the deliverable does not build in are
// simply not found.
const TemplateArchiveName kTemplateArchiveNames[] = {
    {"gemvane_templates.zip", "Standard Templates"},
    {"gemvane_paks_KX_BellsMetalsArps.zip", nullptr},
    {"gemvane_paks_KX_DedizIvori1.zip", nullptr},
    {"gemvane_paks_KX_ZN_RizArure1.zip", nullptr},
    {"gemvane_paks_KX_ZN_RizArure2.zip", nullptr},
    {"gemvane_paks_KX_ZN_VozAroriviz1.zip", nullptr},
    {"gemvane_paks_KX_VozAroriviz1_Synth.zip", nullptr},
    {"gemvane_paks_KX_RarAre1_DMaj.zip", nullptr},
    {"gemvane_paks_KX_RarAre2_DMaj.zip", nullptr},
    {"gemvane_paks_KX_RarAre3_DMaj.zip", nullptr},
    {"gemvane_paks_KX_RarAre4_DMaj.zip", nullptr},
    {"gemvane_paks_KX_RarAre5_DMaj.zip", nullptr},
    {"gemvane_paks_KX_RarAre6.zip", nullptr},
    {"gemvane_paks_KX_RarAre7.zip", nullptr},
    {"gemvane_paks_KX_RuviZured1.zip", nullptr},
    {"gemvane_paks_KX_RuviZured2.zip", nullptr},
    {"gemvane_seed.zip", "Gemvane Seed"},
};
bool TemplateEntryTooLarge(const juce::ZipFile::ZipEntry& entry)
{
    // A negative declared size counts as too large, so it cannot slip under the limit.
    return entry.uncompressedSize < 0 || entry.uncompressedSize > kGemvaneTemplateEntryMaxBytes;
}

constexpr const char* kPacksFolder = "quenvar/brevlin/paks/";

// A stream over a regular file opened without waiting (JUCE's own file
// stream would block on a pipe): the archive's listing reads only its
// directory from it.
class RegularFileStream : public juce::InputStream
{
public:
    // Takes over the open file, which the destructor closes. Position counting starts at 0, so the
    // file must be handed over at its beginning.
    RegularFileStream(std::FILE* file, int64_t size) : m_file(file), m_size(size) {}
    ~RegularFileStream() override { std::fclose(m_file); }
    juce::int64 getTotalLength() override { return m_size; }
    bool isExhausted() override { return m_position >= m_size; }
    juce::int64 getPosition() override { return m_position; }
    int read(void* destination, int bytes) override
    {
        if (bytes <= 0) return 0;
        const size_t got = std::fread(destination, 1, static_cast<size_t>(bytes), m_file);
        // Advances by what was really read, so a short read near the end keeps the position true.
        m_position += static_cast<int64_t>(got);
        return static_cast<int>(got);
    }
    bool setPosition(juce::int64 position) override
    {
        // The stored position changes only after the seek succeeded, so it stays in step with the
        // file.
        if (position < 0 || fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0) return false;
        m_position = position;
        return true;
    }

private:
    std::FILE* m_file;
    int64_t m_size;
    int64_t m_position = 0;
};

// A missing or oversized entry gives an empty text, which leads AddPacks to use the folder name as
// heading.
juce::String ReadEntryText(juce::ZipFile& zip, const juce::String& name)
{
    const int index = zip.getIndexOfFileName(name);
    const juce::ZipFile::ZipEntry* entry = index >= 0 ? zip.getEntry(index) : nullptr;
    if (entry == nullptr || TemplateEntryTooLarge(*entry)) return {};
    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
    return in != nullptr ? in->readEntireStreamAsString() : juce::String();
}

// One heading per pack folder of a pack's archive, in folder order.
void AddPacks(const void* data, size_t size, std::vector<GemvaneBuiltInTemplateArchive>& out)
{
    // The stream reads the caller's bytes without copying them, and the ZipFile owns and deletes
    // the stream.
    juce::ZipFile zip(new juce::MemoryInputStream(data, size, false), true);
    juce::StringArray folders;
    const int count = juce::jmin(zip.getNumEntries(), kGemvaneTemplateZipMaxEntries);
    for (int i = 0; i < count; ++i)
    {
        const juce::String name = zip.getEntry(i)->filename;
        if (!name.startsWith(kPacksFolder)) continue;
        const juce::String rest = name.substring(static_cast<int>(std::strlen(kPacksFolder)));
        // For "quenvar/brevlin/paks/abc/pak.xml" the rest is "abc/pak.xml" and the folder "abc". A
        // file lying directly in the packs folder has no slash left and names no pack.
        if (rest.containsChar('/')) folders.addIfNotAlreadyThere(rest.upToFirstOccurrenceOf("/", false, false));
    }
    folders.sort(true);
    for (const juce::String& pack : folders)
    {
        const juce::String folder = kPacksFolder + pack + "/";
        juce::String heading =
            GemvanePackDisplayName(ReadEntryText(zip, folder + "pak.xml"), ReadEntryText(zip, folder + "messages.asm"));
        // Packs of one archive share its data pointer; the folder prefix is what tells their
        // entries apart.
        out.push_back({heading.isNotEmpty() ? heading : pack, data, size, folder});
    }
}

}  // namespace

std::vector<GemvaneBuiltInTemplateArchive> GemvaneBuiltInTemplateArchives()
{
    std::vector<GemvaneBuiltInTemplateArchive> out;
    // The name table is the outer loop, so the result follows its order whatever order the
    // archives are built in; the first usable match ends the search.
    for (const TemplateArchiveName& wanted : kTemplateArchiveNames)
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            if (a.name && std::strcmp(a.name, wanted.archive) == 0 && a.data && a.size > 0)
            {
                if (wanted.heading != nullptr)
                    out.push_back({juce::String(wanted.heading), a.data, a.size, {}});
                else
                    AddPacks(a.data, a.size, out);
                break;
            }
        }
    return out;
}

// Only the last extension counts: "a.GEMVANE" passes, "a.gemvane.bak" does not.
bool GemvaneIsTemplateEntryName(const juce::String& name)
{
    const int dot = name.lastIndexOfChar('.');
    if (dot < 0) return false;
    const juce::String extension = name.substring(dot);
    return extension.equalsIgnoreCase(".gemvane") || extension.equalsIgnoreCase(".sylbrin");
}

// For "pads/Soft.Pad.gemvane" this gives "Soft.Pad". Without a slash the index is -1 and the name
// starts at 0.
juce::String GemvaneTemplateDisplayName(const juce::String& entryName)
{
    const int slash = juce::jmax(entryName.lastIndexOfChar('/'), entryName.lastIndexOfChar('\\'));
    juce::String name = entryName.substring(slash + 1);
    const int dot = name.lastIndexOfChar('.');
    return dot >= 0 ? name.substring(0, dot) : name;
}

juce::String GemvanePackDisplayName(const juce::String& pakXml, const juce::String& messages)
{
    int index = 1;
    const int at = pakXml.indexOf("displayname=\"");
    // 13 is the length of the searched text, so the number is read from just after the quote.
    if (at >= 0) index = pakXml.substring(at + 13).getIntValue();
    // The comma belongs to the key: without it, string 1 would also match "CATALOG_STRING 12,".
    // With index 2, the line CATALOG_STRING 2, "Warm Keys" gives Warm Keys.
    const juce::String key = "CATALOG_STRING " + juce::String(index) + ",";
    for (const juce::String& line : juce::StringArray::fromLines(messages))
    {
        const juce::String trimmed = line.trim();
        if (!trimmed.startsWith(key)) continue;
        const juce::String quoted = trimmed.fromFirstOccurrenceOf("\"", false, false);
        return quoted.upToLastOccurrenceOf("\"", false, false);
    }
    return {};
}

std::vector<GemvaneTemplateEntry> GemvaneListTemplateEntries(const juce::ZipFile& zip, const juce::String& folder)
{
    std::vector<GemvaneTemplateEntry> out;
    const int count = juce::jmin(zip.getNumEntries(), kGemvaneTemplateZipMaxEntries);
    for (int i = 0; i < count; ++i)
    {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(i);
        if (entry && entry->filename.startsWith(folder) && GemvaneIsTemplateEntryName(entry->filename))
            out.push_back({entry->filename, GemvaneTemplateDisplayName(entry->filename)});
    }
    return out;
}

GemvaneTemplateZipScan GemvaneScanTemplateZip(const juce::File& file, std::vector<GemvaneTemplateEntry>& templates,
                                              int& entryCount)
{
    // Cleared first, so a result other than kOk leaves an empty list and a count of 0.
    templates.clear();
    entryCount = 0;
    int64_t size = 0;
    std::FILE* opened = KxOpenRegularFile(file.getFullPathName().toRawUTF8(), &size);
    if (opened == nullptr) return GemvaneTemplateZipScan::kUnread;
    if (size > kGemvaneTemplateZipMaxBytes)
    {
        // Nothing owns the file yet and it must be closed by hand; from the next step on, the
        // stream inside the ZipFile closes it.
        std::fclose(opened);
        return GemvaneTemplateZipScan::kTooLarge;
    }
    // The listing reads only the archive's directory, from the file itself.
    juce::ZipFile zip(new RegularFileStream(opened, size), true);
    if (zip.getNumEntries() > kGemvaneTemplateZipMaxEntries) return GemvaneTemplateZipScan::kTooLarge;
    entryCount = zip.getNumEntries();
    templates = GemvaneListTemplateEntries(zip);
    return GemvaneTemplateZipScan::kOk;
}

GemvaneOpenTemplate::~GemvaneOpenTemplate() { Close(); }

void GemvaneOpenTemplate::Close()
{
    m_stream.reset();
    m_zip.reset();
    m_bytes.reset();
}

// What was open before is closed even if this call then fails. The bytes are copied, so the
// caller's buffer need not outlive the call.
bool GemvaneOpenTemplate::OpenFromBytes(const void* data, size_t size, const juce::String& entryName)
{
    Close();
    if (!data || size == 0 || size > static_cast<size_t>(kGemvaneTemplateZipMaxBytes)) return false;
    m_bytes.append(data, size);
    return OpenHeldBytes(entryName);
}

bool GemvaneOpenTemplate::OpenFromFile(const juce::File& file, const juce::String& entryName)
{
    Close();
    std::string bytes;
    if (KxReadRegularFile(file.getFullPathName().toStdString(), static_cast<size_t>(kGemvaneTemplateZipMaxBytes), bytes) !=
            KxSafeFile::kOk ||
        bytes.empty())
        return false;
    m_bytes.append(bytes.data(), bytes.size());
    return OpenHeldBytes(entryName);
}

// Opens the archive over m_bytes without a second copy, so m_bytes must stay unchanged until the
// archive is closed.
bool GemvaneOpenTemplate::OpenHeldBytes(const juce::String& entryName)
{
    m_zip = std::make_unique<juce::ZipFile>(new juce::MemoryInputStream(m_bytes, false), true);
    if (m_zip->getNumEntries() <= kGemvaneTemplateZipMaxEntries)
    {
        const int count = m_zip->getNumEntries();
        for (int i = 0; i < count; ++i)
        {
            const juce::ZipFile::ZipEntry* entry = m_zip->getEntry(i);
            if (!entry || entry->filename != entryName) continue;
            // The first entry with the exact name decides: if it is too large, a later one of the
            // same name is not tried.
            if (TemplateEntryTooLarge(*entry)) break;
            m_stream.reset(m_zip->createStreamForEntry(i));
            break;
        }
    }
    if (m_stream) return true;
    // Without a stream the archive and bytes are dropped too, so a false result holds nothing.
    Close();
    return false;
}
