#pragma once
#include <cstdint>

// Holds the UTF-8 result of converting one NUL-terminated wide text. Unpaired
// surrogates become U+FFFD.
class KxWcharToMultibyte
{
public:
    explicit KxWcharToMultibyte(const char16_t* text);  // UTF-16
    explicit KxWcharToMultibyte(const wchar_t* text);   // the platform's wide text
    virtual ~KxWcharToMultibyte();

    KxWcharToMultibyte(const KxWcharToMultibyte&) = delete;
    KxWcharToMultibyte& operator=(const KxWcharToMultibyte&) = delete;

    const char* GetText() const { return m_text; }
    // Bytes including the NUL.
    int32_t GetLength() const { return m_length; }

private:
    char* m_text = nullptr;
    int32_t m_length = 0;
};

// The opposite converter's shell: owns a wide buffer, freed by the destructor.
class KxMultibyteToWchar
{
public:
    KxMultibyteToWchar() = default;
    virtual ~KxMultibyteToWchar();

    KxMultibyteToWchar(const KxMultibyteToWchar&) = delete;
    KxMultibyteToWchar& operator=(const KxMultibyteToWchar&) = delete;

private:
    wchar_t* m_text = nullptr;
};
