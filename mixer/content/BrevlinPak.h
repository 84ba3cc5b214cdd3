#pragma once
// Content paks: one record per folder of "quenvar/brevlin/paks" that holds a
// "pak.xml", the pak list the scan fills, the reading of "pak.xml" (shared
// content: every text cut to its field, every number brought into range) and
// the small lookups on paks. Message thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/KxString.h"
#include "mixer/app/KxTempo.h"

class StringResource;

// One pak. Texts are bounded: folder path 255 bytes, the others 254.
struct BrevlinPak
{
    KxString folderPath;      // "quenvar/brevlin/paks/" + folder name
    int32_t pathLength = 0;
    KxString folderName;      // identity: kit flags, mix references, lookups
    KxString displayName;     // shown; the list is sorted by it
    KxString infoLink;        // catalogue entry 6, or empty
    int32_t displayNameGiven = 0;
    int32_t hidden = 0;       // 1: not offered by the new-mix dialog
    KxTempo tempo{131, 4, 4};
    KxString root{"C"};       // A..G with an optional "#" or "b"
    KxString scale{"?"};
    KxString displayScale{"?"};
    std::vector<KxString> items;  // content file names of the folder, in listing order
    uint8_t kitFlag = 1;      // takes part in random mixes
    uint8_t listedFlag = 0;   // passes the new-mix dialog's filters
    int32_t followRoot = 1;   // content is transposed to the mix root
    int32_t followTempo = 1;  // content is fitted to the mix tempo
};

// The pak list, in scan order until sorted by display name.
class BrevlinPakList
{
public:
    int32_t Count() const { return static_cast<int32_t>(m_paks.size()); }
    BrevlinPak* At(int32_t index) const { return m_paks[static_cast<size_t>(index)].get(); }
    void Append(std::unique_ptr<BrevlinPak> pak) { m_paks.push_back(std::move(pak)); }
    void RemoveAt(int32_t index) { m_paks.erase(m_paks.begin() + index); }
    void Clear() { m_paks.clear(); }
    // By display name without regard to case (stable: equal names keep their order).
    void Sort();

private:
    std::vector<std::unique_ptr<BrevlinPak>> m_paks;
};

// Display names compared without regard to case: <0, 0, >0.
int32_t ComparePakNames(const BrevlinPak& a, const BrevlinPak& b);
// Frees a record; nothing for null.
void FreePakRecord(BrevlinPak* pak);
// The catalogue's text for key when the catalogue gives one that is neither
// empty nor "unknown" (case ignored); else the key itself.
const char* LookupPakText(const StringResource* catalogue, const char* key);
// One of the ten paks new random mixes draw from by default (exact names).
bool IsDefaultNewMixPak(const char* folderName);
// A content file of a pak: its extension (from the last ".") is a content
// browser one (".mid", ".wav", ".gemvane" ...), case ignored.
bool BrevlinIsPakItemName(const char* name);
// Cuts text to at most maxBytes bytes, on a UTF-8 character boundary.
void BrevlinCutText(KxString& text, int32_t maxBytes);
// A new record for a folder name: folder path, name, display name (cut to
// their fields) and the reset values.
std::unique_ptr<BrevlinPak> BrevlinNewPak(const char* folderName);
// Back to the values a "pak.xml" read starts from (hidden 0, tempo 131 at
// 4/4, root "C", scale "?", kit flag 1, follow root and tempo 1).
void BrevlinResetPak(BrevlinPak& pak);
// Reads the attributes of "pak.xml" text into the record; catalogue (may be
// null) gives the texts of dispscale, displayname and the info link. The
// kit flag stays on only for the default new-mix paks. Items are not listed here.
void BrevlinReadPakText(const char* text, int32_t length, const StringResource* catalogue, BrevlinPak& pak);
// The message catalogue path of "pak.xml" text (`messagespath`), or false.
bool BrevlinPakMessagesPath(const char* text, int32_t length, KxString& path);
// A loop pak: its folder name starts with "KX_AL", "KX_Loo" or
// "User_Content" (case ignored); every other pak is a generative pak.
bool BrevlinIsLoopPak(const char* folderName);
// The new-mix dialog's pak filters without a list: every pak that is not
// hidden is listed when showgenpaks is set and it is a generative pak, or
// when showlooppaks is set and it is a loop pak.
void BrevlinComputeListedFlags(BrevlinPakList& paks, bool showGenPaks, bool showLoopPaks);
// "quenvar/brevlin/paks/User_Content/" and the file name of path (after its
// last "/" or "\").
KxString UserContentPathOf(const char* path);
