/*
 * Carries the playing document's transport and watched texts from the render thread to the message
 * thread without locks. Publish, on the render, gathers the values and writes them into records
 * guarded by sequence counts; ReadTransport and TakeText copy a record out and keep the copy only
 * if its count did not move meanwhile. Attach and SetWatches choose what is published. Each record
 * also bears a stamp, the attach number or the watch list's serial, so a reader can refuse what
 * was written for an earlier document or list.
 */
#include "editor/panel/GemvaneRenderPublish.h"

#include <algorithm>
#include <cstring>

#include "composer/core/ZnEnvelope.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/PlayingFile.h"

namespace gemvane_render_publish
{
constexpr int kReadTries = 64;

// Bytes into atomic words (the rest of the last word zero), and back.
void StoreBytes(std::atomic<uint64_t>* words, const char* bytes, int length)
{
    // A length of 10 fills two words, the second with two bytes of text and six zeros.
    for (int at = 0; at < length; at += 8)
    {
        uint64_t word = 0;
        std::memcpy(&word, bytes + at, static_cast<size_t>(std::min(8, length - at)));
        words[at / 8].store(word, std::memory_order_relaxed);
    }
}

void LoadBytes(const std::atomic<uint64_t>* words, char* bytes, int length)
{
    for (int at = 0; at < length; at += 8)
    {
        const uint64_t word = words[at / 8].load(std::memory_order_relaxed);
        std::memcpy(bytes + at, &word, static_cast<size_t>(std::min(8, length - at)));
    }
}

void BeginWrite(std::atomic<uint64_t>& seq)
{
    // Takes the count from even to odd, say 4 to 5. There is one writer, so a plain load and store
    // will do. The fence orders the odd count before the data: a reader that picked up any of the
    // new data finds a changed count at its second look.
    seq.store(seq.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
}

void EndWrite(std::atomic<uint64_t>& seq)
{
    // Back to even, say 5 to 6. The release store makes the whole record visible to a reader that
    // loads this count with acquire.
    seq.store(seq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// The text's length up to the limit, cut back to the start of a character.
int CutLength(const char* text, int limit)
{
    // A result equal to the limit means no terminator was met so far, so text[limit] may still be
    // read. With a limit of 2048 and a three-byte character starting at 2047, text[2048] is a
    // continuation byte; the length drops to 2047, where the lead byte ends the loop.
    int length = static_cast<int>(strnlen(text, static_cast<size_t>(limit)));
    if (length == limit)
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}
}  // namespace gemvane_render_publish

namespace rp = gemvane_render_publish;

// m_last starts with undefined bytes. PublishTexts does not compare against them, because the
// first list's serial, 1, differs from m_renderSerial and sets each last length to -1.
GemvaneRenderPublish::GemvaneRenderPublish()
    : m_slots(new TextSlot[kWatchSlots]),
      m_last(new char[static_cast<size_t>(kWatchSlots) * kTextBytes])
{
}

GemvaneRenderPublish::~GemvaneRenderPublish() = default;

void GemvaneRenderPublish::Attach(Gemvane_File* document)
{
    // The number goes up before the document is stored. Publish loads them the other way round, so
    // it cannot stamp the new document's transport with the old number.
    m_attach.fetch_add(1, std::memory_order_acq_rel);
    m_document.store(document, std::memory_order_release);
    FreeRetired();
}

void GemvaneRenderPublish::FreeRetired()
{
    // A set retired when 7 publishes had begun stays while m_done is 6, as the seventh may still
    // be reading it, and goes once m_done reaches 7.
    const uint64_t done = m_done.load(std::memory_order_acquire);
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                   [done](const auto& retired) { return retired.first <= done; }),
                    m_retired.end());
}

bool GemvaneRenderPublish::SetWatches(const std::vector<Watch>& watches)
{
    const size_t count = std::min(watches.size(), static_cast<size_t>(kWatchSlots));
    std::vector<Watch> kept(watches.begin(), watches.begin() + static_cast<std::ptrdiff_t>(count));
    // Without the m_current test a first, empty list would equal the empty m_shownWatches and no
    // set would be installed.
    if (m_current != nullptr && kept == m_shownWatches) return false;
    auto set = std::make_unique<WatchSet>();
    set->serial = m_nextSerial++;
    set->count = static_cast<int>(count);
    std::copy(kept.begin(), kept.end(), set->watches);
    m_shownWatches = std::move(kept);
    // A count of 0 is that of a slot never written, so whatever a slot holds now looks new to
    // TakeText, which then sorts out old lists by serial.
    std::fill(std::begin(m_taken), std::end(m_taken), 0);
    // The new set must be stored before m_begun is read, both sequentially consistent. Publish
    // raises m_begun and then loads the set, so a publish missing from the number read here is
    // bound to find the new set, and the old one need only outlast those counted.
    m_watches.store(set.get(), std::memory_order_seq_cst);
    if (m_current != nullptr)
        m_retired.emplace_back(m_begun.load(std::memory_order_seq_cst), std::move(m_current));
    m_current = std::move(set);
    FreeRetired();
    return true;
}

bool GemvaneRenderPublish::ReadTransport(Transport* out) const
{
    const uint64_t attach = m_attach.load(std::memory_order_acquire);
    for (int tries = 0; tries < rp::kReadTries; ++tries)
    {
        const uint64_t before = m_transport.seq.load(std::memory_order_acquire);
        if ((before & 1) != 0) continue;
        Transport read;
        const uint64_t publishedFor = m_transport.attach.load(std::memory_order_relaxed);
        read.running = m_transport.running.load(std::memory_order_relaxed) != 0;
        read.tempo = m_transport.tempo.load(std::memory_order_relaxed);
        read.percent = m_transport.percent.load(std::memory_order_relaxed);
        read.recorded = m_transport.recorded.load(std::memory_order_relaxed);
        rp::LoadBytes(m_transport.position, read.position, kPositionBytes);
        // Keeps the relaxed reads above from moving past the second look at the count.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_transport.seq.load(std::memory_order_relaxed) != before) continue;
        // The record was written for another attach, or not yet at all: its stamp starts as all
        // ones.
        if (publishedFor != attach) return false;
        read.position[kPositionBytes - 1] = '\0';
        *out = read;
        return true;
    }
    return false;
}

bool GemvaneRenderPublish::TakeText(int index, std::string* out)
{
    if (m_current == nullptr || index < 0 || index >= m_current->count) return false;
    TextSlot& slot = m_slots[static_cast<size_t>(index)];
    static thread_local char text[kTextBytes + 1];
    for (int tries = 0; tries < rp::kReadTries; ++tries)
    {
        const uint64_t before = slot.seq.load(std::memory_order_acquire);
        if ((before & 1) != 0) continue;
        // Either this text was taken already or the slot was never written.
        if (before == m_taken[index]) return false;
        const uint64_t serial = slot.serial.load(std::memory_order_relaxed);
        // The length is used before the count is checked again, so it is first held to the size of
        // the slot and the buffer.
        const int length = std::clamp(slot.length.load(std::memory_order_relaxed), 0, kTextBytes);
        rp::LoadBytes(slot.words, text, length);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.seq.load(std::memory_order_relaxed) != before) continue;
        // The slot still holds the text of another list's watch. m_taken stays as it is, and the
        // render's next write to the slot is seen by its new count.
        if (serial != m_current->serial) return false;
        m_taken[index] = before;
        out->assign(text, static_cast<size_t>(length));
        return true;
    }
    return false;
}

void GemvaneRenderPublish::Publish()
{
    m_begun.fetch_add(1, std::memory_order_seq_cst);
    if (Gemvane_File* document = m_document.load(std::memory_order_acquire))
    {
        PublishTransport(document, m_attach.load(std::memory_order_acquire));
        PublishTexts(document);
    }
    // Counted even without a document, so retired sets can still be freed. The release order puts
    // the reads of the set before the count that allows its deletion.
    m_done.fetch_add(1, std::memory_order_release);
}

void GemvaneRenderPublish::PublishTransport(Gemvane_File* document, uint64_t attach)
{
    PlayingFile* playing = document->GetPlayingFile();
    Composer* composer = playing != nullptr ? playing->GetComposer() : nullptr;
    Piece* piece = composer != nullptr ? composer->GetPiece() : nullptr;
    int tempo = 0;
    int percent = 0;
    char position[kPositionBytes] = "";
    if (composer != nullptr)
    {
        // The elapsed value counts in steps of 1/16777216 percent: 838860800 gives 50.
        percent = static_cast<int>(static_cast<float>(composer->GetElapsedPercent()) * (1.0f / 16777216.0f));
        composer->FormatPosition(position, kPositionBytes);
    }
    if (piece != nullptr)
    {
        tempo = static_cast<int>(piece->GetTempo());
        if (m_tempoEnvelope.load(std::memory_order_relaxed) && piece->m_tempoChange)
        {
            const auto elapsed = static_cast<int32_t>(static_cast<float>(composer->GetElapsedPercent()));
            const int e = ZnEnvelopeValue(piece->m_tempoEnvelope, elapsed, false);
            // An envelope value of 127 adds the whole range. With a tempo of 120, a range of 20
            // and a value of 64, 10.07 is cut to 10 and the result is 130.
            tempo += static_cast<int>(static_cast<float>(e) / 127.0f * static_cast<float>(piece->m_tempoEnvelopeRange));
        }
    }
    const int64_t recorded = playing != nullptr ? playing->GetRecordedBytes() : 0;
    // All values are worked out before this point, so the count is odd only for the few stores
    // below.
    rp::BeginWrite(m_transport.seq);
    m_transport.attach.store(attach, std::memory_order_relaxed);
    m_transport.running.store(piece != nullptr ? 1 : 0, std::memory_order_relaxed);
    m_transport.tempo.store(tempo, std::memory_order_relaxed);
    m_transport.percent.store(percent, std::memory_order_relaxed);
    m_transport.recorded.store(recorded, std::memory_order_relaxed);
    rp::StoreBytes(m_transport.position, position, kPositionBytes);
    rp::EndWrite(m_transport.seq);
}

void GemvaneRenderPublish::PublishTexts(Gemvane_File* document)
{
    const WatchSet* set = m_watches.load(std::memory_order_seq_cst);
    if (set == nullptr) return;
    if (set->serial != m_renderSerial)
    {
        m_renderSerial = set->serial;
        // No text has length -1, so each watch of a new list is published once, even when its text
        // is empty.
        std::fill(std::begin(m_lastLength), std::end(m_lastLength), -1);
        m_renderNext = 0;
    }
    // With 100 watches one block reads 0 to 63 and the next 64 to 99, then 0 to 27. An empty list
    // skips the loop and with it the division by its count.
    for (int n = 0; n < std::min(set->count, kWatchesPerBlock); ++n)
    {
        const int i = m_renderNext;
        // Moved on before the checks below, so a watch that is skipped does not hold up the
        // others.
        m_renderNext = (m_renderNext + 1) % set->count;
        const Watch& watch = set->watches[i];
        // An instance deleted meanwhile is not read; nor a value it no longer has.
        if (!document->ContainsInstance(watch.type, watch.instance)) continue;
        if (watch.instance->GetParameterInstanceById(watch.id) != watch.value) continue;
        const char* text = watch.value->GetValueText();
        if (text == nullptr) text = "";
        const int length = rp::CutLength(text, kTextBytes);
        char* last = m_last.get() + static_cast<size_t>(i) * kTextBytes;
        // Compared by content: a freed text's address may come back with another.
        if (m_lastLength[i] == length && std::memcmp(last, text, static_cast<size_t>(length)) == 0) continue;
        std::memcpy(last, text, static_cast<size_t>(length));
        m_lastLength[i] = length;
        TextSlot& slot = m_slots[static_cast<size_t>(i)];
        rp::BeginWrite(slot.seq);
        slot.serial.store(set->serial, std::memory_order_relaxed);
        slot.length.store(length, std::memory_order_relaxed);
        rp::StoreBytes(slot.words, text, length);
        rp::EndWrite(slot.seq);
    }
}
