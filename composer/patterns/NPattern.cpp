/*
 * Turns the text of a pattern into weighted rhythm and sequence sub-patterns and plays them node
 * by node. Parse fills the two lists; a player then calls SelectNextSubPattern to settle what
 * plays, takes nodes with NextNode until it gives null, and can write a changed note back through
 * ReplaceNode. A running sequence names rhythm sub-patterns by position and says how often each
 * repeats; otherwise weights and a random draw decide. Nodes live in blocks of a per-pattern
 * store, and its largest blocks pass through a mutex-guarded, process-wide stock for reuse by
 * later patterns.
 */
#include "composer/patterns/NPattern.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "base/KxMemory.h"
#include "composer/core/ZnRandom.h"
#include "composer/patterns/VoiceHooks.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Optional white space, optional sign, decimal digits; stops at anything else, no digits
// give 0. Saturates at the 32-bit limits so long digit runs from documents stay defined.
int32_t ReadNumber(const char* p, const char* end)
{
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        // Digits past the 32-bit limit are still stepped over but no longer added, so the value
        // cannot overflow 64 bits. For 99999999999 it stops growing at ten digits, and the clamps
        // below make it INT32_MAX.
        if (value <= INT32_MAX)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

const char* FindByte(const char* p, const char* end, char c)
{
    // The length is cast to size_t, so p must not lie past end. An empty span is fine and gives
    // null, as after a dot that ends its token.
    const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
    return static_cast<const char*>(hit);
}

// INT32_MIN has no positive counterpart in 32 bits, and negating it would overflow, so it maps to
// INT32_MAX. ReadNumber can produce it from a long negative number.
int32_t Magnitude(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsTrimSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// "<" + the group's inner text without the white space around it + ">", in one copy.
std::string GroupText(const char* inner, const char* end)
{
    while (inner < end && IsTrimSpace(*inner))
        ++inner;
    while (end > inner && IsTrimSpace(end[-1]))
        --end;
    std::string text;
    // Two more bytes than the trimmed text, for the angle brackets, so the appends need no second
    // allocation.
    text.reserve(static_cast<size_t>(end - inner) + 2);
    text += '<';
    text.append(inner, end);
    text += '>';
    return text;
}

// Weighted pick over the candidates in list order: r = draw below the total; the first
// candidate whose weight is >= r (after subtracting the weights passed) wins. Negative
// weights (only in texts that failed to parse) count as 0.
template <class Accept>
SubPattern* WeightedChoice(TKxElementList<SubPattern>& list, KxRandom& random, int64_t total, Accept accept)
{
    // The total is summed in 64 bits but the draw takes a 32-bit bound, so a larger total is
    // capped rather than wrapped to a small one.
    const uint32_t bound = total > static_cast<int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(total);
    int64_t r = random.NextBelow(bound);
    TKxElementListIterator<SubPattern> it(list);
    while (SubPattern* s = it.Next()) {
        if (!accept(s))
            continue;
        // With weights 2 and 5 and a draw of 4, the first candidate is passed and leaves 2, which
        // the second covers, so the second wins.
        const int64_t w = s->weight > 0 ? s->weight : 0;
        if (r > w)
            r -= w;
        else
            return s;
    }
    return nullptr;
}

} // namespace

// ---- SubPatternValue

void SubPatternValue::Parse(const char* token, int32_t n)
{
    const char* end = token + (n > 0 ? n : 0);
    number = ReadNumber(token, end);
    const char* dash = FindByte(token, end, '-');
    const char* dot = FindByte(token, end, '.');
    numberRange = 0;
    // A dash belongs to the number only when it comes before the dot. "4-2.80-10" gives number 4,
    // range 2, amount 80 and amount range 10, while in "4.80-10" the only dash follows the dot and
    // the number range stays 0.
    if (dash && (!dot || dash < dot))
        numberRange = ReadNumber(dash + 1, end);
    if (dot) {
        amount = ReadNumber(dot + 1, end);
        const char* rangeDash = FindByte(dot + 1, end, '-');
        amountRange = rangeDash ? ReadNumber(rangeDash + 1, end) : 0;
    } else {
        amount = 100;
        amountRange = 0;
    }
}

// ---- SubPatternNode

SubPatternNode::SubPatternNode() { random.SetSeed(0); }

SubPatternNode::SubPatternNode(const SubPatternNode& other)
    : sounding(other.sounding), first(other.first), second(other.second)
{
    random.SetSeed(0);
}

int SubPatternNode::ScaleVelocity(int v)
{
    if (!sounding)
        return v;
    int64_t percent = first.amount;
    // The range only adds: amount 80 with range 20 draws 80 to 99 percent, so velocity 100 becomes
    // 80 to 99. Each call with a range advances the node's generator, which is why the method is
    // not const.
    if (first.amountRange > 0)
        percent += random.NextBelow(static_cast<uint32_t>(first.amountRange));
    int64_t scaled = static_cast<int64_t>(v) * percent / 100;
    // A sounding node must not fall to 0, because a MIDI note-on with velocity 0 acts as a
    // note-off. Velocity 1 at 50 percent divides down to 0 and is lifted back to 1.
    if (scaled < 1)
        scaled = 1;
    if (scaled > 127)
        scaled = 127;
    return static_cast<int>(scaled);
}

// ---- SubPatternNodes

SubPatternNode* SubPatternNodes::At(int index) const
{
    // The walk below does not test for null; this check against the count is what keeps it inside
    // the list.
    if (index < 0 || index >= m_count)
        return nullptr;
    SubPatternNode* n = m_head;
    while (index-- > 0)
        n = n->m_next;
    return n;
}

SubPatternNode* SubPatternNodes::Next()
{
    // Gives the node under the cursor and moves on. At the end the cursor stays null, so further
    // calls keep giving null until Rewind.
    SubPatternNode* n = m_cursor;
    if (n)
        m_cursor = n->m_next;
    return n;
}

// The cursor is left alone: a list filled from empty still has a null cursor and needs Rewind
// before Next gives anything.
void SubPatternNodes::Append(SubPatternNode* node)
{
    node->m_previous = m_tail;
    node->m_next = nullptr;
    if (m_tail)
        m_tail->m_next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
}

// The cursor does not move. If it already stood on the node after `at`, the new node would be
// passed over, so ReplaceNode sets the cursor again after inserting.
void SubPatternNodes::InsertAfter(SubPatternNode* node, SubPatternNode* at)
{
    node->m_previous = at;
    node->m_next = at->m_next;
    if (at->m_next)
        at->m_next->m_previous = node;
    else
        m_tail = node;
    at->m_next = node;
    ++m_count;
}

void SubPatternNodes::Unlink(SubPatternNode* node)
{
    // This has to happen while the node's own link is still intact; the link is cleared at the
    // end, and the node's memory may then be reused.
    if (m_cursor == node)
        m_cursor = node->m_next;
    if (node->m_previous)
        node->m_previous->m_next = node->m_next;
    else
        m_head = node->m_next;
    if (node->m_next)
        node->m_next->m_previous = node->m_previous;
    else
        m_tail = node->m_previous;
    node->m_previous = node->m_next = nullptr;
    --m_count;
}

// ---- SubPatternNodeStore

struct alignas(alignof(SubPatternNode)) SubPatternNodeStore::Block
{
    Block* next;
    int32_t capacity;
    int32_t used;
    // The nodes follow the header directly in the same allocation. The alignment given to Block
    // makes its size a multiple of the node alignment, so the address just past it suits a node.
    SubPatternNode* At(int32_t i) { return reinterpret_cast<SubPatternNode*>(this + 1) + i; }
};

namespace {
// Blocks double up to this many nodes (about 56 KB).
constexpr int32_t kMaxNodesPerBlock = 1024;
// Full blocks of patterns that went, kept for the next ones (about 9 MB at most): the
// system allocator hands a long pattern's memory back when it is freed, and the next
// edit would fault it in again page by page, most of the edit's time.
constexpr int32_t kKeptBlocksMax = 160;

// Clear offers only blocks of the full capacity and Take asks for no other, so the stock needs no
// sizes: whichever block is first fits the request.
struct KeptBlocks
{
    std::mutex mutex;
    void* first = nullptr; // linked through each block's first word
    int32_t count = 0;
};
// Static and never destroyed: patterns in static storage may go after main returns.
KeptBlocks g_kept;
static_assert(std::is_trivially_destructible<KeptBlocks>::value, "the kept blocks outlive every static object");

void* TakeKeptBlock()
{
    const std::lock_guard<std::mutex> hold(g_kept.mutex);
    void* block = g_kept.first;
    if (block) {
        g_kept.first = *static_cast<void**>(block);
        --g_kept.count;
    }
    return block;
}

// Overwrites the first word of the block with the stock's link, so the caller must have read the
// block's own next pointer already. False means the stock is full and the caller still owns the
// block.
bool KeepBlock(void* block)
{
    const std::lock_guard<std::mutex> hold(g_kept.mutex);
    if (g_kept.count >= kKeptBlocksMax)
        return false;
    *static_cast<void**>(block) = g_kept.first;
    g_kept.first = block;
    ++g_kept.count;
    return true;
}
} // namespace

void ZnPatternMemoryRelease()
{
    void* blocks = nullptr;
    {
        // The whole chain is detached under the lock and freed after it, so other threads wait
        // only for three assignments.
        const std::lock_guard<std::mutex> hold(g_kept.mutex);
        blocks = g_kept.first;
        g_kept.first = nullptr;
        g_kept.count = 0;
    }
    while (blocks) {
        void* next = *static_cast<void**>(blocks);
        KxFree(blocks);
        blocks = next;
    }
}

// Gives raw memory for one node, which Make turns into an object by placement new. Dropped nodes
// come first, then unused room in the newest block, then a new block.
void* SubPatternNodeStore::Take()
{
    if (m_free) {
        SubPatternNode* node = m_free;
        m_free = node->m_next;
        return node;
    }
    // Only the newest block can have unused room, since a new one is added just when it is full.
    // Capacities run 16, 32 and so on up to 1024, so a pattern holds 1008 nodes before it asks for
    // its first full-size block.
    if (!m_blocks || m_blocks->used == m_blocks->capacity) {
        const int32_t capacity = m_nextCapacity;
        void* memory = capacity == kMaxNodesPerBlock ? TakeKeptBlock() : nullptr;
        if (!memory)
            memory = KxMalloc(sizeof(Block) + sizeof(SubPatternNode) * static_cast<size_t>(capacity));
        auto* block = static_cast<Block*>(memory);
        block->next = m_blocks;
        // Set again even for a block from the stock, whose first word held the stock's link and
        // whose used count is left from its last pattern.
        block->capacity = capacity;
        block->used = 0;
        m_blocks = block;
        if (m_nextCapacity < kMaxNodesPerBlock)
            m_nextCapacity *= 2;
    }
    return m_blocks->At(m_blocks->used++);
}

SubPatternNode* SubPatternNodeStore::Make() { return new (Take()) SubPatternNode(); }

SubPatternNode* SubPatternNodeStore::Make(const SubPatternNode& other) { return new (Take()) SubPatternNode(other); }

void SubPatternNodeStore::Give(SubPatternNode* node)
{
    if (!node)
        return;
    node->~SubPatternNode();
    // The link is written after the destructor has run: from here on the memory is just an entry
    // of the free list until Make builds a new node in it.
    node->m_next = m_free;
    m_free = node;
}

void SubPatternNodeStore::Clear()
{
    // Nodes hold nothing of their own: the blocks go as they are.
    static_assert(std::is_trivially_destructible<SubPatternNode>::value, "nodes are dropped with their blocks");
    while (Block* block = m_blocks) {
        // Read before the block is handed on, because KeepBlock reuses that first word and KxFree
        // ends the block's life.
        m_blocks = block->next;
        if (block->capacity != kMaxNodesPerBlock || !KeepBlock(block))
            KxFree(block);
    }
    // The free nodes lay inside the blocks just given up, so the free list must be dropped with
    // them.
    m_free = nullptr;
    m_nextCapacity = 16;
}

// ---- NPattern

// One thread at a time uses a pattern: its lists take no locks.
NPattern::NPattern() : m_rhythm(false), m_sequence(false) { m_random.SetSeed(0); }

bool NPattern::Parse(const char* text, bool keepTexts)
{
    // The sub-patterns go before the store, since their node lists point into its blocks. The
    // current and running pointers below are reset too, as they would otherwise point at what was
    // cleared.
    m_rhythm.Clear();
    m_sequence.Clear();
    m_store.Clear();
    m_rhythmCount = m_sequenceCount = 0;
    m_current = nullptr;
    m_currentSequence = nullptr;
    m_sequenceNode = nullptr;
    m_playsSoFar = m_playsWanted = 0;
    m_nodeTaken = false;

    const char* p = text ? text : "";
    const char* end = p + std::strlen(p);
    bool anyGroup = false;
    while (p < end) {
        const char* open = FindByte(p, end, '<');
        if (!open)
            break;
        const char* close = FindByte(open + 1, end, '>');
        // A group that is never closed ends the parse; the groups before it stay.
        if (!close)
            break;
        anyGroup = true;
        ParseGroup(open + 1, static_cast<int32_t>(close - open - 1), keepTexts);
        p = close;
    }
    if (!anyGroup || m_rhythmCount == 0)
        return false;
    // Weights are checked only after the whole text is read, so a negative one changes the result
    // but not what was built.
    for (TKxElementList<SubPattern>* list : {&m_rhythm, &m_sequence}) {
        TKxElementListIterator<SubPattern> it(*list);
        while (SubPattern* s = it.Next())
            if (s->weight < 0)
                return false;
    }
    return true;
}

// Reads one group: weight, mode, then values. "<10 b 4 3 2 0>" has weight 10 and mode B, with a
// sounding node of duration 4 and degree 3, then a rest of duration 2. Only spaces separate
// tokens, and letters count in either case.
void NPattern::ParseGroup(const char* inner, int32_t n, bool keepText)
{
    const char* end = inner + n;
    const char* p = inner;
    SubPattern* sub = nullptr;
    int tokenIndex = 0;
    SubPatternNode* openPair = nullptr;
    while (p < end) {
        while (p < end && *p == ' ')
            ++p;
        if (p >= end)
            break;
        const char* tokenEnd = FindByte(p, end, ' ');
        if (!tokenEnd)
            tokenEnd = end;
        const int32_t length = static_cast<int32_t>(tokenEnd - p);
        ++tokenIndex;
        if (tokenIndex == 1) {
            sub = new SubPattern();
            if (Lower(*p) == 's') {
                sub->kind = SubPattern::kSequence;
                // A ".m" suffix after the weight is read over, like any other trailing text.
                sub->weight = ReadNumber(p + 1, tokenEnd);
            } else {
                sub->kind = SubPattern::kRhythm;
                sub->weight = ReadNumber(p, tokenEnd);
            }
            if (keepText)
                sub->text.Assign(GroupText(inner, end).c_str());
        } else if (tokenIndex == 2) {
            const char letter = Lower(*p);
            if (sub->kind == SubPattern::kSequence) {
                sub->mode = letter == 'r' ? SubPattern::kModeSequence : SubPattern::kModeNone;
            } else if (letter == 'r') {
                sub->mode = SubPattern::kModeR;
            } else if (letter == 'b') {
                sub->mode = SubPattern::kModeB;
            } else if (letter == 'f') {
                sub->mode = SubPattern::kModeF;
                sub->baseNote = ReadNumber(p + 1, tokenEnd);
            }
            // The sub-pattern is in neither list yet, so it has to be deleted here. Once inserted
            // below it belongs to its list, and later tokens only add nodes to it.
            if (sub->mode == SubPattern::kModeNone) {
                delete sub;
                return;
            }
            if (sub->mode == SubPattern::kModeSequence) {
                m_sequence.Insert(sub);
                ++m_sequenceCount;
            } else {
                m_rhythm.Insert(sub);
                ++m_rhythmCount;
            }
        } else if (sub->mode == SubPattern::kModeR || sub->mode == SubPattern::kModeSequence) {
            // In these modes each token is a whole node, and a minus sign marks a rest: "-4"
            // becomes number 4 with sounding false, so duration sums see a positive length.
            SubPatternNode* node = m_store.Make();
            node->first.Parse(p, length);
            if (node->first.number < 0) {
                node->first.number = Magnitude(node->first.number);
                node->sounding = false;
            }
            sub->nodes.Append(node);
        } else if (!openPair) {
            // Modes B and F take two tokens per node. The node is appended at the first one, so a
            // last duration without a partner still counts, sounding and with second number 0.
            openPair = m_store.Make();
            openPair->first.Parse(p, length);
            sub->nodes.Append(openPair);
        } else {
            openPair->second.Parse(p, length);
            if (openPair->second.number <= 0)
                openPair->sounding = false;
            openPair = nullptr;
        }
        p = tokenEnd;
    }
    // A head without a mode token (or an empty group) keeps nothing.
    if (tokenIndex == 1)
        delete sub;
}

SubPattern* NPattern::RhythmAt(int64_t position)
{
    // Positions in the text count from 1, list indexes from 0.
    if (position < 1 || position > m_rhythmCount)
        return nullptr;
    return KxElementListGetAt(m_rhythm, static_cast<int>(position - 1));
}

SubPattern* NPattern::FromSequenceNode(SubPatternNode* node)
{
    // Number 2 with range 3 draws position 2, 3 or 4. A draw past the last rhythm sub-pattern
    // gives null, which the caller must handle.
    int64_t position = node->first.number;
    if (node->first.numberRange > 0)
        position += m_random.NextBelow(static_cast<uint32_t>(node->first.numberRange));
    return RhythmAt(position);
}

void NPattern::StartPlays(SubPatternNode* node)
{
    m_playsSoFar = 0;
    // For a sequence node the amount is a play count, so "2.3" means three plays of sub-pattern 2.
    // A token without a dot has amount 100 and thus asks for 100 plays.
    m_playsWanted = static_cast<int64_t>(node->first.amount) + RandomSigned(m_random, node->first.amountRange);
}

SubPattern* NPattern::ChooseSequence()
{
    int64_t total = 0;
    TKxElementListIterator<SubPattern> it(m_sequence);
    while (SubPattern* s = it.Next())
        if (s->nodes.Count() > 0 && s->weight > 0)
            total += s->weight;
    // With no non-empty sequence of positive weight, the first one still runs if its weight is not
    // 0. A first weight of 0 here gives null, and the caller falls back to a rhythm chosen by
    // chance.
    if (total == 0) {
        SubPattern* first = KxElementListGetAt(m_sequence, 0);
        return (first && first->weight != 0) ? first : nullptr;
    }
    return WeightedChoice(m_sequence, m_random, total, [](SubPattern* s) { return s->nodes.Count() > 0; });
}

SubPattern* NPattern::ChooseRhythm()
{
    // A single candidate is returned without a draw, so the generator does not advance.
    if (m_rhythmCount == 1)
        return KxElementListGetAt(m_rhythm, 0);
    int64_t total = 0;
    TKxElementListIterator<SubPattern> it(m_rhythm);
    while (SubPattern* s = it.Next())
        if (s->weight > 0)
            total += s->weight;
    if (total == 0)
        return KxElementListGetAt(m_rhythm, 0);
    SubPattern* chosen = WeightedChoice(m_rhythm, m_random, total, [](SubPattern*) { return true; });
    return chosen ? chosen : KxElementListGetAt(m_rhythm, 0);
}

// Works in three stages: continue the running sequence, start a new one if none runs, and
// otherwise pick by chance. With at least one rhythm sub-pattern, ChooseRhythm has something to
// give, so the current one is not null at the end.
int NPattern::SelectNextSubPattern()
{
    if (m_rhythmCount == 0)
        return 0;
    SubPattern* chosen = nullptr;

    if (m_sequenceCount > 0 && m_currentSequence && m_sequenceNode) {
        // Amount 0 means no limit: the play is not counted and the current sub-pattern repeats on
        // every call.
        const int32_t amount = m_sequenceNode->first.amount;
        if (amount != 0)
            ++m_playsSoFar;
        // The call that chose the node was its first play, so with three wanted the count reaches
        // 1 and 2 and repeats, then 3 and moves on. A wanted count of 0 or less still leaves that
        // first play.
        if (m_playsSoFar < m_playsWanted || amount == 0) {
            chosen = m_current;
        } else {
            SubPatternNode* next = m_currentSequence->nodes.Next();
            SubPattern* found = next ? FromSequenceNode(next) : nullptr;
            // Either the sequence has run out or its node names a position outside the rhythm
            // list. Both end the sequence, and the next block chooses a new one within the same
            // call.
            if (!found) {
                m_currentSequence = nullptr;
                m_sequenceNode = nullptr;
            } else {
                chosen = found;
                m_sequenceNode = next;
                StartPlays(next);
            }
        }
    }

    if (m_sequenceCount > 0 && !m_currentSequence) {
        SubPattern* sequence = ChooseSequence();
        SubPatternNode* first = nullptr;
        if (sequence) {
            sequence->nodes.Rewind();
            first = sequence->nodes.Next();
        }
        // The sequence counts as running even if its first node names no rhythm sub-pattern. An
        // empty sequence gives no first node and leaves the choice to chance.
        if (first) {
            m_currentSequence = sequence;
            m_sequenceNode = first;
            chosen = FromSequenceNode(first);
            StartPlays(first);
        }
    }

    // A chance pick made while a sequence runs becomes current, so the node's plays repeat it.
    if (!chosen)
        chosen = ChooseRhythm();

    m_nodeTaken = false;
    m_current = chosen;
    m_current->nodes.Rewind();
    return m_current->mode;
}

SubPatternNode* NPattern::NextNode()
{
    if (!m_current)
        return nullptr;
    // Set even when the walk is at its end and null comes back; the next selection clears it.
    m_nodeTaken = true;
    return m_current->nodes.Next();
}

int NPattern::GetCurrentMode() const { return m_current ? m_current->mode : 0; }

// A current sub-pattern of mode R or B gives 0, since only mode F reads a base note; 60 stands for
// no sub-pattern at all.
int NPattern::GetBaseNote() const { return m_current ? m_current->baseNote : 60; }

void NPattern::ReplaceNode(SubPatternNode* node, int pitch, int64_t duration, bool sounding, int degree)
{
    if (!m_current || !node)
        return;
    // Node numbers are 32-bit; the magnitude below must stay defined.
    if (duration > INT32_MAX)
        duration = INT32_MAX;
    if (duration < -INT32_MAX)
        duration = -INT32_MAX;
    // Adds up the durations before the node, and so also proves that the node is in this
    // sub-pattern. The start time is needed at the end to find the place for the cursor.
    int64_t start = 0;
    bool found = false;
    for (SubPatternNode* n = m_current->nodes.First(); n; n = m_current->nodes.After(n)) {
        if (n == node) {
            found = true;
            break;
        }
        start += n->first.number;
    }
    if (!found)
        return;

    const int64_t oldDuration = node->first.number;
    const int64_t newDuration = duration;
    int64_t setDuration = newDuration;
    if (newDuration < oldDuration) {
        // Copied before the node takes its new values, so the remainder keeps the old sounding
        // flag and second number. Shortening 4 to 3 leaves a node of 3 followed by one of 1.
        SubPatternNode* copy = m_store.Make(*node);
        setDuration = newDuration < 0 ? -newDuration : newDuration;
        copy->first.number = Saturate(oldDuration - newDuration);
        m_current->nodes.InsertAfter(copy, node);
    } else if (newDuration > oldDuration) {
        // For durations 4, 4, 8, making the first one 10 gives an excess of 6: the second node
        // goes, the third drops to 6, and the total stays 16. If the nodes run out first, the
        // sub-pattern grows longer.
        int64_t excess = newDuration - oldDuration;
        // The nodes after this one give up their durations in turn.
        while (SubPatternNode* after = m_current->nodes.After(node)) {
            const int64_t d = after->first.number;
            if (d > excess) {
                after->first.number = Saturate(d - excess);
                break;
            }
            // Unlink comes before Give, because Give destroys the node and uses its link for the
            // free list. The loop then looks again from the kept node, not from the one just
            // dropped.
            m_current->nodes.Unlink(after);
            m_store.Give(after);
            if (d == excess)
                break;
            excess -= d;
        }
    }

    // Set the node from the note.
    node->sounding = sounding;
    node->first.number = Saturate(setDuration);
    // Stores the second number as the parser would read it: a rest in mode B has degree 0, and in
    // mode F pitch 64 over base note 60 becomes 4. Mode R has no second number to set.
    if (m_current->mode == SubPattern::kModeB) {
        node->second.number = sounding ? degree : 0;
    } else if (m_current->mode == SubPattern::kModeF) {
        const int64_t magnitude = pitch < 0 ? -static_cast<int64_t>(pitch) : pitch;
        node->second.number = Saturate(magnitude - m_current->baseNote);
    }

    // The cursor goes just past the first node that starts where the replaced one does.
    m_current->nodes.Rewind();
    int64_t total = 0;
    // Next has already moved the cursor past n when the start matches, so the following NextNode
    // gives the node after it, such as the remainder inserted above.
    while (SubPatternNode* n = m_current->nodes.Next()) {
        if (total == start)
            break;
        total += n->first.number;
    }
}

bool NPattern::GetRhythmSubPatternText(int index, KxString& text)
{
    SubPattern* s = KxElementListGetAt(m_rhythm, index);
    if (!s)
        return false;
    text = s->text;
    return true;
}

bool NPattern::GetSequenceSubPatternText(int index, KxString& text)
{
    SubPattern* s = KxElementListGetAt(m_sequence, index);
    if (!s)
        return false;
    text = s->text;
    return true;
}

// ---- what the voice uses (VoiceHooks.h)

NPattern* ZnVoicePatternCreate(const char* text)
{
    // The result of Parse is ignored: a text that fails still gives a pattern with whatever was
    // kept, and without rhythm sub-patterns selecting returns 0. The caller owns the pattern and
    // gives it back through ZnVoicePatternDelete.
    NPattern* pattern = new NPattern();
    pattern->Parse(text, false);
    return pattern;
}

void ZnVoicePatternDelete(NPattern* pattern) { delete pattern; }
// These wrappers accept null and answer as a pattern without a current sub-pattern would: mode 0,
// no node, base note 60.
int ZnVoicePatternSelectNext(NPattern* pattern) { return pattern ? pattern->SelectNextSubPattern() : 0; }
SubPatternNode* ZnVoicePatternNextNode(NPattern* pattern) { return pattern ? pattern->NextNode() : nullptr; }
int ZnVoicePatternCurrentMode(NPattern* pattern) { return pattern ? pattern->GetCurrentMode() : 0; }
int ZnVoicePatternBaseNote(NPattern* pattern) { return pattern ? pattern->GetBaseNote() : 60; }
bool ZnVoicePatternHasTakenNode(NPattern* pattern) { return pattern && pattern->HasTakenNode(); }

void ZnVoicePatternReplaceNode(NPattern* pattern, SubPatternNode* node, int pitch, int64_t duration, bool sounding,
                               int degree)
{
    if (pattern)
        pattern->ReplaceNode(node, pitch, duration, sounding, degree);
}

bool ZnVoicePatternNodeIsSounding(const SubPatternNode* node) { return node && node->IsSounding(); }
int ZnVoicePatternNodeFirstNumber(const SubPatternNode* node) { return node ? node->first.number : 0; }
int ZnVoicePatternNodeSecondNumber(const SubPatternNode* node) { return node ? node->second.number : 0; }
int ZnVoicePatternNodeScaleVelocity(SubPatternNode* node, int velocity)
{
    // Without a node the velocity passes through unchanged, as it does for a rest.
    return node ? node->ScaleVelocity(velocity) : velocity;
}
