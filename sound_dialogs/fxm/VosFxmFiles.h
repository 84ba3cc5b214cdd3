#pragma once
// The network editor's files without a window: the folder of each network
// type, the save name check, the open list's items and their order, and the
// path a save goes to when the owner places no stream. Names and listings
// come from the user, the documents folder and archives: outside text.
// User-interface thread.
#include <cstdint>
#include <string>
#include <vector>

class KxContext;
class KxFileSystem;

// "quenvar/brevlin/fx" (effect networks) or "quenvar/brevlin/tg" (synth networks).
const char* VosFxmNetworkFolder(bool effectNetwork);

// Why a typed name cannot be saved.
enum VosFxmNameCheck : int32_t
{
    kVosFxmNameOk = 0,
    kVosFxmNameEmpty = 1,
    kVosFxmNameTooLong = 2,    // over kVosFxmMaxNameBytes
    kVosFxmNameSeparator = 3,  // "/" or "\"
    kVosFxmNameDots = 4,       // ".." anywhere, or only "."
    kVosFxmNameControl = 5,    // a byte below 0x20 or 0x7F
};
// A name is saved only as one file inside its folder.
VosFxmNameCheck VosFxmCheckSaveName(const char* name);
// "%s/%s.fxm" of the folder and a name that passed the check.
std::string VosFxmFilePath(bool effectNetwork, const char* name);

// One row of the open list: "path;c=0x000000ff;name" for a writable (own)
// file, "path;c=0x00000000;name" for a built-in one, with its time.
struct VosFxmFileItem
{
    std::string text;
    bool own = false;
    int64_t modified = 0;  // seconds since 1970, as the listing found it
};
// Own files first, newest first; then the others by their whole texts.
// Negative, 0 or positive; a strict weak order (the times are read once,
// when the list is made, so a file changing meanwhile cannot upset a sort).
int VosFxmCompareFileItems(const VosFxmFileItem& a, const VosFxmFileItem& b);
// The ".fxm" files of the folder (disk and archives merged, extension case
// ignored), sorted; names with ";" or control bytes are left out, and no
// more than kVosFxmMaxListedFiles are kept.
std::vector<VosFxmFileItem> VosFxmListFiles(KxFileSystem* files, const char* folder);
// The path of an item: its text up to the first ";" (all of it without one).
std::string VosFxmItemPath(const char* itemText);

// Where a save goes without an owner's stream: the relative path under the
// documents folder; no folder is created.
std::string VosFxmDocumentsPath(KxContext* context, const char* path);
