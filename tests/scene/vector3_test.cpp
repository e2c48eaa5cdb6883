#include "scene/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/fixed_point.h"
#include "scene_test_util.h"

namespace kalvor {
namespace {

using testing::ExpectBits;

TEST(Difference3, SubtractsTheSecondOperand) {
  Float3 out{};
  Difference3(out, Float3{1, 2, 3}, Float3{1, 1, 1});
  ExpectBits(out, 0, 1, 2);
}

TEST(Difference3, RoundsEachComponentToSingle) {
  // 1 - 2^-30 is exact in double but rounds to 1.0f.
  Float3 out{};
  Difference3(out, Float3{1.0f, 0.0f, 0.0f}, Float3{0x1p-30f, 0x1p-30f, -0x1p-30f});
  ExpectBits(out, 1.0f, -0x1p-30f, 0x1p-30f);
}

TEST(Cross3, FollowsTheRightHandRuleAndAntiCommutes) {
  Float3 out{};
  Cross3(out, Float3{1, 0, 0}, Float3{0, 1, 0});
  ExpectBits(out, 0, 0, 1);
  Cross3(out, Float3{0, 1, 0}, Float3{1, 0, 0});
  ExpectBits(out, 0, 0, -1);
  Cross3(out, Float3{2, 3, 4}, Float3{5, 6, 7});
  ExpectBits(out, 3 * 7 - 4 * 6, 4 * 5 - 2 * 7, 2 * 6 - 3 * 5);
}

TEST(Cross3, FormsTheDifferenceInDoubleBeforeRounding) {
  // (1 + 2^-20)^2 - 1 = 2^-19 + 2^-40: a float product would lose the 2^-40 term before subtracting,
  // a double difference keeps it until the store.
  const float a = 1.0f + 0x1p-20f;
  Float3 out{};
  Cross3(out, Float3{0, a, 1}, Float3{0, 1, a});
  ExpectBits(out, static_cast<float>(static_cast<double>(a) * a - 1.0), 0, 0);
  EXPECT_NE(FloatToBits(out.x), FloatToBits(0x1p-19f));
}

TEST(Normalize3, ScalesToUnitLength) {
  Float3 v{3, 4, 0};
  Normalize3(v);
  ExpectBits(v, 0.6f, 0.8f, 0.0f);
  Float3 w{0, 0, -7};
  Normalize3(w);
  ExpectBits(w, 0, 0, -1);
}

TEST(Normalize3, ZeroVectorStaysPositiveZero) {
  Float3 v{0.0f, -0.0f, 0.0f};
  Normalize3(v);
  // The length (+0) is stored in all three components, no division.
  ExpectBits(v, 0.0f, 0.0f, 0.0f);
}

TEST(Normalize3, NaNOrInfiniteComponentGivesNaNEverywhereOrZeroes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Float3 v{1.0f, nan, 2.0f};
  Normalize3(v);
  EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z));
  // An infinite length is neither zero nor NaN: components divide by it (inf / inf is NaN).
  Float3 w{inf, 1.0f, -1.0f};
  Normalize3(w);
  EXPECT_TRUE(std::isnan(w.x));
  ExpectBits(Float3{0, w.y, w.z}, 0.0f, 0.0f, -0.0f);
}

TEST(Normalize3, TinyComponentsDoNotUnderflowInDouble) {
  // The squares underflow in float but not in double.
  Float3 v{0x1p-100f, 0.0f, 0.0f};
  Normalize3(v);
  ExpectBits(v, 1.0f, 0.0f, 0.0f);
}

TEST(Dot3, AddsYAndZFirstAndStaysUnrounded) {
  EXPECT_EQ(Dot3(Float3{1, 2, 3}, Float3{4, 5, 6}), 32.0);
  // y and z cancel exactly before x is added: (2^60 + -2^60) + 1; x first would lose the 1.
  EXPECT_EQ(Dot3(Float3{1, 0x1p30f, 0x1p30f}, Float3{1, 0x1p30f, -0x1p30f}), 1.0);
  // The product 1 + 2^-23 + 2^-23 + 2^-46 is not a float: the result keeps it.
  const float a = 1.0f + 0x1p-23f;
  const double d = Dot3(Float3{a, 0, 0}, Float3{a, 0, 0});
  EXPECT_EQ(d, static_cast<double>(a) * a);
  EXPECT_NE(d, static_cast<double>(static_cast<float>(d)));
}

}  // namespace
}  // namespace kalvor
