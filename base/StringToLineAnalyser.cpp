/*
 * Cuts a text into lines, and each line into words, in one pass made by the constructor or by a
 * later Analyse call. Line breaks are first unified to '\n' and the text trimmed; the lines found
 * then drive the word pass, so m_words holds one entry per line under the same index. The getters
 * only read these results, and they answer out-of-range line numbers in different ways.
 */
#include "base/StringToLineAnalyser.h"

#include <string>

#include "base/KxUtf8.h"

bool KxIsWordSeparator(uint32_t c)
{
    switch (c) {
    case ',': case '.': case '\t': case '"': case ';': case ':': case '?': case '=':
    case '(': case ')': case '+': case '*': case '\\': case '/': case '>': case ']': case '[':
        return true;
    default:
        return false;
    }
}

StringToLineAnalyser::StringToLineAnalyser(const char* text, bool removeSeparators)
{
    Analyse(text, removeSeparators);
}

StringToLineAnalyser::~StringToLineAnalyser() = default;

void StringToLineAnalyser::Clear()
{
    m_lines.Clear();
    m_words.clear();
}

void StringToLineAnalyser::Analyse(const char* text, bool removeSeparators)
{
    Clear();
    KxString copy(text);
    // Pairs go first: with the lone '\r' step before this one, "a\r\nb" would become "a\n\nb" and
    // gain an empty line.
    copy.Replace("\r\n", "\n");
    copy.ReplaceChar('\r', '\n');
    if (removeSeparators)
        copy.ReplaceChar('\t', ' ');
    copy = copy.Trimmed();
    // Tabs are already spaces by now, so "a\tb, c" becomes "a b c" rather than "ab c". Newlines
    // are not separators and survive.
    if (removeSeparators) {
        // Separators are all single bytes, so bytes can be dropped one by one.
        std::string kept;
        for (int32_t i = 0; i < copy.GetLength(); ++i) {
            unsigned char c = static_cast<unsigned char>(copy.GetText()[i]);
            if (!KxIsWordSeparator(c))
                kept.push_back(static_cast<char>(c));
        }
        copy.Assign(kept.data(), static_cast<int32_t>(kept.size()));
        copy = copy.Trimmed();
    }

    const char* p = copy.GetText();
    const char* end = p + copy.GetLength();
    for (;;) {
        const char* lf = p;
        while (lf < end && *lf != '\n')
            ++lf;
        // Appending before the end test keeps the last line, and gives an empty text one empty
        // line.
        m_lines.Append(KxString(p, static_cast<int32_t>(lf - p)));
        if (lf >= end)
            break;
        p = lf + 1;
    }

    m_words.resize(static_cast<size_t>(m_lines.GetCount()));
    for (int32_t i = 0; i < m_lines.GetCount(); ++i) {
        const char* q = m_lines.Get(i).GetText();
        std::string word;
        while (*q) {
            int len = 0;
            uint32_t c = KxUtf8Decode(q, &len);
            if (KxIsSpace(static_cast<int>(c)) || KxIsWordSeparator(c) || c == '\n' || c == '\r') {
                if (!word.empty())
                    m_words[i].Append(KxString(word.c_str()));
                word.clear();
            } else {
                word.append(q, static_cast<size_t>(len));
            }
            q += len;
        }
        // A word that runs to the line's end has no separator after it to store it.
        if (!word.empty())
            m_words[i].Append(KxString(word.c_str()));
    }
}

KxString& StringToLineAnalyser::GetLine(int32_t n)
{
    return m_lines.Get(n);
}

KxString& StringToLineAnalyser::GetWord(int32_t line, int32_t n)
{
    if (m_words.empty())
        return m_noWords.Get(n);
    if (line < 0 || size_t(line) >= m_words.size())
        line = 0;
    return m_words[static_cast<size_t>(line)].Get(n);
}

int32_t StringToLineAnalyser::GetWordCount(int32_t line) const
{
    if (line < 0 || size_t(line) >= m_words.size())
        return 0;
    return m_words[static_cast<size_t>(line)].GetCount();
}
