#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/KxString.h"

class KxContext;

// A catalogue of user-visible texts, looked up by key. Two forms: "strings.xml"
// (named strings; a "strings-xx.xml" language variant is preferred when the
// context's file system has one) and the compiled form "messages.asm"
// (numbered string tables, one per language). Keys that already are literal
// text ("<...", "[...", "np=...") pass through. Read-only after construction,
// so lookups from several threads are safe.
class StringResource
{
public:
    // Loads the file through the owner's file system (documents, then archives).
    // Allocates and reads files: not for the audio thread.
    StringResource(const char* fileName, KxContext* owner);
    // An empty catalogue (status -1) to be filled with LoadText.
    StringResource();
    virtual ~StringResource();

    StringResource(const StringResource&) = delete;
    StringResource& operator=(const StringResource&) = delete;

    // Parses catalogue bytes as the constructor would after reading them; the
    // compiled form picks its table for `language` (two letters, or a longer
    // tag such as "en_GB"). Returns the status. For tools and tests.
    int32_t LoadText(const char* bytes, int64_t size, bool xml, const char* language);

    // The text for a key; "" when there is none. Belongs to the catalogue (or
    // is the key itself) and lives as long as the catalogue.
    const char* Lookup(const char* key) const;
    const char* Lookup(const KxString& key) const;
    // The same, with the text's length in UTF-8 characters.
    const char* LookupWithCount(const KxString& key, int32_t* count) const;

    // 0 after a good load, -1 when nothing usable loaded, -999 malformed
    // compiled text, -998 out of memory.
    int32_t GetStatus() const { return m_status; }
    bool IsXml() const { return m_xml; }
    int32_t GetStringCount() const;
    int32_t GetLanguageCount() const { return static_cast<int32_t>(m_languages.size()); }
    const char* GetLanguage(int32_t index) const;

    // Language tags that the compiled form matches: lower-cased, "-" read as
    // "_", then cut at the last "_" until equal. Longer than 199 bytes: no match.
    static bool LanguageMatches(const char* wanted, const char* recorded);

private:
    struct Entry
    {
        std::string text;
        int32_t length = 0;     // bytes
        int32_t charCount = 0;  // UTF-8 characters
        int32_t number = 0;
    };

    void Clear();
    void ParseXml(const char* bytes, int64_t size);
    int32_t ParseCompiled(const char* bytes, int64_t size, const char* language);
    int32_t Scan(const char* bytes, int64_t size, bool record, const std::string& wanted);
    int32_t ReadStrings(const char* bytes, int64_t size, int64_t from, int64_t catalogueEnd);

    int32_t m_status = -1;
    bool m_xml = false;
    std::map<std::string, std::string> m_named;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_languages;
    std::vector<const Entry*> m_sorted;
};
