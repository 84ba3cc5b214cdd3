/*
 * Turns network names into paths and lists the .fxm files of a folder for the open list.
 * VosFxmFilePath does no checking of its own, so a typed name must pass VosFxmCheckSaveName first;
 * VosFxmDocumentsPath then maps a relative path into the documents folder. For opening,
 * VosFxmListFiles packs path, colour and name into one text per file, and VosFxmItemPath takes the
 * path back out. No state is kept between calls.
 */
#include "sound_dialogs/fxm/VosFxmFiles.h"

#include <algorithm>
#include <cstring>

#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxStr.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"

namespace
{
constexpr const char* kOwnColour = ";c=0x000000ff;";
constexpr const char* kBuiltInColour = ";c=0x00000000;";

bool HasControlByte(const char* text)
{
    // Read as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be negative and count
    // as control bytes.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return true;
    return false;
}

// The extension from the last ".", compared without case.
bool IsNetworkFile(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot && KxStrICmp(dot, ".fxm") == 0;
}
}  // namespace

const char* VosFxmNetworkFolder(bool effectNetwork)
{
    return effectNetwork ? "quenvar/brevlin/fx" : "quenvar/brevlin/tg";
}

VosFxmNameCheck VosFxmCheckSaveName(const char* name)
{
    // The first failing test decides the answer: "../x" reports the separator, not the dots.
    if (!name || !*name) return kVosFxmNameEmpty;
    if (std::strlen(name) > static_cast<size_t>(kVosFxmMaxNameBytes)) return kVosFxmNameTooLong;
    if (std::strchr(name, '/') || std::strchr(name, '\\')) return kVosFxmNameSeparator;
    if (HasControlByte(name)) return kVosFxmNameControl;
    if (std::strstr(name, "..") || std::strcmp(name, ".") == 0) return kVosFxmNameDots;
    return kVosFxmNameOk;
}

std::string VosFxmFilePath(bool effectNetwork, const char* name)
{
    return std::string(VosFxmNetworkFolder(effectNetwork)) + "/" + (name ? name : "") + ".fxm";
}

int VosFxmCompareFileItems(const VosFxmFileItem& a, const VosFxmFileItem& b)
{
    if (a.own != b.own) return a.own ? -1 : 1;
    // Compared rather than subtracted, as a 64-bit difference may not fit the int result.
    if (a.own) return a.modified > b.modified ? -1 : (a.modified < b.modified ? 1 : 0);
    return std::strcmp(a.text.c_str(), b.text.c_str());
}

std::vector<VosFxmFileItem> VosFxmListFiles(KxFileSystem* files, const char* folder)
{
    std::vector<VosFxmFileItem> items;
    if (!files || !folder) return items;
    KX_DIR* dir = files->OpenDir(folder);
    if (!dir) return items;
    while (KxDirEntry* entry = dir->NextEntry())
    {
        // The cap applies in listing order, before the sort, so a newer file met later is not
        // kept.
        if (static_cast<int32_t>(items.size()) >= kVosFxmMaxListedFiles) break;
        const char* name = entry->name;
        // A ";" in the name would make VosFxmItemPath cut the path short.
        if (entry->isFolder || !IsNetworkFile(name) || std::strchr(name, ';') || HasControlByte(name)) continue;
        const std::string path = std::string(folder) + "/" + name;
        KxStatRecord record;
        if (files->Stat(path.c_str(), &record) != 0) continue;
        VosFxmFileItem item;
        item.own = (record.mode & 0x80) != 0;
        item.modified = record.modified;
        const char* dot = std::strrchr(name, '.');
        // For example "quenvar/brevlin/fx/Pad.fxm;c=0x000000ff;Pad"; dot is not null, since
        // IsNetworkFile found it.
        item.text = path + (item.own ? kOwnColour : kBuiltInColour) + std::string(name, static_cast<size_t>(dot - name));
        items.push_back(std::move(item));
    }
    dir->Release();
    std::stable_sort(items.begin(), items.end(), [](const VosFxmFileItem& a, const VosFxmFileItem& b) {
        return VosFxmCompareFileItems(a, b) < 0;
    });
    return items;
}

std::string VosFxmItemPath(const char* itemText)
{
    if (!itemText) return std::string();
    const char* semicolon = std::strchr(itemText, ';');
    return semicolon ? std::string(itemText, static_cast<size_t>(semicolon - itemText)) : std::string(itemText);
}

std::string VosFxmDocumentsPath(KxContext* context, const char* path)
{
    const KxFile file = KxFile::InDocuments(context, path ? path : "", false);
    return file.GetText() ? file.GetText() : "";
}
