/*
 * Builds pak records, fills them from the attributes of a "pak" element, and answers questions
 * about pak and item names. BrevlinNewPak makes a record with defaults, then BrevlinReadPakText
 * overwrites what the text gives validly; display texts pass through LookupPakText, which falls
 * back to the key. BrevlinComputeListedFlags relies on the hidden value read there, so it belongs
 * after the reading. BrevlinCutText keeps stored texts within their limits.
 */
#include "mixer/content/BrevlinPak.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "base/KxStr.h"
#include "base/KxUtf8.h"
#include "base/StringResource.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/content/BrevlinTagScan.h"

namespace brevlin_pak
{
// Matched exactly, including case. BrevlinReadPakText clears kitFlag for paks not named here.
const char* const kDefaultNewMixPaks[] = {
    "KX_RarAre1_DMaj", "KX_RarAre2_DMaj", "KX_RarAre3_DMaj",       "KX_RarAre4_DMaj",    "KX_RarAre5_DMaj",
    "KX_RarAre6",      "KX_RarAre7",      "KX_VozAroriviz1_Synth", "KX_BellsMetalsArps", "KX_DedizIvori1"};

// Each entry includes its dot, because the comparison starts at the name's last dot.
const char* const kItemExtensions[] = {".mid",  ".midi", ".sylbrin", ".mod", ".kar", ".rtttl", ".imy",
                                       ".mfi",  ".gemvane", ".ogg",  ".wav", ".au",  ".xmf",   ".mxmf"};

// The final slash is needed: the folder name is appended directly.
const char kPaksFolder[] = "quenvar/brevlin/paks/";
}  // namespace brevlin_pak

void BrevlinPakList::Sort()
{
    // Stable, so names that differ only in case keep their earlier order. The list must hold no
    // null entries.
    std::stable_sort(m_paks.begin(), m_paks.end(),
                     [](const std::unique_ptr<BrevlinPak>& a, const std::unique_ptr<BrevlinPak>& b)
                     { return ComparePakNames(*a, *b) < 0; });
}

int32_t ComparePakNames(const BrevlinPak& a, const BrevlinPak& b)
{
    return strcasecmp(a.displayName.GetText(), b.displayName.GetText());
}

void FreePakRecord(BrevlinPak* pak) { delete pak; }

// The result may be the key pointer itself, so it is valid only as long as both key and catalogue
// text are.
const char* LookupPakText(const StringResource* catalogue, const char* key)
{
    if (!key)
        return "";
    if (!catalogue)
        return key;
    const char* text = catalogue->Lookup(key);
    // An empty text or "unknown" in any case counts as not found.
    if (!text || !*text || strcasecmp(text, "unknown") == 0)
        return key;
    return text;
}

bool IsDefaultNewMixPak(const char* folderName)
{
    if (!folderName)
        return false;
    for (const char* name : brevlin_pak::kDefaultNewMixPaks)
        if (std::strcmp(name, folderName) == 0)
            return true;
    return false;
}

bool BrevlinIsPakItemName(const char* name)
{
    // Only the last dot counts: "a.b.MID" is accepted, "song.mid.txt" is not.
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return false;
    for (const char* extension : brevlin_pak::kItemExtensions)
        if (strcasecmp(dot, extension) == 0)
            return true;
    return false;
}

// Cuts between whole UTF-8 characters. With a limit of 4, "abcé" (5 bytes) becomes "abc", since
// the last character needs two bytes.
void BrevlinCutText(KxString& text, int32_t maxBytes)
{
    if (maxBytes < 0)
        maxBytes = 0;
    if (text.GetLength() <= maxBytes)
        return;
    const char* s = text.GetText();
    int32_t cut = 0;
    while (cut < maxBytes)
    {
        int32_t step = KxUtf8StepLength(s + cut);
        // Guarantees progress, so the loop ends even on a step length of 0.
        if (step < 1)
            step = 1;
        if (cut + step > maxBytes)
            break;
        cut += step;
    }
    // Built separately because s points into the text being replaced.
    KxString kept(s, cut);
    text = kept;
}

// Leaves the folder and display names alone; only musical values and flags are reset.
void BrevlinResetPak(BrevlinPak& pak)
{
    pak.hidden = 0;
    pak.tempo = KxTempo(131, 4, 4);
    pak.root.Assign("C");
    pak.scale.Assign("?");
    pak.displayScale.Assign("?");
    pak.kitFlag = 1;
    pak.followRoot = 1;
    pak.followTempo = 1;
}

std::unique_ptr<BrevlinPak> BrevlinNewPak(const char* folderName)
{
    // Without memory for the record, the caller gets a null pointer and must test for it.
    std::unique_ptr<BrevlinPak> pak(new (std::nothrow) BrevlinPak());
    if (!pak)
        return pak;
    pak->folderName.Assign(folderName ? folderName : "");
    BrevlinCutText(pak->folderName, kBrevlinMaxPathField);
    pak->folderPath.Assign(brevlin_pak::kPaksFolder);
    pak->folderPath.Append(pak->folderName);
    BrevlinCutText(pak->folderPath, kBrevlinMaxLongPathField);
    // Taken after the cut, so it matches the stored path.
    pak->pathLength = pak->folderPath.GetLength();
    pak->displayName = pak->folderName;
    BrevlinResetPak(*pak);
    return pak;
}

bool BrevlinPakMessagesPath(const char* text, int32_t length, KxString& path)
{
    return BrevlinGetTextAttribute(text, length, "pak", "messagespath", kBrevlinMaxLongPathField, &path);
}

void BrevlinReadPakText(const char* text, int32_t length, const StringResource* catalogue, BrevlinPak& pak)
{
    int32_t value = 0;
    if (BrevlinGetIntAttribute(text, length, "pak", "hidden", &value))
        pak.hidden = value;
    // Tempos of 10 or less, or above the limit, are ignored and keep the current one.
    if (BrevlinGetIntAttribute(text, length, "pak", "tempo", &value) && value > 10 && value <= kBrevlinMaxPakTempo)
        pak.tempo.SetBpm(value);
    // Meters outside what a bar can hold keep 4/4 (a bar length divides by them).
    if (BrevlinGetIntAttribute(text, length, "pak", "tstop", &value) && value >= 1 && value <= kBrevlinMaxBeatsPerBar)
        pak.tempo.SetBeatsPerBar(value);
    if (BrevlinGetIntAttribute(text, length, "pak", "tsbottom", &value) &&
        (value == 1 || value == 2 || value == 4 || value == 8 || value == 16))
        pak.tempo.SetBeatUnit(value);

    int32_t n = 0;
    // Accepts A to G in either case with an optional sharp or flat: "f#m" gives "F#", while "H"
    // keeps the current root.
    if (const char* root = BrevlinFindAttribute(text, length, "pak", "root", &n))
    {
        char letter = root[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter >= 'A' && letter <= 'G')
        {
            char name[3] = {letter, 0, 0};
            // The length test keeps a one-letter value from reading the character after it.
            if (n > 1 && (root[1] == '#' || root[1] == 'b'))
                name[1] = root[1];
            pak.root.Assign(name);
        }
    }
    // The scale is taken as it is, also when empty (the scanner calls an
    // empty value absent, so only a present attribute counts).
    KxString scale;
    if (BrevlinGetTextAttribute(text, length, "pak", "scale", kBrevlinMaxPathField, &scale))
        pak.scale = scale;
    // Set first, so a pak without "dispscale" shows its plain scale.
    pak.displayScale = pak.scale;

    KxString key;
    if (BrevlinGetTextAttribute(text, length, "pak", "dispscale", kBrevlinMaxPathField, &key))
    {
        pak.displayScale.Assign(LookupPakText(catalogue, key.GetText()));
        BrevlinCutText(pak.displayScale, kBrevlinMaxPathField);
    }
    if (BrevlinGetTextAttribute(text, length, "pak", "displayname", kBrevlinMaxPathField, &key))
    {
        pak.displayName.Assign(LookupPakText(catalogue, key.GetText()));
        BrevlinCutText(pak.displayName, kBrevlinMaxPathField);
        pak.displayNameGiven = 1;
    }
    pak.infoLink.Clear();
    if (catalogue)
    {
        const char* link = LookupPakText(catalogue, "6");
        // Getting the key back means the catalogue has no link, so infoLink stays empty.
        if (std::strcmp(link, "6") != 0)
        {
            pak.infoLink.Assign(link);
            BrevlinCutText(pak.infoLink, kBrevlinMaxPathField);
        }
    }
    pak.followRoot = 1;
    pak.followTempo = 1;
    if (BrevlinGetIntAttribute(text, length, "pak", "sps", &value))
        pak.followRoot = value == 1 ? 1 : 0;
    if (BrevlinGetIntAttribute(text, length, "pak", "sts", &value))
        pak.followTempo = value == 1 ? 1 : 0;
    // Listed paks keep the flag they had; BrevlinReadKitFlagsText can later override either case.
    if (!IsDefaultNewMixPak(pak.folderName.GetText()))
        pak.kitFlag = 0;
}

// Recognised by prefix, ignoring case: "kx_loops1" counts as a loop pak. Null counts as an empty
// name.
bool BrevlinIsLoopPak(const char* folderName)
{
    const char* name = folderName ? folderName : "";
    return strncasecmp(name, "KX_AL", 5) == 0 || strncasecmp(name, "KX_Loo", 6) == 0 ||
           strncasecmp(name, "User_Content", 12) == 0;
}

void BrevlinComputeListedFlags(BrevlinPakList& paks, bool showGenPaks, bool showLoopPaks)
{
    for (int32_t i = 0; i < paks.Count(); ++i)
    {
        BrevlinPak* pak = paks.At(i);
        // Hidden paks are passed over and keep their listedFlag unchanged.
        if (pak->hidden)
            continue;
        const bool loop = BrevlinIsLoopPak(pak->folderName.GetText());
        pak->listedFlag = 0;
        if (showGenPaks && !loop)
            pak->listedFlag = 1;
        if (showLoopPaks && loop)
            pak->listedFlag = 1;
    }
}

// Keeps only the part after the last slash or backslash: "a/b\c.mid" ends in "User_Content/c.mid".
// Null or a trailing slash gives the bare folder path.
KxString UserContentPathOf(const char* path)
{
    const char* name = path ? path : "";
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    KxString out("quenvar/brevlin/paks/User_Content/");
    out.Append(name);
    return out;
}
