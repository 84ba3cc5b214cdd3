#pragma once

// The user's language as the two-letter code the text catalogues use, from
// LC_ALL, LC_MESSAGES or LANG (the first that is set): lower case, "jp" for
// Japanese, "ch" for Chinese, "en" for "C", "POSIX" or nothing. Any thread.
// out receives at most two letters and a NUL.
void KxPlatformLocaleLanguage(char out[3]);
