/*
 * Keeps an ordered list of paths in memory and moves it to and from a small XML text on disk.
 * AddToFront and Remove change memory only; the disk is written when Save puts the text from
 * WriteText at the path from GetFilePath. Load fetches text from the user's file, or else from the
 * mounted archives, and hands it to ReadText, which scans for tags with pointers instead of
 * parsing XML in full. AddToFront and ReadText both put paths through mrulist::Acceptable, so
 * stored entries are non-empty, limited in length and free of control bytes.
 */
#include "sound/MruList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxSystem.h"
#include "platform/KxPlatformFiles.h"
#include "platform/KxSafeFile.h"
#include "sound/VosContext.h"
#include "sound/VosSoundLimits.h"

namespace mrulist
{
bool HasControlByte(const std::string& text)
{
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, pass; where char is signed they
    // would be negative and count as below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool Acceptable(const std::string& path)
{
    return !path.empty() && path.size() <= kMruMaxPathBytes && !HasControlByte(path);
}

// '>' has to be escaped because ReadText ends a tag at the first '>', even one inside quotes. An
// apostrophe can stay as it is, since WriteText puts the value in double quotes.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
}

// The lead byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
// Unescape has already refused zero, surrogates and values above 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One character reference at text[0] == '&' (up to end): appended, and the
// bytes it took; 0 when it is none we know (the '&' then stands for itself).
size_t Unescape(const char* text, const char* end, std::string& out)
{
    static const struct
    {
        const char* name;
        char c;
    } kNamed[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
    const size_t left = static_cast<size_t>(end - text);
    for (const auto& n : kNamed)
    {
        const size_t len = std::strlen(n.name);
        if (left >= len && std::memcmp(text, n.name, len) == 0)
        {
            out += n.c;
            return len;
        }
    }
    if (left < 4 || text[1] != '#') return 0;
    const bool hex = text[2] == 'x' || text[2] == 'X';
    size_t i = hex ? 3 : 2;
    uint32_t value = 0;
    size_t digits = 0;
    // Eight digits at most, so even hexadecimal FFFFFFFF fits the 32-bit value. A ninth digit
    // stops the loop and then fails the test for ';'.
    for (; i < left && digits < 8; ++i, ++digits)
    {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    // For "&#x41;" the digits give 0x41 and i stops at 5 on the ';', so 'A' is appended and 6 is
    // returned.
    if (digits == 0 || i >= left || text[i] != ';') return 0;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    AppendUtf8(out, value);
    return i + 1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of attribute `path` inside one tag [tag, tagEnd); false when it
// has none or its quote does not close inside the tag.
bool PathAttribute(const char* tag, const char* tagEnd, std::string& out)
{
    // The bound leaves at least one byte after the name, so q starts inside the tag. ReadText
    // passes a pointer just past "<mru", which makes p[-1] readable on the first step; requiring a
    // space there keeps "xpath" from matching.
    for (const char* p = tag; p + 5 <= tagEnd; ++p)
    {
        if (std::memcmp(p, "path", 4) != 0 || !IsSpace(p[-1])) continue;
        const char* q = p + 4;
        while (q < tagEnd && IsSpace(*q)) ++q;
        if (q >= tagEnd || *q != '=') continue;
        ++q;
        while (q < tagEnd && IsSpace(*q)) ++q;
        if (q >= tagEnd || (*q != '"' && *q != '\'')) return false;
        const char quote = *q++;
        const char* close = static_cast<const char*>(std::memchr(q, quote, static_cast<size_t>(tagEnd - q)));
        if (!close) return false;
        out.clear();
        while (q < close)
        {
            if (*q == '&')
            {
                // Bounded by the closing quote, so a reference cannot take bytes from beyond the
                // value. One it does not know, such as "&foo;", gives 0 and its '&' is copied
                // below like any other byte.
                const size_t used = Unescape(q, close, out);
                if (used)
                {
                    q += used;
                    continue;
                }
            }
            out += *q++;
            if (out.size() > kMruMaxPathBytes) return false;
        }
        return true;
    }
    return false;
}

// Reads a disk file of at most `cap` bytes; false when it is missing, no
// regular file or larger.
bool ReadCappedDiskFile(const std::string& path, int32_t cap, std::string& out)
{
    // A negative cap is refused first, as the cast to size_t would turn it into a huge limit.
    return cap >= 0 && KxReadRegularFile(path, static_cast<size_t>(cap), out) == KxSafeFile::kOk;
}
}  // namespace mrulist

MruList::MruList(VosContext* context, const char* path) : m_context(context), m_path(path ? path : "")
{
}

MruList::~MruList() = default;

const char* MruList::GetEntry(int32_t index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    // The pointer belongs to the stored string, so use or copy it before the list changes.
    return m_entries[static_cast<size_t>(index)].c_str();
}

bool MruList::AddToFront(const char* path)
{
    if (!path) return false;
    // Copied before the list is touched: the argument may be a pointer from GetEntry, which the
    // erase below would invalidate. Adding C to A, B, C gives C, A, B.
    const std::string entry(path);
    if (!mrulist::Acceptable(entry)) return false;
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
    m_entries.insert(m_entries.begin(), entry);
    if (m_entries.size() > static_cast<size_t>(kMruMaxEntries)) m_entries.resize(kMruMaxEntries);
    return true;
}

bool MruList::Remove(int32_t index)
{
    if (index < 0 || index >= GetCount()) return false;
    m_entries.erase(m_entries.begin() + index);
    return true;
}

std::string MruList::GetFilePath() const
{
    KxContext* application = m_context ? m_context->GetAppContext() : nullptr;
    std::string path = KxGetDocumentsFolder(application).GetText();
    const char* relative = m_path.GetText();
    if (relative[0] != '/' && relative[0] != '\\') path += '/';
    path += relative;
    // Save looks for the last '/' to find the folder, so backslashes must be gone by then.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string MruList::WriteText() const
{
    std::string text = "<?xml version=\"1.0\"?>\n<mrulist>\n";
    // The list in memory may be longer than what is saved; the entries dropped here are the
    // oldest, at the end.
    const size_t count = std::min(m_entries.size(), static_cast<size_t>(kMruSavedEntries));
    for (size_t i = 0; i < count; ++i)
    {
        text += "  <mru path=\"";
        mrulist::AppendEscaped(text, m_entries[i]);
        text += "\"></mru>\n";
    }
    text += "</mrulist>\n";
    return text;
}

void MruList::Save()
{
    const std::string path = GetFilePath();
    const size_t slash = path.rfind('/');
    // A slash at position 0 means the file sits in the root, with no folder to make. If the folder
    // cannot be made, nothing is written.
    if (slash != std::string::npos && slash > 0)
    {
        KxContext* application = m_context ? m_context->GetAppContext() : nullptr;
        if (KxCreateFolder(application, path.substr(0, slash).c_str()) != 0) return;
    }
    const std::string text = WriteText();
    KxSafeWriteFile(path, text.data(), text.size());
}

int32_t MruList::ReadText(const char* text, size_t length)
{
    m_entries.clear();
    if (!text) return 0;
    const char* end = text + length;
    const char* root = nullptr;
    // Nine bytes must remain because p[8] is read after the eight-byte compare. That byte tells
    // the root tag from a longer name starting the same way.
    for (const char* p = text; p + 9 <= end; ++p)
        if (std::memcmp(p, "<mrulist", 8) == 0 && (mrulist::IsSpace(p[8]) || p[8] == '>'))
        {
            root = p + 8;
            break;
        }
    if (!root) return 0;
    const char* p = root;
    // Each round handles one tag and moves p past its '>', so the loop ends even on malformed
    // text. Unknown tags, closing tags and refused paths are skipped without giving up the rest.
    while (p < end && m_entries.size() < static_cast<size_t>(kMruSavedEntries))
    {
        const char* open = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!open) break;
        const char* tagEnd = static_cast<const char*>(std::memchr(open, '>', static_cast<size_t>(end - open)));
        if (!tagEnd) break;
        p = tagEnd + 1;
        const size_t tagLength = static_cast<size_t>(tagEnd - open);
        if (tagLength >= 9 && std::memcmp(open, "</mrulist", 9) == 0) break;
        // The space after "<mru" is required, which rules out a nested "<mrulist". PathAttribute
        // below then starts on that space.
        if (tagLength < 5 || std::memcmp(open, "<mru", 4) != 0 || !mrulist::IsSpace(open[4])) continue;
        std::string path;
        if (!mrulist::PathAttribute(open + 4, tagEnd, path) || !mrulist::Acceptable(path)) continue;
        // The first of two equal paths is kept, since the earlier place is the more recent one.
        if (std::find(m_entries.begin(), m_entries.end(), path) != m_entries.end()) continue;
        m_entries.push_back(path);
    }
    return GetCount();
}

bool MruList::Load()
{
    m_entries.clear();
    std::string text;
    // A user file that reads but holds no usable entry still counts, and the default is not
    // consulted. One over the cap is treated like a missing one.
    if (!mrulist::ReadCappedDiskFile(GetFilePath(), kMruMaxFileBytes, text))
    {
        // The built-in default: from the mounted archives only.
        KxContext* application = m_context ? m_context->GetAppContext() : nullptr;
        KxFileSystem* files = KxFileSystem::ForContext(application);
        const char* relative = m_path.GetText();
        while (*relative == '/' || *relative == '\\') ++relative;
        KxStatRecord record;
        // The size is checked from the record before ReadFile loads the entry, and the size
        // actually read is checked again before the bytes are copied.
        if (!files || !files->HasArchiveEntry(relative) || files->Stat(relative, &record) != 0 ||
            record.size > kMruMaxFileBytes)
            return false;
        int32_t size = 0;
        unsigned char* bytes = files->ReadFile(relative, &size, false);
        if (!bytes) return false;
        if (size >= 0 && size <= kMruMaxFileBytes) text.assign(reinterpret_cast<const char*>(bytes), size_t(size));
        KxFree(bytes);
        if (text.empty()) return false;
    }
    ReadText(text.data(), text.size());
    return true;
}
