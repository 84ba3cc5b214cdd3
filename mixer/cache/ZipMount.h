#pragma once
// ZipMount: a snapshot, taken once at start-up, of the host information the
// mixer reads later (the folder it looks in for a fixed options file, the
// direction of wheel scrolling), beside the folder of the packs' archives.
// Message thread.
#include <cstdint>
#include <string>
#include <vector>

class VosAppLibHostinfo;

class ZipMount
{
public:
    // Copies the host information's texts under keys 0, 1, 2, 3, 4, 6, 7, 8,
    // 11 and 12 (key 6 twice: first with the key-19 text appended, then
    // alone) and its values under keys 5, 9, 10, 23, 24 and 25. A null
    // host information leaves every text empty and every value 0.
    ZipMount(VosAppLibHostinfo* hostinfo, const char* folder);
    virtual ~ZipMount() = default;
    ZipMount(const ZipMount&) = delete;
    ZipMount& operator=(const ZipMount&) = delete;

    const std::string& GetFolder() const { return m_folder; }
    // The nth text stored under the key ("" when none).
    const char* GetText(int32_t key, int32_t nth = 0) const;
    // The value stored under the key (0 when none).
    intptr_t GetValue(int32_t key) const;

private:
    struct Entry
    {
        int32_t key;
        std::string text;
        intptr_t value;
    };
    std::string m_folder;
    std::vector<Entry> m_texts;
    std::vector<Entry> m_values;
};
