// Path normalisation and the safe-name check on arbitrary text: a name that
// passes must resolve strictly under the root.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/KxFile.h"
#include "base/KxSafePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // Assigning from c_str() cuts the text at its first NUL, so the bytes "a", NUL, "b" become
    // just "a".
    text = text.c_str();  // names are NUL-terminated texts

    // These results are dropped: the calls are made only to show that they cope with any text.
    KxFile f(nullptr, text.c_str());
    f.Normalise();
    f.DropTrailingSeparator();
    KxString name, ext;
    f.SplitExtension(name, ext);
    f.GetParent();
    f.GetFileName();
    KxIsAbsolutePath(text.c_str());

    KxString out;
    bool safe = KxResolveUnderRoot("/root", text.c_str(), out);
    // Resolving and the name check must agree on every text, refusals included.
    if (safe != KxIsSafeRelativeName(text.c_str())) abort();
    if (safe)
    {
        const char* p = out.GetText();
        if (std::strncmp(p, "/root/", 6) != 0) abort();
        std::string rest = p + 6;
        if (rest.empty() || rest.find(':') != std::string::npos || rest.find('\\') != std::string::npos) abort();
        size_t start = 0;
        // Walks the components between slashes. For "a/b" the first slash is at 1, giving "a",
        // then start is 2 and the rest gives "b". A doubled or trailing slash shows up as an empty
        // component and aborts.
        for (;;)
        {
            size_t slash = rest.find('/', start);
            std::string comp = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (comp.empty() || comp == "." || comp == "..") abort();
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    }
    return 0;
}
