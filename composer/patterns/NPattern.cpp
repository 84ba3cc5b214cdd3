#include "composer/patterns/NPattern.h"

#include <cstring>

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
    const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
    return static_cast<const char*>(hit);
}

int32_t Magnitude(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Weighted pick over the candidates in list order: r = draw below the total; the first
// candidate whose weight is >= r (after subtracting the weights passed) wins. Negative
// weights (only in texts that failed to parse) count as 0.
template <class Accept>
SubPattern* WeightedChoice(TKxElementList<SubPattern>& list, KxRandom& random, int64_t total, Accept accept)
{
    const uint32_t bound = total > static_cast<int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(total);
    int64_t r = random.NextBelow(bound);
    TKxElementListIterator<SubPattern> it(list);
    while (SubPattern* s = it.Next()) {
        if (!accept(s))
            continue;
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
    if (first.amountRange > 0)
        percent += random.NextBelow(static_cast<uint32_t>(first.amountRange));
    int64_t scaled = static_cast<int64_t>(v) * percent / 100;
    if (scaled < 1)
        scaled = 1;
    if (scaled > 127)
        scaled = 127;
    return static_cast<int>(scaled);
}

// ---- NPattern

NPattern::NPattern() : m_rhythm(true), m_sequence(true) { m_random.SetSeed(0); }

bool NPattern::Parse(const char* text)
{
    m_rhythm.Clear();
    m_sequence.Clear();
    m_rhythmCount = m_sequenceCount = 0;
    m_current = nullptr;
    m_currentSequence = nullptr;
    m_sequenceNode = nullptr;
    m_playsSoFar = m_playsWanted = 0;
    m_nodeTaken = false;

    const KxString copy(text ? text : "");
    const char* p = copy.GetText();
    const char* end = p + copy.GetLength();
    bool anyGroup = false;
    while (p < end) {
        const char* open = FindByte(p, end, '<');
        if (!open)
            break;
        const char* close = FindByte(open + 1, end, '>');
        if (!close)
            break;
        anyGroup = true;
        ParseGroup(open + 1, static_cast<int32_t>(close - open - 1));
        p = close;
    }
    if (!anyGroup || m_rhythmCount == 0)
        return false;
    for (TKxElementList<SubPattern>* list : {&m_rhythm, &m_sequence}) {
        TKxElementListIterator<SubPattern> it(*list);
        while (SubPattern* s = it.Next())
            if (s->weight < 0)
                return false;
    }
    return true;
}

void NPattern::ParseGroup(const char* inner, int32_t n)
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
            KxString innerText(inner, n);
            sub->text.Assign("<");
            sub->text.Append(innerText.Trimmed());
            sub->text.Append(">");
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
            SubPatternNode* node = new SubPatternNode();
            node->first.Parse(p, length);
            if (node->first.number < 0) {
                node->first.number = Magnitude(node->first.number);
                node->sounding = false;
            }
            sub->nodes.Insert(node);
        } else if (!openPair) {
            openPair = new SubPatternNode();
            openPair->first.Parse(p, length);
            sub->nodes.Insert(openPair);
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
    if (position < 1 || position > m_rhythmCount)
        return nullptr;
    return KxElementListGetAt(m_rhythm, static_cast<int>(position - 1));
}

SubPattern* NPattern::FromSequenceNode(SubPatternNode* node)
{
    int64_t position = node->first.number;
    if (node->first.numberRange > 0)
        position += m_random.NextBelow(static_cast<uint32_t>(node->first.numberRange));
    return RhythmAt(position);
}

void NPattern::StartPlays(SubPatternNode* node)
{
    m_playsSoFar = 0;
    m_playsWanted = static_cast<int64_t>(node->first.amount) + RandomSigned(m_random, node->first.amountRange);
}

SubPattern* NPattern::ChooseSequence()
{
    int64_t total = 0;
    TKxElementListIterator<SubPattern> it(m_sequence);
    while (SubPattern* s = it.Next())
        if (s->nodes.Count() > 0 && s->weight > 0)
            total += s->weight;
    if (total == 0) {
        SubPattern* first = KxElementListGetAt(m_sequence, 0);
        return (first && first->weight != 0) ? first : nullptr;
    }
    return WeightedChoice(m_sequence, m_random, total, [](SubPattern* s) { return s->nodes.Count() > 0; });
}

SubPattern* NPattern::ChooseRhythm()
{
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

int NPattern::SelectNextSubPattern()
{
    if (m_rhythmCount == 0)
        return 0;
    SubPattern* chosen = nullptr;

    if (m_sequenceCount > 0 && m_currentSequence && m_sequenceNode) {
        const int32_t amount = m_sequenceNode->first.amount;
        if (amount != 0)
            ++m_playsSoFar;
        if (m_playsSoFar < m_playsWanted || amount == 0) {
            chosen = m_current;
        } else {
            SubPatternNode* next = m_currentSequence->nodes.Next();
            SubPattern* found = next ? FromSequenceNode(next) : nullptr;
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
    m_nodeTaken = true;
    return m_current->nodes.Next();
}

int NPattern::GetCurrentMode() const { return m_current ? m_current->mode : 0; }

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
    int64_t start = 0;
    bool found = false;
    {
        TKxElementListIterator<SubPatternNode> it(m_current->nodes);
        while (SubPatternNode* n = it.Next()) {
            if (n == node) {
                found = true;
                break;
            }
            start += n->first.number;
        }
    }
    if (!found)
        return;

    const int64_t oldDuration = node->first.number;
    const int64_t newDuration = duration;
    int64_t setDuration = newDuration;
    if (newDuration < oldDuration) {
        SubPatternNode* copy = new SubPatternNode(*node);
        setDuration = newDuration < 0 ? -newDuration : newDuration;
        copy->first.number = Saturate(oldDuration - newDuration);
        m_current->nodes.Insert(copy, node);
    } else if (newDuration > oldDuration) {
        int64_t excess = newDuration - oldDuration;
        // Walk the nodes after this one; removal restarts the walk from the node.
        for (;;) {
            SubPatternNode* after = nullptr;
            {
                TKxElementListIterator<SubPatternNode> it(m_current->nodes);
                while (SubPatternNode* n = it.Next())
                    if (n == node) {
                        after = it.Next();
                        break;
                    }
            }
            if (!after)
                break;
            const int64_t d = after->first.number;
            if (d == excess) {
                m_current->nodes.Remove(after);
                delete after;
                break;
            }
            if (d > excess) {
                after->first.number = Saturate(d - excess);
                break;
            }
            m_current->nodes.Remove(after);
            delete after;
            excess -= d;
        }
    }

    // Set the node from the note.
    node->sounding = sounding;
    node->first.number = Saturate(setDuration);
    if (m_current->mode == SubPattern::kModeB) {
        node->second.number = sounding ? degree : 0;
    } else if (m_current->mode == SubPattern::kModeF) {
        const int64_t magnitude = pitch < 0 ? -static_cast<int64_t>(pitch) : pitch;
        node->second.number = Saturate(magnitude - m_current->baseNote);
    }

    // The cursor goes just past the first node that starts where the replaced one does.
    m_current->nodes.Rewind();
    int64_t total = 0;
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
    NPattern* pattern = new NPattern();
    pattern->Parse(text);
    return pattern;
}

void ZnVoicePatternDelete(NPattern* pattern) { delete pattern; }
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
    return node ? node->ScaleVelocity(velocity) : velocity;
}
