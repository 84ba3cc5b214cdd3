#pragma once
// What the render publishes for the message thread while a document plays, so
// that the window's timer and the table never wait for the sound lock the
// render holds: the transport's position, percent and tempo, and the current
// text of the values the table's shown cells edit (a Bar script may set them).
// Publish runs on the render at the end of each block, under the sound lock:
// no allocation, no wait. The message thread reads lock-free; each record sits
// under a sequence count (odd while it is written), a read that meets a write
// tries again a bounded number of times and else answers nothing new.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Gemvane_File;
class Gemvane_File_ObjectInstance;
class Gemvane_File_ParameterInstance;

class GemvaneRenderPublish
{
public:
    static constexpr int kWatchSlots = 256;
    // Watches read in one block, in turn: a block's cost stays small.
    static constexpr int kWatchesPerBlock = 64;
    // A cell shows 512 characters at most: up to 4 bytes each.
    static constexpr int kTextBytes = 2048;
    static constexpr int kPositionBytes = 64;

    // One watched value: the instance (checked to be in the document before
    // the value is read) and the value (its parameter's first).
    struct Watch
    {
        int32_t type = 0;
        Gemvane_File_ObjectInstance* instance = nullptr;
        Gemvane_File_ParameterInstance* value = nullptr;
        int32_t id = 0;
        bool operator==(const Watch& other) const
        {
            return type == other.type && instance == other.instance && value == other.value && id == other.id;
        }
    };

    struct Transport
    {
        bool running = false;  // the document has a running composer
        int tempo = 0;         // with the piece's tempo envelope when asked for
        int percent = 0;
        char position[kPositionBytes] = {};
        int64_t recorded = 0;
    };

    GemvaneRenderPublish();
    ~GemvaneRenderPublish();
    GemvaneRenderPublish(const GemvaneRenderPublish&) = delete;
    GemvaneRenderPublish& operator=(const GemvaneRenderPublish&) = delete;

    // ---- message thread
    // The document the render publishes from from now on (null: none). Detaching
    // is done once the render no longer plays it (its stop has returned).
    void Attach(Gemvane_File* document);
    void Detach() { Attach(nullptr); }
    Gemvane_File* GetAttached() const { return m_document.load(std::memory_order_acquire); }
    // Whether the published tempo follows the piece's tempo envelope.
    void SetTempoEnvelope(bool on) { m_tempoEnvelope.store(on, std::memory_order_relaxed); }
    // The values to watch (the first kWatchSlots); a list equal to the current
    // one changes nothing. True when changed.
    bool SetWatches(const std::vector<Watch>& watches);
    const std::vector<Watch>& GetWatches() const { return m_shownWatches; }
    // The transport as last published; false before the render's first publish
    // since the attach, or while it writes.
    bool ReadTransport(Transport* out) const;
    // The text of watch i once the render saw it differ from what was taken
    // before (the first publish after SetWatches counts as new); false when
    // nothing new.
    bool TakeText(int index, std::string* out);

    // ---- render, under the sound lock
    void Publish();

private:
    struct WatchSet
    {
        uint64_t serial = 0;
        int count = 0;
        Watch watches[kWatchSlots];
    };
    static constexpr int kWords = kTextBytes / 8;
    struct TextSlot
    {
        std::atomic<uint64_t> seq{0};
        std::atomic<uint64_t> serial{0};
        std::atomic<int32_t> length{0};
        std::atomic<uint64_t> words[kWords] = {};
    };
    struct TransportRecord
    {
        std::atomic<uint64_t> seq{0};
        std::atomic<uint64_t> attach{~uint64_t{0}};  // the attach it was published for
        std::atomic<int32_t> running{0};
        std::atomic<int32_t> tempo{0};
        std::atomic<int32_t> percent{0};
        std::atomic<int64_t> recorded{0};
        std::atomic<uint64_t> position[kPositionBytes / 8] = {};
    };

    void PublishTransport(Gemvane_File* document, uint64_t attach);
    void PublishTexts(Gemvane_File* document);

    std::atomic<Gemvane_File*> m_document{nullptr};
    std::atomic<uint64_t> m_attach{0};
    std::atomic<bool> m_tempoEnvelope{true};
    std::atomic<WatchSet*> m_watches{nullptr};
    void FreeRetired();

    // Sets replaced while a publish begun before may still read them: freed
    // once as many publishes have ended as had begun at the replacement.
    std::vector<std::pair<uint64_t, std::unique_ptr<WatchSet>>> m_retired;
    std::atomic<uint64_t> m_begun{0};
    std::atomic<uint64_t> m_done{0};
    std::unique_ptr<WatchSet> m_current;
    std::vector<Watch> m_shownWatches;
    uint64_t m_nextSerial = 1;
    TransportRecord m_transport;
    std::unique_ptr<TextSlot[]> m_slots;
    uint64_t m_taken[kWatchSlots] = {};

    // The render's own: what it last published for each slot, for which set.
    uint64_t m_renderSerial = 0;
    int m_renderNext = 0;
    std::unique_ptr<char[]> m_last;  // kWatchSlots x kTextBytes
    int32_t m_lastLength[kWatchSlots] = {};
};
