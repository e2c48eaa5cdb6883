#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/fixed_point.h"

namespace kalvor {
namespace {

uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// NearestEven stands in for std::nearbyint: the same double, sign of zero included, for every kind of input.
TEST(NearestEvenTest, EqualsTheLibraryRounding) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                           -0.49999999999999994, 32767.5, -32768.5, 32766.5, 255.49999999999997, 1e9 + 0.5,
                           2251799813685247.5, -2251799813685247.5, 2251799813685248.0, 2251799813685249.5,
                           -2251799813685249.5, 4503599627370495.5, 4503599627370497.0, 1e300, -1e300, inf, -inf,
                           std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min()};
  for (double v : values) EXPECT_EQ(Bits(NearestEven(v)), Bits(std::nearbyint(v))) << v;
  EXPECT_TRUE(std::isnan(NearestEven(std::nan(""))));
}

TEST(NearestEvenTest, RoundedConversionsKeepTheirRanges) {
  EXPECT_EQ(To16(32767.49), 32767);
  EXPECT_EQ(To16(32767.5), INT16_MIN);  // rounds to 32768, outside
  EXPECT_EQ(To16(-32768.5), -32768);    // rounds to -32768 (even)
  EXPECT_EQ(To16(2.5), 2);
  EXPECT_EQ(To16(std::nan("")), INT16_MIN);
  EXPECT_EQ(RoundToInt32(-2147483648.5), INT32_MIN);
  EXPECT_EQ(RoundToInt32(2147483647.5), INT32_MIN);
  EXPECT_EQ(RoundToInt32(2147483646.5), 2147483646);
  EXPECT_EQ(RoundToInt32(-3.5), -4);
}

}  // namespace
}  // namespace kalvor
