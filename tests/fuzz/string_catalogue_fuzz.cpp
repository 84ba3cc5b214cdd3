// Catalogue parsers: the first byte picks the form and the language asked
// for, the rest is the catalogue text; every look-up must stay in bounds.
#include "base/StringResource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kLanguages[] = {"en", "de", "en_GB", "", "C", "EN-us", "jp", "fr"};
    const bool xml = data[0] & 1;
    const char* language = kLanguages[(data[0] >> 1) & 7];
    const char* text = reinterpret_cast<const char*>(data + 1);
    StringResource catalogue;
    catalogue.LoadText(text, static_cast<int64_t>(size - 1), xml, language);
    static const char* const kKeys[] = {"1", "0012", "Title", "bv_1", "[x", "np=y", "<z", "", "-1", "99999999999"};
    size_t total = 0;
    for (const char* key : kKeys)
    {
        int32_t count = 0;
        const KxString k(key);  // a pass-through answer is the key itself
        const char* value = catalogue.LookupWithCount(k, &count);
        total += std::strlen(value) + static_cast<size_t>(count);
    }
    for (int32_t i = 0; i < catalogue.GetLanguageCount(); ++i)
        total += std::strlen(catalogue.GetLanguage(i));
    return total == static_cast<size_t>(-1);
}
