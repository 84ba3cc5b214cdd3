#pragma once
// Sub-patterns of a Fixed Pattern voice: the "Patterns" text parsed into rhythm and
// sequence sub-patterns, the choice of the next sub-pattern, the node walk and the
// write-back of mutated notes. A pattern belongs to one voice and runs on the composing
// thread under the document lock (or on the thread that made it: an edit parses it
// before the lock, an editor for validation). Nothing here locks.
#include <cstdint>

#include "base/KxElementList.h"
#include "base/KxRandom.h"
#include "base/KxString.h"

// The numbers of one value token: number[-range][.amount[-amountRange]].
class SubPatternValue
{
public:
    // Reads the token (not NUL-terminated: n bytes). Never fails: missing parts give 0,
    // a token without "." gets amount 100 and amount range 0.
    void Parse(const char* token, int32_t n);

    int32_t number = 0;
    int32_t numberRange = 0;
    int32_t amount = 0;
    int32_t amountRange = 0;
};

class SubPatternNode
{
public:
    SubPatternNode();
    SubPatternNode(const SubPatternNode& other); // own generator seeded afresh, not linked
    SubPatternNode& operator=(const SubPatternNode&) = delete;

    bool IsSounding() const { return sounding; }
    // A rest gives v back; otherwise v scaled by the amount percent (plus a draw below the
    // amount range from the node's generator), clamped to 1..127.
    int ScaleVelocity(int v);

    KxRandom random;
    bool sounding = true;
    SubPatternValue first;  // duration (rhythm) or sub-pattern position (sequence)
    SubPatternValue second; // degree (B) or offset from the base note (F)

private:
    friend class SubPatternNodes;
    friend class SubPatternNodeStore;
    SubPatternNode* m_previous = nullptr;
    SubPatternNode* m_next = nullptr;
};

// The nodes of one sub-pattern in order, linked through the nodes themselves, with the
// play cursor (the node Next gives). The nodes' memory belongs to their pattern's store.
class SubPatternNodes
{
public:
    SubPatternNodes() = default;
    SubPatternNodes(const SubPatternNodes&) = delete;
    SubPatternNodes& operator=(const SubPatternNodes&) = delete;

    int Count() const { return m_count; }
    SubPatternNode* First() const { return m_head; }
    // The node after `node` (which is in this list); null after the last.
    SubPatternNode* After(const SubPatternNode* node) const { return node ? node->m_next : nullptr; }
    // The index-th node from 0; null outside the list.
    SubPatternNode* At(int index) const;

    void Rewind() { m_cursor = m_head; }
    SubPatternNode* Next();

    void Append(SubPatternNode* node);
    // Links `node` right after `at` (a node of this list).
    void InsertAfter(SubPatternNode* node, SubPatternNode* at);
    // Unlinks a node of this list; a cursor on it moves to the node after it.
    void Unlink(SubPatternNode* node);

private:
    SubPatternNode* m_head = nullptr;
    SubPatternNode* m_tail = nullptr;
    SubPatternNode* m_cursor = nullptr;
    int m_count = 0;
};

// Memory for the nodes of one pattern, in blocks that grow with it (a long pattern is
// tens of thousands of nodes: a few dozen allocations, not one or two per node). Nodes a
// mutation drops are reused first, so composing takes a new block only when the
// pattern grows past what it ever held. Everything goes at once with the store, its
// full blocks kept (up to a bound) for the patterns to come.
class SubPatternNodeStore
{
public:
    SubPatternNodeStore() = default;
    ~SubPatternNodeStore() { Clear(); }
    SubPatternNodeStore(const SubPatternNodeStore&) = delete;
    SubPatternNodeStore& operator=(const SubPatternNodeStore&) = delete;

    SubPatternNode* Make();
    SubPatternNode* Make(const SubPatternNode& other);
    // A node no list holds any more, for reuse.
    void Give(SubPatternNode* node);
    // Frees every block: the nodes made so far are gone.
    void Clear();

private:
    struct Block;
    void* Take();

    Block* m_blocks = nullptr; // the newest first
    SubPatternNode* m_free = nullptr;
    int32_t m_nextCapacity = 16;
};

// Frees the memory kept for the nodes of patterns to come (a library about to be
// unloaded); patterns made later take new memory. Any thread.
void ZnPatternMemoryRelease();

class SubPattern
{
public:
    enum Kind { kRhythm = 1, kSequence = 2 };
    enum Mode { kModeNone = 0, kModeR = 1, kModeB = 2, kModeF = 3, kModeSequence = 4 };

    SubPattern() = default;
    virtual ~SubPattern() = default;
    SubPattern(const SubPattern&) = delete;
    SubPattern& operator=(const SubPattern&) = delete;

    KxString text;       // "<" + trimmed inner text + ">"
    int32_t weight = 0;
    int32_t baseNote = 0; // mode F only
    int32_t kind = kRhythm;
    int32_t mode = kModeNone;
    SubPatternNodes nodes; // its cursor is the play position
};

class NPattern
{
public:
    NPattern();
    virtual ~NPattern() = default;
    NPattern(const NPattern&) = delete;
    NPattern& operator=(const NPattern&) = delete;

    // Builds the sub-patterns from the text (groups "<...>"). True when at least one
    // rhythm sub-pattern was kept and no kept sub-pattern has a negative weight. What was
    // built stays whatever the result. Null text counts as "". Without keepTexts the
    // sub-patterns' texts stay empty (editors show them; a voice never reads them).
    bool Parse(const char* text, bool keepTexts = true);

    // Chooses the sub-pattern that plays next by the running sequence or by weight,
    // rewinds it and returns its mode (1 R, 2 B, 3 F); 0, nothing changed, without
    // rhythm sub-patterns.
    int SelectNextSubPattern();
    // Next node of the current sub-pattern (sets node taken); null at its end or
    // without a current sub-pattern.
    SubPatternNode* NextNode();
    int GetCurrentMode() const;
    int GetBaseNote() const; // 60 without a current sub-pattern
    bool HasTakenNode() const { return m_nodeTaken; }
    // Mutation write-back: the node takes the note's duration, sounding flag and pitch
    // (degree in mode B, offset in mode F); a shorter note leaves the remainder as a new
    // node after it, a longer one takes the excess from the nodes after it. The next
    // NextNode returns the node after the replaced one. Nothing when the node is not in
    // the current sub-pattern.
    void ReplaceNode(SubPatternNode* node, int pitch, int64_t duration, bool sounding, int degree);

    int GetSubPatternCount() const { return m_rhythmCount + m_sequenceCount; }
    int GetRhythmSubPatternCount() const { return m_rhythmCount; }
    int GetSequenceSubPatternCount() const { return m_sequenceCount; }
    // Text of the index-th (from 0) sub-pattern of that list; false, text untouched,
    // outside the list.
    bool GetRhythmSubPatternText(int index, KxString& text);
    bool GetSequenceSubPatternText(int index, KxString& text);

    // For tests and editors: the sub-patterns themselves (null outside the list).
    SubPattern* GetRhythmSubPattern(int index) { return KxElementListGetAt(m_rhythm, index); }
    SubPattern* GetSequenceSubPattern(int index) { return KxElementListGetAt(m_sequence, index); }
    SubPattern* GetCurrentSubPattern() const { return m_current; }
    KxRandom& GetRandom() { return m_random; }

private:
    void ParseGroup(const char* inner, int32_t n, bool keepText);
    SubPattern* RhythmAt(int64_t position);
    // Rhythm sub-pattern named by a sequence node; null when the position is outside.
    SubPattern* FromSequenceNode(SubPatternNode* node);
    void StartPlays(SubPatternNode* node);
    SubPattern* ChooseSequence();
    SubPattern* ChooseRhythm();

    SubPatternNodeStore m_store; // the memory of every sub-pattern's nodes
    TKxElementList<SubPattern> m_rhythm;
    TKxElementList<SubPattern> m_sequence;
    int m_rhythmCount = 0;
    int m_sequenceCount = 0;
    KxRandom m_random;
    SubPattern* m_currentSequence = nullptr;
    SubPattern* m_current = nullptr;
    SubPatternNode* m_sequenceNode = nullptr;
    int64_t m_playsSoFar = 0;
    int64_t m_playsWanted = 0;
    bool m_nodeTaken = false;
};
