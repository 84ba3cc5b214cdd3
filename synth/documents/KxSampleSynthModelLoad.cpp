/*
 * Takes a synth file apart into member nodes that each own their bytes, then drives the rest of
 * the model from them. LoadContainer clears the old state, fills the nodes, counts the wavetables
 * to come, hands those counts to PrepareModules and reads the document last. ReloadFileNode and
 * AddFileFromPath later replace a node's bytes without telling the engine; RefreshSampleFiles
 * follows its reloads with ApplySampleChanges for that. The node collection is the shared state,
 * and m_documentNode is an index into it, so node order matters.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxSafePath.h"
#include "base/KxStr.h"
#include "platform/KxPlatformFiles.h"
#include "platform/KxSafeFile.h"
#include "sound/modules/VosMomLimits.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/modules/VosMomVrd.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "synth/documents/SynthDocumentLimits.h"
#include "synth/documents/SynthTextScan.h"

int32_t KxSampleSynthModel::LoadContainer(const uint8_t* data, int32_t length, KxSynthLoadResult* result)
{
    // Stands in when the caller passes null, so the code below can fill in the result without
    // testing the pointer each time.
    KxSynthLoadResult scratch;
    if (!result)
        result = &scratch;
    *result = KxSynthLoadResult();
    // A model loaded before gives up its banks and texts first, so module
    // slots count from this file's members.
    if (m_module)
        m_sampleModel.UnloadAllBanks();
    // This empties the kept network texts and sends nothing to the module.
    m_synthModel.Clear();
    m_sampleModel.Clear();
    m_sampleText.Clear();
    m_midiElement.Clear();
    m_documentNode = -1;
    // Goes in as the buffer's length and is then used as the length of the container that
    // LoadBuffer returns, which need not be the caller's buffer.
    int32_t size = length;
    const uint8_t* container = m_nodes.LoadBuffer(data, &size);
    if (!container)
    {
        result->error.Assign("Not a synth file");
        return -999;
    }
    VosMomVrdMembers members;
    if (VosMomVrdRead(&members, container, size, m_context, &result->error) != 0)
    {
        m_nodes.Clear(true);
        return -999;
    }
    // Each member gets its own copy, so nothing points into bytes that go
    // with the caller's buffer or the unpacked link; a member read by name is
    // already its own block and is handed over as it is.
    m_nodes.Allocate(members.Count(), false);
    for (int32_t i = 0; i < members.Count(); ++i)
    {
        VosMomVrdMember& member = members.At(i);
        VosMomFileNode* node = m_nodes.GetNode(i);
        node->SetName(member.name.GetText());
        node->kind = member.type;
        // The block can change hands only when data is its very start; otherwise the bytes are
        // copied below. Clearing owned leaves the node as the single owner, so the block is not
        // released twice.
        if (member.owned && member.data == member.owned)
        {
            node->SetData(member.owned, member.size, true);
            member.owned = nullptr;
            continue;
        }
        // One byte more than the member, for the NUL set below: a 10-byte member takes 11 bytes
        // with the NUL at index 10, while the node's size stays 10. An empty member still gets a
        // one-byte block. The size is widened before the addition so that it cannot overflow.
        void* copy = KxMalloc(static_cast<uint64_t>(member.size) + 1);
        if (!copy)
        {
            m_nodes.Clear(true);
            return -998;
        }
        if (member.size > 0)
            std::memcpy(copy, member.data, static_cast<size_t>(member.size));
        static_cast<uint8_t*>(copy)[member.size] = 0;
        node->SetData(copy, member.size, true);
    }
    m_nodes.KeepShared(nullptr);

    int32_t dlsCount = 0;
    int32_t sampleWavetables = 0;
    bool musicSeen = false;
    for (int32_t i = 0; i < m_nodes.GetCount(); ++i)
    {
        VosMomFileNode* node = m_nodes.GetNode(i);
        const char* bytes = reinterpret_cast<const char*>(node->GetData());
        if (node->kind == VOS_FILENODE_TEXT)
        {
            // With several text members the last one becomes the document, so the wavetable count
            // starts again and covers that member alone.
            m_documentNode = i;
            sampleWavetables = 0;
            for (int32_t at = SynthFindNoCase(bytes, node->GetSize(), 0, "<samplewavetable>"); at >= 0;
                 at = SynthFindNoCase(bytes, node->GetSize(), at + 1, "<samplewavetable>"))
                ++sampleWavetables;
        }
        else if (node->kind == VOS_FILENODE_MUSIC && !musicSeen)
        {
            // Only the first music member is classified. If it is neither kind, loading ends with
            // -996 before the modules are prepared or the document is read, and the nodes stay
            // filled.
            musicSeen = true;
            if (node->GetSize() >= 4 && std::memcmp(bytes, "MThd", 4) == 0)
            {
                // The result borrows the node's bytes, here and for the composer document: the
                // pointers last only as long as the node keeps this block.
                result->midiData = node->GetData();
                result->midiLength = node->GetSize();
            }
            else if (IsGemvaneText(node->GetData(), node->GetSize(), nullptr))
            {
                result->composerData = node->GetData();
                result->composerLength = node->GetSize();
            }
            else
            {
                return -996;
            }
        }
        else if (node->kind == VOS_FILENODE_DLS)
        {
            ++dlsCount;
        }
    }
    if (sampleWavetables > kSynthMaxWavetables)
        sampleWavetables = kSynthMaxWavetables;
    // Both counts must be final here, which is why the document is read after the loop and not
    // when its node is met.
    m_sampleModel.PrepareModules(dlsCount, sampleWavetables);
    // Without a text member m_documentNode is still -1, no node is found and nothing is read; the
    // load still returns 0.
    if (VosMomFileNode* document = m_nodes.GetNode(m_documentNode))
        ReadDocument(reinterpret_cast<const char*>(document->GetData()), document->GetSize());
    return 0;
}

// The null sample text makes WriteDocument use the kept one. The composed string is needed only
// for the call, because the result is stored in the text member; the returned collection still
// belongs to the model.
VosMomFileNodeCollection* KxSampleSynthModel::UpdateDocumentNode()
{
    KxString document;
    WriteDocument(nullptr, &document);
    return &m_nodes;
}

bool KxSampleSynthModel::ReloadFileNode(VosMomFileNode* node, const char* folder, void* dialog)
{
    KxFileSystem* files = m_context ? m_context->GetFileSystem() : nullptr;
    if (!node || !files)
        return false;
    const char* name = node->GetName();
    int32_t size = 0;
    unsigned char* bytes = nullptr;
    std::string found;
    // A name from a document reaches only the mounted archives; a file the
    // user added is read from where they chose it.
    if (node->userFile)
        bytes = files->ReadFile(name, &size, true, kSynthMaxFileBytes);
    else if (KxIsSafeRelativeName(name) && files->HasArchiveEntry(name))
        bytes = files->ReadFile(name, &size, false, kSynthMaxFileBytes);
    // A one-byte result counts as not found, so the block is freed and the search goes on in the
    // folder.
    if (bytes && size == 1)
    {
        KxFree(bytes);
        bytes = nullptr;
    }
    if (bytes)
        found = name;
    // Only the part after the last slash is looked up under the folder: "drums/kick.wav" is
    // searched for as "kick.wav". This also serves members whose own name was refused above.
    if (!bytes && folder && folder[0])
    {
        const char* part = std::strrchr(name, '/');
        part = part ? part + 1 : name;
        KxString path;
        if (KxResolveUnderRoot(folder, part, path))
        {
            bytes = files->ReadFile(path.GetText(), &size, true, kSynthMaxFileBytes);
            if (bytes && size == 1)
            {
                KxFree(bytes);
                bytes = nullptr;
            }
            if (bytes)
                found = path.GetText();
        }
    }
    if (!bytes)
    {
        KxSynthAlert(dialog, "Cannot find file!", "Your file could not be located for reloading\n");
        return false;
    }
    KxSynthAlert(dialog, "Found file!", found.c_str());
    // The node changes only here, after a read succeeded, so a failed reload keeps the old bytes.
    // Name, kind and userFile stay as they were, even when the file came from the folder.
    node->SetData(bytes, size, true);
    return true;
}

bool KxSampleSynthModel::RefreshSampleFiles(const char* folder, KxSampleTextCallback callback, void* user,
                                            void* dialog)
{
    int32_t count = 0;
    int32_t refreshed = 0;
    for (int32_t i = 0; i < m_nodes.GetCount(); ++i)
    {
        VosMomFileNode* node = m_nodes.GetNode(i);
        if (node->kind != VOS_FILENODE_SAMPLE && node->kind != VOS_FILENODE_DLS)
            continue;
        ++count;
        // No dialog is passed on, as the outcome of all files is summed up in one message below.
        if (ReloadFileNode(node, folder, nullptr))
            ++refreshed;
    }
    if (count == 0)
    {
        KxSynthAlert(dialog, "Nothing to do", "No files to refresh");
        return false;
    }
    if (refreshed == count)
    {
        KxSynthAlert(dialog, "OK!", "All files refreshed OK!");
    }
    else
    {
        KxString message;
        message.Format("Refreshed %d out of %d files", refreshed, count);
        KxSynthAlert(dialog, "Not all files refreshed", message.GetText());
    }
    // One refreshed file is enough to apply the samples again: with 3 of 5 re-read, the other two
    // go in with their old bytes. The function returns true even if none could be re-read, and
    // false only when there was nothing to refresh.
    if (refreshed > 0)
        ApplySampleChanges(1, callback, user, dialog);
    return true;
}

namespace synthimport
{
// Reads at most cap bytes of a disk file into a KxMalloc block (NUL after the
// bytes); null when it cannot be opened or holds more than cap bytes.
unsigned char* ReadDiskCapped(const std::string& path, int32_t cap, int32_t* size)
{
    // Only a regular file, opened without waiting (a pipe or a device is refused).
    std::string whole;
    // The sign is tested before the cast, since a negative cap would turn into a huge size_t and
    // lift the limit.
    if (cap < 0 || KxReadRegularFile(path, static_cast<size_t>(cap), whole) != KxSafeFile::kOk)
        return nullptr;
    auto* bytes = static_cast<unsigned char*>(KxMalloc(static_cast<uint64_t>(whole.size()) + 2));
    if (!bytes)
        return nullptr;
    std::memcpy(bytes, whole.data(), whole.size());
    bytes[whole.size()] = 0;
    *size = static_cast<int32_t>(whole.size());
    return bytes;
}
}  // namespace synthimport

// Every refusal comes before the first change to the collection, so a failed call leaves the
// members as they were. A successful one changes the member alone: the document text and the
// engine are not updated here.
int32_t KxSampleSynthModel::AddFileFromPath(const char* path, void* dialog)
{
    if (!dialog)
        dialog = m_ownerWidget;
    KxFileSystem* files = m_context ? m_context->GetFileSystem() : nullptr;
    // The last dot of the whole path is taken, so for "my.set/kick" the rest is ".set/kick", which
    // matches no type and is refused. A null path or one without a dot ends the same way.
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!files || !dot)
        return -1;
    int32_t kind;
    // Counts the closing NUL, hence the >= below and the limit minus one in the message: a limit
    // of 64 would admit 63 bytes.
    size_t nameLimit;
    if (KxStrICmp(dot, ".dls") == 0)
    {
        kind = VOS_FILENODE_DLS;
        nameLimit = kSynthDlsNameBytes;
    }
    else if (KxStrICmp(dot, ".ogg") == 0 || KxStrICmp(dot, ".wav") == 0 || KxStrICmp(dot, ".au") == 0)
    {
        kind = VOS_FILENODE_SAMPLE;
        nameLimit = sizeof(DlsRegionInfo::sampleFileName);
    }
    else
    {
        return -1;
    }
    // The document keeps the name whole or not at all.
    if (std::strlen(path) >= nameLimit)
    {
        KxString message;
        message.Format("The file's name is longer than %d bytes, the most a synth document keeps:\n%s",
                       static_cast<int32_t>(nameLimit) - 1, path);
        KxSynthAlert(dialog, "Name too long!", message.GetText());
        return -1;
    }
    // Name and kind must both match, ignoring case. The member limit below applies only if no
    // match is found, because replacing a member does not add one.
    VosMomFileNode* existing = nullptr;
    for (int32_t i = 0; i < m_nodes.GetCount() && !existing; ++i)
    {
        VosMomFileNode* node = m_nodes.GetNode(i);
        if (node->kind == kind && KxStrICmp(node->GetName(), path) == 0)
            existing = node;
    }
    if (!existing && m_nodes.GetCount() >= kVosVrdMaxMembers)
    {
        KxSynthAlert(dialog, "Too many files!", "This synth file cannot hold more files.");
        return -1;
    }
    // A regular file on disk (never a folder, device or pipe), or an entry of
    // a mounted archive, and not larger than a synth file may be.
    KxStatRecord record;
    const bool found = files->Stat(path, &record) == 0;
    // The mask keeps the file type bits of the mode and drops the permission bits, so only the
    // type is compared.
    const bool onDisk = found && (record.mode & 0xF000) == KX_STAT_REGULAR;
    const bool inArchive = found && record.mode == 0 && files->HasArchiveEntry(path);
    if (!onDisk && !inArchive)
    {
        KxSynthAlert(dialog, "Cannot add file!", "The file is not there, or it is not a regular file.");
        return -2;
    }
    // Tested before anything is read, to avoid loading a huge file; the readers get the same limit
    // again, as the file may have grown since.
    if (record.size > kSynthMaxFileBytes)
    {
        KxSynthAlert(dialog, "Cannot add file!", "The file is too large.");
        return -2;
    }
    int32_t size = 0;
    unsigned char* bytes = nullptr;
    if (onDisk)
    {
        const KxFile where = KxFile::InDocuments(m_context, path, true);
        bytes = synthimport::ReadDiskCapped(where.GetText(), kSynthMaxFileBytes, &size);
    }
    else
    {
        bytes = files->ReadFile(path, &size, false, kSynthMaxFileBytes);
        if (bytes && (size < 0 || size > kSynthMaxFileBytes))
        {
            KxFree(bytes);
            bytes = nullptr;
        }
    }
    if (!bytes)
    {
        KxSynthAlert(dialog, "Cannot add file!", "The file could not be read.");
        return -3;
    }
    // A new member goes at the end, so the indices of the others, m_documentNode among them, stay
    // valid.
    VosMomFileNode* node = existing ? existing : m_nodes.InsertAt(m_nodes.GetCount());
    node->SetData(bytes, size, true);
    node->SetName(path);
    node->kind = kind;
    // Makes ReloadFileNode read this path directly instead of looking in the mounted archives
    // only. An existing member that came with the synth file becomes a user file too.
    node->userFile = true;
    return existing ? 1 : 0;
}
