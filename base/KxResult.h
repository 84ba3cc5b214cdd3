#pragma once
#include <cstdint>

// Result codes shared by the whole system: 0 and above is success,
// -1024..-1 is a failure.
enum : int32_t
{
    KX_OK = 0,
    KX_FAIL = -1,
    KX_ERR_GENERIC = -999,     // bad input or general failure
    KX_ERR_NO_MEMORY = -998,   // an allocation failed
    KX_ERR_UNSUPPORTED = -996  // not supported / not handled
};

// True when a result (or a pointer-sized value that may carry one) is a failure code.
inline bool KxFailed(int64_t result) { return result >= -1024 && result <= -1; }
inline bool KxSucceeded(int64_t result) { return !KxFailed(result); }
