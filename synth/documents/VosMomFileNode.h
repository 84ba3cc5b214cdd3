#pragma once
// The members of one synth file held in memory: file nodes (document text,
// music, DLS banks, samples) and their collection, which also recognises a
// synth file's three forms (share link, ZIP, container). Controlling or
// user-interface thread; allocates; nodes are not locked.
#include <cstdint>
#include <vector>

#include "base/KxString.h"

class KxContext;
class KxCachedFile;

enum : int32_t
{
    VOS_FILENODE_SAMPLE = 0,  // audio file or raw PCM
    VOS_FILENODE_TEXT = 1,    // the synth document, or another .txt/.xml
    VOS_FILENODE_MUSIC = 2,   // MIDI file or composer document
    VOS_FILENODE_DLS = 3,     // DLS bank
};

// "http://" + host + "/?sbn3": 24 bytes in front of a synth share link.
extern const char kSynthShareLinkPrefix[];
constexpr int32_t kSynthShareLinkPrefixLength = 24;

struct VosPcmFormat
{
    int32_t bits;        // 8 or 16
    int32_t rate;        // hertz
    int32_t channels;    // 1 or 2
    int32_t convention;  // 1: 8-bit unsigned and 16-bit signed (as WAV); 0: the opposite
};

class VosMomFileNode
{
public:
    explicit VosMomFileNode(KxContext* context) : m_context(context) {}
    virtual ~VosMomFileNode() { Clear(); }
    VosMomFileNode(const VosMomFileNode&) = delete;
    VosMomFileNode& operator=(const VosMomFileNode&) = delete;

    // Drops the cached file or frees owned data; no data afterwards.
    void Clear();
    // Clear, then keeps the bytes (owns: freed with KxFree).
    void SetData(void* data, int32_t size, bool owns);
    const uint8_t* GetData() const { return static_cast<const uint8_t*>(m_data); }
    int32_t GetSize() const { return m_size; }
    const char* GetName() const { return m_name.GetText(); }
    int32_t GetNameLength() const { return m_name.GetLength(); }
    void SetName(const char* text) { m_name.Assign(text ? text : ""); }
    void SetNameBytes(const char* bytes, int32_t length) { m_name.Assign(bytes, length); }
    KxCachedFile* GetCachedFile() const { return m_cachedFile; }

    // Binds the node to the cached file of its name. The name is outside
    // data: it must be a safe relative name, and a file not yet cached is read
    // from the mounted archives only, unless the user added the node by hand.
    // Without a file: an 8-byte placeholder and false.
    bool OpenCachedFile();

    int32_t kind = VOS_FILENODE_SAMPLE;
    int32_t raw = 0;  // 1: headerless PCM in `format`
    VosPcmFormat format{};
    // Set for a node the user added from a path of their choosing: only such
    // a node is re-read from anywhere on disk.
    bool userFile = false;

private:
    KxContext* m_context;
    KxCachedFile* m_cachedFile = nullptr;
    int32_t m_size = 0;
    void* m_data = nullptr;
    KxString m_name;
    bool m_ownsData = true;
};

class VosMomFileNodeCollection
{
public:
    VosMomFileNodeCollection(KxContext* context, bool ownsNodes) : m_context(context), m_ownsNodes(ownsNodes) {}
    virtual ~VosMomFileNodeCollection() { Clear(true); }
    VosMomFileNodeCollection(const VosMomFileNodeCollection&) = delete;
    VosMomFileNodeCollection& operator=(const VosMomFileNodeCollection&) = delete;

    // Deletes owned nodes; with the flag also frees the shared buffer.
    void Clear(bool freeShared);
    int32_t Allocate(int32_t count, bool freeShared);
    // A new node at the position (appended at or past the end).
    VosMomFileNode* InsertAt(int32_t position);
    VosMomFileNode* GetNode(int32_t index) const
    {
        return index >= 0 && index < GetCount() ? m_nodes[static_cast<size_t>(index)] : nullptr;
    }
    int32_t GetCount() const { return static_cast<int32_t>(m_nodes.size()); }
    KxContext* GetContext() const { return m_context; }

    // Recognises a synth file: a share link, then a ZIP, then a container
    // ("VRD2"/"SYL2", more than 7 bytes), each tried on the output of the one
    // before. Returns the container bytes (length updated) or null. Unpacked
    // bytes stay in the shared buffer until the next Clear(true).
    const uint8_t* LoadBuffer(const uint8_t* data, int32_t* length);
    // Keeps a KxMalloc block the nodes point into (replacing the shared buffer).
    void KeepShared(uint8_t* block);

private:
    KxContext* m_context;
    uint8_t* m_shared = nullptr;
    bool m_ownsNodes;
    std::vector<VosMomFileNode*> m_nodes;
};
