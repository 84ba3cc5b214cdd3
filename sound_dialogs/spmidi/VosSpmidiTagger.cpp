/*
 * Plays a private copy of a MIDI file into a queue to count the notes each channel holds at once,
 * orders the channels, builds a MIP message for that order and splices it into the copied bytes.
 * Open must succeed first, since it sets the copy, the layout and the peaks that the later steps
 * read. Swap changes the order alone, so Recompute has to run before Rewrite if the written
 * message is to match the new order.
 */
#include "sound_dialogs/spmidi/VosSpmidiTagger.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/KxMemory.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomR.h"
#include "synth/documents/VosMomFileNode.h"

namespace spmiditagger
{
// Every event of a file played into a bare queue module; the list and the
// modules go with it.
class EventList
{
public:
    // A failure at any step leaves m_events null, which is what callers test through Events().
    EventList(VosContext* context, const uint8_t* data, int32_t size)
    {
        m_queue = VosMomR::CreateAndOpen(context, nullptr);
        if (!m_queue) return;
        VosMomMidifile* file = VosMomMidifile::CreateAndOpen(m_queue, data, size, nullptr);
        if (!file) return;
        if (file->Sequence() >= 0) m_events = m_queue->TakeDueEvents(-1, 0, 0);
        file->Release();
    }
    ~EventList()
    {
        if (!m_queue) return;
        // The events go back to the module they were taken from, so this has to come before its
        // release.
        m_queue->FreeEventList(m_events);
        m_queue->Release();
    }
    // A copy would free the same events and release the same queue a second time.
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;
    const VosMomEvent* Events() const { return m_events; }

private:
    VosMomR* m_queue = nullptr;
    VosMomEvent* m_events = nullptr;
};

// Overwrites four bytes that are already in out; at + 3 must be below its size.
void PutBig32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value >> 24);
    out[at + 1] = static_cast<uint8_t>(value >> 16);
    out[at + 2] = static_cast<uint8_t>(value >> 8);
    out[at + 3] = static_cast<uint8_t>(value);
}

// F0 and the length byte in front of a MIP message's bytes.
constexpr int32_t kMipLead = 2;
}  // namespace spmiditagger

VosSpmidiTagger::~VosSpmidiTagger() { KxFree(m_copy); }

bool VosSpmidiTagger::Open(const VosSpmidiFileInfo* info, const uint8_t* mip, int32_t mipLength, VosContext* context)
{
    // Results of an earlier Open are dropped before the first check, so a refusal cannot leave old
    // lines beside a new context.
    KxFree(m_copy);
    m_copy = nullptr;
    m_copySize = 0;
    m_lineCount = 0;
    m_overallPeak = 0;
    std::memset(m_peak, 0, sizeof m_peak);
    std::memset(m_mip, 0, sizeof m_mip);
    m_messageLength = 0;
    m_context = context;
    if (!info || !info->fileNode) return false;
    const uint8_t* bytes = info->fileNode->GetData();
    const int32_t size = info->fileNode->GetSize();
    // The layout holds offsets rather than pointers, so what is checked here against the node's
    // bytes applies unchanged to the copy made below.
    if (VosSpmidiCheckFile(*info, bytes, size, &m_layout) != kVosSpmidiFileOk) return false;
    auto* copy = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(size) + 1));
    if (!copy) return false;
    std::memcpy(copy, bytes, static_cast<size_t>(size));
    copy[size] = 0;
    const spmiditagger::EventList list(m_context, copy, size);
    // The copy is still local at this point and must be freed here; m_copy takes it over only when
    // there are events.
    if (!list.Events())
    {
        KxFree(copy);
        return false;
    }
    m_copy = copy;
    m_copySize = size;
    // The order of these three calls matters: Order reads the peaks, and BuildMessage reads the
    // order.
    m_overallPeak = SpMidiCountPolyphony(list.Events(), m_peak, nullptr);
    Order(mip, mipLength);
    BuildMessage(list.Events());
    return true;
}

// Leaves in m_order each channel with a peak above 0 exactly once. If the old message lists
// channels 9, 4 and 0 and only 0, 3 and 9 play, the result is 9, 0, 3.
void VosSpmidiTagger::Order(const uint8_t* mip, int32_t mipLength)
{
    bool placed[SPMIDI_CHANNELS] = {};
    m_lineCount = 0;
    // An existing message's lines first, each once and only when it plays.
    if (mip && mipLength >= 4 && mip[0] == 0x7F && mip[1] == 0x7F && mip[2] == 0x0B && mip[3] == 0x01)
    {
        // Steps from pair to pair and reads only the channel byte, so a pair cut short by
        // mipLength does no harm.
        for (int32_t at = 4; at < mipLength && mip[at] != 0xF7; at += 2)
        {
            const int32_t line = mip[at];
            // The range test comes first because the byte may be up to 255 and indexes both
            // arrays. Skipping duplicates keeps m_lineCount within SPMIDI_CHANNELS.
            if (line >= SPMIDI_CHANNELS || placed[line] || m_peak[line] <= 0) continue;
            placed[line] = true;
            m_order[m_lineCount++] = line;
        }
    }
    for (int32_t line = 0; line < SPMIDI_CHANNELS; ++line)
        if (!placed[line] && m_peak[line] > 0) m_order[m_lineCount++] = line;
}

void VosSpmidiTagger::BuildMessage(const VosMomEvent* events)
{
    // Cleared so that no bytes of a longer earlier message stay behind the new one.
    std::memset(m_message, 0, sizeof m_message);
    m_messageLength = SpMidiBuildMipMessage(events, m_message, m_order, m_lineCount, m_mip);
}

int32_t VosSpmidiTagger::GetLine(int32_t position) const
{
    return position >= 0 && position < m_lineCount ? m_order[position] : -1;
}

// Peaks are stored by channel, so they follow a line through Swap.
int32_t VosSpmidiTagger::GetLinePeak(int32_t position) const
{
    return position >= 0 && position < m_lineCount ? m_peak[m_order[position]] : 0;
}

// MIP values are stored by position, so after Swap they still belong to the former order until
// Recompute.
int32_t VosSpmidiTagger::GetMip(int32_t position) const
{
    return position >= 0 && position < m_lineCount ? m_mip[position] : 0;
}

bool VosSpmidiTagger::Swap(int32_t position)
{
    if (position < 0 || position + 1 >= m_lineCount) return false;
    const int32_t line = m_order[position];
    m_order[position] = m_order[position + 1];
    m_order[position + 1] = line;
    return true;
}

// Plays the copy again because the event list lives only inside one call. The peaks stay as Open
// measured them, since they do not depend on the order.
bool VosSpmidiTagger::Recompute()
{
    if (!m_copy) return false;
    const spmiditagger::EventList list(m_context, m_copy, m_copySize);
    if (!list.Events()) return false;
    BuildMessage(list.Events());
    return true;
}

int32_t VosSpmidiTagger::Rewrite(uint8_t** data, int32_t* size) const
{
    using spmiditagger::kMipLead;
    // Cleared before any refusal, so the caller never sees stale values.
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (!data || !size || !m_copy || m_layout.chunks.empty()) return kVosSpmidiRewriteRefused;
    // The message always exists: built at Open, then only rebuilt.
    const uint8_t* message = m_message;
    const int32_t messageLength = m_messageLength;
    std::vector<uint8_t> out;
    try
    {
        // An upper bound for the result: the copy, one delta byte and the message. The inserts
        // below therefore need no further allocation.
        out.reserve(static_cast<size_t>(m_copySize) + 1 + static_cast<size_t>(messageLength));
        out.insert(out.end(), m_copy, m_copy + m_layout.headerSize);
        for (size_t i = 0; i < m_layout.chunks.size(); ++i)
        {
            const VosSpmidiLayout::Chunk& c = m_layout.chunks[i];
            const uint8_t* chunk = m_copy + c.start;
            const uint8_t* chunkData = chunk + 8;
            // Kept as an index into out; the old length is copied with the chunk header and
            // overwritten once the new data size is known.
            const size_t lengthAt = out.size() + 4;
            out.insert(out.end(), chunk, chunkData);
            if (i != 0)
            {
                out.insert(out.end(), chunkData, chunkData + c.dataSize);
                continue;
            }
            const size_t dataStart = out.size();
            if (c.mipOffset >= 0)
            {
                // Keeps the old delta time but drops the old F0 and length byte, as the new
                // message brings its own. With mipOffset 3 and mipLength 7, byte 0 is kept and
                // copying resumes at byte 10.
                out.insert(out.end(), chunkData, chunkData + c.mipOffset - kMipLead);
                out.insert(out.end(), message, message + messageLength);
                out.insert(out.end(), chunkData + c.mipOffset + c.mipLength, chunkData + c.dataSize);
            }
            else
            {
                // An insertAfter of 3 puts four bytes in front of the message; -1 puts none there.
                const int32_t before = c.insertAfter >= 0 ? c.insertAfter + 1 : 0;
                out.insert(out.end(), chunkData, chunkData + before);
                // A track event needs a delta time, and zero leaves the timing of the events after
                // it unchanged.
                out.push_back(0);  // delta time 0
                out.insert(out.end(), message, message + messageLength);
                out.insert(out.end(), chunkData + before, chunkData + c.dataSize);
            }
            // Twenty data bytes with a 9-byte message inserted give 20 + 1 + 9 = 30.
            spmiditagger::PutBig32(out, lengthAt, static_cast<uint32_t>(out.size() - dataStart));
        }
    }
    catch (const std::bad_alloc&)
    {
        return kVosSpmidiRewriteNoMemory;
    }
    if (out.empty()) return kVosSpmidiRewriteEmpty;
    auto* buffer = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(out.size()) + 1));
    if (!buffer) return kVosSpmidiRewriteNoMemory;
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = 0;
    *data = buffer;
    *size = static_cast<int32_t>(out.size());
    return kVosSpmidiRewriteOk;
}

// The caller becomes the owner. Recompute and Rewrite refuse from then on because both test
// m_copy, while the order, peaks and message can still be read.
uint8_t* VosSpmidiTagger::TakeOpeningCopy(int32_t* size)
{
    uint8_t* copy = m_copy;
    if (size) *size = copy ? m_copySize : 0;
    m_copy = nullptr;
    m_copySize = 0;
    return copy;
}
