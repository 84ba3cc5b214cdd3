// Lyrics are made from other people's words (a mix's message): any bytes as
// the three texts, twice over so the second generation uses the structure the
// first left; the text and the map stay within their bounds; and the bytes as
// a message of verses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mixer/lyrics/Chantrow.h"
#include "mixer/lyrics/LyricLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (256u << 10))
        return 0;
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t third = all.size() / 3;
    const std::string a = all.substr(0, third), b = all.substr(third, third), c = all.substr(2 * third);
    Chantrow lyrics;
    for (int round = 0; round < 2; ++round)
    {
        KxString text;
        lyrics.Generate(a.c_str(), b.c_str(), c.c_str(), text);
        const WordMap& map = lyrics.GetWordMap();
        if (text.GetLength() > kBrevlinMaxLyricTextBytes || map.GetLineCount() > kBrevlinLyricMapLines)
            std::abort();
        for (int32_t line = 0; line < map.GetLineCount(); ++line)
            if (map.GetWordCount(line) > kBrevlinLyricMapWords)
                std::abort();
    }
    WordMap map;
    map.Build(all.c_str());
    if (map.GetLineCount() > kBrevlinLyricMapLines)
        std::abort();
    // The same bytes as a message loaded as verses: every word it gives is
    // within the verse.
    LyricLoader loader;
    loader.Load(all.c_str());
    if (loader.GetVerseCount() > kBrevlinMaxLyricVerses)
        std::abort();
    for (int32_t v = 0; v < loader.GetVerseCount(); ++v)
    {
        Verse* verse = loader.GetVerse(v);
        for (int32_t line = 0; line < verse->GetLineCount(); ++line)
            for (int32_t w = 0; w <= verse->GetWordCount(line); ++w)
                verse->GetWord(line, w);
    }
    return 0;
}
