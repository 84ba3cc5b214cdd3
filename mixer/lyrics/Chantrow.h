#pragma once
// Short rhymed verses made from a pool of words, and the grid of lines and
// words the visualiser takes them from.
#include <cstdint>

#include "base/KxRandom.h"
#include "base/KxString.h"
#include "mixer/app/BrevlinLimits.h"

// The rhyme ending a word takes (the first of the table it ends with,
// ignoring ASCII case), or null.
const char* ChantrowRhymeEnding(const char* word);

class WordMap
{
public:
    WordMap();
    virtual ~WordMap();

    int32_t GetLineCount() const { return m_lineCount; }
    // The stored word count of the line, or the default count when none is stored.
    int32_t GetWordCount(int32_t line) const;
    // An empty word outside the map.
    const KxString& GetWord(int32_t line, int32_t word) const;
    bool IsLastLine(int32_t line) const { return line == m_lineCount - 1; }
    int32_t GetTotalWordCount() const { return m_totalWords; }
    // Replaces the map by the lines and words of the text (lines without
    // words are skipped; lines and words beyond the map's size are dropped).
    void Build(const char* text);

private:
    struct Cell
    {
        KxString word;
        int32_t length = 0;
    };
    int32_t m_lineCount = 4;
    int32_t m_wordCounts[kBrevlinLyricMapLines] = {};
    Cell m_cells[kBrevlinLyricMapLines][kBrevlinLyricMapWords];
    int32_t m_totalWords = 0;
    int32_t m_defaultWordCount = 4;
    KxString m_source;
};

class Chantrow
{
public:
    Chantrow();
    virtual ~Chantrow();

    // New lyrics from the words of the three texts, in this order; false,
    // with the map and text unchanged, when they hold no usable word.
    bool Generate(const char* first, const char* second, const char* third, KxString& text);
    const WordMap& GetWordMap() const { return m_map; }

private:
    KxRandom m_random;
    WordMap m_map;
};
