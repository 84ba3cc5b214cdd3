/*
 * Checks an outside name component by component, then joins it under a root. The join starts with
 * that check and builds its result in a local string, which reaches the caller only at the end.
 */
#include "base/KxSafePath.h"

#include <cstring>

#include "platform/KxPlatformFiles.h"

bool KxIsSafeRelativeName(const char* name)
{
    if (!name || !name[0]) return false;
    size_t n = std::strlen(name);
    if (n > KX_MAX_PATH) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    bool anyComponent = false;
    const char* start = name;
    for (const char* p = name;; ++p)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        // The NUL counts as a separator, so the last component gets the same tests as the others.
        if (c == 0 || c == '/' || c == '\\')
        {
            size_t len = static_cast<size_t>(p - start);
            if (len == 2 && start[0] == '.' && start[1] == '.') return false;
            // A name such as "./" has nothing but empty and dot components and is refused at the
            // end.
            if (len > 0 && !(len == 1 && start[0] == '.')) anyComponent = true;
            if (c == 0) break;
            start = p + 1;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == ':') return false;
    }
    return anyComponent;
}

bool KxResolveUnderRoot(const char* root, const char* name, KxString& out)
{
    if (!KxIsSafeRelativeName(name)) return false;
    KxString joined(root ? root : "");
    // The length test keeps a root of "/" from being trimmed to nothing.
    while (joined.GetLength() > 1 && (joined.GetText()[joined.GetLength() - 1] == '/'
                                      || joined.GetText()[joined.GetLength() - 1] == '\\'))
        joined = joined.Substring(0, joined.GetLength() - 1);
    const char* start = name;
    for (const char* p = name;; ++p)
    {
        if (*p == 0 || *p == '/' || *p == '\\')
        {
            int32_t len = static_cast<int32_t>(p - start);
            if (len > 0 && !(len == 1 && start[0] == '.'))
            {
                // An empty root gets no separator, so the result stays relative; "/r/" with "a\b"
                // gives "/r/a/b".
                if (joined.GetLength() > 0 && joined.GetText()[joined.GetLength() - 1] != '/') joined.Append("/");
                joined.AppendBytes(start, len);
            }
            if (*p == 0) break;
            start = p + 1;
        }
    }
    out = joined;
    return true;
}
