#pragma once
// The user's message as verses of lines of words: runs of non-empty lines,
// separated by empty lines.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/KxString.h"
#include "base/StringToLineAnalyser.h"

class Verse
{
public:
    explicit Verse(const char* text);
    virtual ~Verse();

    int32_t GetLineCount() const { return m_lines.GetLineCount(); }
    int32_t GetWordCount(int32_t line) const { return m_lines.GetWordCount(line); }
    // An empty word outside the verse.
    const KxString& GetWord(int32_t line, int32_t word);

private:
    StringToLineAnalyser m_lines;
};

class LyricLoader
{
public:
    LyricLoader();
    virtual ~LyricLoader();

    void Load(const char* text);
    void Clear();
    int32_t GetVerseCount() const { return static_cast<int32_t>(m_verses.size()); }
    // Null outside 0 .. count - 1.
    Verse* GetVerse(int32_t index);
    // Every non-empty line loaded, each followed by a line feed.
    const KxString& GetText() const { return m_text; }

private:
    KxString m_text;
    std::vector<std::unique_ptr<Verse>> m_verses;
};
