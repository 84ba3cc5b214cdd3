/*
 * Pins down the exact integer results of the fixed-point helpers in 8.24, 16.16 and 20.12 format,
 * and of two bit helpers. Arithmetic and integer conversions run from tables of function pointers,
 * while float conversions have their own cases. The main point is the direction of rounding, which
 * differs between operations, along with overflow, division by zero and NaN.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "base/KxBits.h"
#include "base/KxFixed.h"

namespace
{
struct BinaryCase
{
    const char* what;
    int32_t (*fn)(int32_t, int32_t);
    int32_t a, b, expected;
};

// Gives the table a function of exactly the pointer type it stores.
int32_t Mul24(int32_t a, int32_t b) { return FixedMultiply(a, b); }

// Products round down while quotients truncate: -1 times 1 gives -1, but minus one third gives
// -5592405 and not -5592406. In the overflow row, the full product shifted right by 24 is 2^38 -
// 256, whose low 32 bits read as -256. Division by zero takes the limit that matches the sign of
// the dividend, or 0 for zero by zero.
const BinaryCase kBinaryCases[] = {
    {"8.24 one times one", Mul24, 0x1000000, 0x1000000, 0x1000000},
    {"8.24 -0.5 times 0.5", Mul24, -0x800000, 0x800000, -0x400000},
    {"8.24 product rounds toward minus infinity", Mul24, -1, 1, -1},
    {"8.24 gain scales an integer", Mul24, 0x1800000, 10, 15},
    {"8.24 overflow keeps the low 32 bits", Mul24, INT32_MAX, INT32_MAX, -256},
    {"8.24 one over two", KxFixDiv24, 16777216, 33554432, 8388608},
    {"8.24 division truncates toward zero", KxFixDiv24, -16777216, 3 * 16777216, -5592405},
    {"8.24 two over minus one half", KxFixDiv24, 2 * 16777216, -8388608, -4 * 16777216},
    {"8.24 division by zero, positive", KxFixDiv24, 5, 0, INT32_MAX},
    {"8.24 division by zero, negative", KxFixDiv24, -5, 0, INT32_MIN},
    {"8.24 division zero by zero", KxFixDiv24, 0, 0, 0},
    {"16.16 1.5 times 2", KxFixMul16, 0x18000, 0x20000, 0x30000},
    {"16.16 Hz to kHz factor", KxFixMul16, 2048000, 16777, 524281},
    {"16.16 negative product", KxFixMul16, -0x10000, 0x8000, -0x8000},
    {"20.12 three times one half", FixedMul12, 3 * 4096, 2048, 6144},
    {"20.12 negative product rounds down", FixedMul12, -1, 1, -1},
};

TEST(KxFixed, BinaryOperations)
{
    for (const BinaryCase& c : kBinaryCases)
        EXPECT_EQ(c.fn(c.a, c.b), c.expected) << c.what;
}

struct UnaryCase
{
    const char* what;
    int32_t (*fn)(int32_t);
    int32_t x, expected;
};

// Going to fewer fraction bits rounds down, so -1.5 becomes -2 and -0.5 becomes -1. Going up keeps
// the low 32 bits: 0x10000 moved up by 16 bits leaves 0.
const UnaryCase kUnaryCases[] = {
    {"Fix24ToInt of -1 is -1", KxFix24ToInt, -1, -1},
    {"Fix24ToInt of 1.5", KxFix24ToInt, 0x1800000, 1},
    {"Fix24ToInt of -1.5", KxFix24ToInt, -0x1800000, -2},
    {"Fix24ToFix16 of one", KxFix24ToFix16, 0x1000000, 0x10000},
    {"Fix24ToFix16 of -1", KxFix24ToFix16, -1, -1},
    {"IntToFixed16 of 3", IntToFixed16, 3, 0x30000},
    {"IntToFixed16 of -1", IntToFixed16, -1, -0x10000},
    {"IntToFixed16 wraps", IntToFixed16, 0x10000, 0},
    {"Fix16ToInt of -0.5", KxFix16ToInt, -0x8000, -1},
    {"IntToFixed12 of 5", IntToFixed12, 5, 20480},
    {"IntToFixed12 of -2", IntToFixed12, -2, -8192},
    {"FixedToInt12 of -1", FixedToInt12, -1, -1},
    {"FixedToInt12 of 2.75", FixedToInt12, 11264, 2},
};

TEST(KxFixed, IntegerConversions)
{
    for (const UnaryCase& c : kUnaryCases)
        EXPECT_EQ(c.fn(c.x), c.expected) << c.what;
}

TEST(KxFixed, FloatToFixedTruncatesTowardZero)
{
    struct Case
    {
        float x;
        int32_t fix24, fix16, fix12;
    };
    // Unlike the integer conversions, these drop the fraction toward zero. For 0.1f the scaled
    // value is about 1677721.6 in 8.24 and 409.6 in 20.12, and both signs lose the fraction.
    const Case cases[] = {
        {0.5f, 8388608, 32768, 2048},
        {-0.5f, -8388608, -32768, -2048},
        {1.0f, 16777216, 65536, 4096},
        {0.1f, 1677721, 6553, 409},
        {-0.1f, -1677721, -6553, -409},
        {-1e-9f, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KxFloatToFix24(c.x), c.fix24) << c.x;
        EXPECT_EQ(KxFloatToFix16(c.x), c.fix16) << c.x;
        EXPECT_EQ(FloatToFixed12(c.x), c.fix12) << c.x;
    }
    EXPECT_EQ(KxDoubleToFix24(1.0 / 3.0), 5592405);
    EXPECT_EQ(KxDoubleToFix24(-1.0 / 3.0), -5592405);
    // Close to the lower end of 8.24, which is -128, and still exact.
    EXPECT_EQ(KxDoubleToFix24(-127.5), -127 * 16777216 - 8388608);
}

TEST(KxFixed, FloatOutsideTheRangeStaysDefined)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 8.24 holds values from -128 to just under 128, so 1000 is clamped. A plain C++ cast of an
    // out-of-range float or a NaN to an integer is undefined, so the helpers have to deal with
    // both themselves.
    EXPECT_EQ(KxFloatToFix24(1000.0f), INT32_MAX);
    EXPECT_EQ(KxFloatToFix24(-1000.0f), INT32_MIN);
    EXPECT_EQ(KxFloatToFix16(inf), INT32_MAX);
    EXPECT_EQ(FloatToFixed12(-inf), INT32_MIN);
    EXPECT_EQ(KxDoubleToFix24(std::nan("")), 0);
    EXPECT_EQ(KxFloatToFix24(std::nanf("")), 0);
}

TEST(KxFixed, FixedToFloat)
{
    EXPECT_FLOAT_EQ(KxFix24ToFloat(8388608), 0.5f);
    EXPECT_FLOAT_EQ(KxFix24ToFloat(-16777216), -1.0f);
    EXPECT_FLOAT_EQ(KxFix16ToFloat(-32768), -0.5f);
    EXPECT_FLOAT_EQ(Fixed12ToFloat(6144), 1.5f);
}

TEST(KxBits, BitLength)
{
    // The result is the position of the highest set bit plus one, with 0 for zero: 255 needs 8
    // bits, 256 needs 9.
    const struct
    {
        uint32_t x;
        int expected;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {255, 8}, {256, 9},
        {0xFFFF, 16}, {0x10000, 17}, {0x1000000, 25}, {0x7FFFFFFF, 31},
        {0x80000000u, 32}, {0xFFFFFFFFu, 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KxBitLength(c.x), c.expected) << c.x;
    // Every power of two and its predecessor.
    for (int b = 1; b < 32; ++b)
    {
        // The unsigned 1 keeps the shift by 31 defined, and the loop ends before 32, where a shift
        // would not be.
        EXPECT_EQ(KxBitLength(1u << b), b + 1);
        EXPECT_EQ(KxBitLength((1u << b) - 1), b);
    }
}

TEST(KxBits, LittleEndianMatchesTheCompiler)
{
    // GCC and Clang predefine these macros for the target, so they serve as an independent answer
    // to compare with.
    EXPECT_EQ(KxIsLittleEndian(), __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
}
} // namespace
