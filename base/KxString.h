#pragma once
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>
#include "base/KxStr.h"

// Owning UTF-8 string. The buffer is always exactly length + 1 bytes from
// KxMalloc and never null; each change allocates the exact new size.
// Not locked: guard a shared string with its owner's lock.
class KxString
{
public:
    KxString();
    KxString(const char* text);                 // null gives ""
    KxString(const char* bytes, int32_t n);     // bounded text copy of n bytes
    KxString(const KxString& other);
    KxString& operator=(const KxString& other);
    virtual ~KxString();

    // printf-style, always with '.' as the decimal point; replaces the text.
    // Returns the bytes written, or -1 (string unchanged).
    virtual int32_t Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // printf-style; appends. Returns the bytes appended, or -1 (string unchanged).
    virtual int32_t AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* GetText() const { return m_text; }
    int32_t GetLength() const { return m_length; }
    int32_t GetCharCount() const;
    // Code point of character n (0-based); 0 at or past the end.
    uint32_t GetCharAt(int32_t n) const;
    bool IsEmpty() const { return m_text[0] == 0; }
    bool IsNotEmpty() const { return m_text[0] != 0; }

    void Assign(const char* text);
    void Assign(const char* bytes, int32_t n);  // exactly n bytes; null or n < 0 gives ""
    void AssignChars(const char* text, int32_t n);
    void AssignByte(char byte);
    void AssignInt(int32_t value);

    void Append(const char* text);
    void Append(const KxString& other);
    KxString& operator+=(const char* text) { Append(text); return *this; }
    KxString& operator+=(const KxString& other) { Append(other); return *this; }
    void AppendBytes(const char* bytes, int32_t n);
    void AppendByte(char byte);
    void AppendCodePoint(uint32_t codePoint);
    void Clear();

    bool Equals(const KxString& other) const;
    bool Equals(const char* text) const;
    int Compare(const char* text) const;       // -1, 0, 1 on unsigned bytes
    int StartsWith(const char* text) const;    // 0 when the string starts with text
    int ICompare(const char* text) const;
    int NCompare(const char* text, int32_t n) const;
    int32_t IndexOf(const char* text) const;   // byte offset, or -1
    const char* Find(const char* text) const;
    const char* FindChar(char byte) const;
    const char* FindLastChar(char byte) const;

    KxString Substring(int32_t start, int32_t n) const;
    KxString Mid(int32_t start, int32_t n) const { return Substring(start, n); }
    static KxString Concat(const char* left, const char* right);
    KxString Trimmed() const;

    void MakeLower();
    void MakeUpper();
    // Replace every occurrence (non-overlapping); returns the number replaced.
    int32_t Replace(const char* find, const char* with);
    int32_t ReplaceAll(const char* find, const char* with);  // ASCII case ignored
    void ReplaceChar(char from, char to);

    // NUL-terminated copy from KxMalloc; the caller frees it with KxFree.
    char* CopyToNewBuffer() const;
    int32_t ToInt() const;
    double ToDouble() const;

private:
    void Take(char* buffer, int32_t length);
    void SetBytes(const char* bytes, int32_t n);
    int32_t FormatV(bool append, const char* format, va_list args);
    int32_t ReplaceImpl(const char* find, const char* with, bool ignoreCase);

    char* m_text;
    int32_t m_length;
    mutable int32_t m_charCount;
};

// Ordered, growable sequence of strings.
class KxStringArray
{
public:
    explicit KxStringArray(int32_t n = 0);
    KxStringArray(const KxStringArray& other);
    KxStringArray& operator=(const KxStringArray& other);
    KxStringArray(KxStringArray&&) = default;
    KxStringArray& operator=(KxStringArray&&) = default;
    virtual ~KxStringArray();

    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    // String index; an index at or past the end (or negative) yields string 0,
    // appending an empty string first when the array is empty. Never fails.
    KxString& Get(int32_t index);
    // Inserts a copy before index (clamped to 0..count).
    void InsertAt(int32_t index, const KxString& s);
    void Append(const KxString& s);
    // Appends the non-empty tokens of text between separator characters;
    // returns the new count. The array is not cleared first.
    int32_t Split(const char* text, const char* separators);
    void Clear();

private:
    // Held by pointer so references from Get stay valid while the array grows.
    std::vector<std::unique_ptr<KxString>> m_items;
};

// Strict order by KxStrCmp: the key order of string-keyed maps.
struct KxStringLess
{
    bool operator()(const char* a, const char* b) const { return KxStrCmp(a, b) < 0; }
    bool operator()(const KxString& a, const KxString& b) const { return KxStrCmp(a.GetText(), b.GetText()) < 0; }
};
