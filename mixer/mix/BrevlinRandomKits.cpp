// The tap track's content list and the curated exclusion table.
#include "mixer/mix/BrevlinRandomKits.h"

#include <cstring>
#include <strings.h>

namespace
{
// The order here is the order FillTapTrackList hands out, and the row count is quoted in the
// header, so both change with this table.
const char* const kBrevlinTapTrackPaths[] = {
    "quenvar/brevlin/paks/KX_BellsMetalsArps/c_Saw_fizz_stabs-as.sylbrin",
    "quenvar/brevlin/paks/KX_BellsMetalsArps/l_EmPiano_lead-as.sylbrin",
    "quenvar/brevlin/paks/KX_BellsMetalsArps/l_Simple_bright_bell-as.sylbrin",
    "quenvar/brevlin/paks/KX_BellsMetalsArps/l_Simple_bright_bell2-as.sylbrin",
    "quenvar/brevlin/paks/KX_BellsMetalsArps/l_Simple_clear_bell-as.sylbrin",
    "quenvar/brevlin/paks/KX_BellsMetalsArps/l_Simple_clear_bell2-as.sylbrin",
    "quenvar/brevlin/paks/KX_VozAroriviz1_Synth/sine wave developer.sylbrin",
    "quenvar/brevlin/paks/KX_VozAroriviz1_Synth/ambient octave harp chord micro 1.sylbrin",
    "quenvar/brevlin/paks/KX_VozAroriviz1_Synth/glockenspiel pattern developer.sylbrin",
    "quenvar/brevlin/paks/KX_RarAre1_DMaj/c_EP 4ths chord circle-k.gemvane",
    "quenvar/brevlin/paks/KX_RarAre1_DMaj/c_EP 4ths circle melody-k.gemvane",
    "quenvar/brevlin/paks/KX_RarAre1_DMaj/u_Bowed glass-k.sylbrin",
    "quenvar/brevlin/paks/KX_RarAre2_DMaj/l_Saw plex-k.sylbrin",
    "quenvar/brevlin/paks/KX_RarAre6/c_BC_droplets-ks.sylbrin",
    "quenvar/brevlin/paks/KX_RarAre7/l_Droplet_delay(halftime)-ks.sylbrin",
    "quenvar/brevlin/paks/KX_RarAre7/l_Droplet_delay-ks.sylbrin",
    "quenvar/brevlin/paks/KX_RarAre7/l_Portasynth_delay(halftime)-ks.sylbrin",
    "quenvar/brevlin/paks/KX_RarAre7/l_Soft_melody-ks.sylbrin",
};

// One pair to keep out of the random pool: the pak's folder name alone, and the item's file name
// with its extension but no path.
struct BrevlinKitExclusion
{
    const char* pak;
    const char* item;
};

// Content that sounds wrong drawn at random: two fixed rows, then our own
// half-time doubles and second bell variants (the tap track still plays
// them). The table ends with an empty row.
const BrevlinKitExclusion kBrevlinKitExclusions[] = {
    {"KX_BellsMetalsArps", "l_Gamelan_arp-as.sylbrin"},
    {"KX_VozAroriviz1_Synth", "bass repeat.sylbrin"},
    {"KX_RarAre7", "l_Droplet_delay(halftime)-ks.sylbrin"},
    {"KX_RarAre7", "l_Portasynth_delay(halftime)-ks.sylbrin"},
    {"KX_BellsMetalsArps", "l_Simple_bright_bell2-as.sylbrin"},
    {"KX_BellsMetalsArps", "l_Simple_clear_bell2-as.sylbrin"},
    {"", ""},
};
}  // namespace

// Appends without clearing, so a second call on the same vector leaves each path in it twice.
void FillTapTrackList(std::vector<std::string>& names)
{
    for (const char* path : kBrevlinTapTrackPaths)
        names.emplace_back(path);
}

// Both names must match in the same row: "bass repeat.sylbrin" is excluded in
// KX_VozAroriviz1_Synth but stays drawable from another pak. A null name counts as not excluded.
bool BrevlinIsKitExcluded(const char* pakFolderName, const char* itemName)
{
    if (!pakFolderName || !itemName)
        return false;
    // The loop has no row count and stops at the first row with an empty pak, so new rows belong
    // above the closing one.
    for (const BrevlinKitExclusion* row = kBrevlinKitExclusions; row->pak[0]; ++row)
        if (std::strcmp(row->pak, pakFolderName) == 0 && std::strcmp(row->item, itemName) == 0)
            return true;
    return false;
}

// The whole string is searched, so a full path also matches on a folder name that holds one of the
// extensions. Null gives false.
bool BrevlinIsDocumentItemName(const char* name)
{
    return name && (strcasestr(name, ".sylbrin") != nullptr || strcasestr(name, ".gemvane") != nullptr);
}
