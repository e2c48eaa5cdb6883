/*
 * Compares To16 and RoundToInt32 with plain versions built on std::nearbyint, first on chosen edge
 * values, then on pseudo-random doubles. Each value goes to both conversions, so those too large
 * for the narrower type also test its out-of-range result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "common/fixed_point.h"

namespace kalvor {
namespace {

// The conversions as written with the library rounding.
int16_t LibraryTo16(double v) {
  // Rounding comes before the range test: 32767.49 gives 32767, while 32767.5 becomes 32768 and
  // yields INT16_MIN. A NaN compares false and takes the same branch.
  const double r = std::nearbyint(v);
  return r >= -32768.0 && r <= 32767.0 ? static_cast<int16_t>(r) : INT16_MIN;
}
int32_t LibraryRoundToInt32(double v) {
  const double r = std::nearbyint(v);
  return r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<int32_t>(r) : INT32_MIN;
}

void ExpectLibraryResults(double v) {
  EXPECT_EQ(To16(v), LibraryTo16(v)) << v;
  EXPECT_EQ(RoundToInt32(v), LibraryRoundToInt32(v)) << v;
}

// Ties, the ends of both ranges, the 2^51 and 2^52 boundaries of the shifter and values far beyond them.
TEST(RoundingTest, ConversionsEqualTheLibraryRounding) {
  const double inf = std::numeric_limits<double>::infinity();
  // 0.49999999999999994 must give 0, although adding 0.5 to it in double arithmetic yields 1.
  const double values[] = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                           -0.49999999999999994, 32767.49, 32767.5, 32766.5, -32768.5, -32768.51, -32767.5,
                           255.49999999999997, 2147483646.5, 2147483647.5, -2147483648.5, -2147483649.0,
                           2251799813685247.5, -2251799813685247.5, 2251799813685248.0, -2251799813685249.5,
                           4503599627370495.5, -4503599627370497.0, 6755399441055744.0, -6755399441055744.0,
                           -6755399441055743.0, -6755399441055745.0, 1e300, -1e300, inf, -inf, std::nan(""),
                           std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min()};
  for (double v : values) ExpectLibraryResults(v);
}

TEST(RoundingTest, RandomValuesOfEveryMagnitude) {
  std::mt19937_64 rng(77);
  for (int n = 0; n < 200000; ++n) {
    const uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    ExpectLibraryResults(v);                                        // any double
    // The shift leaves 53 bits, which a double holds exactly; ldexp then divides by up to 2^59.
    // From n % 60 = 38 on, the values lie below 2^15.
    ExpectLibraryResults(std::ldexp(static_cast<double>(bits >> 11), -(n % 60)));  // halves and quarters near whole
    ExpectLibraryResults(-std::ldexp(static_cast<double>(bits >> 11), -(n % 60)));
  }
}

}  // namespace
}  // namespace kalvor
