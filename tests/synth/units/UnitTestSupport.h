#pragma once
// Units made through the factory as a network makes them, released at the
// end of the test, and block formats for them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "synth/fx/VosFxFactory.h"

namespace unit_test {

struct ReleaseUnit
{
    void operator()(VosFxP* unit) const
    {
        if (unit)
            unit->Release();
    }
};

template <typename T>
using UnitPtr = std::unique_ptr<T, ReleaseUnit>;

// A unit of the class the identifier names; null (and a test failure) when
// the factory refuses.
template <typename T>
UnitPtr<T> Make(const char* classId)
{
    VosFxInitRecord record{};
    record.size = sizeof record;
    const intptr_t result = VosFxCreateUnit(classId, &record);
    EXPECT_FALSE(VosFxIsError(result)) << classId;
    EXPECT_NE(0, result) << classId;
    if (VosFxIsError(result) || result == 0)
        return UnitPtr<T>();
    T* unit = dynamic_cast<T*>(reinterpret_cast<VosFxP*>(result));
    EXPECT_NE(nullptr, unit) << classId;
    return UnitPtr<T>(unit);
}

inline VosFxFormat Format(int32_t rate, int32_t channels, int32_t frames)
{
    return VosFxFormat{sizeof(VosFxFormat), rate, channels, frames, frames * channels, frames * channels * 4};
}

constexpr int32_t kUnity = 0x1000000;

// 8.24 of a decimal, truncated as the units' tables are.
constexpr int32_t Fix(double v) { return static_cast<int32_t>(v * 16777216.0); }

} // namespace unit_test
