/*
 * Holds what one context shares: named data blocks, cached files, the MIDI clock, audio device
 * names and the archives mounted from content folders. Blocks and files are looked up by name in
 * locked lists, and an add makes its look-up and insert under one lock. Static hooks lead back
 * from a block or file to the context that owns it. The folder functions build paths and end in
 * MountFolderArchives, which mounts what it finds in the context's file system. Language and date
 * stamps are free functions beside the class.
 */
#include "base/KxContext.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/KxStr.h"
#include "base/KxSystem.h"
#include "platform/KxSafeFile.h"
#include "base/KxBaseLimits.h"

// Stored records and shared blocks are read as little-endian words.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the host must be little-endian");

namespace {

void UnlinkNda(KxContext* owner, KxNda* block)
{
    if (owner)
        owner->RemoveNda(block);
}

void UnlinkCachedFile(KxContext* owner, KxCachedFile* file)
{
    if (owner)
        owner->RemoveCachedFile(file);
}

void* ReadThroughFileSystem(KxContext* owner, const char* name, int64_t* size)
{
    // A missing file system and a failed read look alike to the caller: null, with a size of 0.
    KxFileSystem* fs = KxFileSystem::ForContext(owner);
    int32_t n = 0;
    unsigned char* bytes = fs ? fs->ReadFile(name, &n, true, kKxMaxCachedFileBytes) : nullptr;
    if (size)
        *size = bytes ? n : 0;
    return bytes;
}

// Archives the folder scan passes over. The names are matched exactly, capitals included.
const char* const kBuiltInArchiveCopies[14] = {
    "rarare1_dmaj_kx_tp.zix", "rarare2_dmaj_kx_tp.zix", "rarare3_dmaj_kx_tp.zix", "rarare4_dmaj_kx_tp.zix",
    "rarare5_dmaj_kx_tp.zix", "ruvizured1_tp_kx.zix",   "ruvizured2_tp_kx.zix",   "brevlin_core_data.zix",
    "brevlin_fx.zix",         "brevlin_ui_core.zix",    "brevlin_ui_text.zix",    "VAVadiv.zix",
    "user_content.zix",       "zzz_rests_tp_kx.zix",
};

}  // namespace

const char* const KxContext::kContentFolders[4] = {"ui", "vexapaks", "paks", "zips"};

KxContext::KxContext(const char* productName, bool option) : m_productName(productName), m_option(option)
{
    // The list does not delete its blocks; ReleaseNdas takes them off and deletes them.
    m_ndas.SetOwnsElements(false);
    m_fileSystem.SetContext(this);
    // The hooks are static and serve all contexts: each constructor sets the same functions, and
    // the owner argument tells them which context is meant.
    KxNda::SetUnlinkHook(&UnlinkNda);
    KxCachedFile::SetUnlinkHook(&UnlinkCachedFile);
    KxCachedFile::SetReadHook(&ReadThroughFileSystem);
    // Saved files take their mode from the umask: read once, at start-up.
    KxSafeFileReadUmask();
}

KxContext::~KxContext()
{
    if (m_takenEvents)
    {
        KxMidiEventList::DeleteChain(m_takenEvents);
        m_takenEvents = nullptr;
    }
    ReleaseNdas();
}

// ---------------------------------------------------------------------------
// Named data

KxNda* KxContext::AddNda(const char* name, void* data, int32_t size)
{
    if (!name)
        return nullptr;
    m_ndas.Lock();  // re-entrant: the look-up and the insert are one step
    KxNda* block = nullptr;
    // A name already listed gives null, just as a failure does; the first block stays as it is,
    // and FindNda returns it.
    if (!FindNda(name))
    {
        block = new KxNda();
        if (!block->Init(this, name, data, size) || m_ndas.Insert(block) != 0)
        {
            delete block;
            block = nullptr;
        }
    }
    m_ndas.Unlock();
    return block;
}

KxNda* KxContext::FindNda(const char* name)
{
    if (!name)
        return nullptr;
    // The lock covers the search alone, so the caller must know that the block outlives its use of
    // the pointer.
    m_ndas.Lock();
    KxNda* found = nullptr;
    TKxElementListIterator<KxNda> it(m_ndas);
    while (KxNda* b = it.Next())
        if (std::strcmp(b->GetName(), name) == 0)
        {
            found = b;
            break;
        }
    m_ndas.Unlock();
    return found;
}

void* KxContext::FindNdaData(const char* name)
{
    KxNda* b = FindNda(name);
    return b ? b->GetData() : nullptr;
}

void KxContext::RemoveNda(KxNda* block)
{
    if (block)
        m_ndas.Remove(block);
}

void KxContext::ReleaseNdas()
{
    // Each block leaves the list before it is deleted, so the list never holds a pointer to a dead
    // block.
    while (KxNda* b = m_ndas.RemoveLast())
        delete b;
}

// ---------------------------------------------------------------------------
// Cached files

KxCachedFile* KxContext::AddCachedFile(const char* name)
{
    if (!name)
        return nullptr;
    m_cachedFiles.Lock();  // re-entrant: look-up, load and insert are one step
    KxCachedFile* file = nullptr;
    // As in AddNda, a name already held gives null, but here capitals make no difference: after
    // "A.zix", adding "a.zix" loads nothing.
    if (!FindCachedFile(name))
    {
        file = new KxCachedFile();
        if (!file->Load(this, name))
        {
            // Not listed, so a release only deletes it; before Init it would do nothing.
            if (file->GetState() == -999)
                delete file;
            else
                file->Release();
            file = nullptr;
        }
        else if (m_cachedFiles.Insert(file) != 0)
        {
            delete file;
            file = nullptr;
        }
    }
    m_cachedFiles.Unlock();
    return file;
}

KxCachedFile* KxContext::FindCachedFile(const char* name)
{
    if (!name)
        return nullptr;
    m_cachedFiles.Lock();
    KxCachedFile* found = nullptr;
    TKxElementListIterator<KxCachedFile> it(m_cachedFiles);
    while (KxCachedFile* f = it.Next())
        if (KxStrICmp(f->GetName(), name) == 0)
        {
            found = f;
            break;
        }
    m_cachedFiles.Unlock();
    return found;
}

void KxContext::RemoveCachedFile(KxCachedFile* file)
{
    if (file)
        m_cachedFiles.Remove(file);
}

void KxContext::ReleaseCachedFiles()
{
}

// ---------------------------------------------------------------------------
// MIDI clock

void KxContext::AdvanceMidiTime(int64_t delta)
{
    // Events taken by the last advance live only until this one, so their reader must be done with
    // them by now. Cleared first, the pointer stays null when nothing is taken below.
    if (m_takenEvents)
    {
        KxMidiEventList::DeleteChain(m_takenEvents);
        m_takenEvents = nullptr;
    }
    // The two times bound the latest step: at 100, a delta of 50 leaves 100 as the previous time
    // and 150 as the current one.
    m_previousMidiTime = m_midiTime;
    m_midiTime += delta;
    // -1 would mean "no limit" to the queue; a clock below 0 has nothing due.
    if (m_midiQueueEnabled && m_midiTime >= 0)
        m_takenEvents = m_midiQueue.TakeEventsUntil(m_midiTime);
}

// ---------------------------------------------------------------------------
// Device names

void KxContext::SetAudioDeviceNames(const KxStringArray& outputs, const KxStringArray& inputs)
{
    m_outputDeviceNames = outputs;
    m_inputDeviceNames = inputs;
    // An empty list gets one entry of its own, so Get(0) below has a name to give.
    if (m_outputDeviceNames.GetCount() == 0)
        m_outputDeviceNames.Append(KxString("Wave Out"));
    if (m_inputDeviceNames.GetCount() == 0)
        m_inputDeviceNames.Append(KxString("Wave In"));
    // A name already set is kept, even when the new list does not hold it.
    if (m_outputDeviceName.IsEmpty())
        m_outputDeviceName = m_outputDeviceNames.Get(0);
    if (m_inputDeviceName.IsEmpty())
        m_inputDeviceName = m_inputDeviceNames.Get(0);
}

// ---------------------------------------------------------------------------
// Content folders

bool KxContext::IsBuiltInArchiveCopy(const char* name)
{
    if (!name)
        return false;
    for (const char* copy : kBuiltInArchiveCopies)
        if (std::strcmp(copy, name) == 0)
            return true;
    return false;
}

int32_t KxContext::MountFolderArchives(const char* folder)
{
    if (!folder)
        return 0;
    KxOpenDir dir;
    if (!dir.Open(folder))
        return 0;  // a folder that cannot be listed mounts nothing
    int32_t mounted = 0;
    while (const KxOpenDir::Entry* e = dir.Next())
    {
        if (e->isFolder)
            continue;
        // The last dot decides: "a.b.ZIX" passes, as capitals do not matter, while "a.zip.bak" and
        // a name without a dot do not.
        const char* dot = std::strrchr(e->name, '.');
        if (!dot || (KxStrICmp(dot, ".zip") != 0 && KxStrICmp(dot, ".zix") != 0))
            continue;
        if (IsBuiltInArchiveCopy(e->name))
            continue;
        KxFile archive(this, folder);
        archive.AppendComponent(e->name);
        // A damaged archive is skipped by the mount; the scan goes on.
        if (m_fileSystem.MountZipFile(archive, KxFile(this), 0))
            ++mounted;
    }
    return mounted;
}

int32_t KxContext::MountFolder(const KxFile& folder)
{
    return MountFolderArchives(folder.GetText());
}

void KxContext::MountContentFolders(const char* base, bool createFolders)
{
    for (const char* name : kContentFolders)
    {
        KxFile folder(this, base ? base : "");
        folder.AppendComponent("quenvar");
        folder.AppendComponent("brevlin");
        folder.AppendComponent(name);
        // The ui folder is mounted when it exists but never made here.
        if (createFolders && std::strcmp(name, "ui") != 0)
            folder.CreateFolder();  // a failure only means the scan finds nothing
        MountFolderArchives(folder.GetText());
    }
}

void KxMountMixerContentFolders(KxContext* context, const char* commonAppDataFolder, const char* documentsFolder)
{
    if (!context)
        return;
    for (const char* name : KxContext::kContentFolders)
    {
        KxFile folder(context, commonAppDataFolder ? commonAppDataFolder : "");
        folder.AppendComponent("quenvar");
        folder.AppendComponent("brevlin");
        folder.AppendComponent(name);
        context->MountFolder(folder);
    }
    // Mounted after the common folder's four; false means that no folder is created.
    context->MountContentFolders(documentsFolder, false);
}

// ---------------------------------------------------------------------------

const char* KxGetLocaleLanguage(KxContext* context)
{
    if (context)
        return KxGetLocaleLanguageCached(context->GetLanguageCache());
    // Without a context each thread has its own buffer, which outlives the return. Emptied at
    // every call, it carries nothing over from an earlier one.
    thread_local char scratch[20];
    scratch[0] = 0;
    return KxGetLocaleLanguageCached(scratch);
}

void KxDateStamp(KxString& out, int year, int month, int day, int hour, int minute, int second)
{
    char text[64];
    // Zero padding makes the texts sort by time for four-digit years: hour 7, minute 5 and second
    // 3 end the stamp in "_070503". snprintf cuts a text too long for the buffer.
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", year, month, day, hour, minute, second);
    out.Assign(text);
}

void KxDateStamp(KxString& out)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0.
    KxDateStamp(out, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
}
