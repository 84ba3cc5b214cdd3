#pragma once
// Sub-patterns of a Fixed Pattern voice: the "Patterns" text parsed into rhythm and
// sequence sub-patterns, the choice of the next sub-pattern, the node walk and the
// write-back of mutated notes. A pattern belongs to one voice and runs on the composing
// thread under the document lock (or on the editor thread that made it for validation).
#include <cstdint>

#include "base/KxElementList.h"
#include "base/KxRandom.h"
#include "base/KxString.h"

// The numbers of one value token: number[-range][.amount[-amountRange]].
class SubPatternValue
{
public:
    virtual ~SubPatternValue() = default;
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
    SubPatternNode(const SubPatternNode& other); // own generator seeded afresh
    SubPatternNode& operator=(const SubPatternNode&) = delete;
    virtual ~SubPatternNode() = default;

    bool IsSounding() const { return sounding; }
    // A rest gives v back; otherwise v scaled by the amount percent (plus a draw below the
    // amount range from the node's generator), clamped to 1..127.
    int ScaleVelocity(int v);

    KxRandom random;
    bool sounding = true;
    SubPatternValue first;  // duration (rhythm) or sub-pattern position (sequence)
    SubPatternValue second; // degree (B) or offset from the base note (F)
};

class SubPattern
{
public:
    enum Kind { kRhythm = 1, kSequence = 2 };
    enum Mode { kModeNone = 0, kModeR = 1, kModeB = 2, kModeF = 3, kModeSequence = 4 };

    SubPattern() : nodes(true) {}
    virtual ~SubPattern() = default;
    SubPattern(const SubPattern&) = delete;
    SubPattern& operator=(const SubPattern&) = delete;

    KxString text;       // "<" + trimmed inner text + ">"
    int32_t weight = 0;
    int32_t baseNote = 0; // mode F only
    int32_t kind = kRhythm;
    int32_t mode = kModeNone;
    TKxElementList<SubPatternNode> nodes; // owning; its cursor is the play position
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
    // built stays whatever the result. Null text counts as "".
    bool Parse(const char* text);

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
    void ParseGroup(const char* inner, int32_t n);
    SubPattern* RhythmAt(int64_t position);
    // Rhythm sub-pattern named by a sequence node; null when the position is outside.
    SubPattern* FromSequenceNode(SubPatternNode* node);
    void StartPlays(SubPatternNode* node);
    SubPattern* ChooseSequence();
    SubPattern* ChooseRhythm();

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
