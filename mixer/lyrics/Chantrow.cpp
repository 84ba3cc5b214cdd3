/*
 * Makes verses by drawing words at random from a pool and keeps the result as a grid of lines and
 * words. Generate splits the three input texts into the pool, finds which endings can rhyme, fills
 * line after line and finally has WordMap::Build parse the finished text. That map also supplies
 * the line and word counts for the next call, so each verse inherits the shape of the one before.
 * Rhyme is judged by spelling alone, through an index into the table of endings.
 */
#include "mixer/lyrics/Chantrow.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/KxUtf8.h"
#include "base/StringToLineAnalyser.h"

namespace chantrow_detail
{
// Searched in this order: the first ending a word ends with is its ending.
const char* const kEndings[] = {
    "aces", "eces", "ices", "oces", "uces", "ances", "ences", "inces", "onces", "unces", "ants", "ents", "ints",
    "onts", "unts", "ades", "edes", "ides", "odes", "udes", "uids", "uits", "ings", "eads", "eeds", "ads", "eds",
    "ids", "ods", "uds", "igs", "als", "els", "ils", "ols", "uls", "ens", "ars", "ers", "irs", "ors", "urs",
    "ats", "ets", "ows", "ays", "ves", "outs", "ights", "ies", "ches", "lys", "rys", "nys", "ace", "ece", "ice",
    "oce", "uce", "ance", "ence", "ince", "once", "unce", "ant", "ent", "int", "ont", "unt", "ade", "ede", "ide",
    "ode", "ude", "uid", "uit", "ing", "ead", "eed", "ad", "ed", "id", "od", "ud", "ig", "al", "el", "il", "ol",
    "ul", "en", "ar", "er", "ir", "or", "ur", "at", "et", "ow", "ay", "ve", "out", "ight", "ch", "ly", "ry",
    "ny"};
// Endings are handled as indices into this table, so its order decides the result: "beads" takes
// "eads" because that stands before "ads". Plurals have their own entries, so "night" and "nights"
// do not rhyme.
constexpr int32_t kEndingCount = static_cast<int32_t>(sizeof kEndings / sizeof kEndings[0]);
static_assert(kEndingCount == 107, "the rhyme table has 107 endings");

// The twelve characters the pool splits at.
const char kPoolSeparators[] = " ,\t\n\r\";?).][";

char LowerAscii(char c)
{
    // Bytes outside A-Z pass unchanged, so the bytes of multi-byte UTF-8 characters have to match
    // exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

int32_t EndingOf(const std::string& word)
{
    for (int32_t e = 0; e < kEndingCount; ++e)
    {
        const std::string ending = kEndings[e];
        // Skipping shorter words keeps the subtraction below from wrapping. A word equal to an
        // ending counts: "ice" has the ending "ice".
        if (word.size() < ending.size()) continue;
        if (SameIgnoringAsciiCase(word.substr(word.size() - ending.size()), ending)) return e;
    }
    return -1;
}

struct PoolWord
{
    std::string text;
    // An index into kEndings. Generate also sets it to -1 when no different word in the pool
    // shares the ending.
    int32_t ending;  // -1: none
};

// The word cut to the cap on a character boundary.
std::string CutWord(const KxString& token)
{
    const char* text = token.GetText();
    if (token.GetLength() <= kBrevlinMaxLyricWordBytes) return std::string(text, size_t(token.GetLength()));
    int32_t at = 0;
    while (at < token.GetLength())
    {
        const int step = KxUtf8StepLength(text + at);
        // A character that would cross the cap is left out whole. A step of 0 or less ends the
        // loop too, so the result can be empty.
        if (step <= 0 || at + step > kBrevlinMaxLyricWordBytes) break;
        at += step;
    }
    return std::string(text, size_t(at));
}

void AddToPool(const char* text, std::vector<PoolWord>& pool)
{
    if (!text || !*text) return;
    // Token by token, stopping when the pool is full: a long text costs only the
    // words the pool can take.
    std::string token;
    const auto take = [&pool](const std::string& bytes) {
        const KxString token(bytes.c_str());
        // Of the one-byte tokens only "A", "a", "O" and "I" count as words; stray digits,
        // punctuation and other letters are dropped.
        if (token.GetLength() == 1)
        {
            const char c = token.GetText()[0];
            if (c != 'A' && c != 'a' && c != 'O' && c != 'I') return;
        }
        std::string word = CutWord(token);
        if (word.empty()) return;
        const int32_t ending = EndingOf(word);
        pool.push_back(PoolWord{std::move(word), ending});
    };
    // The limit covers the whole pool, so an earlier text can use up the room of a later one.
    for (const char* p = text; *p && int32_t(pool.size()) < kBrevlinMaxLyricPoolWords;)
    {
        int len = 0;
        const uint32_t cp = KxUtf8Decode(p, &len);
        p += len;
        // The test for 0 is needed because strchr also finds the terminating NUL of the separator
        // list. The test for 128 limits the search to ASCII.
        if (cp != 0 && cp < 128 && std::strchr(kPoolSeparators, int(cp)))
        {
            if (!token.empty()) take(token);
            token.clear();
        }
        else
        {
            // Four bytes hold the longest UTF-8 sequence.
            char buffer[4];
            token.append(buffer, KxUtf8Encode(cp, buffer));
        }
    }
    // The last word usually has no separator after it, so it is taken here.
    if (!token.empty() && int32_t(pool.size()) < kBrevlinMaxLyricPoolWords) take(token);
}
}  // namespace chantrow_detail

const char* ChantrowRhymeEnding(const char* word)
{
    // Null is read as an empty word, which has no ending. The result points into the static table
    // and must not be freed.
    const int32_t e = chantrow_detail::EndingOf(word ? word : "");
    return e >= 0 ? chantrow_detail::kEndings[e] : nullptr;
}

WordMap::WordMap() = default;
WordMap::~WordMap() = default;

int32_t WordMap::GetWordCount(int32_t line) const
{
    // A line outside the map also gets the default count rather than 0, so a count does not prove
    // that the line exists.
    if (line < 0 || line >= kBrevlinLyricMapLines) return m_defaultWordCount;
    return m_wordCounts[line] != 0 ? m_wordCounts[line] : m_defaultWordCount;
}

const KxString& WordMap::GetWord(int32_t line, int32_t word) const
{
    // Static, so the returned reference stays valid after the call.
    static const KxString empty;
    if (line < 0 || line >= kBrevlinLyricMapLines || word < 0 || word >= kBrevlinLyricMapWords) return empty;
    return m_cells[line][word].word;
}

void WordMap::Build(const char* text)
{
    m_source.Assign(text ? text : "");
    // The whole grid is emptied, not just the lines in use; otherwise a shorter text would leave
    // old words behind.
    for (auto& line : m_cells)
        for (Cell& cell : line)
        {
            cell.word.Assign("");
            cell.length = 0;
        }
    for (int32_t& count : m_wordCounts) count = 0;
    m_lineCount = 0;
    m_totalWords = 0;
    StringToLineAnalyser lines(m_source.GetText(), false);
    for (int32_t l = 0; l < lines.GetLineCount() && m_lineCount < kBrevlinLyricMapLines; ++l)
    {
        const int32_t words = lines.GetWordCount(l);
        // m_lineCount does not advance here, so the map's lines stay without gaps while l runs
        // ahead of it.
        if (words <= 0) continue;
        const int32_t kept = words < kBrevlinLyricMapWords ? words : kBrevlinLyricMapWords;
        for (int32_t w = 0; w < kept; ++w)
        {
            Cell& cell = m_cells[m_lineCount][w];
            cell.word = lines.GetWord(l, w);
            cell.length = KxUtf8CharCount(cell.word.GetText());
        }
        m_wordCounts[m_lineCount] = kept;
        m_totalWords += kept;
        ++m_lineCount;
    }
}

Chantrow::Chantrow()
{
    m_random.SetSeed(0);
}

Chantrow::~Chantrow() = default;

bool Chantrow::Generate(const char* first, const char* second, const char* third, KxString& text)
{
    using namespace chantrow_detail;
    // 1. The pool.
    std::vector<PoolWord> pool;
    AddToPool(first, pool);
    AddToPool(second, pool);
    AddToPool(third, pool);
    // Nothing has been written yet, so a failed call leaves the map and the text as they were.
    if (pool.empty()) return false;

    // 2. Only endings two different words share make rhymes.
    std::vector<int32_t> firstWord(kEndingCount, -1);
    // Set once a later word has the same ending as the first one found but a different spelling.
    // "day" and "way" make "ay" usable; "day" and "Day" do not.
    std::vector<bool> partner(kEndingCount, false);
    for (size_t w = 0; w < pool.size(); ++w)
    {
        const int32_t e = pool[w].ending;
        if (e < 0) continue;
        if (firstWord[e] < 0)
            firstWord[e] = int32_t(w);
        else if (!SameIgnoringAsciiCase(pool[w].text, pool[size_t(firstWord[e])].text))
            partner[e] = true;
    }
    int32_t rhymable = 0;
    for (PoolWord& word : pool)
    {
        // A word without a partner is treated as having no ending from here on, which lets it
        // close the even lines.
        if (word.ending >= 0 && !partner[word.ending]) word.ending = -1;
        if (word.ending >= 0) ++rhymable;
    }

    // 3-4. The lines of the current structure, each filled from its last slot.
    // A map that kept no line (its words were all separators) starts afresh,
    // or every later generation would be empty.
    const bool fresh = m_map.GetLineCount() <= 0;
    // A new map reports 4 lines of 4 words by its defaults, the same shape as a fresh start.
    const int32_t lineCount = fresh ? 4 : m_map.GetLineCount();
    const uint32_t u = static_cast<uint32_t>(pool.size());
    int32_t targetWord = -1;
    std::string out;
    for (int32_t i = 0; i < lineCount; ++i)
    {
        const int32_t n = fresh ? 4 : m_map.GetWordCount(i);
        std::vector<int32_t> slots(size_t(n), -1);
        const bool odd = (i % 2) == 1;
        // Working backwards settles the rhyme word first, so the earlier slots can avoid repeating
        // it.
        for (int32_t slot = n - 1; slot >= 0; --slot)
        {
            // With one word the search below would have no candidate, so that word fills every
            // slot.
            if (u == 1)
            {
                slots[size_t(slot)] = 0;
                continue;
            }
            // The search starts after a random index and visits each other word once. With u = 5
            // and s = 3 it tries 4, 0, 1, 2; word 3 itself is used only if all of them are
            // rejected.
            const uint32_t s = m_random.NextBelow(u);
            int32_t chosen = -1;
            for (uint32_t t = 1; t < u && chosen < 0; ++t)
            {
                const int32_t c = int32_t((s + t) % u);
                const PoolWord& word = pool[size_t(c)];
                const bool last = slot == n - 1;
                bool reject = false;
                if (last && odd && rhymable > 0)
                {
                    if (word.ending < 0)
                        reject = true;
                    else if (targetWord >= 0 &&
                             (SameIgnoringAsciiCase(word.text, pool[size_t(targetWord)].text) ||
                              word.ending != pool[size_t(targetWord)].ending))
                        reject = true;
                }
                else if (last && !odd && word.ending >= 0)
                    reject = true;
                else if (!last && u >= uint32_t(n))
                    for (int32_t later = slot + 1; later < n && !reject; ++later)
                    {
                        // The later slots are already filled, so this is a valid pool index.
                        // Repeats are checked only when the pool has at least as many entries as
                        // the line has words.
                        const int32_t taken = slots[size_t(later)];
                        reject = taken == c || SameIgnoringAsciiCase(pool[size_t(taken)].text, word.text);
                    }
                // A capital "A" may only open a line, and "I" may not close one. Both tests are
                // case-sensitive, so "a" is free to stand anywhere.
                if (word.text == "A" && slot != 0) reject = true;
                if (word.text == "I" && last) reject = true;
                if (!reject) chosen = c;
            }
            // The fallback ignores the rules above, so a slot is filled even when every candidate
            // was rejected.
            slots[size_t(slot)] = chosen >= 0 ? chosen : int32_t(s);
        }
        if (i == 1)
        {
            const int32_t end = slots[size_t(n - 1)];
            targetWord = pool[size_t(end)].ending >= 0 ? end : -1;
        }

        std::string line;
        for (int32_t slot = 0; slot < n; ++slot)
        {
            std::string word = pool[size_t(slots[size_t(slot)])].text;
            // Only an ASCII first letter is raised. word[0] exists because empty words never enter
            // the pool.
            if (slot == 0 && word.size() < 200 && word[0] >= 'a' && word[0] <= 'z')
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            if (slot > 0) line += ' ';
            line += word;
        }
        line += i == lineCount - 1 ? "." : ",";
        line += '\n';
        // Lines past the text's capacity are left out, never cut.
        if (out.size() + line.size() > size_t(kBrevlinMaxLyricTextBytes)) break;
        out += line;
    }

    // 5.
    text.Assign(out.c_str(), static_cast<int32_t>(out.size()));
    // Parsing the text just assigned keeps the map in step with it and sets the shape for the next
    // call. The pool holds copies, so text may be the string an input came from.
    m_map.Build(text.GetText());
    return true;
}
