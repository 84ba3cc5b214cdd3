/*
 * Collects mixes saved in the folders of other paks into the user-content folder, working through
 * one pak folder and one file at a time. Each candidate is read whole into memory, written to a
 * temporary file, compared with what was read and renamed to a free name before its source is
 * deleted. A failure on one file leads on to the next one, but a target folder that cannot be
 * created ends the run.
 */
#include "mixer/content/BrevlinUserMixMove.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxString.h"
#include "mixer/app/BrevlinLimits.h"
#include "platform/KxPlatformFiles.h"
#include "platform/KxSafeFile.h"

namespace
{
const char kPaksFolder[] = "quenvar/brevlin/paks";
const char kUserContentName[] = "User_Content";

bool IsUserMixName(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot && (std::strcmp(dot, ".brevlin") == 0 || std::strcmp(dot, ".autoplay") == 0);
}

// Whether the status says writable (the owner's write bit, as the user set it).
bool IsWritable(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// A regular writable file (not a link), within the size limit.
bool IsMovableFile(const std::string& path, off_t* size)
{
    struct stat st;
    // lstat looks at the entry itself, so a link to a mix is refused instead of followed.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !IsWritable(st))
        return false;
    if (st.st_size < 0 || st.st_size > kBrevlinMaxMixFileBytes)
        return false;
    *size = st.st_size;
    return true;
}

bool ReadWhole(const std::string& path, std::string& bytes)
{
    return KxReadRegularFile(path, static_cast<size_t>(kBrevlinMaxMixFileBytes), bytes) == KxSafeFile::kOk;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // With lstat even a link whose target is gone counts as a taken name.
    return lstat(path.c_str(), &st) == 0;
}

// Copies bytes to "<stem> (<pak>)<ext>" or the first free numbered name in
// the user-content folder; true when a verified copy is in place.
bool PlaceCopy(const std::string& userFolder, const std::string& stem, const std::string& pak,
               const std::string& extension, const std::string& bytes)
{
    // Lying in the target folder, the temporary file can be renamed without crossing file systems,
    // and its ending keeps IsUserMixName from matching it.
    const std::string temporary = userFolder + "/.brevlin_move.tmp";
    if (KxSafeWriteFile(temporary, bytes.data(), bytes.size()) != KxSafeFile::kOk)
        return false;
    std::string check;
    if (!ReadWhole(temporary, check) || check != bytes)
    {
        KxPlatformDeletePath(temporary.c_str());
        return false;
    }
    for (int32_t n = 1; n <= kBrevlinMaxMoveNames; ++n)
    {
        // Song from pak Jazz becomes Song (Jazz), then Song (Jazz) 2, Song (Jazz) 3 and so on, up
        // to kBrevlinMaxMoveNames.
        std::string name = stem + " (" + pak + ")";
        if (n > 1)
            name += " " + std::to_string(n);
        const std::string target = userFolder + "/" + name + extension;
        if (Exists(target))
            continue;
        // The rename never replaces a file that appeared meanwhile.
        if (KxPlatformRename(temporary.c_str(), target.c_str()) == 0)
            return true;
    }
    KxPlatformDeletePath(temporary.c_str());
    return false;
}
}  // namespace

int32_t BrevlinMoveUserMixes(KxContext* context)
{
    if (!context)
        return 0;
    const std::string paks = KxMakeDocumentsPath(context, kPaksFolder).GetText();
    const std::string userFolder = paks + "/" + kUserContentName;
    KxOpenDir folders;
    if (!folders.Open(paks.c_str()))
        return 0;
    int32_t moved = 0;
    while (const KxOpenDir::Entry* folder = folders.Next())
    {
        // User_Content is the destination; taken as a source, its mixes would be renamed at every
        // run.
        if (!folder->isFolder || std::strcmp(folder->name, ".") == 0 || std::strcmp(folder->name, "..") == 0 ||
            std::strcmp(folder->name, kUserContentName) == 0)
            continue;
        const std::string pak = folder->name;
        // A folder the user may not change would keep its mixes and gain a
        // new copy at every start.
        struct stat st;
        if (lstat((paks + "/" + pak).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !IsWritable(st))
            continue;
        KxOpenDir entries;
        if (!entries.Open((paks + "/" + pak).c_str()))
            continue;
        while (const KxOpenDir::Entry* entry = entries.Next())
        {
            if (entry->isFolder || !IsUserMixName(entry->name))
                continue;
            const std::string source = paks + "/" + pak + "/" + entry->name;
            off_t size = 0;
            if (!IsMovableFile(source, &size))
                continue;
            std::string bytes;
            // A length other than the one lstat gave means the file changed in between, so it is
            // left for a later run.
            if (!ReadWhole(source, bytes) || static_cast<off_t>(bytes.size()) != size)
                continue;
            // Reached only once a movable mix has turned up. Without this folder no later file
            // could be placed either.
            if (KxPlatformCreateFolder(userFolder.c_str()) != 0)
                return moved;
            // IsUserMixName has already found a dot, so this is not null. Only the last dot
            // splits: My.Song.brevlin gives My.Song and .brevlin.
            const char* dot = std::strrchr(entry->name, '.');
            const std::string stem(entry->name, static_cast<size_t>(dot - entry->name));
            if (PlaceCopy(userFolder, stem, pak, dot, bytes) && KxPlatformDeletePath(source.c_str()) == 0)
                ++moved;
        }
    }
    return moved;
}
