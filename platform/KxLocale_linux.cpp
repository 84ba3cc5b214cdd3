/*
 * Takes the first locale variable that is set, cuts out its language letters and maps a few codes
 * to the catalogues' own.
 */
#include "platform/KxLocale.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

void KxPlatformLocaleLanguage(char out[3])
{
    // Written first so that each early return below leaves "en" as the answer.
    std::strcpy(out, "en");
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* v = std::getenv(name);
        // A variable set to an empty string counts as unset, and the next one is tried.
        if (v && *v)
        {
            value = v;
            break;
        }
    }
    if (!value || std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0
        || std::strncmp(value, "C.", 2) == 0)
        return;

    // The language is the letters before "_", "." or "@" (de_DE.UTF-8, ja_JP, sr@latin).
    char lang[4] = {0, 0, 0, 0};
    int n = 0;
    for (const char* p = value; *p && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
    {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // A fourth letter or a non-letter gives up: "english" yields "en" by default.
        if (c < 'a' || c > 'z' || n == 3) return;
        lang[n++] = c;
    }
    if (n < 2) return;

    // Codes where the catalogues follow the older platform abbreviations.
    static const struct { const char* iso; const char* code; } kMap[] = {
        {"ja", "jp"}, {"zh", "ch"}, {"nb", "no"}, {"nn", "no"}, {"id", "in"},
    };
    // Three-letter codes are cut to two, so "deu" becomes "de".
    lang[2] = 0;
    for (const auto& m : kMap)
    {
        if (std::strcmp(lang, m.iso) == 0)
        {
            std::strcpy(out, m.code);
            return;
        }
    }
    std::strcpy(out, lang);
}
