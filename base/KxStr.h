#pragma once
#include <cstdint>

// Thin functions on NUL-terminated text. Comparisons use unsigned bytes and
// answer -1, 0 or 1; case-insensitive ones fold ASCII letters only.

int32_t KxStrLen(const char* s);
int KxStrCmp(const char* a, const char* b);
int KxStrNCmp(const char* a, const char* b, int32_t n);
int KxStrICmp(const char* a, const char* b);
int KxStrNICmp(const char* a, const char* b, int32_t n);
char* KxStrCpy(char* dest, const char* src);
char* KxStrNCpy(char* dest, const char* src, int32_t n);
char* KxStrNCat(char* dest, const char* src, int32_t n);
const char* KxStrStr(const char* text, const char* find);
char* KxStrStr(char* text, const char* find);
// Decimal text to a 32-bit integer (saturated), independent of the locale.
int32_t KxAtoL(const char* s);
// Decimal text to a double, always with '.' as the decimal point.
double KxAtoF(const char* s);

// True for bytes 9, 10, 11, 13 and 32 (form feed is not white space here).
bool KxIsSpace(int c);
