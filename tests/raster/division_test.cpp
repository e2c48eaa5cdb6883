// Slopes divide through doubles, one at a time (DivTrunc16) and four lanes at once (in
// simd::DivTruncLanes); both must give the integer division's truncated quotients, the wrap of INT_MIN / -1 and
// the 0 of a zero divisor included.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "common/fixed_point.h"
#include "raster/detail/simd.h"

namespace kalvor {
namespace {

void ExpectIntegerQuotient(int32_t num, int16_t den) {
  EXPECT_EQ(DivTrunc16(num, den), DivTrunc(num, den)) << num << " / " << den;
  if (den == 0) return;  // the lanes are never given a zero divisor
  int32_t lanes[4];
  simd::StoreS32(lanes, simd::DivTruncLanes(simd::SetS32(num, WrapNeg(num), WrapAdd(num, 1), WrapSub(num, 1)), den));
  EXPECT_EQ(lanes[0], DivTrunc(num, den)) << num << " / " << den;
  EXPECT_EQ(lanes[1], DivTrunc(WrapNeg(num), den)) << "-(" << num << ") / " << den;
  EXPECT_EQ(lanes[2], DivTrunc(WrapAdd(num, 1), den)) << num << " + 1 / " << den;
  EXPECT_EQ(lanes[3], DivTrunc(WrapSub(num, 1), den)) << num << " - 1 / " << den;
}

TEST(SlopeDivisionTest, EdgesOfBothRanges) {
  const int32_t nums[] = {0, 1, -1, 7, -7, 255, -256, 32767, -32768, 65535, 8388607, -8388608, INT_MAX, INT_MIN,
                          INT_MAX - 1, INT_MIN + 1, 2147450880, -2147450880};
  const int16_t dens[] = {0, 1, -1, 2, -2, 3, -3, 7, 255, 1199, -1199, 32767, -32767, -32768};
  for (int32_t num : nums) {
    for (int16_t den : dens) ExpectIntegerQuotient(num, den);
  }
}

// Every 16-bit divisor against the numerators where truncation is closest to
// going wrong (the extremes and the multiples of the divisor next to them).
TEST(SlopeDivisionTest, EveryDivisorAtTheExtremes) {
  for (int32_t den = -32768; den <= 32767; ++den) {
    const int32_t d = den < 0 ? -den : den;
    const int32_t top = d == 0 ? 0 : INT_MAX / d * d;
    const int32_t nums[] = {INT_MAX, INT_MIN, INT_MIN + 1, top, top - 1, -top, 1 - top, d, d - 1, -d, 1 - d, 0};
    for (int32_t num : nums) {
      const int32_t expected = DivTrunc(num, den);
      if (DivTrunc16(num, static_cast<int16_t>(den)) != expected) {
        FAIL() << num << " / " << den << " gives " << DivTrunc16(num, static_cast<int16_t>(den)) << ", not "
               << expected;
      }
    }
  }
}

TEST(SlopeDivisionTest, QuotientsJustBelowAndAboveWholeNumbers) {
  std::mt19937 rng(2024);
  for (int n = 0; n < 100000; ++n) {
    const int16_t den = static_cast<int16_t>(rng());
    if (den == 0) continue;
    // q x den + r for remainders next to 0 and next to the divisor: the cases a rounded quotient could spoil.
    const int32_t q = static_cast<int32_t>(rng()) / (den < 0 ? -den : den);
    const int32_t r = static_cast<int32_t>(rng() % 3) - 1 + (n % 2 == 0 ? 0 : den);
    ExpectIntegerQuotient(WrapAdd(WrapMul(q, den), r), den);
    ExpectIntegerQuotient(static_cast<int32_t>(rng()), den);
  }
}

}  // namespace
}  // namespace kalvor
