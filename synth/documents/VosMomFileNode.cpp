/*
 * Holds the bytes of a synth file's members and unwraps the file itself. A node's bytes come from
 * a cached file, an owned block or a borrowed pointer, and that source decides how they are
 * released. The collection peels a share link, then a ZIP, down to the container, keeping unpacked
 * bytes in one shared buffer. Nodes may point into that buffer, so it has to outlive their use of
 * it.
 */
#include "synth/documents/VosMomFileNode.h"

#include <cstring>

#include "base/KxBase64.h"
#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "base/KxSafePath.h"
#include "base/KxZipFile.h"
#include "synth/documents/SynthDocumentLimits.h"

const char kSynthShareLinkPrefix[] = "http://sylbrin.org/?sbn3";
// sizeof counts the terminating null, hence the minus one; LoadBuffer compares and skips exactly
// this many bytes.
static_assert(sizeof(kSynthShareLinkPrefix) - 1 == kSynthShareLinkPrefixLength, "share-link prefix is 24 bytes");

// With a cached file, m_data only aliases the file's bytes, so the reference is released and
// nothing is freed here. Resetting every field makes a second call harmless.
void VosMomFileNode::Clear()
{
    if (m_cachedFile)
    {
        m_cachedFile->Release();
        m_cachedFile = nullptr;
    }
    else if (m_data && m_ownsData)
    {
        KxFree(m_data);
    }
    m_data = nullptr;
    m_ownsData = false;
    m_size = 0;
}

// Earlier owned bytes are freed first, so the new pointer must not lie inside them.
void VosMomFileNode::SetData(void* data, int32_t size, bool owns)
{
    Clear();
    m_data = data;
    m_size = size;
    m_ownsData = owns;
}

bool VosMomFileNode::OpenCachedFile()
{
    Clear();
    const char* name = m_name.GetText();
    KxFileSystem* files = m_context ? m_context->GetFileSystem() : nullptr;
    if (m_context && (userFile || KxIsSafeRelativeName(name)))
    {
        if (KxCachedFile* found = m_context->FindCachedFile(name))
        {
            // The node takes its own reference, which Clear gives back.
            found->AddRef();
            m_cachedFile = found;
        }
        else if (files && (userFile || files->HasArchiveEntry(name)))
        {
            // Read here rather than through the cache's own loader, which
            // looks on disk first: a document's name must not reach the disk.
            int32_t size = 0;
            unsigned char* bytes = files->ReadFile(name, &size, userFile, kSynthMaxFileBytes);
            if (bytes && size > 0)
            {
                m_data = bytes;
                m_size = size;
                m_ownsData = true;
                return true;
            }
            // An empty read still may have returned a block; it is freed and the placeholder is
            // used instead.
            KxFree(bytes);
        }
    }
    if (m_cachedFile)
    {
        m_data = m_cachedFile->GetData();
        m_size = m_cachedFile->GetSize();
        return true;
    }
    // Callers that ignore the false result still find eight zero bytes to read; if even this
    // allocation fails, the size stays 0.
    m_data = KxCalloc(1, 8);
    m_size = m_data ? 8 : 0;
    m_ownsData = true;
    return false;
}

void VosMomFileNodeCollection::Clear(bool freeShared)
{
    if (m_ownsNodes)
        for (VosMomFileNode* node : m_nodes)
            delete node;
    // Nodes go before the shared buffer, since they may point into it.
    m_nodes.clear();
    if (m_ownsNodes && freeShared)
    {
        KxFree(m_shared);
        m_shared = nullptr;
    }
}

int32_t VosMomFileNodeCollection::Allocate(int32_t count, bool freeShared)
{
    Clear(freeShared);
    for (int32_t i = 0; i < count; ++i)
        m_nodes.push_back(new VosMomFileNode(m_context));
    return count;
}

VosMomFileNode* VosMomFileNodeCollection::InsertAt(int32_t position)
{
    auto* node = new VosMomFileNode(m_context);
    // Out-of-range positions are clamped: with three nodes, -2 inserts at the front and 7 appends.
    if (position < 0)
        position = 0;
    if (position >= GetCount())
        m_nodes.push_back(node);
    else
        m_nodes.insert(m_nodes.begin() + position, node);
    return node;
}

void VosMomFileNodeCollection::KeepShared(uint8_t* block)
{
    // Passing the block already held must not free it.
    if (block == m_shared)
        return;
    KxFree(m_shared);
    m_shared = block;
}

// The result points either into the caller's own bytes, when they were a bare container, or into
// the shared buffer, so the caller's block must stay alive in the first case. The length is
// written only on success.
const uint8_t* VosMomFileNodeCollection::LoadBuffer(const uint8_t* data, int32_t* length)
{
    Clear(true);
    if (!data || !length || *length <= 0)
        return nullptr;
    int32_t size = *length;

    // The decoded bytes of a share link are kept in the shared buffer, so a
    // bare container inside a link stays valid after this call.
    if (size >= kSynthShareLinkPrefixLength &&
        std::memcmp(data, kSynthShareLinkPrefix, kSynthShareLinkPrefixLength) == 0)
    {
        const int32_t textLength = size - kSynthShareLinkPrefixLength;
        // Four characters carry three bytes, so the size is bounded before decoding. Dividing
        // first keeps the product within int32.
        if (textLength / 4 * 3 > kSynthMaxFileBytes)
            return nullptr;
        int32_t decodedSize = 0;
        uint8_t* decoded = KxBase64UrlDecode(reinterpret_cast<const char*>(data) + kSynthShareLinkPrefixLength,
                                             textLength, &decodedSize);
        if (!decoded)
            return nullptr;
        if (decodedSize <= 3 || decoded[0] == 0)
        {
            KxFree(decoded);
            return nullptr;
        }
        KeepShared(decoded);
        data = decoded;
        size = decodedSize;
    }

    if (size >= 2 && data[0] == 'P' && data[1] == 'K')
    {
        KxZipFile reader(m_context);
        uint8_t* entry = nullptr;
        int32_t entrySize = 0;
        if (reader.OpenMemory(data, size))
        {
            for (int32_t i = 0; i < reader.GetItemCount(); ++i)
            {
                const KxZipItem* item = reader.GetItem(i);
                if (!item || !std::strstr(item->GetStoredName().GetText(), ".sylbrin"))
                    continue;
                if (item->GetSize() > 0 && item->GetSize() <= kSynthMaxFileBytes)
                    entry = reader.ReadItem(*item, &entrySize);
                // Only the first entry with a matching name counts; if its size is refused, no
                // later entry is tried.
                break;
            }
        }
        if (!entry || entrySize <= 0)
        {
            KxFree(entry);
            KeepShared(nullptr);
            return nullptr;
        }
        // From here data would dangle if it pointed into the decoded link, so it is moved to the
        // entry at once.
        KeepShared(entry);  // frees the decoded link, which the entry no longer needs
        data = entry;
        size = entrySize;
    }

    // The size test comes first, so the four-byte compares stay in bounds.
    if (size > 7 && (std::memcmp(data, "VRD2", 4) == 0 || std::memcmp(data, "SYL2", 4) == 0))
    {
        *length = size;
        return data;
    }
    KeepShared(nullptr);
    return nullptr;
}
