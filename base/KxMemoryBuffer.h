#pragma once
#include <cstdint>
#include <cstring>
#include <new>

// Byte buffer that loaders fill: an owns flag, a size and the data. Owned data
// is an array (new[]); every operation that replaces the data first releases it.
template <class T>
class KxMemoryBufferBase
{
public:
    KxMemoryBufferBase() = default;
    virtual ~KxMemoryBufferBase() { Release(); }

    KxMemoryBufferBase(const KxMemoryBufferBase&) = delete;
    KxMemoryBufferBase& operator=(const KxMemoryBufferBase&) = delete;

    T* GetData() const { return m_data; }
    int32_t GetSize() const { return m_size; }
    bool OwnsData() const { return m_owns; }

    // Owned copy of n elements with one zeroed spare element after them.
    // False (buffer empty) when memory runs out or n is negative.
    bool Assign(const T* data, int32_t n)
    {
        Release();
        if (n < 0) return false;
        T* copy = new (std::nothrow) T[static_cast<size_t>(n) + 1];
        if (!copy) return false;
        if (n > 0) std::memcpy(copy, data, sizeof(T) * static_cast<size_t>(n));
        copy[n] = T();
        Set(copy, n, true);
        return true;
    }
    // Takes an array made with new[] and its size.
    void Adopt(T* array, int32_t n)
    {
        Release();
        Set(array, n, true);
    }
    // Refers to data it does not own.
    void Refer(T* data, int32_t n)
    {
        Release();
        Set(data, n, false);
    }
    // An owned one-element array of size 0.
    void SetEmpty()
    {
        Release();
        T* one = new (std::nothrow) T[1];
        if (one) one[0] = T();
        Set(one, 0, one != nullptr);
    }
    void Release()
    {
        if (m_owns) delete[] m_data;
        Set(nullptr, 0, false);
    }

private:
    void Set(T* data, int32_t n, bool owns)
    {
        m_data = data;
        m_size = n;
        m_owns = owns;
    }

    bool m_owns = false;
    int32_t m_size = 0;
    T* m_data = nullptr;
};
