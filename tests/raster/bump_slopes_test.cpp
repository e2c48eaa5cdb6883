#include "raster/bump_slopes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/bump_test_support.h"

namespace kalvor {
namespace {

using testing::MapSide;

// The differences written with rows and columns: column 0's left neighbour is column 511 of the row above,
// column 511's right neighbour is column 0 of the row below, and rows wrap from 0 to 511.
void ExpectSlopesOfEveryElement(const std::vector<uint8_t>& bump) {
  std::vector<uint32_t> slopes(BumpSlopeWords, 0xDEADBEEFu);
  BuildBumpSlopes(bump.data(), slopes.data());
  auto at = [&](int r, int c) -> int { return bump[static_cast<size_t>((r + MapSide) % MapSide) * MapSide + c]; };
  for (int r = 0; r < MapSide; ++r) {
    for (int c = 0; c < MapSide; ++c) {
      const int left = c > 0 ? at(r, c - 1) : at(r - 1, MapSide - 1);
      const int right = c < MapSide - 1 ? at(r, c + 1) : at(r + 1, 0);
      const uint32_t word = slopes[static_cast<size_t>(r) * MapSide + c];
      ASSERT_EQ(static_cast<int16_t>(word), left - right) << "h of row " << r << ", column " << c;
      ASSERT_EQ(static_cast<int16_t>(word >> 16), at(r - 1, c) - at(r + 1, c)) << "w of row " << r << ", column " << c;
    }
  }
}

TEST(BumpSlopesTest, EveryElementHoldsItsWrappedDifferences) {
  ExpectSlopesOfEveryElement(testing::RandomBump(61));
  ExpectSlopesOfEveryElement(testing::RandomBump(62, 3));
}

// The extremes: +-255 in both halves (a negative h must not reach w's half), at the corners where the
// neighbours wrap and inside.
TEST(BumpSlopesTest, ExtremeDifferencesKeepTheirSignsApart) {
  for (int high : {0, 255}) {
    SCOPED_TRACE(::testing::Message() << "left and upper neighbours " << high);
    std::vector<uint8_t> bump(static_cast<size_t>(BumpSlopeWords), static_cast<uint8_t>(255 - high));
    auto set = [&](int r, int c, int h) { bump[static_cast<size_t>(r) * MapSide + c] = static_cast<uint8_t>(h); };
    // The left and upper neighbours of (0, 0), (0, 511), (511, 0), (511, 511) and (200, 300); their right
    // and lower neighbours keep 255 - high.
    const int raised[][2] = {{511, 511}, {511, 0}, {0, 510}, {510, 511}, {511, 510}, {199, 300}, {200, 299}};
    for (const auto& rc : raised) set(rc[0], rc[1], high);
    ExpectSlopesOfEveryElement(bump);
  }
}

}  // namespace
}  // namespace kalvor
