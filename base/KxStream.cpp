/*
 * Builds the size, text, formatting and bulk-copy operations of KxStream out of the virtual Read,
 * Write, Seek and Tell, so a concrete stream need not write them itself. Measuring moves the
 * position to the end and back, which relies on one thread using the stream at a time. The
 * read-only and write-only bases refuse the opposite operation, and the free forwarders add a null
 * check.
 */
#include "base/KxStream.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <new>

int32_t KxStream::GetSize()
{
    int32_t here = Tell();
    // With offset 0 it does not matter that memory streams count back from the end.
    Seek(0, 2);
    int32_t size = Tell();
    Seek(here, 0);
    return size;
}

int32_t KxStream::WriteString(const char* text)
{
    if (!text) return Write("", 0);
    size_t n = std::strlen(text);
    return Write(text, n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
}

int32_t KxStream::WriteChar(int value)
{
    unsigned char byte = static_cast<unsigned char>(value);
    return Write(&byte, 1);
}

namespace
{
// Documents must never get "0,5": formatting always uses the C locale.
locale_t StreamCLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}
} // namespace

int32_t KxStream::Printf(const char* format, ...)
{
    int32_t capacity = 30;
    for (;;)
    {
        char* buffer = new (std::nothrow) char[static_cast<size_t>(capacity)];
        if (!buffer) return -1;
        va_list args;
        // vsnprintf uses up the argument list, so each attempt starts it again.
        va_start(args, format);
        // Switches the locale of this thread alone; it is put back before Write runs.
        locale_t previous = uselocale(StreamCLocale());
        int n = std::vsnprintf(buffer, static_cast<size_t>(capacity), format, args);
        uselocale(previous);
        va_end(args);
        // n excludes the NUL, so n equal to capacity means the text was cut: 30 characters do not
        // fit in 30 bytes, and the next round takes 31.
        if (n >= 0 && n < capacity)
        {
            int32_t written = Write(buffer, n);
            delete[] buffer;
            return written;
        }
        delete[] buffer;
        if (n < 0)
        {
            if (capacity > INT32_MAX / 2) return -1;
            capacity *= 2;
        }
        else
        {
            if (n == INT_MAX) return -1;
            capacity = n + 1;
        }
    }
}

unsigned char* KxStream::ReadAll(int32_t* size)
{
    if (size) *size = 0;
    int32_t here = Tell();
    if (Seek(0, 2) != 0) return nullptr;
    int32_t n = Tell();
    // Also catches the -1 of a Tell that failed.
    if (n < 1)
    {
        Seek(here, 0);
        return nullptr;
    }
    unsigned char* out = new (std::nothrow) unsigned char[static_cast<size_t>(n) + 1];
    if (!out)
    {
        Seek(here, 0);
        return nullptr;
    }
    // This NUL lies beyond the size reported to the caller.
    out[n] = 0;
    Seek(0, 0);
    // A short read leaves zeros rather than stale bytes.
    int32_t got = Read(out, n);
    if (got < n) std::memset(out + (got > 0 ? got : 0), 0, static_cast<size_t>(n - (got > 0 ? got : 0)));
    Seek(here, 0);
    if (size) *size = n;
    return out;
}

int32_t KxStream::ReadAllInto(KxMemoryBufferBase<unsigned char>& buffer)
{
    int32_t size = 0;
    unsigned char* data = ReadAll(&size);
    if (!data)
    {
        buffer.SetEmpty();
        return 0;
    }
    // The buffer owns the array from here, so it is not deleted.
    buffer.Adopt(data, size);
    return size;
}

int32_t KxStream::CopyFrom(KxStream* destination, KxStream* source)
{
    if (!destination || !source) return 0;
    unsigned char* buffer = new (std::nothrow) unsigned char[1024];
    if (!buffer) return 0;
    int32_t total = 0;
    for (;;)
    {
        int32_t got = source->Read(buffer, 1024);
        // Ends at the source's end and on a failed read alike. The copy starts wherever source
        // stands, without a rewind.
        if (got < 1) break;
        total += destination->Write(buffer, got);
    }
    delete[] buffer;
    return total;
}

int32_t KxStream_ReadOnly::Write(const void*, int32_t)
{
    return -1;
}

int32_t KxStream_WriteOnly::Read(void*, int32_t)
{
    return -1;
}

KxStream* KxStreamPutChar(KxStream* stream, int byte)
{
    if (stream) stream->WriteChar(byte);
    // Handing the stream back, null included, lets calls be chained.
    return stream;
}

int32_t KxStreamRead(KxStream* stream, int32_t count, void* buffer)
{
    return stream ? stream->Read(buffer, count) : -1;
}

int32_t KxStreamSeek(KxStream* stream, int32_t offset, int32_t whence)
{
    return stream ? stream->Seek(offset, whence) : -1;
}

int32_t KxStreamTell(KxStream* stream)
{
    return stream ? stream->Tell() : -1;
}
