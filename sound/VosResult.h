#pragma once
#include <cstdint>

// True when a result (or a pointer-sized value that may carry one) lies in
// -1024..-1; 0 and positive values, pointers among them, are success.
inline bool VosFailed(int64_t result)
{
    return result >= -1024 && result <= -1;
}
inline bool VosIsError(int64_t result)
{
    return VosFailed(result);
}

// Case-insensitive comparison (ASCII); 0 when equal. Null sorts first.
int VosStrICmp(const char* a, const char* b);
