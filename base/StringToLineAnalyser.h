#pragma once
#include <cstdint>
#include <vector>
#include "base/KxString.h"

// True for the 17 word separators: , . tab " ; : ? = ( ) + * \ / > ] [
bool KxIsWordSeparator(uint32_t c);

// Cuts a text into lines and each line into words.
class StringToLineAnalyser
{
public:
    StringToLineAnalyser(const char* text, bool removeSeparators);
    virtual ~StringToLineAnalyser();

    void Analyse(const char* text, bool removeSeparators);
    int32_t GetLineCount() const { return m_lines.GetCount(); }
    // Past the end yields the first entry (see KxStringArray::Get).
    KxString& GetLine(int32_t n);
    KxString& GetWord(int32_t line, int32_t n);
    int32_t GetWordCount(int32_t line) const;
    void Clear();

private:
    KxStringArray m_lines;
    std::vector<KxStringArray> m_words;
    KxStringArray m_noWords;
};
