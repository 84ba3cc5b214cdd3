/*
 * Splits a message into verses at its empty lines and keeps the joined non-empty lines as one
 * text. Load gathers lines until a gap is followed by another line, then hands them to a Verse,
 * which parses them again into words. Each Load replaces the earlier verses, so pointers from
 * GetVerse end with it.
 */
#include "mixer/lyrics/LyricLoader.h"

#include <string>

#include "mixer/app/BrevlinLimits.h"

Verse::Verse(const char* text) : m_lines(text, false) {}

Verse::~Verse() = default;

const KxString& Verse::GetWord(int32_t line, int32_t word)
{
    static const KxString empty;
    // The line is checked before GetWordCount is asked about it.
    if (line < 0 || line >= GetLineCount() || word < 0 || word >= GetWordCount(line)) return empty;
    return m_lines.GetWord(line, word);
}

LyricLoader::LyricLoader() = default;

LyricLoader::~LyricLoader()
{
    Clear();
}

void LyricLoader::Clear()
{
    m_text.Assign("");
    m_verses.clear();
}

void LyricLoader::Load(const char* text)
{
    Clear();
    // Other people's words: only the start of a very long message is read.
    std::string source(text ? text : "");
    if (source.size() > size_t(kBrevlinMaxLyricMessageBytes))
    {
        // source[cut] is the first byte dropped. While it is a UTF-8 continuation byte the cut
        // moves back, so a split character goes entirely.
        size_t cut = size_t(kBrevlinMaxLyricMessageBytes);
        while (cut > 0 && (static_cast<unsigned char>(source[cut]) & 0xC0) == 0x80) --cut;
        source.resize(cut);
    }
    StringToLineAnalyser lines(source.c_str(), false);
    std::string all, collected;
    bool started = false, broken = false;
    for (int32_t l = 0; l < lines.GetLineCount(); ++l)
    {
        if (lines.GetWordCount(l) <= 0)
        {
            // Empty lines before the first words are no break.
            broken = started;
            continue;
        }
        started = true;
        // Several empty lines in a row make one break, and trailing ones make no empty verse.
        if (broken && !collected.empty())
        {
            if (GetVerseCount() >= kBrevlinMaxLyricVerses) break;
            m_verses.push_back(std::make_unique<Verse>(collected.c_str()));
            collected.clear();
        }
        broken = false;
        const std::string line = lines.GetLine(l).GetText();
        collected += line + "\n";
        all += line + "\n";
    }
    // The last verse has no later line to close it.
    if (!collected.empty() && GetVerseCount() < kBrevlinMaxLyricVerses)
        m_verses.push_back(std::make_unique<Verse>(collected.c_str()));
    m_text.Assign(all.c_str(), static_cast<int32_t>(all.size()));
}

Verse* LyricLoader::GetVerse(int32_t index)
{
    return index >= 0 && index < GetVerseCount() ? m_verses[size_t(index)].get() : nullptr;
}
