#pragma once
// The template archives behind the template selector, without a window: the
// built-in ones ("Standard Templates" and the content packs, in their fixed
// order), the listing of an archive's template entries, the scan of one
// user ZIP file, and an open template: an archive held open with its own
// copy of the bytes and a stream on one entry. User ZIP files are outside
// data: their sizes and counts are bounded (editor/GemvaneEditorLimits.h),
// one that fails is skipped, nothing is extracted to disk, and entry names
// are only shown and matched. Message thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

// One template entry of an archive: its full name inside the archive and the
// name shown (the file name without folders and extension).
struct GemvaneTemplateEntry
{
    juce::String entryName;
    juce::String displayName;
};

// A built-in archive offered as templates, with the heading it shows under;
// a content pack offers only the entries under its own folder.
struct GemvaneBuiltInTemplateArchive
{
    juce::String heading;
    const void* data = nullptr;
    size_t size = 0;
    juce::String folder;  // "" for every entry, else a prefix ending in "/"
};

// "Standard Templates", then the content packs in their fixed order with the
// composer's seed pack last, each under its catalogue's display name; an
// archive the deliverable does not hold is left out.
std::vector<GemvaneBuiltInTemplateArchive> GemvaneBuiltInTemplateArchives();

// The name from its last "." on is ".gemvane" or ".sylbrin", in any case.
bool GemvaneIsTemplateEntryName(const juce::String& name);
// The part after the last "/" or "\", up to its last ".".
juce::String GemvaneTemplateDisplayName(const juce::String& entryName);
// The template entries of an open archive, in archive order; with a folder,
// only those whose names start with it.
std::vector<GemvaneTemplateEntry> GemvaneListTemplateEntries(const juce::ZipFile& zip, const juce::String& folder = {});
// A pack's display name: the catalogue string that "pak.xml" names with its
// `displayname` attribute (1 when absent) in the pack's "messages.asm".
// Empty when either text does not give one.
juce::String GemvanePackDisplayName(const juce::String& pakXml, const juce::String& messages);

// The outcome of scanning one user ZIP file.
enum class GemvaneTemplateZipScan
{
    kOk,        // read: entryCount entries, the templates among them listed
    kTooLarge,  // more bytes or entries than the limits allow: skipped
    kUnread,    // not a file, unreadable, or not a ZIP archive: skipped
};
GemvaneTemplateZipScan GemvaneScanTemplateZip(const juce::File& file, std::vector<GemvaneTemplateEntry>& templates,
                                              int& entryCount);

// An archive held open on a copy of its bytes, with a stream on one entry.
// The stream never outlives the archive: both go together, stream first.
class GemvaneOpenTemplate
{
public:
    GemvaneOpenTemplate() = default;
    ~GemvaneOpenTemplate();
    GemvaneOpenTemplate(const GemvaneOpenTemplate&) = delete;
    GemvaneOpenTemplate& operator=(const GemvaneOpenTemplate&) = delete;

    // Opens the archive from a copy of the bytes and a stream on the entry
    // whose name equals entryName exactly. False (nothing held) when the
    // archive does not open, the entry is missing or declares more bytes
    // than a template may have.
    bool OpenFromBytes(const void* data, size_t size, const juce::String& entryName);
    // The same for a ZIP file, read whole into memory within the limit.
    bool OpenFromFile(const juce::File& file, const juce::String& entryName);

    // The stream on the entry, or null; owned here.
    juce::InputStream* GetStream() const { return m_stream.get(); }
    // Deletes the stream (the archive stays until Close or destruction).
    void ReleaseStream() { m_stream.reset(); }
    // Deletes the stream, then the archive and its bytes.
    void Close();

private:
    bool OpenHeldBytes(const juce::String& entryName);

    juce::MemoryBlock m_bytes;
    std::unique_ptr<juce::ZipFile> m_zip;
    std::unique_ptr<juce::InputStream> m_stream;
};
