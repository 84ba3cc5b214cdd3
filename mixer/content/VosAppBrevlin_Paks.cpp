// The application's pak list: the scan of "quenvar/brevlin/paks" (disk and
// archives merged), reading "pak.xml", the current pak, new mix paths and the
// audio cache's sample-or-stream decision.
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <strings.h>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxSafePath.h"
#include "base/StringResource.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/content/BrevlinUserMixMove.h"
#include "mixer/grid/BrevlinGridMath.h"
#include "mixer/grid/mm_cellinfo.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/VosContext.h"

namespace brevlin_app_paks
{
const char kPaksFolder[] = "quenvar/brevlin/paks";

// Null without an engine or its context, so callers test the result before use.
KxFileSystem* FilesOf(const BrevlinMixerState& s)
{
    KxContext* app = s.vos ? s.vos->GetAppContext() : nullptr;
    return app ? app->GetFileSystem() : nullptr;
}

// A folder or file name from a listing that may stand in a path: no
// separator, not "." or "..", within the field.
bool IsPlainName(const char* name)
{
    return name && *name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
           !std::strchr(name, '/') && !std::strchr(name, '\\') && std::strlen(name) <= kBrevlinMaxPathField;
}

bool PakXmlExists(KxFileSystem* files, const KxString& folderPath)
{
    KxString path(folderPath);
    path.Append("/pak.xml");
    return files->Exists(path.GetText(), 1);
}

// The message catalogue "<messagespath>.asm": a relative "quenvar/" path
// without "..", within the size limit. Null when absent or failing.
StringResource* LoadPakCatalogue(KxContext* app, const KxString& messagesPath)
{
    // The path is named by the pak itself, so it has to pass all three tests before a file is
    // opened. The 8 is the length of "quenvar/".
    if (messagesPath.IsEmpty() || !KxIsSafeRelativeName(messagesPath.GetText()) ||
        strncasecmp(messagesPath.GetText(), "quenvar/", 8) != 0)
        return nullptr;
    KxString file(messagesPath);
    file.Append(".asm");
    KxStatRecord record;
    KxFileSystem* files = app->GetFileSystem();
    if (!files || files->Stat(file.GetText(), &record) != 0 || record.size > kBrevlinMaxPakCatalogueBytes)
        return nullptr;
    StringResource* catalogue = new (std::nothrow) StringResource(file.GetText(), app);
    // The constructor has no return value, so GetStatus tells whether loading worked. A catalogue
    // that is handed out belongs to the caller, who deletes it.
    if (catalogue && catalogue->GetStatus() != 0)
    {
        delete catalogue;
        catalogue = nullptr;
    }
    return catalogue;
}
}  // namespace brevlin_app_paks

void VosAppBrevlin::InitPakList() { m_paks.Clear(); }

void VosAppBrevlin::ClearPakList() { m_paks.Clear(); }

// Gives the bytes of a mix in a block the caller releases with KxFree. name is either a path or
// the share text itself, told apart by its prefix. result is 0 on success, -998 when memory for a
// share text runs out and -999 for other failures.
uint8_t* VosAppBrevlin::ReadMixFile(const char* name, int32_t* length, int32_t* result, int32_t maxBytes)
{
    *length = 0;
    *result = -999;
    if (!name || !*name)
        return nullptr;
    if (std::strncmp(name, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength) == 0 ||
        std::strncmp(name, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength) == 0)
    {
        const size_t n = std::strlen(name);
        if (n > static_cast<size_t>(maxBytes))
            return nullptr;
        // The extra byte holds the terminating NUL, which length does not count.
        auto* copy = static_cast<uint8_t*>(KxMalloc(n + 1));
        if (!copy)
        {
            *result = -998;
            return nullptr;
        }
        std::memcpy(copy, name, n + 1);
        *length = static_cast<int32_t>(n);
        *result = 0;
        return copy;
    }
    KxFileSystem* files = brevlin_app_paks::FilesOf(m_state);
    KxStatRecord record;
    // maxBytes is applied to the size Stat reports and again to the bytes actually read.
    if (!files || files->Stat(name, &record) != 0 || (record.mode & KX_STAT_FOLDER) || record.size > maxBytes)
        return nullptr;
    int32_t n = 0;
    unsigned char* bytes = files->ReadFile(name, &n, true, maxBytes);
    if (!bytes || n <= 0 || n > maxBytes)
    {
        KxFree(bytes);
        return nullptr;
    }
    *length = n;
    *result = 0;
    return bytes;
}

// Fills pak from its "pak.xml" and then lists its items. folderPath must be set beforehand, as
// BrevlinNewPak does, because the listing opens that folder. The reset comes first so that
// attributes missing from the text get their defaults and not values of an earlier read.
int32_t VosAppBrevlin::ReadPakXml(const char* path, BrevlinPak& pak)
{
    BrevlinResetPak(pak);
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : nullptr;
    int32_t length = 0;
    int32_t result = 0;
    uint8_t* bytes = app ? ReadMixFile(path, &length, &result, kBrevlinMaxPakXmlBytes) : nullptr;
    if (!bytes)
        return -999;
    const char* text = reinterpret_cast<const char*>(bytes);
    KxString messages;
    StringResource* catalogue = nullptr;
    // The same text is looked at twice: the catalogue path is needed first, since the main read
    // resolves the display name and other texts through the catalogue.
    if (BrevlinPakMessagesPath(text, length, messages))
        catalogue = brevlin_app_paks::LoadPakCatalogue(app, messages);
    pak.items.clear();
    BrevlinReadPakText(text, length, catalogue, pak);
    delete catalogue;
    KxFree(bytes);

    // A folder that cannot be opened just leaves the item list empty; the pak still counts as
    // read.
    if (KX_DIR* dir = app->GetFileSystem()->OpenDir(pak.folderPath.GetText()))
    {
        while (KxDirEntry* entry = dir->NextEntry())
        {
            if (static_cast<int32_t>(pak.items.size()) >= kBrevlinMaxPakItems)
                break;
            if (!entry->isFolder && brevlin_app_paks::IsPlainName(entry->name) && BrevlinIsPakItemName(entry->name))
                pak.items.emplace_back(entry->name);
        }
        dir->Release();
    }
    return 0;
}

// With rescan false, folders are appended without a look for duplicates, so the list should be
// empty beforehand. With rescan true only new folders are read and vanished ones dropped, while
// known records stay as they are, kit flags included. An empty list at the end answers -999.
int32_t VosAppBrevlin::ScanPaks(bool rescan)
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : nullptr;
    KxFileSystem* files = brevlin_app_paks::FilesOf(m_state);
    if (!app || !files)
        return -999;
    // Every export runs this too: the move never loses a mix.
    BrevlinMoveUserMixes(app);

    // Opened only after the move, so the listing sees the folders as the move left them.
    if (KX_DIR* dir = files->OpenDir(brevlin_app_paks::kPaksFolder))
    {
        while (KxDirEntry* entry = dir->NextEntry())
        {
            // Records kept from an earlier scan count towards this limit too.
            if (m_paks.Count() >= kBrevlinMaxPaks)
                break;
            if (!brevlin_app_paks::IsPlainName(entry->name))
                continue;
            std::unique_ptr<BrevlinPak> pak = BrevlinNewPak(entry->name);
            if (!pak)
                break;
            // This test, not the entry's folder flag, decides what is a pak.
            if (!brevlin_app_paks::PakXmlExists(files, pak->folderPath))
                continue;
            if (rescan)
            {
                bool listed = false;
                // Compared without regard to case, so a folder spelled differently in another
                // listing is not added twice.
                for (int32_t i = 0; i < m_paks.Count() && !listed; ++i)
                    listed = strcasecmp(m_paks.At(i)->folderPath.GetText(), pak->folderPath.GetText()) == 0;
                if (listed)
                    continue;
            }
            KxString xml(pak->folderPath);
            xml.Append("/pak.xml");
            if (ReadPakXml(xml.GetText(), *pak) != 0)
                continue;
            m_paks.Append(std::move(pak));
        }
        dir->Release();
    }
    // Runs backwards because RemoveAt shifts the later records down; a forward loop would skip the
    // one after each removed pak.
    if (rescan)
        for (int32_t i = m_paks.Count() - 1; i >= 0; --i)
            if (!brevlin_app_paks::PakXmlExists(files, m_paks.At(i)->folderPath))
                m_paks.RemoveAt(i);
    // Worked out for the whole list, since the filter settings may have changed for known paks as
    // well.
    BrevlinComputeListedFlags(m_paks, m_newRandomize.showgenpaks != 0, m_newRandomize.showlooppaks != 0);
    if (m_paks.Count() == 0)
        return -999;
    // An index taken before the scan may point to another pak from here on.
    m_paks.Sort();
    return 0;
}

int32_t VosAppBrevlin::RescanPaks() { return ScanPaks(true); }

// The record stays the list's own; the pointer ends with its removal or with ClearPakList.
BrevlinPak* VosAppBrevlin::FindPakByFolderName(const char* folderName) const
{
    if (!folderName)
        return nullptr;
    for (int32_t i = 0; i < m_paks.Count(); ++i)
        if (strcasecmp(m_paks.At(i)->folderName.GetText(), folderName) == 0)
            return m_paks.At(i);
    return nullptr;
}

// Makes a pak current. kind 0 compares the display name, 1 the folder path and 2 the folder name,
// and the first match in list order wins. Without a match the default pak is taken, so true does
// not prove that name was found; false means a null name or that the default pak is missing too.
bool VosAppBrevlin::SelectPak(const char* name, int32_t kind, bool takeTempoAndRoot)
{
    if (!name)
        return false;
    const char* defaultFolder = DefaultPakFolder();
    BrevlinPak* taken = nullptr;
    BrevlinPak* fallback = nullptr;
    for (int32_t i = 0; i < m_paks.Count() && !taken; ++i)
    {
        BrevlinPak* pak = m_paks.At(i);
        if (!fallback && strcasecmp(pak->folderPath.GetText(), defaultFolder) == 0)
            fallback = pak;
        const KxString* field = kind == 0 ? &pak->displayName : kind == 1 ? &pak->folderPath
                                                            : kind == 2 ? &pak->folderName : nullptr;
        if (!field)
            break;
        if (strcasecmp(field->GetText(), name) == 0)
            taken = pak;
    }
    // A kind other than 0 to 2 leaves the loop above at the first pak, possibly before the default
    // one was reached, so the search for it is completed here.
    if (!taken && !fallback)
        for (int32_t i = 0; i < m_paks.Count() && !fallback; ++i)
            if (strcasecmp(m_paks.At(i)->folderPath.GetText(), defaultFolder) == 0)
                fallback = m_paks.At(i);
    if (!taken)
        taken = fallback;
    if (!taken)
        return false;
    // A copy and not a pointer, because a rescan may remove the record while the pak is current.
    m_currentPak = *taken;
    m_pakName = taken->folderName;
    // SelectPakOfMixPath passes false, so tempo and root stay as they were; the scale follows the
    // pak in either case.
    if (takeTempoAndRoot)
    {
        m_rootName = taken->root;
        m_state.tempo = taken->tempo;
    }
    m_scaleName = taken->scale;
    m_displayScaleName = taken->displayScale;
    UpdateTempoDerived();
    return true;
}

bool VosAppBrevlin::SelectPakByFolder(const char* folderPath) { return SelectPak(folderPath, 1, true); }

// For quenvar/brevlin/paks/Jazz/Song.brevlin the folder looked up is quenvar/brevlin/paks/Jazz. An
// unknown folder ends at the default pak, and the label then names that one.
bool VosAppBrevlin::SelectPakOfMixPath(const char* mixPath)
{
    const char* slash = mixPath ? std::strrchr(mixPath, '/') : nullptr;
    if (!slash)
        return false;
    const std::string folder(mixPath, static_cast<size_t>(slash - mixPath));
    if (!SelectPak(folder.c_str(), 1, false))
        return false;
    m_pakHomeLabel.Assign(GetMessageText(1162));
    m_pakHomeLabel.Append(m_currentPak.displayName);
    return true;
}

// Tries My Mix.brevlin, My Mix 2.brevlin, My Mix 3.brevlin and so on, with the base name from the
// options or the catalogue in place of My Mix. The pak folder put in front is dropped again by
// UserContentPathOf, which keeps only the file name.
void VosAppBrevlin::ChooseNewMixPath()
{
    KxFileSystem* files = brevlin_app_paks::FilesOf(m_state);
    // The base name comes from a file that may sit on disk: a name with a
    // separator or ".." falls back to the catalogue's.
    KxString base(m_options.baseFileName);
    if (base.IsEmpty() || !brevlin_app_paks::IsPlainName(base.GetText()))
        base.Assign(GetMessageText(17));
    if (base.IsEmpty() || !brevlin_app_paks::IsPlainName(base.GetText()))
        base.Assign("My Mix");
    KxString candidate;
    for (int32_t n = 1; n <= kBrevlinMaxNewMixNames; ++n)
    {
        KxString name;
        if (n == 1)
            name.Format("%s/%s%s", m_currentPak.folderPath.GetText(), base.GetText(), ".brevlin");
        else
            name.Format("%s/%s %d%s", m_currentPak.folderPath.GetText(), base.GetText(), static_cast<int>(n),
                        ".brevlin");
        candidate = UserContentPathOf(name.GetText());
        // Without a file system nothing can be compared, so the first name is taken. The loop
        // further down relies on this: files is not null once this loop has run out.
        if (!files || !files->Exists(candidate.GetText(), 0))
        {
            m_mixPath = candidate;
            NameMixAfterPath();
            return;
        }
    }
    // Every numbered name is taken: a save must not go over one of those
    // mixes, so the name gets the date and time (and a count if needed).
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the local time cannot be had, stamp stays empty and the count alone tells the names
    // apart.
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    for (int32_t n = 0; n < kBrevlinMaxNewMixNames; ++n)
    {
        KxString name;
        if (n == 0)
            name.Format("%s/%s %s%s", m_currentPak.folderPath.GetText(), base.GetText(), stamp, ".brevlin");
        else
            name.Format("%s/%s %s-%d%s", m_currentPak.folderPath.GetText(), base.GetText(), stamp,
                        static_cast<int>(n), ".brevlin");
        candidate = UserContentPathOf(name.GetText());
        if (!files->Exists(candidate.GetText(), 0))
            break;
    }
    m_mixPath = candidate;
    NameMixAfterPath();
}

// Answers 1 for content to be decoded as a sample and 0 for content to be streamed. The tests on
// the path and the cell come first, those that need the file system or metadata last.
int32_t VosAppBrevlin::IsSampleContent(int32_t column, int32_t row, const char* path)
{
    if (!path)
        return 0;
    if (*path == '/')
        ++path;
    // Asking for a slash here also guarantees that the strrchr below finds one.
    if (!std::strchr(path, '.') || !std::strchr(path, '/'))
        return 0;
    // This setting of the cell outranks the path: even content of a pak is then streamed.
    if (const mm_cellinfo* cell = GetCellInfo(column, row))
        if (cell->vars.recordingOption == 1)
            return 0;
    // 21 is the length of the prefix, its closing slash included.
    if (strncasecmp(path, "quenvar/brevlin/paks/", 21) == 0)
        return 1;
    KxFileSystem* files = brevlin_app_paks::FilesOf(m_state);
    const char* slash = std::strrchr(path, '/');
    KxString folder(path, static_cast<int32_t>(slash - path));
    // A folder with its own "pak.xml" is treated like a pak wherever it lies.
    if (files && brevlin_app_paks::PakXmlExists(files, folder))
        return 1;
    // Elsewhere only content whose metadata gives it a tempo and a root is
    // decoded (it follows the mix); anything else streams.
    KxTempo tempo;
    KxString root, scale;
    return FindContentMeta(&tempo, path, &root, &scale, column, row) && root.IsNotEmpty() ? 1 : 0;
}

// Must run after a change of tempo or output rate, or barLength keeps the old value. The new
// length is written under the engine's lock when there is an engine.
void VosAppBrevlin::UpdateTempoDerived()
{
    BrevlinMixerState& s = m_state;
    if (s.vos)
        s.vos->Lock();
    s.barLength = SamplesPerBar(s.outputRate, s.tempo);
    if (s.vos)
        s.vos->Unlock();
}
